#pragma once

#include <juce_core/juce_core.h>

/** What the preset thumbnail list tells its owner (the preset bar). Both default to doing nothing. */
class PresetImageListCallback
{
public:
    virtual ~PresetImageListCallback() = default;

    /** A thumbnail was clicked; path is the preset file. */
    virtual void presetChosen (const juce::String& path) { juce::ignoreUnused (path); }

    /** The preset file at path was deleted from disk. */
    virtual void presetDeleted (const juce::String& path) { juce::ignoreUnused (path); }
};
