// Zoom ladder, fit, actual size, pan limits, the picture rectangle, the view animation and resizing.

#include "CanvasTestSupport.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
/** A canvas of the given size showing a w x h picture, with a recording tool current and active. */
struct ViewFixture
{
    // An imageW of 0 leaves the canvas without a picture. Both logs are cleared last, so a test
    // counts what it causes itself and not the calls made while setting up.
    ViewFixture (int viewW, int viewH, int imageW, int imageH) : image (makeGradientImage (imageW, imageH))
    {
        host.canvas = &canvas;
        canvas.setSize (viewW, viewH);
        if (imageW > 0)
            canvas.setImage (image.get());
        tool.setActive (true);
        canvas.setCurrentTool (&tool);
        tool.ownLog.clear();
        canvas.repaints.clear();
    }

    CanvasTestHost host;
    RecordingCanvas canvas;
    SxImageRef<SxImageRgbaBytes> image;
    RecordingTool tool;
};

/** The image point under a view point. */
juce::Point<float> imagePointUnder (const GenericAppDocument& c, juce::Point<float> view)
{
    return c.viewToImagePoint (view);
}
} // namespace

// A step changes the pan together with the zoom so that the image point at view (400, 300) stays
// put. From zoom 1 and pan (37, -12) that point is (363, 312); at zoom 2 the pan has to become 400
// - 726 = -326 and 300 - 624 = -324.
TEST (CanvasZoom, LadderStepsKeepTheViewCentre)
{
    struct Case
    {
        bool in;
        float from, to;
    };
    // Between two steps the next one in the direction is taken: 3.9 goes in to 4, 0.3 goes out to
    // 0.25. The ends differ: zooming in stops at 8 and even brings 16 down to it, while zooming
    // out from 20 stops at 16, and 0.125 is the floor.
    const Case cases[] = {
        { true, 8.0f, 8.0f },   { true, 16.0f, 8.0f },  { true, 0.1f, 0.125f },    { true, 1.0f, 2.0f },
        { true, 0.75f, 1.0f },  { true, 3.9f, 4.0f },   { false, 0.125f, 0.125f }, { false, 20.0f, 16.0f },
        { false, 1.0f, 0.75f }, { false, 0.3f, 0.25f }, { false, 2.0f, 1.0f },     { false, 16.0f, 8.0f },
    };

    for (bool withImage : { true, false })
        for (const auto& c : cases)
        {
            ViewFixture f (800, 600, withImage ? 1000 : 0, 500);
            f.canvas.setView (c.from, { 37.0f, -12.0f });
            f.tool.ownLog.clear();
            const auto centreBefore = imagePointUnder (f.canvas, { 400.0f, 300.0f });

            c.in ? f.canvas.zoomIn() : f.canvas.zoomOut();

            SCOPED_TRACE (juce::String (c.in ? "zoomIn " : "zoomOut ") + juce::String (c.from) +
                          (withImage ? " with image" : " without image"));
            EXPECT_FLOAT_EQ (f.canvas.getZoom(), c.to);
            const auto centreAfter = imagePointUnder (f.canvas, { 400.0f, 300.0f });
            EXPECT_NEAR (centreAfter.x, centreBefore.x, 1e-3);
            EXPECT_NEAR (centreAfter.y, centreBefore.y, 1e-3);
            // One call is due even where the zoom stays the same, as from 8 to 8.
            EXPECT_EQ (f.tool.count ("viewChanged"), 1);
        }
}

