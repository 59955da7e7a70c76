// The kinetic scroller without a display: drag steps, momentum and the eased scroll-to driven through
// timerCallback and the clock, the horizontal wheel mode and the scroll-bar look.

#include "toolkit/SxScroller.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using juce::Component;
using juce::Point;

namespace
{
// The component serves as both event component and originator, and the positions are in its
// coordinates. Times are passed in by hand, so a speed worked out from two events depends on the
// numbers in the test and not on how fast it runs.
juce::MouseEvent makeEvent (Component& on, Point<int> position, juce::int64 timeMs, Point<int> downPosition,
                            juce::int64 downTimeMs)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &on, &on, juce::Time (timeMs),
                             downPosition.toFloat(), juce::Time (downTimeMs), 1, false);
}

// A 300 x 200 view over 3000 x 2000 content, so the view position can reach 2700 across and 1800
// down. Events, timer steps and clock are all supplied by the test, which lets it check exact
// positions without waiting.
class SxScrollerTest : public testing::Test
{
protected:
    SxScrollerTest()
    {
        content.setSize (3000, 2000);
        scroller.setSize (300, 200);
        // The false keeps ownership with the fixture; content is a plain member and must not be
        // deleted by the scroller.
        scroller.setViewedComponent (&content, false);
        // Starting at 1000 leaves room to scroll both ways before a clamp could hide a wrong
        // distance.
        scroller.setViewPosition (1000, 0);
        scroller.clock = [this] { return now; };
    }

    // Press at x, then drag to each x in turn, one event every dt ms; horizontal scroller.
    void dragAlong (std::initializer_list<int> xs, int dt)
    {
        // The list needs at least one entry: the first is the press and the last is also where the
        // release happens.
        auto it = xs.begin();
        const Point<int> down { *it, 50 };
        juce::int64 t = 1000;
        scroller.mouseDown (makeEvent (scroller, down, t, down, t));

        for (++it; it != xs.end(); ++it)
        {
            t += dt;
            scroller.mouseDrag (makeEvent (scroller, { *it, 50 }, t, down, 1000));
        }

        // The release carries the time of the last drag, so no pause comes between them that could
        // lower the speed.
        scroller.mouseUp (makeEvent (scroller, { *(xs.end() - 1), 50 }, t, down, 1000));
    }

    // Steps the momentum timer by hand until it stops itself and returns the number of steps,
    // counting the one that stopped it. The result is 0 when no glide was running, and the limit
    // ends the loop if a glide fails to die out.
    int glide (int limit = 1000)
    {
        int steps = 0;

        while (scroller.isTimerRunning (SxScroller::momentumTimer) && steps < limit)
        {
            scroller.timerCallback (SxScroller::momentumTimer);
            ++steps;
        }

        return steps;
    }

    // Declared before the scroller so that it is destroyed after it, as the scroller refers to it
    // until its own end.
    Component content;
    SxScroller scroller { "scroller" };
    // The scroller's clock, in milliseconds. It is separate from the event times given to
    // makeEvent, and stands still until a test assigns it.
    juce::uint32 now = 5000;
};

//==============================================================================
TEST_F (SxScrollerTest, ItsOwnDragScrollingIsOffAndTheDefaultBarIsInvisible)
{
    EXPECT_EQ (scroller.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::never);
    EXPECT_EQ (scroller.getScrollBarThickness(), 0);
    EXPECT_EQ (scroller.getName(), "scroller");
}

TEST_F (SxScrollerTest, DragsMoveTheViewOnlyPastEightPixels)
{
    dragAlong ({ 100, 92 }, 10);
    EXPECT_EQ (scroller.getViewPositionX(), 1000) << "8 px stays put";
    EXPECT_FALSE (scroller.isDragging);
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::momentumTimer));

    dragAlong ({ 100, 91 }, 10);
    // Once past the threshold the view follows the full 9 px, 1000 + 9; the first 8 are not held
    // back. Dragging to the left raises the view position, which is direction 1.
    EXPECT_EQ (scroller.getViewPositionX(), 1009);
    EXPECT_TRUE (scroller.isDragging);
    EXPECT_EQ (scroller.direction, 1);
    EXPECT_EQ (scroller.lastDelta, 9);
}

