#pragma once

#include "toolkit/SxToolkitHost.h"

#include <memory>

namespace tessaly::test
{
/** A toolkit host for tests: keeps the controller's modal bookkeeping, records every call as text,
    and provides a main window with the main component, a canvas stand-in over a known image and the
    settings column. With a display the window is on the desktop; without one it is the same tree
    without a peer. Installs itself as the toolkit's host for its lifetime. */
class RecordingHost : public SxToolkitHost
{
public:
    /** onDesktop: put the window on the desktop (needs a display). */
    explicit RecordingHost (bool onDesktop = false);
    ~RecordingHost() override;

    //==============================================================================
    void beginModalPanel (juce::Component* panel, int alertSound) override;
    void endModalPanel (juce::Component* panel) override;
    bool isAlertSoundEnabled() const override { return alertSound; }
    bool areControlsEnabled() const override { return controlsEnabled; }

    juce::Component* getMainComponent() override;
    juce::Component* getMainWindow() override;
    juce::Component* getEffectControlComponent() override;
    juce::Component* getTabPageHolder() override;

    juce::Component* getCanvasComponent() override;
    GenericAppDocumentMouseInterceptCallback* getCanvasMouseIntercept() override { return intercept; }
    void setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* newIntercept) override;
    juce::Point<float> viewToImagePoint (juce::Point<float> viewPoint) override;
    juce::uint32 getColourAtViewPoint (juce::Point<int> viewPoint) override;
    std::optional<juce::Rectangle<int>> getLastRenderedImageSize() override;
    void hideActivityOverlay() override;

    bool isQuitRequested() const override { return quitRequested; }
    void backgroundJobStarted() override;
    void backgroundJobEnded() override;
    void controlChanged (juce::Component* sender) override;

    juce::PropertiesFile* getAppSettingsFile() override { return appSettingsFile; }
    void createTooltipWindow() override;
    void removeTooltipWindow() override;
    void setUseImageLocation (bool useImageLocation) override;
    void rebuildDefaultPresets() override;
    void showSettingsSaveFailure (const juce::File& file) override;

    //==============================================================================
    /** Every call so far, e.g. "beginModalPanel(alert, 1)", "controlChanged(menuButton)". */
    juce::StringArray calls;

    /** Calls whose text starts with the prefix. */
    int countCalls (const juce::String& prefix) const;

    bool quitRequested = false;

    /** What the canvas shows (a known gradient), its pan offset and zoom. */
    juce::Image canvasImage;
    juce::Point<float> canvasPan { 10.0f, 20.0f };
    float canvasZoom = 2.0f;
    bool hasRendered = true;

    /** What getAppSettingsFile gives (not owned); tests point it at a file of their own. */
    juce::PropertiesFile* appSettingsFile = nullptr;

    /** Gives the window its peer and waits until it shows (with a display). */
    bool waitUntilShowing();

private:
    struct Window;
    std::unique_ptr<Window> window;
    bool alertSound = true;
    bool controlsEnabled = true;
    GenericAppDocumentMouseInterceptCallback* intercept = nullptr;
    SxToolkitHost* previousHost = nullptr;

    static juce::String describe (const juce::Component* c);
};
} // namespace tessaly::test
