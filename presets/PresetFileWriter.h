#pragma once

#include <juce_core/juce_core.h>

class GenericAppComponent;
class LayerManager;

//==============================================================================
/**
    The preset writer: the open stack as a settings container ("VER3", the thumbnail's offset and
    length, the body, a 400 x 400 JPEG of a fresh render).

    An effect preset's body is the whole stack with the layer-preset save option (a product without
    layers stores its first effect layer alone); a layer preset's body is the selected layers that
    take part in layer presets. The file is written whole or not at all: a failure leaves what was
    there before and no temporary file.
*/
struct PresetFileWriter
{
    /** Writes one preset file at target; the folder must exist. */
    static juce::Result writePresetFile (LayerManager& stack, const juce::File& target, bool layersOnly,
                                         bool layerBased, bool compressed);

    /** Saves the open stack of the controller as the preset named name in its preset folder: ".prel"
        for a layer preset, else ".pre". Once the new file is in, the twin with the other extension,
        the legacy ".jpg" thumbnail and other spellings of the same name (letter case aside) go, so a
        name holds one preset. A name the naming dialog could not give is refused before any file is
        touched. Runs on any thread; the target's path is in target when the result is ok. */
    static juce::Result savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly,
                                    juce::File& target);
};
