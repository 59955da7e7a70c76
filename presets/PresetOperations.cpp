// The preset library's part in applying and saving presets from the main window: which existing file a
// save would replace, and the bar's style strip after a category change.

#include "presets/PresetLibrary.h"

#include "presets/PresetFolderLayout.h"

namespace
{
/** The file of the folder named fileName when letter case is ignored, or none. */
juce::File findIgnoringCase (const juce::File& folder, const juce::String& fileName)
{
    if (! folder.isDirectory())
        return {};

    // The exact spelling first, so the question names the file the user sees.
    if (const auto exact = folder.getChildFile (fileName); exact.existsAsFile())
        return exact;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().equalsIgnoreCase (fileName))
            return entry.getFile();

    return {};
}
} // namespace

juce::File PresetLibrary::findPresetToReplace (GenericAppComponent& controller, const juce::String& name,
                                               bool layersOnly)
{
    const juce::File folder (PresetFolderLayout::getPresetFolder (controller));
    const juce::String own =
        layersOnly ? PresetFolderLayout::layerPresetExtension : PresetFolderLayout::effectPresetExtension;
    const juce::String twin =
        layersOnly ? PresetFolderLayout::effectPresetExtension : PresetFolderLayout::layerPresetExtension;

    // The writer removes the twin of either kind, so a save replaces it too and must ask first.
    if (auto found = findIgnoringCase (folder, name + own); found != juce::File())
        return found;

    return findIgnoringCase (folder, name + twin);
}

void PresetLibrary::rebuildStyleSegments()
{
    if (bar != nullptr)
        bar->rebuildStyleSegments();
}