TEST_F (SxScrollerTest, ADragAlongTheOtherAxisNeverScrolls)
{
    const Point<int> down { 100, 50 };
    scroller.mouseDown (makeEvent (scroller, down, 1000, down, 1000));
    // The pointer goes 100 px down while x stays at 100, so no distance builds up along the
    // scrolling axis.
    scroller.mouseDrag (makeEvent (scroller, { 100, 150 }, 1010, down, 1000));
    scroller.mouseUp (makeEvent (scroller, { 100, 150 }, 1010, down, 1000));
    EXPECT_EQ (scroller.getViewPosition(), Point<int> (1000, 0));
}

TEST_F (SxScrollerTest, TwoEventsAtOneTimeGiveDtOne)
{
    const Point<int> down { 100, 50 };
    scroller.mouseDown (makeEvent (scroller, down, 1000, down, 1000));
    scroller.mouseDrag (makeEvent (scroller, { 80, 50 }, 1000, down, 1000));
    // No time has passed between the press and the drag. Counting it as 1 ms keeps the division
    // for the speed finite: 20 px / 1 ms = 20.
    EXPECT_EQ (scroller.lastTimeDelta, 1.0f);
    EXPECT_FLOAT_EQ (scroller.speed, 20.0f);
}

TEST_F (SxScrollerTest, AGlideAtOnePixelPerMillisecondTakesFiftyOneStepsAndThe384PixelsBothWays)
{
    // The last step is 10 px in 10 ms: 1 px/ms.
    dragAlong ({ 100, 80, 70 }, 10);
    ASSERT_FLOAT_EQ (scroller.speed, 1.0f);
    // Read after the release, so the movement of the drag itself does not count towards the 384
    // px.
    const int released = scroller.getViewPositionX();
    EXPECT_EQ (scroller.getTimerInterval (SxScroller::momentumTimer), 30);
    EXPECT_EQ (glide(), 51);
    EXPECT_NEAR (scroller.getViewPositionX() - released, 384, 1);

    // Moved to 2000 so that the glide to the left has room and cannot be cut short at 0.
    scroller.setViewPosition (2000, 0);
    dragAlong ({ 100, 120, 130 }, 10);
    const int releasedLeft = scroller.getViewPositionX();
    EXPECT_EQ (scroller.direction, -1);
    EXPECT_EQ (glide(), 51);
    EXPECT_NEAR (releasedLeft - scroller.getViewPositionX(), 384, 1);
}

TEST_F (SxScrollerTest, ASlowReleaseDoesNotGlideAndAPressStopsAGlide)
{
    // 0.07 px/ms: 7 px over 100 ms after passing the threshold.
    dragAlong ({ 100, 80, 73 }, 100);
    // The first step ran at 20 px / 100 ms = 0.2, so the release speed comes from the last step
    // alone.
    EXPECT_FLOAT_EQ (scroller.speed, 0.07f);
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::momentumTimer));

    dragAlong ({ 100, 80, 60 }, 10);
    ASSERT_TRUE (scroller.isTimerRunning (SxScroller::momentumTimer));
    // One step puts the press in the middle of a running glide, not just at its start.
    scroller.timerCallback (SxScroller::momentumTimer);
    const Point<int> at { 150, 50 };
    scroller.mouseDown (makeEvent (scroller, at, 3000, at, 3000));
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::momentumTimer));
}