TEST (CanvasZoom, SetZoomTakesTheZoomInLadderAndThePanLimits)
{
    // The asked value is a starting point and not the result: setZoom goes to the next step above
    // it, 1 to 2 and 5 to 8, and stays at 8 when asked for 8.
    const std::pair<float, float> cases[] = { { 1.0f, 2.0f }, { 0.1f, 0.125f }, { 8.0f, 8.0f }, { 5.0f, 8.0f } };

    for (auto [asked, expected] : cases)
    {
        ViewFixture f (800, 600, 1000, 500);
        f.canvas.fitToView (false);
        f.tool.ownLog.clear();
        f.canvas.setZoom (false, asked);

        SCOPED_TRACE (asked);
        EXPECT_FLOAT_EQ (f.canvas.getZoom(), expected);
        const auto pan = f.canvas.getPan();
        // At least 45 view pixels of the picture must stay in the view: its left edge lies at most
        // at 800 - 45 = 755, its right edge at least at 45. The 1e-3 lets a pan that sits exactly
        // on a limit pass the strict comparison.
        EXPECT_LT (pan.x, 800.0f - 45.0f + 1e-3f);
        EXPECT_LT (pan.y, 600.0f - 45.0f + 1e-3f);
        EXPECT_GT (pan.x + 1000.0f * expected, 45.0f - 1e-3f);
        EXPECT_GT (pan.y + 500.0f * expected, 45.0f - 1e-3f);
        EXPECT_EQ (f.tool.count ("viewChanged"), 1);
    }

    // Zoomed far in at the picture's corner, the limits pull the picture back into the view.
    ViewFixture f (800, 600, 1000, 500);
    // 790 and 590 lie past the limits 800 - 45 = 755 and 600 - 45 = 555, so the pan must end
    // exactly on the limits.
    f.canvas.setView (1.0f, { 790.0f, 590.0f });
    f.canvas.setZoom (false, 8.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, 755.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, 555.0f);

    // Without a picture nothing moves and the tool hears nothing.
    ViewFixture empty (800, 600, 0, 0);
    // Unlike zoomIn and zoomOut, which step without a picture too, setZoom returns with nothing
    // done.
    empty.canvas.setZoom (false, 4.0f);
    EXPECT_FLOAT_EQ (empty.canvas.getZoom(), 1.0f);
    EXPECT_EQ (empty.tool.count ("viewChanged"), 0);
}

TEST (CanvasZoom, FitActualSizeAndPanLimits)
{
    ViewFixture f (800, 600, 1000, 500);

    // Fitting leaves 20 pixels on each side: (800 - 40) / 1000 = 0.76 is smaller than (600 - 40) /
    // 500 = 1.12 and wins. The 760 x 380 result is centred, at (800 - 760) / 2 = 20 and (600 -
    // 380) / 2 = 110.
    f.canvas.fitToView (false);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.76f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, 20.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, 110.0f);
    EXPECT_EQ (f.tool.count ("viewChanged"), 1);

    f.canvas.showActualSize();
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, -100.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, 50.0f);
    EXPECT_EQ (f.tool.count ("viewChanged"), 2);

    // panBy takes the delta by reference and reports back through it: a component that hits a
    // limit is set to 0, not to the part that was applied, here 855. The caller can tell from this
    // which axis is blocked.
    QuadPoint right (1.0e6f, 3.0f);
    f.canvas.panBy (right);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, 755.0f);
    EXPECT_FLOAT_EQ (right.x, 0.0f);
    EXPECT_FLOAT_EQ (right.y, 3.0f) << "a component within the limits is kept";
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, 53.0f);

    QuadPoint left (-1.0e6f, 0.0f);
    f.canvas.panBy (left);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x + 1000.0f, 45.0f) << "the picture's right edge stays at 45";
    EXPECT_FLOAT_EQ (left.x, 0.0f);
    EXPECT_EQ (f.tool.count ("viewChanged"), 2) << "panBy does not tell the tool";
}

