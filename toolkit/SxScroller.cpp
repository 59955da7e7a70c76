/*
 * Turns drags, wheel turns and scrollTo requests into view positions of a viewport. A press stops
 * running motion and records where it began; drag steps move the view and measure speed and
 * direction, which a release passes on to the momentum timer. scrollTo instead stores a start and
 * a change per axis for the second timer to ease through. Both timers are stopped on entry to
 * their tick and started again only while motion remains. Drag positions are taken relative to the
 * scroller, because events may come from its moving content.
 */
#include "toolkit/SxScroller.h"

#include "toolkit/SxEasing.h"

#include <cmath>

namespace
{
constexpr int frameMs = 30;
constexpr int dragThreshold = 8;
// In pixels per millisecond: 2 pixels in 30 ms (0.067) stops dead, 3 pixels (0.1) glides.
constexpr float glideThreshold = 0.07f;
} // namespace

SxScroller::SxScroller (const juce::String& name)
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    // Only our drag rules run.
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
}

SxScroller::~SxScroller()
{
    // The children of the viewed component are deleted here, so nobody else may own them.
    if (auto* viewed = getViewedComponent())
        viewed->deleteAllChildren();

    stopTimer (momentumTimer);
    stopTimer (scrollToTimer);
    // The look and feel is a member and dies before the viewport base, so it must be detached
    // first.
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::Point<int> SxScroller::clampedViewPosition (juce::Point<float> position) const
{
    auto* viewed = getViewedComponent();

    if (viewed == nullptr)
        return {};

    // Content smaller than the view gives 0, not a negative limit; 500 pixels in a 200-pixel view
    // give 300.
    const int maxX = juce::jmax (0, viewed->getWidth() - getViewWidth());
    const int maxY = juce::jmax (0, viewed->getHeight() - getViewHeight());
    return { juce::jlimit (0, maxX, (int) position.x), juce::jlimit (0, maxY, (int) position.y) };
}

bool SxScroller::scrollTo (juce::Point<int> target, bool skipX, bool skipY)
{
    stopTimer (momentumTimer);

    if (getViewedComponent() == nullptr)
        return false;

    const auto view = getViewPosition();

    if (! skipX)
    {
        startX = (float) view.x;
        changeX = (float) (target.x - view.x);
    }

    if (! skipY)
    {
        startY = (float) view.y;
        changeY = (float) (target.y - view.y);
    }

    // Both ends are clamped before comparing: at x 300 of at most 300, a target of 350 counts as
    // already there and starts nothing.
    if (clampedViewPosition (view.toFloat()) == clampedViewPosition ({ startX + changeX, startY + changeY }))
        return false;

    // Zero tells the first tick to take its own clock reading, so the 400 ms run from that tick
    // and not from this call.
    animationStart = 0;
    animationElapsed = 0;
    animationDuration = 400;
    startTimer (scrollToTimer, frameMs);
    return true;
}

void SxScroller::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (callback != nullptr)
        callback->visibleAreaChanged (this, newVisibleArea);
}

//==============================================================================
void SxScroller::mouseDown (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    stopTimer (momentumTimer);
    stopTimer (scrollToTimer);
    setViewPosition (getViewPosition());
    isDragging = false;
    lastPosition = e.getEventRelativeTo (this).getPosition();
    lastEventPosition = *lastPosition;
    lastEventTime = e.eventTime.toMilliseconds();
}

void SxScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    const auto p = e.getEventRelativeTo (this).getPosition();

    // A move to where the pointer already was (the fake move below) carries no motion to measure.
    if (lastPosition.has_value() && p == lastEventPosition)
        return;

    isDragging = false;

    if (! lastPosition.has_value())
        return;

    lastEventPosition = p;
    // Until the threshold is passed lastPosition stays at the press, so the step grows: from 100
    // to 95 gives 5 and no move, then 90 gives 10 and the view catches up by all 10.
    const int step = scrollsHorizontally ? lastPosition->x - p.x : lastPosition->y - p.y;
    direction = step < 0 ? -1 : 1;

    const auto time = e.eventTime.toMilliseconds();
    // Two events with the same time stamp count as 1 ms apart, which avoids dividing by zero.
    const float dt = time == lastEventTime ? 1.0f : (float) (time - lastEventTime);
    lastEventTime = time;
    lastDelta = step;
    lastTimeDelta = dt;
    speed = std::abs ((float) step / dt);

    const auto view = getViewPosition();

    if (scrollsHorizontally)
    {
        if (std::abs (e.getDistanceFromDragStartX()) > dragThreshold)
        {
            setViewPosition (view.x + lastPosition->x - p.x, view.y);
            lastPosition->x = p.x;
            isDragging = true;
        }
    }
    else if (std::abs (e.getDistanceFromDragStartY()) > dragThreshold)
    {
        setViewPosition (view.x, view.y + lastPosition->y - p.y);
        lastPosition->y = p.y;
        isDragging = true;
    }

    // The button under the pointer must not fire when this drag ends. The fake move lets it see at
    // once that the pointer is no longer over anything that takes clicks.
    if (e.eventComponent != this && isDragging)
    {
        bool interceptsSelf = false, interceptsChildren = false;
        getInterceptsMouseClicks (interceptsSelf, interceptsChildren);

        if (interceptsSelf || interceptsChildren)
        {
            setInterceptsMouseClicks (false, false);
            e.source.triggerFakeMove();
        }
    }
}