TEST_F (SxScrollerTest, ContentSmallerThanTheViewDoesNotScroll)
{
    // The content is now smaller than the view in both directions, which leaves 0, 0 as the one
    // possible position.
    content.setSize (200, 100);
    dragAlong ({ 100, 80, 60 }, 10);
    EXPECT_EQ (scroller.getViewPosition(), Point<int>());
    glide();
    EXPECT_EQ (scroller.getViewPosition(), Point<int>());
    // The wanted 50 is clamped to 0, where the view already is, so there is nothing to start and
    // the result is false.
    EXPECT_FALSE (scroller.scrollTo ({ 50, 0 }, false, true));
}

TEST (SxScrollerOwnership, DestroyingTheScrollerDeletesTheContentTreeOnce)
{
    // Lives outside the inner block because the destructors write to it. Counting by address works
    // since all seven components, 1 + 3 * 2, exist at the same time and so cannot share one.
    std::map<const void*, int> deletions;
    struct Tracked : public Component
    {
        explicit Tracked (std::map<const void*, int>& d) : deletions (d) {}
        ~Tracked() override
        {
            ++deletions[this];
            // A juce Component does not delete its children when it is destroyed, so the viewed
            // component and its rows must do it for theirs.
            deleteAllChildren();
        }
        std::map<const void*, int>& deletions;
    };

    std::vector<const void*> made;
    {
        SxScroller scroller;
        auto* viewed = new Tracked (deletions);
        made.push_back (viewed);
        // With true the scroller takes ownership, and the end of the block deletes the viewed
        // component and, through it, the rows and their inner components.
        scroller.setViewedComponent (viewed, true);

        for (int i = 0; i < 3; ++i)
        {
            auto* row = new Tracked (deletions);
            auto* inner = new Tracked (deletions);
            made.push_back (row);
            made.push_back (inner);
            viewed->addAndMakeVisible (row);
            row->addAndMakeVisible (inner);
        }
    }

    ASSERT_EQ (deletions.size(), made.size());
    for (auto* c : made)
        EXPECT_EQ (deletions[c], 1);
}

TEST_F (SxScrollerTest, NoDragScrollingMeansNoHandling)
{
    scroller.dragScrolling = false;
    dragAlong ({ 100, 50, 10 }, 10);
    EXPECT_EQ (scroller.getViewPositionX(), 1000);
}

//==============================================================================
TEST_F (SxScrollerTest, ScrollToTheCurrentPositionDoesNothing)
{
    EXPECT_FALSE (scroller.scrollTo ({ 1000, 0 }, false, false));
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::scrollToTimer));

    SxScroller empty;
    EXPECT_FALSE (empty.scrollTo ({ 10, 10 }, false, false)) << "no viewed component";
}

TEST_F (SxScrollerTest, ScrollToFollowsSineOutOver400Ms)
{
    // Starts a glide first, so that there is a running momentum timer for scrollTo to stop.
    dragAlong ({ 100, 80, 60 }, 10);
    ASSERT_TRUE (scroller.isTimerRunning (SxScroller::momentumTimer));
    const int from = scroller.getViewPositionX();

    ASSERT_TRUE (scroller.scrollTo ({ 200, 0 }, false, true));
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::momentumTimer)) << "stops the glide";
    EXPECT_EQ (scroller.getTimerInterval (SxScroller::scrollToTimer), 30);

    // The drag ends at 1040, so the change is 200 - 1040 = -840. At 200 ms the sine of 45 degrees
    // is 0.707 and the view should be near 1040 - 594 = 446, well past half way because the curve
    // starts fast and slows down.
    const float change = (float) (200 - from);

    // The timer must stop at exactly 400, not at 399, and the further step at 450 must leave the
    // view on its target.
    for (int t : { 0, 30, 100, 200, 333, 399, 400, 450 })
    {
        now = 5000 + (juce::uint32) t;
        scroller.timerCallback (SxScroller::scrollToTimer);
        const int elapsed = juce::jmin (t, 400);
        const auto expected =
            (int) ((float) from + change * std::sin ((float) elapsed / 400.0f * juce::MathConstants<float>::halfPi));
        EXPECT_NEAR (scroller.getViewPositionX(), expected, 1) << "at " << t;
        EXPECT_EQ (scroller.isTimerRunning (SxScroller::scrollToTimer), t < 400) << "at " << t;
    }

    EXPECT_EQ (scroller.getViewPositionX(), 200);
}

