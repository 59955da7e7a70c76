#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class GenericAppComponent;

//==============================================================================
/** The preset bar as the main controller sees it. The presets library implements it; the window
    layout makes one when the program has filled the slot, and the controller's preset-side members
    forward to it. Message thread only. */
class PresetOperations
{
public:
    virtual ~PresetOperations() = default;

    /** The bar's layout component (the dock when docked, else the bar), not owned by the caller; the
        layout adds it to the controller, gives it the component ID "presetControlComponent" and
        places it. Valid once makeBar has run. */
    virtual juce::Component* getPanelComponent() = 0;

    /** Makes the bar (grouped with a projects group, or plain) and, when asked, its dock; the bar's
        callback is the controller. */
    virtual void makeBar (GenericAppComponent& controller, bool usesPresetGroups, bool enablesProjectsGroup,
                          bool usesDock) = 0;

    /** Builds or rebuilds the whole bar. */
    virtual void buildPanel() = 0;
    virtual void openPanel() = 0;
    virtual void setCategoryTitle (const juce::String& name) = 0;
    virtual void showCategory (int index) = 0;
    virtual void sendExpandTabToBack() = 0;
    /** Marks the style of this name as the chosen one (the effect panel now shows a layer of it). */
    virtual void selectStyleByName (const juce::String& name) { juce::ignoreUnused (name); }
    /** "randomizeEffectButton" and the other buttons the bar answers. */
    virtual void buttonClicked (juce::Button* button) = 0;
};

/** Makes the preset slot's object; an empty function leaves the slot empty. */
using PresetSlotFactory = std::function<std::unique_ptr<PresetOperations>()>;

/** Fills (or, with an empty function, empties) the preset slot; returns the factory before. */
PresetSlotFactory setPresetSlot (PresetSlotFactory factory);
const PresetSlotFactory& getPresetSlot();