void SxScroller::mouseUp (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    if (e.eventComponent != this)
        setInterceptsMouseClicks (true, true);

    if (isDragging)
    {
        lastPosition = e.getEventRelativeTo (this).getPosition();

        if (speed > glideThreshold)
        {
            glideRemainder = 0.0f;
            startTimer (momentumTimer, frameMs);
        }
    }
}

void SxScroller::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! wheelScrollsHorizontally)
    {
        juce::Viewport::mouseWheelMove (e, wheel);
        return;
    }

    auto* viewed = getViewedComponent();

    // Events heard as a mouse listener of the content carry another component and are dropped.
    if (e.eventComponent != this || ! dragScrolling || viewed == nullptr)
        return;

    const float d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (d == 0.0f)
        return;

    // A delta of 0.25 moves 56 pixels; a tiny 0.001 would be 0.224 and is raised to one pixel, so
    // no turn is lost in rounding.
    float amount = d * 14.0f * 16.0f;

    if (amount > 0.0f)
        amount = juce::jmax (amount, 1.0f);
    else
        amount = juce::jmin (amount, -1.0f);

    stopTimer (momentumTimer);
    stopTimer (scrollToTimer);

    const auto view = getViewPosition();
    const int maxX = juce::jmax (viewed->getWidth() - getViewWidth(), 0);
    setViewPosition (juce::jlimit (0, maxX, view.x - juce::roundToInt (amount)), view.y);
}

//==============================================================================
void SxScroller::moveViewOnAxis (int pixels)
{
    const auto view = getViewPosition();

    if (scrollsHorizontally)
        setViewPosition (view.x + pixels, view.y);
    else
        setViewPosition (view.x, view.y + pixels);
}

void SxScroller::timerCallback (int timerID)
{
    if (timerID == momentumTimer)
    {
        stopTimer (momentumTimer);

        // From speed 1.0 the first tick gives 0.93 and 27.9 pixels: 27 are moved and 0.9 is
        // carried over.
        float decrement = speed * 0.07f;

        // Below about 0.071 the loss is a fixed 0.005 per tick; purely proportional loss would
        // only creep towards zero and keep the timer running.
        if (decrement <= 0.005f)
            decrement = 0.005f;

        speed = juce::jmax (speed - decrement, 0.0f);

        float distance = speed * (float) frameMs;

        if (direction == -1)
            distance = -distance;

        glideRemainder += distance;
        const int whole = (int) glideRemainder;
        glideRemainder -= (float) whole;
        moveViewOnAxis (whole);

        if (speed > 0.0f)
            startTimer (momentumTimer, frameMs);
    }
    else if (timerID == scrollToTimer)
    {
        stopTimer (scrollToTimer);

        const int now = (int) clock();

        if (animationStart == 0)
            animationStart = now;

        // Capped, so a tick at 430 ms is treated as 400 and is the last.
        animationElapsed = juce::jmin (now - animationStart, animationDuration);

        const float t = (float) animationElapsed, d = (float) animationDuration;
        const float x = changeX != 0.0f ? ease (SxEaseType::sineOut, t, startX, changeX, d) : startX;
        const float y = changeY != 0.0f ? ease (SxEaseType::sineOut, t, startY, changeY, d) : startY;
        setViewPosition ((int) x, (int) y);
        repaint();

        if (animationElapsed < animationDuration)
            startTimer (scrollToTimer, frameMs);
    }
}