TEST_F (SxScrollerTest, ScrollToPastTheEndEndsAtTheClampedEnd)
{
    ASSERT_TRUE (scroller.scrollTo ({ 99999, 0 }, false, true));
    // Steps of 30 ms miss 400 itself; 420 is the first one past the end and the last that the loop
    // allows.
    for (juce::uint32 t = 0; t <= 420 && scroller.isTimerRunning (SxScroller::scrollToTimer); t += 30)
    {
        now = 5000 + t;
        scroller.timerCallback (SxScroller::scrollToTimer);
    }
    EXPECT_EQ (scroller.getViewPositionX(), 3000 - 300);
    EXPECT_FALSE (scroller.scrollTo ({ 5000, 0 }, false, true)) << "already at the clamped end";
}

TEST_F (SxScrollerTest, ASkippedAxisIsDrivenFromThePreviousStartAndChange)
{
    // Feeds the clock in 30 ms steps until the timer stops. The first step falls at t = 0, which
    // is the moment the scroll starts counting from.
    auto runToEnd = [this]
    {
        for (juce::uint32 t = 0; scroller.isTimerRunning (SxScroller::scrollToTimer); t += 30)
        {
            now = 10000 + t;
            scroller.timerCallback (SxScroller::scrollToTimer);
        }
    };

    scroller.setViewPosition (0, 0);
    // Moves both axes, which leaves y with a start of 0 and a change of 400 for the second scroll
    // to pick up.
    ASSERT_TRUE (scroller.scrollTo ({ 500, 400 }, false, false));
    runToEnd();
    ASSERT_EQ (scroller.getViewPosition(), Point<int> (500, 400));

    ASSERT_TRUE (scroller.scrollTo ({ 100, 0 }, false, true));
    // The clock jumps far beyond 400 ms after the scrollTo call, yet x is still at its start of
    // 500 below. The duration is therefore counted from the first timer step and not from the
    // call.
    now = 20000;
    scroller.timerCallback (SxScroller::scrollToTimer);
    EXPECT_EQ (scroller.getViewPosition(), Point<int> (500, 0)) << "y restarts from the previous start";
    runToEnd();
    // The skipped y runs again from 0 by its old change of 400 and ends at 400, so the 0 asked for
    // it has no effect.
    EXPECT_EQ (scroller.getViewPosition(), Point<int> (100, 400));
}

//==============================================================================
class SxScrollerWheel : public SxScrollerTest
{
protected:
    // Sends one wheel event to the scroller. Passing another component as from makes that one the
    // event's component, which is how an event meant for a child is imitated.
    void wheel (float dx, float dy, Component* from = nullptr)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        auto& on = from != nullptr ? *from : static_cast<Component&> (scroller);
        scroller.mouseWheelMove (makeEvent (on, { 10, 10 }, 1000, { 10, 10 }, 1000), details);
    }
};

TEST_F (SxScrollerWheel, TinyDeltasMoveOnePixelUnlessAtTheEnd)
{
    scroller.wheelScrollsHorizontally = true;
    // Far too small to make a whole pixel, but the view still moves by one in the direction of its
    // sign: positive goes left, negative goes right.
    wheel (0.0f, 0.001f);
    EXPECT_EQ (scroller.getViewPositionX(), 999);
    wheel (-0.001f, 0.0f);
    EXPECT_EQ (scroller.getViewPositionX(), 1000);

    scroller.setViewPosition (0, 0);
    wheel (0.0f, 0.001f);
    EXPECT_EQ (scroller.getViewPositionX(), 0);
}