TEST (CanvasZoom, BadInputChangesNothing)
{
    ViewFixture f (800, 600, 1000, 500);
    f.canvas.setView (1.5f, { 3.0f, 4.0f });

    // Four unusable zooms, two on the animated path and two on the immediate one. Mapping a view
    // point back to the image divides by the zoom, so neither 0 nor NaN may get stored.
    f.canvas.zoomAboutPoint (QuadPoint (10.0f, 10.0f), std::numeric_limits<float>::quiet_NaN(), true);
    f.canvas.zoomAboutPoint (QuadPoint (10.0f, 10.0f), std::numeric_limits<float>::infinity(), false);
    f.canvas.zoomAboutPoint (QuadPoint (10.0f, 10.0f), 0.0f, true);
    f.canvas.zoomAboutPoint (QuadPoint (10.0f, 10.0f), -2.0f, false);
    EXPECT_FALSE (f.canvas.isAnimating());
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.5f);

    // A view below one pixel: no zoom 0.
    f.canvas.setSize (0, 600);
    // A width of 0 gives the fit no positive zoom, as the margins alone take 40 pixels, so both
    // forms must return before they change the zoom or start an animation. The resize itself may
    // shift the pan, hence the check of the zoom alone.
    f.canvas.fitToView (false);
    f.canvas.fitToView (true);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.5f);
    EXPECT_FALSE (f.canvas.isAnimating());

    // A buffer with a side below 1 is no image.
    auto flat = makeSxImage<SxImageRgbaBytes> (0, 10);
    // Handing over such a buffer also drops the picture set before. From here on the queries
    // answer with null or zeros, and panBy and showActualSize have nothing to work on.
    f.canvas.setImage (flat.get());
    EXPECT_EQ (f.canvas.getImage(), nullptr);
    EXPECT_EQ (f.canvas.getImageViewBounds(), PixelRect (0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ (f.canvas.getImageSizeUnit(), 0.0f);
    QuadPoint d (5.0f, 5.0f);
    f.canvas.panBy (d);
    f.canvas.showActualSize();
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.5f);
}

TEST (CanvasGeometry, ImageViewRectangleTable)
{
    struct Case
    {
        int w, h;
        float zoom, panX, panY;
        PixelRect expected;
    };
    // sw and sh are the scaled sides cut to whole pixels, less 1, because right and bottom name
    // the last pixel. 1000 x 500 at 0.76: sw = 759, sh = 379, m = 759 * 499 div 999 = 379, so
    // right = 20 + 759 and bottom = 110 + 379. 2 x 3 at 3.5: m = 12 exceeds 9, so the width
    // becomes 9 * 1 div 2 = 4, shifted by (6 - 4) div 2 = 1.
    const Case cases[] = {
        // m = sw (H - 1) div (W - 1) within sh: the width rules.
        { 1000, 500, 0.76f, 20.0f, 110.0f, { 20.0f, 110.0f, 779.0f, 489.0f } },
        // m > sh: the height rules and the width is centred by the integer offset (sw 6, sh 9, m 12).
        { 2, 3, 3.5f, 0.0f, 0.0f, { 1.0f, 0.0f, 5.0f, 9.0f } },
        { 2, 3, 3.5f, 10.5f, -4.0f, { 11.5f, -4.0f, 15.5f, 5.0f } },
        { 3, 1000, 1.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 2.0f, 999.0f } },
        { 10, 7, 1.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 9.0f, 6.0f } },
        { 10, 7, 2.5f, 0.0f, 0.0f, { 0.0f, 0.0f, 24.0f, 16.0f } },
        { 7, 10, 2.5f, 0.0f, 0.0f, { 0.0f, 0.0f, 16.0f, 24.0f } },
        { 100, 3, 0.5f, 0.0f, 0.0f, { 0.0f, 0.0f, 49.0f, 0.0f } },
        { 100, 50, 2.0f, 5.5f, 7.25f, { 5.5f, 7.25f, 204.5f, 105.25f } },
        // One pixel wide: width 0 at any zoom.
        { 1, 40, 1.0f, 3.0f, 4.0f, { 3.0f, 4.0f, 3.0f, 43.0f } },
        { 1, 40, 8.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 39.0f } },
    };

    for (const auto& c : cases)
    {
        ViewFixture f (400, 300, c.w, c.h);
        f.canvas.setView (c.zoom, { c.panX, c.panY });
        const auto r = f.canvas.getImageViewBounds();
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " at " + juce::String (c.zoom));
        EXPECT_FLOAT_EQ (r.left, c.expected.left);
        EXPECT_FLOAT_EQ (r.top, c.expected.top);
        EXPECT_FLOAT_EQ (r.right, c.expected.right);
        EXPECT_FLOAT_EQ (r.bottom, c.expected.bottom);
    }

    // sw = 9, sh = 9, m = 9 * 19 / 20 = 8: the width rules, and oy = (9 - 8) div 2 = 0.
    ViewFixture odd (400, 300, 21, 20);
    odd.canvas.setView (0.5f, { 0.0f, 0.0f });
    EXPECT_EQ (odd.canvas.getImageViewBounds(), PixelRect (0.0f, 0.0f, 9.0f, 8.0f));
}

