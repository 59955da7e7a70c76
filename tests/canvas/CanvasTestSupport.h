#pragma once

#include "canvas/CanvasHost.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/SxTool.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers_support/TestLayerHost.h"

#include <functional>
#include <memory>
#include <vector>

namespace tessaly::test
{
/** Stands in for the main controller in the canvas tests: the layers' host (TestLayerHost) plus the
    canvas host, installed as both while it lives. Its setCurrentTool keeps controller, canvas and tool
    in step as the controller does: the current one again changes nothing, the selected layer may
    refuse, the previous tool is deactivated first, a null tool leaves the normal arrow cursor. */
class CanvasTestHost : public TestLayerHost, public CanvasHost
{
public:
    CanvasTestHost();
    ~CanvasTestHost() override;

    void setCurrentTool (SxTool* tool) override;

    bool isHost (int type) override;
    bool showsTransparencyCheckerboard() override { return checkerboard; }
    juce::Colour getCanvasBackgroundColour() override
    {
        ++backgroundColourCount;
        return backgroundColour;
    }
    LayerManager* getLayerManager() override { return layers; }
    bool supportsDefaultLayerSettings() override { return false; }
    void setupWorkingImage (bool resetLayers) override { setupWorkingImageCalls.push_back (resetLayers); }
    bool shouldShowBusyOverlay() override;
    void suppressNextBusyOverlay() override { busyOverlaySuppressed = true; }
    void cropApplied() override { ++cropAppliedCount; }
    void showTooManyLayersAlert() override { ++tooManyLayersAlertCount; }

    /** 0 standalone; 5-7 the host group isHost (7) asks about. */
    int hostType = 0;
    bool checkerboard = true;
    /** The four "backgroundColor" settings at their defaults: white, alpha 0. */
    juce::Colour backgroundColour { (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 0 };
    LayerManager* layers = nullptr;
    GenericAppDocument* canvas = nullptr;

    int backgroundColourCount = 0;
    int cropAppliedCount = 0;
    int tooManyLayersAlertCount = 0;
    bool busyOverlaySuppressed = false;
    std::vector<bool> setupWorkingImageCalls;

private:
    CanvasHost* previousHost;
};

//==============================================================================
/** A tool that writes every call it gets into a shared log ("down 3,4", "paintOver", "viewChanged")
    and can paint a marker colour under and over the picture. */
class RecordingTool : public SxTool
{
public:
    explicit RecordingTool (juce::StringArray* sharedLog = nullptr)
        : SxTool ("recordingTool", {}, {}, {}), log (sharedLog != nullptr ? sharedLog : &ownLog)
    {
    }

    void documentMouseDown (const SxPointerEvent& e) override { record ("down", e); }
    void documentMouseDrag (const SxPointerEvent& e) override { record ("drag", e); }
    void documentMouseUp (const SxPointerEvent& e) override { record ("up", e); }
    void documentMouseMove (const SxPointerEvent& e) override { record ("move", e); }
    void documentMouseEnter (const SxPointerEvent& e) override { record ("enter", e); }
    void documentMouseExit (const SxPointerEvent& e) override { record ("exit", e); }

    void paintUnderDocument (juce::Graphics& g) override;
    void paintOverDocument (juce::Graphics& g, const PixelRect& imageViewBounds) override;
    void documentViewChanged() override;
    juce::Rectangle<int> getOverlayViewBounds() override { return overlayBounds; }

    /** Lines of the log that start with the prefix. */
    int count (const juce::String& prefix) const;

    juce::StringArray* log;
    juce::StringArray ownLog;
    /** Filled over the whole canvas when set (alpha 0: nothing painted). */
    juce::Colour underColour, overColour;
    juce::Rectangle<int> overlayBounds;
    PixelRect lastImageViewBounds;
    /** The active-event list's length at each release, read from the canvas. */
    std::vector<size_t> eventsAtRelease;

private:
    void record (const juce::String& what, const SxPointerEvent& e);
};

//==============================================================================
/** A canvas that keeps every repaint it asks for. */
class RecordingCanvas : public GenericAppDocument
{
public:
    explicit RecordingCanvas (bool becomeCurrentCanvas = false) : GenericAppDocument (becomeCurrentCanvas) {}

    void repaintView (juce::Rectangle<int> area) override
    {
        repaints.push_back (area);
        GenericAppDocument::repaintView (area);
    }

    /** The union of everything asked for since the last clear. */
    juce::Rectangle<int> repaintedArea() const;

    std::vector<juce::Rectangle<int>> repaints;
};

//==============================================================================
/** A w x h buffer whose pixel (x, y) is opaque with red x, green y, blue (x + y) (each mod 256). */
SxImageRef<SxImageRgbaBytes> makeGradientImage (int width, int height);

/** Paints the canvas (and its children) into a fresh ARGB image with the software renderer. */
juce::Image paintCanvas (juce::Component& canvas, juce::Colour background = juce::Colours::transparentBlack);

/** A pointer record of source index, at a view position, pressed at press. */
SxPointerEvent pointer (int source, juce::Point<float> position, juce::Point<float> press = {});

/** The colour word of a framework pixel (alpha low byte, then red, green, blue), un-premultiplied. */
juce::uint32 wordOf (juce::Colour colour);
} // namespace tessaly::test
