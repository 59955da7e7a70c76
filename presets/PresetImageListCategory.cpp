/*
 * Points the thumbnail list at one preset group by adding the group's name to the effect presets
 * folder. The file search asks for that folder and, for projects, puts a second set of files ahead
 * of the presets.
 */
#include "presets/PresetImageListCategory.h"

#include "app/GenericAppComponent.h"
#include "presets/PresetFolderLayout.h"

PresetImageListCategory::PresetImageListCategory (const juce::String& groupName, bool columnMode)
    : PresetImageList (groupName, columnMode)
{
}

PresetImageListCategory::~PresetImageListCategory() = default;

juce::String PresetImageListCategory::getEffectPresetsFolder (const juce::String& subFolder)
{
    auto folder = PresetFolderLayout::getEffectPresetsFolder();

    if (folderName.isNotEmpty())
        folder << folderName << "/";

    if (subFolder.isNotEmpty())
        folder << subFolder << "/";

    return folder;
}

juce::StringArray PresetImageListCategory::findPresetFiles (const juce::String& subFolder)
{
    const auto path = getEffectPresetsFolder (subFolder);
    const juce::File folder (path);
    auto presets = listFiles (path, "*.pre*");
    auto* controller = getGenericAppComponent();

    // The last folder name is what counts, compared case-sensitively: the group "Projects" with
    // the subfolder "Old" yields "Old" and just the presets.
    if (controller == nullptr || ! controller->enablesProjectsGroup() || folder.getFileName() != "Projects")
        return presets;

    auto files = listFiles (path, "*." + controller->getProjectExtension() + "*");
    files.addArray (presets);
    return files;
}