TEST (CanvasGeometry, BoundsSizeAndUnitWithAndWithoutImage)
{
    ViewFixture f (400, 300, 2048, 512);
    EXPECT_EQ (f.canvas.getImageBounds(), PixelRect (0.0f, 0.0f, 2047.0f, 511.0f));
    EXPECT_FLOAT_EQ (f.canvas.getImageSize().x, 2048.0f);
    EXPECT_FLOAT_EQ (f.canvas.getImageSize().y, 512.0f);
    EXPECT_FLOAT_EQ (f.canvas.getImageSizeUnit(), 2.0f);

    // View = image * zoom + pan: 50 * 2 + 10 = 110 and 20 * 2 + 20 = 60. A rectangle goes through
    // the same formula edge by edge.
    f.canvas.setView (2.0f, { 10.0f, 20.0f });
    const auto v = f.canvas.imageToViewPoint (QuadPoint (50.0f, 20.0f));
    EXPECT_FLOAT_EQ (v.x, 110.0f);
    EXPECT_FLOAT_EQ (v.y, 60.0f);
    const auto back = f.canvas.viewToImagePoint (v);
    EXPECT_FLOAT_EQ (back.x, 50.0f);
    EXPECT_FLOAT_EQ (back.y, 20.0f);
    EXPECT_EQ (f.canvas.imageToViewRect ({ 1.0f, 2.0f, 3.0f, 4.0f }), PixelRect (12.0f, 24.0f, 16.0f, 28.0f));

    f.canvas.setImage (nullptr);
    EXPECT_EQ (f.canvas.getImageBounds(), PixelRect (0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ (f.canvas.getImageSize().x, 0.0f);
    EXPECT_FLOAT_EQ (f.canvas.getImageSize().weight, 1.0f);
}

//==============================================================================
namespace
{
/** A fixture whose canvas reads a clock the test moves. */
struct AnimationFixture : public ViewFixture
{
    AnimationFixture() : ViewFixture (800, 600, 1000, 500)
    {
        canvas.millisecondCounter = [this] { return now; };
    }

    // Calls the timer's handler by hand. The tests with this fixture do not run the message loop
    // in between, so the real timer cannot add ticks and the clock moves by exactly what the test
    // says.
    void tickAt (juce::uint32 time)
    {
        now = time;
        canvas.timerCallback (GenericAppDocument::animationTimer);
    }

    juce::uint32 now = 5000;
};

// Share of the way covered after t ms of the 400: 0 at 0, about 0.454 at 120 and 1 at 400. Past
// 400 the sine falls again, so t has to be capped first.
float sineOut (float t) { return std::sin (t / 400.0f * juce::MathConstants<float>::halfPi); }
} // namespace

TEST (CanvasAnimation, SineEaseOutFromTheFirstTickToTheTargets)
{
    AnimationFixture f;
    f.canvas.setView (1.0f, { 0.0f, 0.0f });
    f.canvas.repaints.clear();
    f.tool.ownLog.clear();

    f.canvas.fitToView (true);
    EXPECT_TRUE (f.canvas.isAnimating());
    EXPECT_TRUE (f.canvas.repaints.empty()) << "no repaint before the first tick";
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f);

    const float zoomChange = 0.76f - 1.0f, panXChange = 20.0f, panYChange = 110.0f;

    f.tickAt (5000); // the first tick takes the clock as the start: elapsed 0
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f);
    EXPECT_EQ (f.canvas.repaints.size(), 1u);
    EXPECT_EQ (f.tool.count ("viewChanged"), 1);
    EXPECT_TRUE (f.canvas.isAnimating());

    // At 120 ms the share is 0.454: zoom 1 - 0.24 * 0.454 = 0.891, pan 9.08 and 49.9, cut to 9 and
    // 49. The zoom keeps its fraction; the pan moves in whole pixels.
    f.tickAt (5120);
    EXPECT_NEAR (f.canvas.getZoom(), 1.0f + zoomChange * sineOut (120.0f), 1e-5);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, std::trunc (panXChange * sineOut (120.0f)));
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, std::trunc (panYChange * sineOut (120.0f)));
    EXPECT_TRUE (f.canvas.isAnimating());

    // Elapsed is capped at the duration: a late tick lands on the targets and ends the animation.
    f.tickAt (5900);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.76f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, 20.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, 110.0f);
    EXPECT_FALSE (f.canvas.isAnimating());
    EXPECT_EQ (f.tool.count ("viewChanged"), 3);
}

