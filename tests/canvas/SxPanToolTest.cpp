// The pan tool: the drag threshold, the double click's fit or zoom, and the pinch through the pointer seam.

#include "SxToolTestSupport.h"

#include "canvas/SxPanTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
/** A 500 x 500 picture in a 1000 x 1000 canvas (fit 1.9, fit85 1.7), the pan tool current. */
struct PanFixture : public ToolFixture
{
    // The base fixture and the tool member are both constructed before this body runs, so the host
    // is handed a finished tool.
    PanFixture() { host.setCurrentTool (&tool); }

    SxPanTool tool { "panTool", {}, {}, {} };
};
} // namespace

// The pointer records list the source, the current position, the press position and, where given,
// the click count. The threshold is measured from the press, while later steps are measured from
// the previous point.
TEST (SxPanTool, ADragPansOnlyPastEightPixelsThenJumpsAndFollows)
{
    PanFixture f;
    f.canvas.setView (1.0f, { 250.0f, 250.0f });

    f.canvas.pointerDown (at (0, 100, 100, 100, 100));
    ASSERT_TRUE (f.tool.getLastPoint().has_value());
    f.canvas.pointerDrag (at (0, 104, 100, 100, 100));
    f.canvas.pointerDrag (at (0, 108, 100, 100, 100));
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << "8 px moves nothing";
    EXPECT_EQ (f.canvas.getPan(), juce::Point<float> (250.0f, 250.0f));
    EXPECT_FALSE (f.tool.isDragging());

    // Nine pixels from the press is the first distance past the threshold. The earlier moves to
    // 104 and 108 were not used up, so the first pan is the full 109 - 100 = 9.
    f.canvas.pointerDrag (at (0, 109, 100, 100, 100));
    EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "panBy 9,0");
    EXPECT_EQ (f.canvas.getPan(), juce::Point<float> (259.0f, 250.0f)) << "the whole 9 px at once";
    EXPECT_TRUE (f.tool.isDragging());

    // From now on it follows the pointer, back inside the threshold too.
    f.canvas.pointerDrag (at (0, 112, 97, 100, 100));
    f.canvas.pointerDrag (at (0, 101, 100, 100, 100));
    // The steps add up to the net distance from the press: 250 + 9 + 3 - 11 = 251 across, and 250
    // - 3 + 3 = 250 down.
    EXPECT_EQ (f.canvas.getPan(), juce::Point<float> (251.0f, 250.0f));

    // The zoom of 1.0 is below fit85 (1.7), where lifting one of two pinching pointers would fit.
    // Lifting the only pointer must not.
    f.canvas.pointerUp (at (0, 101, 100, 100, 100));
    EXPECT_FALSE (f.tool.getLastPoint().has_value());
    EXPECT_FALSE (f.tool.isDragging());
    EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "panBy 9,0, panBy 3,-3, panBy -11,3") << "a release fits nothing";
}

