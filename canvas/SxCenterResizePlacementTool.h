#pragma once

#include "canvas/SxPlacementTool.h"

/** The placement tool that moves the photo inside a tile or piece, and scales and turns it about its own
    centre ("moveImageTool"). With one selected placement it works on it directly: a press inside grabs
    it for moving, a press within 15 px of a corner for scaling and turning, the arrow keys nudge it. With
    two or more selected (and multiSelectEnabled) every mouse operation is the base tool's, so the
    photos move together through the selection box. It draws no side or rotation handles.

    currentPlacement is never dereferenced without first being found in a fresh list from the callback:
    one that is no longer listed counts as none. */
class SxCenterResizePlacementTool : public SxPlacementTool
{
public:
    static constexpr int centreNudgeCommitDelayMs = 1500;

    SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                                 const juce::Image& downImage);
    ~SxCenterResizePlacementTool() override;

    //==============================================================================
    /** On activation and deactivation alike: the first listed placement becomes the current one and is
        selected alone. */
    void setActive (bool shouldBeActive) override;
    /** Timer 10081 commits the nudge series (no render). */
    void timerCallback (int timerID) override;
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool isKeyDown) override;
    void documentMouseUp (const SxPointerEvent& event) override;
    void documentMouseDown (const SxPointerEvent& event) override;
    void documentMouseDrag (const SxPointerEvent& event) override;
    void drawResizeHandles (juce::Graphics&, const PixelRect&, SxPlacement*) override {}
    void drawRotationHandle (juce::Graphics&, const PixelRect&, SxPlacement*) override {}

    /** A spare operation that nothing overrides or calls. */
    virtual void spareCentreResizeOperation() {}

    /** The current placement when the callback still lists it, else none. */
    SxPlacement* getCurrentPlacement();

    //==============================================================================
    /** Report every drag step and nudge with placementChanged (..., false). */
    bool reportsEachStep = false;
    /** Refuse a move whose centre leaves (0, width] x (0, height] of the canvas image. */
    bool keepCentreInsideImage = true;

    /** Not owned and possibly deleted: read only through getCurrentPlacement. */
    SxPlacement* currentPlacement = nullptr;
    SxPlacement stepPrevious;
    bool centreNudging = false;
    int centreNudgeRepeatCount = 0;
    /** 0 none, 1 move, 2 corner (scale and turn). */
    int centreDragMode = 0;
    QuadPoint centreGrab;
    float centreStartDistance = 0.0f;
    float centreStartOrientation = 0.0f;
    float centreStartAngle = 0.0f;
    bool centreGestureActive = false;

private:
    /** Two or more selected with multiSelectEnabled: the base tool's gesture rules apply. */
    bool handsOverToBox();
    void pressCentre (const SxPointerEvent& event);
    void dragCentre (const SxPointerEvent& event);
    void releaseCentre();
    void nudgeCentre (SxPlacement& placement, int keyCode);
    /** Reports the series (the placement none when it is no longer listed) and closes it. */
    void commitCentreSeries();
    /** A series is open, or a press closed it with its commit still pending. */
    bool hasOpenSeries();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCenterResizePlacementTool)
};
