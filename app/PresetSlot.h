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

    //==============================================================================
    // Preset files: each answers "nothing done" unless the presets library implements it.
    /** Writes the open stack as the preset named name into the controller's preset folder. Runs on the
        save job's worker thread; what follows on the message thread is posted to the controller's
        presetFileWritten. A failure names the reason and leaves every file as it was. */
    virtual juce::Result savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly)
    {
        juce::ignoreUnused (controller, name, layersOnly);
        return juce::Result::fail ("presets cannot be saved in this build");
    }

    /** Copies the pack's factory presets into the effect presets folder when it is missing, or always
        when forced. */
    virtual void installFactoryPresets (bool force) { juce::ignoreUnused (force); }

    /** Puts the factory presets (or each style's default presets) back, then rebuilds the bar. */
    virtual void rebuildDefaultPresets (GenericAppComponent& controller) { juce::ignoreUnused (controller); }

    /** Empties the product data folder, keeping its hidden top-level entries. */
    virtual juce::Result resetApplicationFolder()
    {
        return juce::Result::fail ("the data folder cannot be reset in this build");
    }

    /** The thumbnail list forgets the preview it rendered for the preset file at path. */
    virtual void forgetRenderedPreview (const juce::String& path) { juce::ignoreUnused (path); }

    // Preset preview rendering
    /** A pass of preset previews for the controller's open photo, made but not started; none without
        a bar. Message thread. */
    virtual std::unique_ptr<juce::Thread> makePreviewThread (GenericAppComponent& controller)
    {
        juce::ignoreUnused (controller);
        return nullptr;
    }

    /** The thumbnail list forgets every preview it rendered (a new photo is open). */
    virtual void clearRenderedPreviews() {}

    //==============================================================================
    // Docked bar: without a dock both do nothing.
    /** A panel, dialog or wizard is about to cover the window. */
    virtual void collapseForOverlay (juce::Component* overlay) { juce::ignoreUnused (overlay); }
    /** The expand tab above the controller's other children, once the window is built. */
    virtual void bringExpandTabToFront() {}

    //==============================================================================
    // Applying and saving presets from the main window
    /** The preset file a save of that name and kind would replace (letter case ignored), or none. */
    virtual juce::File findPresetToReplace (GenericAppComponent& controller, const juce::String& name, bool layersOnly)
    {
        juce::ignoreUnused (controller, name, layersOnly);
        return {};
    }

    /** Rebuilds the bar's style strip for the current category. */
    virtual void rebuildStyleSegments() {}

    /** Shows the group or category holding `folder` (a preset's folder) in a grouped bar; others ignore it. */
    virtual void selectGroupForFile (const juce::String& folder) { juce::ignoreUnused (folder); }
};

/** Makes the preset slot's object; an empty function leaves the slot empty. */
using PresetSlotFactory = std::function<std::unique_ptr<PresetOperations>()>;

/** Fills (or, with an empty function, empties) the preset slot; returns the factory before. */
PresetSlotFactory setPresetSlot (PresetSlotFactory factory);
const PresetSlotFactory& getPresetSlot();
