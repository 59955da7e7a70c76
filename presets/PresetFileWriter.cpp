/*
 * Saves the open layer stack as a preset file with a rendered thumbnail. savePreset() checks the
 * name, picks folder and extension and calls writePresetFile(), which gathers the body and writes
 * the container. Older files holding the same name are removed only after that write has
 * succeeded.
 */
#include "presets/PresetFileWriter.h"

#include "presets/PresetFolderLayout.h"

#include "app/GenericAppComponent.h"
#include "app/SettingsContainer.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerSaveOptions.h"

#include <iostream>

namespace
{
/** Files of the folder whose name equals fileName when letter case is ignored, except keep. */
juce::Array<juce::File> sameNameIgnoringCase (const juce::File& folder, const juce::String& fileName,
                                              const juce::File& keep)
{
    juce::Array<juce::File> found;

    // The whole folder is listed because, where file names are case-sensitive, looking up one
    // spelling would miss the others.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (const auto& file = entry.getFile(); file.getFileName().equalsIgnoreCase (fileName) && file != keep)
            found.add (file);

    return found;
}
} // namespace

//==============================================================================
juce::Result PresetFileWriter::writePresetFile (LayerManager& stack, const juce::File& target, bool layersOnly,
                                                bool layerBased, bool compressed)
{
    SxPropertySet body;

    if (layersOnly)
    {
        stack.saveLayerPreset (body, true);
    }
    else
    {
        LayerSaveOptions options;
        options.layerPreset = 1;

        // With no effect layer to store, the body stays empty and the file is written all the
        // same.
        if (layerBased)
            stack.saveLayers (body, options);
        else if (auto* first = stack.getFirstEffectLayer())
            first->saveProperties (body, options);
    }

    // A fresh render of the whole stack; the image stays the stack's.
    const auto* render = stack.renderLayers (nullptr, false, false);
    // Without a render the thumbnail is made from an empty image, so the save still goes ahead.
    const auto thumbnail = SettingsContainer::makeThumbnail (render != nullptr ? *render : SxImageRgbaBytes());

    return SxAtomicFile::writeWithStream (
        target, [&] (juce::OutputStream& out)
        { return SettingsContainer::writeFullContainer (out, body, compressed, thumbnail); });
}

juce::Result PresetFileWriter::savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly,
                                           juce::File& target)
{
    // Must come before the name is used in a path: a name with a slash or a dot is refused here.
    if (! PresetFolderLayout::isValidPresetName (name))
        return juce::Result::fail ("\"" + name + "\" is not a preset name");

    auto* stack = controller.getLayerManager();

    if (stack == nullptr)
        return juce::Result::fail ("there are no layers to save");

    const juce::File folder (PresetFolderLayout::getPresetFolder (controller));
    const juce::String extension =
        layersOnly ? PresetFolderLayout::layerPresetExtension : PresetFolderLayout::effectPresetExtension;
    const juce::String twinExtension =
        layersOnly ? PresetFolderLayout::effectPresetExtension : PresetFolderLayout::layerPresetExtension;

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("its folder cannot be created (" + made.getErrorMessage() + ")");

    const auto written = folder.getChildFile (name + extension);

    // Returning here leaves the twin and the old thumbnail in place, so a failed save costs the
    // user nothing.
    if (const auto result =
            writePresetFile (*stack, written, layersOnly, controller.isLayerBased(), controller.compressesPresets());
        result.failed())
        return result;

    // Only now that the new file is in: another spelling of the same name, the twin and the legacy
    // thumbnail.
    auto replaced = sameNameIgnoringCase (folder, name + extension, written);
    // Saving "Glow" as a layer preset writes Glow.prel, then removes files such as glow.prel,
    // Glow.pre and GLOW.jpg.
    replaced.addArray (sameNameIgnoringCase (folder, name + twinExtension, written));
    replaced.addArray (sameNameIgnoringCase (folder, name + PresetFolderLayout::thumbnailExtension, written));

    // A leftover that cannot be deleted is only logged, because the new preset is already on disk.
    for (const auto& file : replaced)
        if (! file.deleteFile())
            std::cerr << "tessaly: the preset was saved, but " << file.getFullPathName() << " could not be removed\n";

    // Set on success alone; after a failure the caller's file is unchanged.
    target = written;
    return juce::Result::ok();
}
