/*
 * Checks that the folder is the product's own, then deletes in two passes and collects the paths
 * that would not go, so one stubborn file does not end the reset.
 */
#include "presets/DataFolderReset.h"

#include "imaging/GenericAppServices.h"
#include "imaging/SxPaths.h"

juce::Result resetProductDataFolder (const juce::File& folder)
{
    if (getGenericAppServices().getProductName().trim().isEmpty())
        return juce::Result::fail ("the product has no name, so its data folder is not its own");

    if (folder != SxPaths::getProductDataFolder())
        return juce::Result::fail (folder.getFullPathName() + " is not the product data folder");

    if (! folder.isDirectory())
        return juce::Result::ok();

    juce::StringArray failed;

    // Going through the files first lets a file that cannot be deleted be reported by its own
    // path.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                                   juce::File::FollowSymlinks::no))
        if (! file.deleteFile())
            failed.add (file.getFullPathName());

    // Top level only, since deleteRecursively takes the nested folders along; its false argument
    // means links are not followed.
    for (const auto& child : folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false,
                                                    "*", juce::File::FollowSymlinks::no))
        if (! child.deleteRecursively (false))
            failed.add (child.getFullPathName());

    if (! failed.isEmpty())
        return juce::Result::fail ("these could not be removed: " + failed.joinIntoString (", "));

    return juce::Result::ok();
}
