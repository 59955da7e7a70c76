#pragma once

#include <juce_core/juce_core.h>

class GenericAppComponent;

//==============================================================================
/**
    Where preset files live, under the product data folder: "EffectPresets/" holds the user's effect
    presets (".pre"), layer presets (".prel"), the factory presets and legacy thumbnails (".jpg");
    "Layer_Presets/" holds ".pre" files that count as layer presets, and their ".jpg" thumbnails.

    Folders are strings that end in "/"; a file's path is folder + base name + extension.
*/
struct PresetFolderLayout
{
    static constexpr const char* effectPresetsFolderName = "EffectPresets";
    static constexpr const char* layerPresetsFolderName = "Layer_Presets";
    static constexpr const char* effectPresetExtension = ".pre";
    static constexpr const char* layerPresetExtension = ".prel";
    static constexpr const char* thumbnailExtension = ".jpg";

    /** The longest name the naming dialog takes. */
    static constexpr int maxNameLength = 30;

    /** The product data folder + "/EffectPresets/". */
    static juce::String getEffectPresetsFolder();

    /** The product data folder + "/Layer_Presets/". */
    static juce::String getLayerPresetsFolder();

    /** The folder the preset writer and the bar use: the effect presets folder for a layer-based
        controller, else its sub-folder named by the first effect layer's preset folder name. */
    static juce::String getPresetFolder (GenericAppComponent& controller);

    /** True for a name the naming dialog could give: 1 to 30 characters of a-z, A-Z, 0-9, "_", "-" and
        space. Anything else never reaches the file system. */
    static bool isValidPresetName (const juce::String& name);
};