TEST_F (SxScrollerWheel, OneX11NotchMoves44Pixels)
{
    scroller.wheelScrollsHorizontally = true;
    wheel (0.0f, -50.0f / 256.0f);
    EXPECT_EQ (scroller.getViewPositionX(), 1044);
    wheel (0.1f, -50.0f / 256.0f); // the larger delta wins
    // Again exactly 44 px. The x delta has the opposite sign and is dropped, not added; a sum
    // would have given a shorter move.
    EXPECT_EQ (scroller.getViewPositionX(), 1088);
}

TEST_F (SxScrollerWheel, TheWheelStopsBothTimersAndIgnoresOtherComponents)
{
    scroller.wheelScrollsHorizontally = true;
    // Started by hand, so that both timers run at once without a drag or a scrollTo.
    scroller.startTimer (SxScroller::momentumTimer, 30);
    scroller.startTimer (SxScroller::scrollToTimer, 30);
    wheel (0.0f, 0.0f);
    EXPECT_TRUE (scroller.isTimerRunning (SxScroller::momentumTimer)) << "a zero delta does nothing";

    wheel (0.0f, -50.0f / 256.0f, &content);
    EXPECT_EQ (scroller.getViewPositionX(), 1000);
    EXPECT_TRUE (scroller.isTimerRunning (SxScroller::scrollToTimer));

    wheel (0.0f, -50.0f / 256.0f);
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::momentumTimer));
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::scrollToTimer));
}

TEST_F (SxScrollerWheel, WithoutTheModeTheViewportScrollsVertically)
{
    wheel (0.0f, -50.0f / 256.0f);
    EXPECT_EQ (scroller.getViewPositionX(), 1000);
    // The distance is left to juce's Viewport, so the test asks just for some movement downwards.
    EXPECT_GT (scroller.getViewPositionY(), 0);
}

//==============================================================================
TEST (SxScrollerLookAndFeel, ATenPixelBarShowsAGlossyOutlinedThumbWithoutTrackOrButtons)
{
    SxScrollerLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 0);

    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lookAndFeel);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff8080c0));
    bar.setBounds (0, 0, 10, 300);
    bar.setRangeLimits (0.0, 1000.0);
    // The visible range is 300 of 1000. With 12 px taken off at both ends the track is 276 px long
    // and the thumb covers 0.3 * 276, about 83 px, from row 12 to 95. Row 60 is thus on the thumb,
    // row 5 in the end button and row 250 on the empty track.
    bar.setCurrentRange (0.0, 300.0);
    bar.setVisible (true);

    EXPECT_EQ (lookAndFeel.getScrollbarButtonSize (bar), 12);
    EXPECT_EQ (lookAndFeel.getMinimumScrollbarThumbSize (bar), 20);

    const auto image = tessaly::test::renderWithSoftwareRenderer (bar);
    // Enlarged for viewing only; the pixel checks read the unscaled image.
    tessaly::test::writeImageForReview (image.rescaled (80, 600, juce::Graphics::lowResamplingQuality),
                                        "scroller-bar.png");

    const auto thumb = juce::Colour (0xff8080c0);
    EXPECT_EQ (image.getPixelAt (2, 5).getAlpha(), 0) << "the button at the end draws nothing";
    EXPECT_EQ (image.getPixelAt (3, 60), thumb) << "near half: plain thumb";
    const auto gloss = image.getPixelAt (6, 60);
    EXPECT_LT (gloss.getBrightness(), thumb.getBrightness()) << "far half: the gloss darkens it";
    EXPECT_GT (gloss.getBrightness(), thumb.getBrightness() - 0.1f);
    const auto edge = image.getPixelAt (1, 60);
    EXPECT_LT (edge.getBrightness(), thumb.getBrightness()) << "the outline";
    EXPECT_EQ (image.getPixelAt (5, 250).getAlpha(), 0) << "no track below the thumb";
    bar.setLookAndFeel (nullptr);
}
} // namespace