TEST (CanvasAnimation, WholePixelPanAndANewAnimationReplacesTheRunningOne)
{
    AnimationFixture f;
    f.canvas.setView (1.0f, { 0.3f, 0.6f });
    f.canvas.setZoom (true, 2.0f); // animated: ladder 4, picture centred
    f.tickAt (5000);
    f.tickAt (5200);

    const auto p = f.canvas.getPan();
    EXPECT_FLOAT_EQ (p.x, std::trunc (p.x));
    EXPECT_FLOAT_EQ (p.y, std::trunc (p.y));

    // A fit started mid-way starts from where the view is now and runs its own 400 ms.
    const float zoomNow = f.canvas.getZoom();
    f.canvas.fitToView (true);
    // Had the first animation's start at 5000 been kept, this tick would be 1000 ms in and land on
    // a target at once.
    f.tickAt (6000);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), zoomNow) << "a new record: its first tick is its start";
    f.tickAt (6400);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.76f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, 20.0f);
    EXPECT_FALSE (f.canvas.isAnimating());

    // setZoom animated ends at the ladder step with the picture centred.
    f.canvas.setZoom (true, 1.0f);
    f.tickAt (7000);
    f.tickAt (7400);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 2.0f);
    EXPECT_FLOAT_EQ (f.canvas.getPan().x, std::trunc ((800.0f - 2000.0f) / 2.0f));
    EXPECT_FLOAT_EQ (f.canvas.getPan().y, std::trunc ((600.0f - 1000.0f) / 2.0f));
}

TEST (CanvasAnimation, ZoomAboutPointKeepsTheImagePointUnderThePointer)
{
    const juce::Point<float> pointers[] = { { 123.0f, 77.0f }, { 400.0f, 300.0f }, { 701.0f, 555.0f } };

    for (auto p : pointers)
    {
        AnimationFixture f;
        // Under (400, 300) lies image point (680, 420); at zoom 1 the pan must end at (-280, -120)
        // to keep it there. The checks below allow one pixel, because the animated pan is cut to
        // whole pixels.
        f.canvas.setView (0.5f, { 60.0f, 90.0f });
        const auto before = imagePointUnder (f.canvas, p);

        f.canvas.zoomAboutPoint (QuadPoint (p.x, p.y), 1.0f, true);
        f.tickAt (5000);
        f.tickAt (5400);

        EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f) << "no ladder for the animated form";
        const auto view = f.canvas.imageToViewPoint (QuadPoint (before.x, before.y));
        EXPECT_NEAR (view.x, p.x, 1.0f);
        EXPECT_NEAR (view.y, p.y, 1.0f);
    }

    // Not animated it is setZoom: the ladder applies.
    AnimationFixture f;
    f.canvas.zoomAboutPoint (QuadPoint (10.0f, 10.0f), 3.0f, false);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 4.0f);
}

TEST (CanvasAnimation, RealTimeRunEndsWithinTheDuration)
{
    ViewFixture f (800, 600, 1000, 500);
    f.canvas.setView (1.0f, { 0.0f, 0.0f });
    std::vector<float> zooms;
    f.tool.ownLog.clear();

    const auto start = juce::Time::getMillisecondCounter();
    f.canvas.fitToView (true);
    juce::uint32 end = 0;

    // pumpUntil runs the message loop, so here the real timer drives the animation. The predicate
    // samples each new zoom on the way; end stays 0 until the animation has stopped and doubles as
    // the flag for that.
    pumpUntil (
        [&]
        {
            if (zooms.empty() || zooms.back() != f.canvas.getZoom())
                zooms.push_back (f.canvas.getZoom());
            if (! f.canvas.isAnimating() && end == 0)
                end = juce::Time::getMillisecondCounter();
            return end != 0;
        },
        3000);

    ASSERT_NE (end, 0u);
    // 400 ms from the first tick, which comes one period after the start, then at most one more period;
    // 40 ms more for a loaded machine.
    EXPECT_LE (end - start, (juce::uint32) (400 + 30 + 30 + 40));
    // The start, at least one value in between and the target: a jump straight to the end would
    // give two.
    ASSERT_GE (zooms.size(), 3u);
    for (size_t i = 1; i < zooms.size(); ++i)
        EXPECT_LT (zooms[i], zooms[i - 1]) << "zoom moves one way only";
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.76f);
    EXPECT_GE (f.tool.count ("viewChanged"), 3);
}

