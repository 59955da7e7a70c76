#pragma once

#include "canvas/SxTool.h"

#include <optional>

/** The tool that moves and zooms the view: a drag of more than 8 px pans, two pointers pinch-zoom, a
    double click fits the picture (or zooms to twice the 85 % fit when it is about fitted already). The
    controller makes the one shared instance; it is also current while the space bar is held. */
class SxPanTool : public SxTool
{
public:
    SxPanTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
               const juce::Image& downImage);
    ~SxPanTool() override;

    void documentMouseUp (const SxPointerEvent& event) override;
    void documentMouseDown (const SxPointerEvent& event) override;
    void documentMouseDrag (const SxPointerEvent& event) override;
    void documentMouseMove (const SxPointerEvent&) override {}
    void documentMouseEnter (const SxPointerEvent&) override {}
    void documentMouseExit (const SxPointerEvent&) override {}

    /** A drag pans only once it is more than this far from its press. */
    static constexpr int dragThreshold = 8;

    /** Where the last step left the pointer (or the pinch midpoint); none while idle. */
    std::optional<juce::Point<int>> getLastPoint() const noexcept { return lastPoint; }
    bool isDragging() const noexcept { return dragging; }

private:
    // An explicit flag rather than (0, 0) for none, so that a press in the canvas's left column or top
    // row still pans.
    std::optional<juce::Point<int>> lastPoint;
    bool dragging = false;
    float panPinchDistance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPanTool)
};