// Zero is a valid press coordinate and must not be taken for "no last point". The left column
// press at x = 0 dragged to 20 moves the pan from 250 to 270.
TEST (SxPanTool, DragsFromTheLeftColumnAndTheTopRowPanToo)
{
    struct Case
    {
        const char* name;
        juce::Point<float> press, to;
        juce::Point<float> pan;
    };
    const Case cases[] = {
        { "left column", { 0, 300 }, { 20, 300 }, { 270, 250 } },
        { "top row", { 300, 0 }, { 300, 20 }, { 250, 270 } },
        { "the corner", { 0, 0 }, { 15, 15 }, { 265, 265 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanFixture f;
        f.canvas.setView (1.0f, { 250.0f, 250.0f });
        f.canvas.pointerDown (at (0, c.press.x, c.press.y, c.press.x, c.press.y));
        f.canvas.pointerDrag (at (0, c.to.x, c.to.y, c.press.x, c.press.y));
        f.canvas.pointerUp (at (0, c.to.x, c.to.y, c.press.x, c.press.y));
        EXPECT_EQ (f.canvas.getPan(), c.pan);
    }
}

// The choice depends on the distance between the current zoom and fit85 (1.7). At 1.79 the gap is
// 0.09, so the tool zooms to 2 x 1.7 = 3.4; at 1.9 the gap is 0.2, so it fits.
TEST (SxPanTool, ADoubleClickFitsOrZoomsToTwiceTheEightyFivePercentFit)
{
    struct Case
    {
        const char* name;
        float zoom;
        bool fitFirst;
        const char* calls;
        // The zoom once the animation has ended, not right after the release.
        float zoomAfter;
    };
    const Case cases[] = {
        { "after a fit (1.9): fits again", 1.9f, true, "fitToView 1", 1.9f },
        { "within 0.1 of fit85 (1.65): twice fit85 about the point", 1.65f, false, "zoomAboutPoint 300,400 3.4 1",
          3.4f },
        { "just inside, 1.79", 1.79f, false, "zoomAboutPoint 300,400 3.4 1", 3.4f },
        { "far from it (1.0): fits", 1.0f, false, "fitToView 1", 1.9f },
        { "far above (4): fits", 4.0f, false, "fitToView 1", 1.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanFixture f;
        // The qualified call bypasses the recording override, so the call list is still empty for
        // the single click check below. Passing false applies the fit at once, without an
        // animation.
        if (c.fitFirst)
            f.canvas.GenericAppDocument::fitToView (false);
        else
            f.canvas.setView (c.zoom, { 100.0f, 100.0f });
        ASSERT_FLOAT_EQ (f.canvas.getZoom(), c.zoom);

        // The framework counts the second press of a double click: its release carries 2.
        f.canvas.pointerDown (at (0, 300, 400, 300, 400, 1));
        f.canvas.pointerUp (at (0, 300, 400, 300, 400, 1));
        EXPECT_TRUE (f.canvas.calls.isEmpty()) << "a single click does nothing";
        f.canvas.pointerDown (at (0, 300, 400, 300, 400, 2));
        f.canvas.pointerUp (at (0, 300, 400, 300, 400, 2));
        EXPECT_EQ (f.canvas.calls.joinIntoString (", "), c.calls);
        EXPECT_TRUE (f.canvas.isAnimating());

        // Animated over 400 ms.
        f.now += 1;
        f.canvas.timerCallback (GenericAppDocument::animationTimer);
        f.now += 390;
        f.canvas.timerCallback (GenericAppDocument::animationTimer);
        EXPECT_TRUE (f.canvas.isAnimating()) << "still running at 390 ms";
        f.finishAnimation();
        EXPECT_FALSE (f.canvas.isAnimating());
        EXPECT_NEAR (f.canvas.getZoom(), c.zoomAfter, 1.0e-4f);
    }
}

TEST (SxPanTool, APinchZoomsThroughTheLadderAndPansByTheIntegerMidpointChange)
{
    PanFixture f;
    f.canvas.setView (1.0f, { 250.0f, 250.0f });

    f.canvas.pointerDown (at (0, 400, 500, 400, 500));
    f.canvas.pointerDown (at (1, 501, 500, 501, 500));
    // The second press replaces the last point with the midpoint of both pointers, cut to whole
    // pixels: (400 + 501) / 2 = 450.5 becomes 450.
    ASSERT_EQ (f.tool.getLastPoint(), std::optional<juce::Point<int>> ({ 450, 500 }));

    // Only source 0 drives the pinch.
    f.canvas.pointerDrag (at (1, 501, 500, 501, 500));
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");

    // 101 px apart at the press, 202 px now: twice the zoom, through the ladder.
    f.canvas.pointerDrag (at (0, 299, 500, 400, 500));
    // The midpoint moves from 450 to (299 + 501) / 2 = 400, hence the pan of -50. The recorded 2
    // is the value asked for; the ladder turns it into the zoom of 4.0 checked next.
    EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "setZoom 0 2, panBy -50,0");
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 4.0f);
    EXPECT_EQ (f.tool.getLastPoint(), std::optional<juce::Point<int>> ({ 400, 500 }));

    // Releasing one pointer above the 85 % fit: no fit.
    f.canvas.calls.clear();
    f.canvas.pointerUp (at (1, 501, 500, 501, 500));
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
    // The last point is cleared although source 0 is still down.
    EXPECT_FALSE (f.tool.getLastPoint().has_value());
}

// The zoom value is the current distance over the press distance, limited to 0.125 to 3. The limit
// leaves the pan alone: at x = 100 the ratio 400 / 100 = 4 becomes 3, yet the midpoint still moves
// the full 150 px.
TEST (SxPanTool, PinchClampsFitsOnReleaseAndSkipsBadSteps)
{
    struct Case
    {
        const char* name;
        float dragToX; // source 0 pressed at 400, source 1 at 500
        const char* calls;
    };
    // In the second row the distance shrinks to 5, a ratio of 0.05 raised to 0.125. Its midpoint
    // 497.5 is cut to 497, so the pan is 497 - 450 = 47.
    const Case cases[] = {
        { "above 3 gives 3", 100.0f, "setZoom 0 3, panBy -150,0" },
        { "below 0.125 gives 0.125", 495.0f, "setZoom 0 0.125, panBy 47,0" },
        { "in between", 350.0f, "setZoom 0 1.5, panBy -25,0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanFixture f;
        f.canvas.setView (1.0f, { 250.0f, 250.0f });
        f.canvas.pointerDown (at (0, 400, 500, 400, 500));
        f.canvas.pointerDown (at (1, 500, 500, 500, 500));
        f.canvas.pointerDrag (at (0, c.dragToX, 500, 400, 500));
        EXPECT_EQ (f.canvas.calls.joinIntoString (", "), c.calls);
    }

    // A release that leaves one pointer with fit85 (1.7) at or above the zoom fits, animated.
    {
        PanFixture f;
        f.canvas.setView (1.0f, { 250.0f, 250.0f });
        f.canvas.pointerDown (at (0, 400, 500, 400, 500));
        f.canvas.pointerDown (at (1, 500, 500, 500, 500));
        f.canvas.pointerDrag (at (0, 420, 500, 400, 500));
        ASSERT_FLOAT_EQ (f.canvas.getZoom(), 1.0f) << "0.8 through the ladder";
        // Drops the zoom and pan recorded by the drag, so the next check sees only what the
        // release does.
        f.canvas.calls.clear();
        f.canvas.pointerUp (at (1, 500, 500, 500, 500));
        EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "fitToView 1");
        EXPECT_TRUE (f.canvas.isAnimating());
    }

    // A press distance of 0 skips the step; the zoom stays finite.
    {
        PanFixture f;
        f.canvas.setView (1.0f, { 250.0f, 250.0f });
        f.canvas.pointerDown (at (0, 500, 500, 500, 500));
        f.canvas.pointerDown (at (1, 500, 500, 500, 500));
        // The ratio would be 200 / 0. The whole step is skipped, including the pan, although the
        // midpoint moved from 500 to 400.
        f.canvas.pointerDrag (at (0, 300, 500, 500, 500));
        EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
        EXPECT_TRUE (std::isfinite (f.canvas.getZoom()));
        EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f);
    }

    // A drag record of a source the canvas does not list is ignored.
    {
        PanFixture f;
        f.canvas.pointerDown (at (1, 400, 500, 400, 500));
        f.canvas.pointerDown (at (2, 500, 500, 500, 500));
        // Two pointers are down, as in a pinch, but neither is source 0, so this record has no
        // press to pair with.
        f.canvas.pointerDrag (at (0, 100, 500, 400, 500));
        EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
    }
}

// The tool is never made current on a host, so its handlers have no canvas to act on. The press
// leaves no last point, and a 40 px move, well past the threshold, starts no drag.
TEST (SxPanTool, WithoutACanvasLinkNothingHappens)
{
    SxPanTool tool ("panTool", {}, {}, {});
    // A click count of 2 makes the release take the double click case, which would otherwise fit
    // or zoom the canvas.
    const auto e = at (0, 10, 10, 10, 10, 2);
    tool.documentMouseDown (e);
    EXPECT_FALSE (tool.getLastPoint().has_value());
    tool.documentMouseDrag (at (0, 50, 10, 10, 10));
    tool.documentMouseUp (e);
    EXPECT_FALSE (tool.isDragging());
}
