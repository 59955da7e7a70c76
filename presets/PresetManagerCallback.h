#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The preset bar's way to the main controller. Every operation answers false, an empty list or does
    nothing unless the controller overrides it, so another host (the preset renderer) implements only
    what it needs. */
class PresetManagerCallback
{
public:
    /** True while the controller renders the stack. */
    virtual bool isRendering() { return false; }

    /** A preset thumbnail was clicked: the full path of the preset file. */
    virtual void presetChosen (const juce::String& path) { juce::ignoreUnused (path); }

    /** A preset file was removed from disk. */
    virtual void presetsChanged() {}

    /** Gives the current settings random values. */
    virtual void randomizeSettings() {}

    /** Makes style index of the current category current. */
    virtual void styleChosen (int index) { juce::ignoreUnused (index); }

    /** The icon of every style category, in category order. */
    virtual std::vector<juce::Image> getCategoryIcons() { return {}; }

    /** The name of every style category, in category order. */
    virtual std::vector<juce::String> getCategoryNames() { return {}; }

    virtual void selectCategoryByName (const juce::String& name, int styleIndex, bool keepSettings)
    {
        juce::ignoreUnused (name, styleIndex, keepSettings);
    }

    virtual void selectCategory (int index, int styleIndex, bool keepSettings)
    {
        juce::ignoreUnused (index, styleIndex, keepSettings);
    }

    virtual void refreshPresetPreviews() {}

protected:
    // Implementers are never deleted through this interface.
    ~PresetManagerCallback() = default;
};
