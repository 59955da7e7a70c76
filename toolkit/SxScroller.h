#pragma once

#include "toolkit/SxScrollerCallback.h"
#include "toolkit/SxScrollerLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The toolkit's scrolling view: a viewport whose content is dragged on one axis, glides on after a
    quick release, can be moved to a point with an eased animation, and can turn the wheel into
    horizontal scrolling. The owner is told of every change of the visible area. */
class SxScroller : public juce::Viewport, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        momentumTimer = 100,
        scrollToTimer = 1000
    };

    explicit SxScroller (const juce::String& name = {});
    ~SxScroller() override;

    /** Starts an eased 400 ms move of the view to target (content coordinates); a skipped axis keeps
        the start and change of the previous call. False when the view is already there. */
    bool scrollTo (juce::Point<int> target, bool skipX, bool skipY);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback (int timerID) override;

    //==============================================================================
    /** Not owned. */
    SxScrollerCallback* callback = nullptr;
    bool scrollsHorizontally = true;
    bool isDragging = false;
    bool dragScrolling = true;
    bool wheelScrollsHorizontally = false;

    float speed = 0.0f;
    int lastDelta = 0;
    float lastTimeDelta = 0.0f;
    juce::int64 lastEventTime = 0;
    int direction = 1;
    std::optional<juce::Point<int>> lastPosition;

    float startX = 0.0f, changeX = 0.0f, startY = 0.0f, changeY = 0.0f;
    int animationStart = 0, animationElapsed = 0, animationDuration = 0;

    /** The millisecond clock of the scroll-to animation; tests replace it. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    void moveViewOnAxis (int pixels);
    juce::Point<int> clampedViewPosition (juce::Point<float> position) const;

    SxScrollerLookAndFeel lookAndFeel;

    // The glide keeps the fractions that whole-pixel steps leave, so both directions go equally far.
    float glideRemainder = 0.0f;
    juce::Point<int> lastEventPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScroller)
};