TEST (CanvasResize, HalfTheSizeChangeAfterTheFirstResize)
{
    CanvasTestHost host;
    GenericAppDocument canvas (false);
    canvas.setSize (1000, 700);
    EXPECT_FLOAT_EQ (canvas.getPan().x, 0.0f) << "the first resize has nothing to compare with";
    EXPECT_FLOAT_EQ (canvas.getPan().y, 0.0f);

    // Half of the growth goes to the pan, (1100 - 1000) / 2 = 50, which keeps what was in the
    // middle in the middle.
    canvas.setSize (1100, 800);
    EXPECT_FLOAT_EQ (canvas.getPan().x, 50.0f);
    EXPECT_FLOAT_EQ (canvas.getPan().y, 50.0f);

    // Each canvas keeps its own previous size.
    GenericAppDocument second (false);
    second.setSize (300, 200);
    EXPECT_FLOAT_EQ (second.getPan().x, 0.0f);
    // Shrinking by 100 takes the 50 back. Were the previous size shared between canvases, it would
    // be 300 x 200 here and the pan would grow by 350.
    canvas.setSize (1000, 700);
    EXPECT_FLOAT_EQ (canvas.getPan().x, 0.0f);
}

TEST (CanvasRepaint, ViewChangesRepaintOnlyWhatChangedAndMatchAFullRepaint)
{
    // The dirty area of each change, painted over the old frame, gives the same pixels as a full paint.
    struct Change
    {
        const char* name;
        std::function<void (GenericAppDocument&)> apply;
    };
    const Change changes[] = {
        { "panBy",
          [] (GenericAppDocument& c)
          {
              QuadPoint d (17.0f, 9.0f);
              c.panBy (d);
          } },
        { "zoomOut", [] (GenericAppDocument& c) { c.zoomOut(); } },
        { "zoomIn", [] (GenericAppDocument& c) { c.zoomIn(); } },
        { "tick",
          [] (GenericAppDocument& c)
          {
              // The canvas keeps the lambda after this function returns, so the clock lives in a
              // shared_ptr that the lambda owns and not in a local.
              auto now = std::make_shared<juce::uint32> (1000u);
              c.millisecondCounter = [now] { return *now; };
              c.zoomAboutPoint (QuadPoint (200.0f, 150.0f), 0.5f, true);
              c.timerCallback (GenericAppDocument::animationTimer);
              *now += 200;
              c.timerCallback (GenericAppDocument::animationTimer);
              // Stopped so that no later tick can change the view between the partial and the full
              // paint.
              c.stopTimer (GenericAppDocument::animationTimer);
          } },
    };

    for (const auto& change : changes)
    {
        ViewFixture f (400, 300, 100, 50);
        f.tool.overlayBounds = { 5, 5, 10, 10 };
        f.canvas.setView (1.0f, { 140.0f, 110.0f });

        auto before = paintCanvas (f.canvas, juce::Colours::darkgrey);
        f.canvas.repaints.clear();
        change.apply (f.canvas);

        const auto area = f.canvas.repaintedArea();
        SCOPED_TRACE (change.name);
        EXPECT_FALSE (area.contains (juce::Rectangle<int> (0, 0, 400, 300))) << "not a full repaint";
        EXPECT_TRUE (area.contains (juce::Rectangle<int> (5, 5, 10, 10))) << "the tool's handles are repainted";

        // Redraw only the dirty area over the old frame.
        {
            juce::Graphics g (before);
            // Clipping mimics a real repaint. An area the canvas failed to mark keeps its old
            // pixels and shows up in the count of differing ones.
            g.reduceClipRegion (area);
            g.fillAll (juce::Colours::darkgrey);
            f.canvas.paintEntireComponent (g, true);
        }

        const auto full = paintCanvas (f.canvas, juce::Colours::darkgrey);
        int differing = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                differing += full.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}
