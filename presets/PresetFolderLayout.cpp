/*
 * Works out where presets live below the product data folder and which names they may have. Folder
 * paths end in a slash, so a further part can be appended directly.
 */
#include "presets/PresetFolderLayout.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxPaths.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"

namespace
{
juce::String folderUnderData (const char* name)
{
    return SxPaths::getProductDataFolder().getFullPathName() + "/" + name + "/";
}
} // namespace

juce::String PresetFolderLayout::getEffectPresetsFolder() { return folderUnderData (effectPresetsFolderName); }

juce::String PresetFolderLayout::getLayerPresetsFolder() { return folderUnderData (layerPresetsFolderName); }

juce::String PresetFolderLayout::getPresetFolder (GenericAppComponent& controller)
{
    const auto folder = getEffectPresetsFolder();

    if (controller.isLayerBased())
        return folder;

    auto* stack = controller.getLayerManager();
    auto* first = stack != nullptr ? stack->getFirstEffectLayer() : nullptr;
    // A product without layers gets a sub-folder for its first effect layer; with no such layer,
    // the effect presets folder itself serves.
    return first != nullptr ? folder + first->getPresetFolderName() + "/" : folder;
}

bool PresetFolderLayout::isValidPresetName (const juce::String& name)
{
    // Dots and slashes are not in the set, so a valid name can neither leave the folder nor carry
    // an extension.
    return name.isNotEmpty() && name.length() <= maxNameLength &&
           name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ");
}
