#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/SxControlChangedCallback.h"

#include <optional>

class GenericAppDocumentMouseInterceptCallback;

/** The toolkit's one way to the main controller, the canvas and the window: the modal bookkeeping,
    the parents that alerts, dialogs and call-outs go into, the settings column and the canvas
    services the colour picker and activity window need. The controller implements it; tests use a
    recording stand-in. Widgets reach it through getInstance(), which is null until a host is set,
    and then do nothing that needs it. */
class SxToolkitHost : public SxControlChangedCallback
{
public:
    virtual ~SxToolkitHost() = default;

    /** The host the widgets use, or null. */
    static SxToolkitHost* getInstance() noexcept;

    /** Sets (or, with null, clears) the host the widgets use. */
    static void setInstance (SxToolkitHost* host) noexcept;

    //==============================================================================
    /** Makes the panel the modal component. alertSound 1 makes blocked clicks beep, 0 is silent. */
    virtual void beginModalPanel (juce::Component* panel, int alertSound) = 0;

    /** Ends the panel's modal state (panel may be null); re-enables the controls when nothing stays modal. */
    virtual void endModalPanel (juce::Component* panel) = 0;

    /** True while a blocked click should play the alert sound. */
    virtual bool isAlertSoundEnabled() const = 0;

    /** False from the first beginModalPanel until the last modal panel has ended. */
    virtual bool areControlsEnabled() const = 0;

    //==============================================================================
    /** The main component: the parent of alerts, dialogs and bubbles. */
    virtual juce::Component* getMainComponent() = 0;

    /** The main window: the parent of call-outs. */
    virtual juce::Component* getMainWindow() = 0;

    /** The settings column ("effectControlComponent"). */
    virtual juce::Component* getEffectControlComponent() = 0;

    /** The holder of the settings column's tab pages. */
    virtual juce::Component* getTabPageHolder() = 0;

    //==============================================================================
    /** The canvas component (releases on it may pass a modal slide-in or call-out). */
    virtual juce::Component* getCanvasComponent() = 0;

    /** The canvas's mouse intercept (not owned), or null. */
    virtual GenericAppDocumentMouseInterceptCallback* getCanvasMouseIntercept() = 0;
    virtual void setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept) = 0;

    /** A point on the canvas in the coordinates of the displayed image (neither rounded nor clamped). */
    virtual juce::Point<float> viewToImagePoint (juce::Point<float> viewPoint) = 0;

    /** The displayed pixel under a canvas point as a packed colour (alpha in the low byte, then red,
        green, blue), or 0 outside the image or without one. */
    virtual juce::uint32 getColourAtViewPoint (juce::Point<int> viewPoint) = 0;

    /** The size of the last rendered picture, or none before the first render. */
    virtual std::optional<juce::Rectangle<int>> getLastRenderedImageSize() = 0;

    /** Removes the canvas's busy overlay. */
    virtual void hideActivityOverlay() = 0;

    //==============================================================================
    /** True once the user asked to quit. */
    virtual bool isQuitRequested() const = 0;

    /** A background job (a modal activity window) is about to start its thread. */
    virtual void backgroundJobStarted() = 0;

    /** The background job's thread has ended. */
    virtual void backgroundJobEnded() = 0;

    //==============================================================================
    /** The user settings file (AppSettingsFile), read and written with the keys of
        imaging/SxSettingsKeys.h; null while there is none. Not owned. */
    virtual juce::PropertiesFile* getAppSettingsFile() = 0;

    /** Shows tooltips again (makes the tooltip window). */
    virtual void createTooltipWindow() = 0;

    /** Stops showing tooltips (deletes the tooltip window). */
    virtual void removeTooltipWindow() = 0;

    /** Where the save panel starts: beside the photo (true) or in the last folder saved to. */
    virtual void setUseImageLocation (bool useImageLocation) = 0;

    /** Writes the factory presets again; presets the user made stay untouched. */
    virtual void rebuildDefaultPresets() = 0;

    /** Tells the user that the settings file could not be saved (the change is kept in memory). */
    virtual void showSettingsSaveFailure (const juce::File& file) = 0;

private:
    static SxToolkitHost* instance;
};
