#include "presets/PresetDeletion.h"

#include "presets/PresetFolderLayout.h"

bool deletePresetFiles (const juce::File& preset, PresetDeletionListener& listener)
{
    // deleteFile answers true for a file that is already gone.
    if (! preset.deleteFile())
        return false;

    const auto path = preset.getFullPathName();
    const auto baseName = preset.getFileNameWithoutExtension();

    listener.forgetFavourites (baseName);
    listener.forgetRenderedPreview (path);
    listener.presetDeleted (path);

    // Only this folder's: another folder's picture of the same name belongs to another preset.
    const auto thumbnail = preset.getSiblingFile (baseName + PresetFolderLayout::thumbnailExtension);

    if (thumbnail.existsAsFile())
        thumbnail.deleteFile();

    return true;
}
