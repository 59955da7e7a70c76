// The crop picture without a display: lay-out, aspect modes, drags, painting and what each step repaints.

#include "CanvasTestSupport.h"

#include "canvas/CropController.h"
#include "canvas/CropInsideComponent.h"
#include "harness/TestHarness.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
/** Keeps every repaint instead of asking the framework for it. */
class RecordingCropPicture : public CropInsideComponent
{
public:
    using CropInsideComponent::CropInsideComponent;

    void repaintArea (juce::Rectangle<int> area) override { repaints.push_back (area); }

    // Kept in the order of the calls, since one test compares the list element by element. A test
    // clears it just before the step it measures, because lay-out and setting a rectangle may ask
    // for repaints too.
    std::vector<juce::Rectangle<int>> repaints;
};

SxImageRef<SxImageRgbaBytes> loadPhoto (const juce::String& name)
{
    return SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto (name).getFullPathName()));
}

/** A crop picture of the given size showing the source, laid out as the panel lays it out. */
struct CropScene
{
    CropScene (SxImageRef<SxImageRgbaBytes> image, int width, int height) : source (std::move (image))
    {
        // Source and size have to be set before initRectangle, which lays out once and ignores a
        // later change of size. The repaints it causes are then dropped.
        panel.sourceImage = source.get();
        picture.setSize (width, height);
        picture.initRectangle();
        picture.repaints.clear();
    }

    // One point serves as both the current and the mouse-down position, even for a drag, so an
    // event carries no distance from the start. The picture has to work out movement from the
    // pointer position it remembers. The const_cast is there because MouseEvent takes non-const
    // components.
    juce::MouseEvent event (juce::Point<int> at) const
    {
        auto& self = const_cast<RecordingCropPicture&> (picture);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {},
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &self, &self, juce::Time(), at.toFloat(),
                                 juce::Time(), 1, false);
    }

    // The handlers are called directly, without JUCE's search for the component under the pointer,
    // so a point outside the picture, such as (-50, -50), arrives as it is.
    void press (juce::Point<int> at) { picture.mouseDown (event (at)); }
    void drag (juce::Point<int> at) { picture.mouseDrag (event (at)); }

    SxImageRef<SxImageRgbaBytes> source;
    CropController panel;
    // Constructed from the panel, so it is declared after it: the panel exists first and is
    // destroyed last.
    RecordingCropPicture picture { panel };
};

void expectRect (const PixelRect& actual, const PixelRect& expected, float tolerance)
{
    EXPECT_NEAR (actual.left, expected.left, tolerance);
    EXPECT_NEAR (actual.top, expected.top, tolerance);
    EXPECT_NEAR (actual.right, expected.right, tolerance);
    EXPECT_NEAR (actual.bottom, expected.bottom, tolerance);
}

// RectangleList keeps its parts from overlapping, so the result stands for the area covered,
// however many times or in whatever pieces it was repainted.
juce::RectangleList<int> listOf (const std::vector<juce::Rectangle<int>>& rects)
{
    juce::RectangleList<int> list;
    for (const auto& r : rects)
        list.add (r);
    return list;
}

bool sameRegion (juce::RectangleList<int> a, juce::RectangleList<int> b)
{
    // Two regions are the same when nothing is left of either after the other is taken away. One
    // subtraction alone would also accept a region that merely lies inside the other.
    auto aOnly = a, bOnly = b;
    aOnly.subtract (b);
    bOnly.subtract (a);
    return aOnly.isEmpty() && bOnly.isEmpty();
}

/** The frame as the fractions setNormalisedRectangle placed it by: (crop - area.left) / (Wa - 1). On an
    area with fractional sides, getNormalisedRectangle's right and bottom differ from these by design. */
PixelRect frameFractions (const CropInsideComponent& picture)
{
    const auto a = picture.getImageArea();
    const auto c = picture.getCropRect();
    const auto whole = CropInsideComponent::wholePixelSize (a);
    // One less than the pixel count, because right and bottom name the last pixel and not the one
    // after it. The area from 20 to 479 has 460 pixels and 459 steps, so the fraction 1 lands on
    // 20 + 459 = 479, and 0.5 on 249.5.
    const float sx = (float) (whole.x - 1), sy = (float) (whole.y - 1);
    return { (c.left - a.left) / sx, (c.top - a.top) / sy, (c.right - a.left) / sx, (c.bottom - a.top) / sy };
}

// 500 x 500 with the 1000 x 1000 gradient: the area (20, 20, 479, 479), whose corners are whole pixels.
constexpr float areaLast = 479.0f;
} // namespace

//==============================================================================
TEST (CropInsideComponent, LayOutPlacesTheAreaInsideTheMarginsOrFallsBackToThe085Rectangle)
{
    struct Case
    {
        const char* what;
        // A function rather than an image, so that a picture is loaded or generated when its case
        // runs.
        std::function<SxImageRef<SxImageRgbaBytes>()> source;
        int width, height;
        PixelRect area;
    };

    // The first area is 500 less a margin of 20 on each side: 460 pixels, 20 to 479. In the second
    // the width is limited to 260, and the height that follows is centred, which gives the
    // fractional top and bottom. A width of 30 cannot hold two such margins, so the third takes
    // 0.85 of the picture: 25.5 and 17 give 25 x 17 whole pixels, columns 2 to 26 and rows 1 to
    // 17.
    const Case cases[] = {
        { "500 x 500, 1000 x 1000 photo",
          [] { return makeGradientImage (1000, 1000); },
          500,
          500,
          { 20.0f, 20.0f, 479.0f, 479.0f } },
        { "300 x 200, coffee.png",
          [] { return loadPhoto ("coffee.png"); },
          300,
          200,
          { 20.0f, 13.67f, 279.0f, 185.33f } },
        { "30 x 20, coffee.png: the 0.85 fallback",
          [] { return loadPhoto ("coffee.png"); },
          30,
          20,
          { 2.0f, 1.0f, 26.0f, 17.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CropScene scene (c.source(), c.width, c.height);
        ASSERT_TRUE (scene.picture.isLaidOut());

        expectRect (scene.picture.getImageArea(), c.area, 0.01f);
        EXPECT_EQ (scene.picture.getCropRect(), scene.picture.getImageArea());

        const auto whole = CropInsideComponent::wholePixelSize (scene.picture.getImageArea());
        const auto& display = scene.picture.getDisplayPicture();
        // The display picture is held at 1.5 times the area's whole pixels: 460 gives 690 in the
        // first case.
        EXPECT_EQ (display.getWidth(), (int) ((float) whole.x * 1.5f));
        EXPECT_EQ (display.getHeight(), (int) ((float) whole.y * 1.5f));

        expectRect (scene.picture.getNormalisedRectangle(), { 0.0f, 0.0f, 1.0f, 1.0f }, 1e-5f);

        const auto area = scene.picture.getImageArea();
        scene.picture.setSize (c.width * 2, c.height + 37);
        scene.picture.initRectangle();
        EXPECT_EQ (scene.picture.getImageArea(), area) << "a later resize does not lay out again";
    }
}

TEST (CropInsideComponent, TheDisplayPictureIsTheProjectResamplerBoxAverageOfTheSource)
{
    // A fine checkerboard averages to flat grey; a sampler without a low-pass keeps the pattern.
    auto checker = makeSxImage<SxImageRgbaBytes> (1000, 1000);
    // The colour value has its alpha in the lowest byte, so these are opaque white and opaque
    // black, and their average is a mid grey with full alpha.
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            checker->setPixel (((x + y) % 2) == 0 ? 0xffffffffu : 0x000000ffu, x, y);

    CropScene scene (checker, 500, 500);
    const auto& display = scene.picture.getDisplayPicture();
    ASSERT_TRUE (display.isValid());

    for (const auto& at : { juce::Point<int> (10, 10), { 300, 301 }, { 600, 450 } })
    {
        const auto colour = display.getPixelAt (at.x, at.y);
        // Here 1000 source pixels go into 690, about 1.45 each, so the share of black and white
        // varies a little from pixel to pixel and the tolerance is wide. A sampler that picked
        // single pixels would give 0 or 255, far outside it.
        EXPECT_NEAR (colour.getRed(), 128, 30) << at.toString();
        EXPECT_EQ (colour.getAlpha(), 255);
    }
}

TEST (CropInsideComponent, BadSourcesAndTinyPicturesLayOutNothingAndDragsDoNothing)
{
    struct Case
    {
        const char* what;
        SxImageRef<SxImageRgbaBytes> source;
        int width, height;
    };

    const Case cases[] = {
        { "no source", nullptr, 300, 200 },
        { "a source without pixels", makeSxImage<SxImageRgbaBytes> (0, 0), 300, 200 },
        { "a picture too small even for the fallback", loadPhoto ("coffee.png"), 2, 2 },
        // The canvas's fit shows such a source unscaled rather than divide by W - 1 = 0.
        { "a source one pixel wide", makeGradientImage (1, 400), 300, 200 },
        { "a source one pixel high", makeGradientImage (600, 1), 300, 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CropScene scene (c.source, c.width, c.height);
        EXPECT_FALSE (scene.picture.isLaidOut());
        EXPECT_FALSE (scene.picture.getDisplayPicture().isValid());

        // Neither a rectangle nor a mode may give a frame to a picture without an area. The press
        // must end in noDrag, since that is what makes the drag after it harmless.
        scene.picture.setNormalisedRectangle ({ 0.2f, 0.2f, 0.8f, 0.8f });
        scene.picture.setAspectMode (1);
        scene.press ({ 1, 1 });
        EXPECT_EQ (scene.picture.getDragMode(), CropInsideComponent::noDrag);
        // Read after the rectangle, the mode and the press, so that the comparison below judges
        // the drag alone.
        const auto before = scene.picture.getCropRect();
        scene.drag ({ 100, 100 });
        EXPECT_EQ (scene.picture.getCropRect(), before);

        const auto painted = paintCanvas (scene.picture);
        EXPECT_EQ (painted.getPixelAt (1, 1).getAlpha(), 0) << "nothing is shown";
    }
}

//==============================================================================
TEST (CropInsideComponent, AspectModesCentreAFrameOfTheirRatio)
{
    // 596 x 400 in 400 x 300 gives an area of 360 x 240 whole pixels: Wa / Ha = 1.5.
    CropScene scene (makeGradientImage (596, 400), 400, 300);
    const auto whole = CropInsideComponent::wholePixelSize (scene.picture.getImageArea());
    // Asserted because the ratios below are worked out by hand from 360 / 240 = 1.5; with another
    // area they would all be wrong.
    ASSERT_EQ (whole, juce::Point<int> (360, 240));

    scene.picture.setNormalisedRectangle ({ 0.1f, 0.2f, 0.3f, 0.4f });
    // Custom takes the frame as it finds it, so the fractions set one line earlier must still be
    // there. Its ratio is the area's own, 1.5.
    scene.picture.setAspectMode (0);
    expectRect (frameFractions (scene.picture), { 0.1f, 0.2f, 0.3f, 0.4f }, 1e-5f);
    EXPECT_FLOAT_EQ (scene.picture.getAspectRatio(), 1.5f);

    // Square: g = 1 / 1.5 = 0.667 < 1, so the width shrinks.
    scene.picture.setAspectMode (1);
    // The height stays at 0.8 and the width becomes 0.8 / 1.5 = 0.533, half of it on each side of
    // the centre. Over 359 and 239 steps that is about 191 px both ways, so the frame looks square
    // although its fractions differ.
    expectRect (frameFractions (scene.picture), { 0.5f - 0.4f / 1.5f, 0.1f, 0.5f + 0.4f / 1.5f, 0.9f }, 1e-5f);
    expectRect (frameFractions (scene.picture), { 0.233f, 0.1f, 0.767f, 0.9f }, 1e-3f);

    // Custom keeps what Square set.
    scene.picture.setAspectMode (0);
    expectRect (frameFractions (scene.picture), { 0.233f, 0.1f, 0.767f, 0.9f }, 1e-3f);

    // The last three modes lie outside the known range. They fall back to the ratio 1 but are
    // still stored, so getAspectMode returns 1000 and not a corrected value.
    const std::pair<int, float> ratios[] = { { 1, 1.0f },  { 2, 0.6666667f }, { 3, 1.5f },
                                             { 4, 0.75f }, { 5, 1.25f },      { 6, 1.777777f },
                                             { 7, 1.0f },  { -1, 1.0f },      { 1000, 1.0f } };

    for (const auto& [mode, ratio] : ratios)
    {
        SCOPED_TRACE (mode);
        scene.picture.setAspectMode (mode);
        EXPECT_EQ (scene.picture.getAspectMode(), mode);
        EXPECT_FLOAT_EQ (scene.picture.getAspectRatio(), ratio);

        // The centred frame: g >= 1 keeps the width at 0.8, else the height.
        const float g = ratio / 1.5f;
        const auto n = frameFractions (scene.picture);
        // g is the wanted ratio relative to the area's. Mode 6 gives 1.185, so the width stays at
        // 0.8 and the height becomes 0.675, from 0.1625 to 0.8375. Mode 2 gives 0.444, so the
        // height stays and the width becomes 0.356. Dividing or multiplying in the other branch
        // would push the longer side past 0.8.
        if (g >= 1.0f)
            expectRect (n, { 0.1f, 0.5f - 0.79999995f / g / 2.0f, 0.9f, 0.5f + 0.79999995f / g / 2.0f }, 1e-5f);
        else
            expectRect (n, { 0.5f - 0.79999995f * g / 2.0f, 0.1f, 0.5f + 0.79999995f * g / 2.0f, 0.9f }, 1e-5f);
    }
}

TEST (CropInsideComponent, ConstrainWidthAndHeightFollowTheMode)
{
    CropScene scene (makeGradientImage (596, 400), 400, 300);

    using P = juce::Point<float>;
    EXPECT_EQ (scene.picture.constrainWidth (P (100, 60)), P (100, 60)) << "mode 0 leaves the size";
    EXPECT_EQ (scene.picture.constrainHeight (P (100, 60)), P (100, 60));

    scene.picture.setAspectMode (1);
    // In Square the longer side gives way: 100 x 60 and 60 x 100 both become 60 x 60. Shrinking
    // rather than growing keeps a frame that fitted the area inside it.
    EXPECT_EQ (scene.picture.constrainWidth (P (100, 60)), P (60, 60));
    EXPECT_EQ (scene.picture.constrainWidth (P (60, 100)), P (60, 60));
    // Height from width: 90 / (1 / 1.5).
    EXPECT_FLOAT_EQ (scene.picture.constrainHeight (P (90, 10)).y, 135.0f);

    scene.picture.setAspectMode (3);
    // Mode 3 has the ratio 1.5, so a height of 60 allows a width of 60 x 1.5 = 90, and the 100
    // asked for is cut to that.
    EXPECT_FLOAT_EQ (scene.picture.constrainWidth (P (100, 60)).x, 90.0f);
    EXPECT_FLOAT_EQ (scene.picture.constrainWidth (P (40, 100)).y, 60.0f);
}

TEST (CropInsideComponent, BadRectanglesKeepTheFrame)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);
    // A frame unlike the default one, so that a rejected rectangle that reset the frame would be
    // noticed as surely as one that was applied.
    scene.picture.setNormalisedRectangle ({ 0.2f, 0.3f, 0.6f, 0.7f });
    const auto frame = scene.picture.getCropRect();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // Each kind needs its own care. A NaN makes every ordering comparison false, so it slips past
    // a test such as right <= left, and an infinite right edge passes for a wide frame. The others
    // are reversed or have no width, which would leave nothing to crop.
    for (const auto& bad :
         { PixelRect (nan, 0.0f, 1.0f, 1.0f), PixelRect (0.0f, 0.0f, inf, 1.0f), PixelRect (0.8f, 0.1f, 0.2f, 0.9f),
           PixelRect (0.1f, 0.9f, 0.9f, 0.1f), PixelRect (0.5f, 0.1f, 0.5f, 0.9f), PixelRect (0.0f, 0.0f, 0.0f, 0.0f),
           PixelRect::empty() })
    {
        scene.picture.setNormalisedRectangle (bad);
        EXPECT_EQ (scene.picture.getCropRect(), frame);
    }
}

//==============================================================================
TEST (CropInsideComponent, APressPicksTheFirstCornerWithin20PxThenAMoveThenNothing)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);

    struct Case
    {
        juce::Point<int> at;
        int mode;
    };
    // The frame fills the area, so its corners are at 20 and 479. The point (34, 34) is 19.8 px
    // from the first corner and still picks it; (41, 41) is 29.7 px away and, being inside the
    // frame, starts a move. (10, 250) is left of the frame and far from any corner. The modes 1 to
    // 4 are top left, top right, bottom left and bottom right, and 5 is the move.
    const Case cases[] = {
        { { 25, 25 }, 1 },           { { 474, 30 }, 2 },  { { 30, 470 }, 3 }, { { 479, 479 }, 4 },
        { { 20 + 14, 20 + 14 }, 1 }, { { 250, 250 }, 5 }, { { 41, 41 }, 5 },  { { 10, 250 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        scene.press (c.at);
        EXPECT_EQ (scene.picture.getDragMode(), c.mode);
        EXPECT_EQ (scene.picture.getLastPointerPoint().x, (float) c.at.x);
        EXPECT_EQ (scene.picture.getLastPointerPoint().y, (float) c.at.y);
    }

    // 10 x 10 frame: every corner is within reach, the first one wins.
    scene.picture.setNormalisedRectangle ({ 0.5f, 0.5f, 0.5f + 10.0f / 459.0f, 0.5f + 10.0f / 459.0f });
    // The frame runs from 249.5 to 259.5, so this point is 5.5 px from the top left on each axis
    // and 4.5 from the bottom right. The nearer corner loses: the order of testing decides, not
    // the distance.
    scene.press ({ 255, 255 });
    EXPECT_EQ (scene.picture.getDragMode(), 1);

    // Outside the frame and its corners: no drag, and drags do nothing.
    scene.picture.setNormalisedRectangle ({ 0.25f, 0.25f, 0.75f, 0.75f });
    // The frame starts at 134.75, so this point lies in the image area but about 75 px from the
    // nearest corner on each axis.
    scene.press ({ 60, 60 });
    EXPECT_EQ (scene.picture.getDragMode(), 0);
    const auto frame = scene.picture.getCropRect();
    scene.picture.repaints.clear();
    scene.drag ({ 300, 300 });
    EXPECT_EQ (scene.picture.getCropRect(), frame);
    EXPECT_TRUE (scene.picture.repaints.empty());

    // The mode stays after the release.
    scene.press ({ 250, 250 });
    // The release clears nothing. The mode goes on describing the last gesture until the next
    // press decides it anew.
    scene.picture.mouseUp (scene.event ({ 250, 250 }));
    EXPECT_EQ (scene.picture.getDragMode(), 5);
}

TEST (CropInsideComponent, CornerDragsStop20PxFromTheFixedCornerAndInsideTheArea)
{
    struct Case
    {
        const char* what;
        juce::Point<int> press, to;
        PixelRect expected;
    };

    // The pointer is first clamped to the area, then the corner is held 20 px from the opposite
    // one. (-50, -50) becomes (20, 20), and the corner stops at 40; (900, 900) becomes (479, 479),
    // and it stops at 459. (700, -100) becomes the corner it started from, so that frame does not
    // change. In the last case nothing is limited, and left and bottom simply follow the pointer.
    const Case cases[] = {
        { "bottom right towards top left", { 479, 479 }, { -50, -50 }, { 20, 20, 40, 40 } },
        { "top left towards bottom right", { 20, 20 }, { 900, 900 }, { 459, 459, 479, 479 } },
        { "top right past the area", { 479, 20 }, { 700, -100 }, { 20, 20, 479, 479 } },
        { "bottom left inwards", { 20, 479 }, { 100, 300 }, { 100, 20, 479, 300 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new scene for each case, so that the drag starts from a frame filling the area and not
        // from the one the previous case left.
        CropScene scene (makeGradientImage (1000, 1000), 500, 500);
        scene.press (c.press);
        scene.drag (c.to);
        expectRect (scene.picture.getCropRect(), c.expected, 1e-3f);

        const auto r = scene.picture.getCropRect();
        EXPECT_TRUE (r.left >= 20.0f && r.top >= 20.0f && r.right <= areaLast && r.bottom <= areaLast);

        // The last point is the pointer clamped to the area's whole pixels.
        EXPECT_EQ (scene.picture.getLastPointerPoint().x, juce::jlimit (20.0f, areaLast, (float) c.to.x));
        EXPECT_EQ (scene.picture.getLastPointerPoint().y, juce::jlimit (20.0f, areaLast, (float) c.to.y));
    }
}

TEST (CropInsideComponent, SquareBendsADraggedCornerToTheShorterSide)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);
    // The mode comes first because choosing Square centres its own frame, which would replace the
    // rectangle set on the next line.
    scene.picture.setAspectMode (1);
    scene.picture.setNormalisedRectangle ({ 0.0f, 0.0f, 0.5f, 0.5f });
    const auto r = scene.picture.getCropRect();

    scene.press ({ (int) r.right, (int) r.bottom });
    ASSERT_EQ (scene.picture.getDragMode(), 4);
    // From the fixed corner at 20 the pointer asks for 100 x 60. The shorter side wins, so the
    // frame becomes 60 x 60 and its corner stops at (80, 80), not under the pointer.
    scene.drag ({ 120, 80 });
    expectRect (scene.picture.getCropRect(), { 20, 20, 80, 80 }, 1e-4f);
}

TEST (CropInsideComponent, AMoveStopsAtTheAreasLastPixelColumnAndRow)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);
    // Gives a frame from 134.75 to 364.25 on both axes: 229.5 wide, with room to move on all
    // sides.
    scene.picture.setNormalisedRectangle ({ 0.25f, 0.25f, 0.75f, 0.75f });
    const auto start = scene.picture.getCropRect();

    scene.press ({ 250, 250 });
    scene.drag ({ 260, 245 });
    expectRect (scene.picture.getCropRect(), { start.left + 10, start.top - 5, start.right + 10, start.bottom - 5 },
                1e-4f);

    // Measured from the last point, 260, the pointer is clamped to 479 and asks for 219 px more,
    // which would put the right edge at 593.25. The move is cut so that the edge stops at 479 and
    // the width stays 229.5; limiting the right edge alone would have squeezed the frame.
    scene.drag ({ 750, 245 });
    EXPECT_FLOAT_EQ (scene.picture.getCropRect().right, areaLast);
    EXPECT_FLOAT_EQ (scene.picture.getCropRect().right - scene.picture.getCropRect().left, start.right - start.left);
    EXPECT_EQ (scene.picture.getLastPointerPoint().x, areaLast);

    // Pulled further still, and then up past the top: the frame keeps its size and stays inside.
    scene.drag ({ 900, -300 });
    expectRect (scene.picture.getCropRect(),
                { areaLast - (start.right - start.left), 20.0f, areaLast, 20.0f + (start.bottom - start.top) }, 1e-3f);
}

//==============================================================================
TEST (CropInsideComponent, ACornerDragRepaintsTheTwoBandsWidenedBy45AndNothingElse)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);
    scene.picture.setNormalisedRectangle ({ 0.0f, 0.0f, 0.5f, 0.5f });
    const auto before = scene.picture.getCropRect(); // (20, 20, 249.5, 249.5)

    // Half a pixel off the true corner at 249.5. The drag puts the corner on the pointer and does
    // not carry this offset along, so the new edges are exactly 300 and 200.
    scene.press ({ 249, 249 });
    ASSERT_EQ (scene.picture.getDragMode(), 4);
    scene.picture.repaints.clear();
    scene.drag ({ 300, 200 });

    // A band spans the old and the new place of one side and is then widened and rounded outwards.
    // The first one, 20 to 300 by 200 to 249.5, becomes -25 to 345 by 155 to 295; the part outside
    // the picture is not cut off.
    auto band = [] (float l, float t, float r, float b)
    { return juce::Rectangle<float>::leftTopRightBottom (l, t, r, b).expanded (45.0f).getSmallestIntegerContainer(); };

    // The bottom side moved from 249.5 to 200 (x out to the fixed corner's 20); the right side from
    // 249.5 to 300 (y up to the fixed corner's 20).
    const std::vector<juce::Rectangle<int>> expected { band (20.0f, 200.0f, 300.0f, before.bottom),
                                                       band (before.right, 20.0f, 300.0f, before.bottom) };
    // Compared as a list, so the order counts as well: the band of the horizontal side comes
    // first, then that of the vertical side.
    EXPECT_EQ (scene.picture.repaints, expected);
}

TEST (CropInsideComponent, AMoveRepaintsTheGrownUnionMinusTheShrunkIntersection)
{
    CropScene scene (makeGradientImage (1000, 1000), 500, 500);
    scene.picture.setNormalisedRectangle ({ 0.2f, 0.2f, 0.7f, 0.7f });
    const auto before = scene.picture.getCropRect();

    scene.press ({ 250, 250 });
    scene.picture.repaints.clear();
    scene.drag ({ 262, 243 });
    const auto after = scene.picture.getCropRect();

    auto asRect = [] (const PixelRect& r)
    { return juce::Rectangle<float>::leftTopRightBottom (r.left, r.top, r.right, r.bottom); };

    juce::RectangleList<int> expected;
    expected.add (asRect (before).expanded (45.0f).getSmallestIntegerContainer());
    expected.add (asRect (after).expanded (45.0f).getSmallestIntegerContainer());
    // The frame moves from 111.8 to 123.8 in x and from 111.8 to 104.8 in y, and both positions
    // share 123.8 to 341.3 by 111.8 to 334.3. Less 45 on each side this leaves 168.8 to 296.3 by
    // 156.8 to 289.3.
    const auto inside = asRect (before).getIntersection (asRect (after)).reduced (45.0f);
    // The hole is rounded inwards, here to 169 to 296 by 157 to 289, while the outer rectangles
    // are rounded outwards. A pixel touched only in part is thus repainted rather than left stale.
    expected.subtract (juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (inside.getX()), (int) std::ceil (inside.getY()), (int) std::floor (inside.getRight()),
        (int) std::floor (inside.getBottom())));

    ASSERT_FALSE (scene.picture.repaints.empty());
    // Compared as regions, because how the remaining ring is cut into rectangles is of no
    // importance, only which pixels it covers.
    EXPECT_TRUE (sameRegion (listOf (scene.picture.repaints), expected));
    EXPECT_FALSE (listOf (scene.picture.repaints).containsPoint (inside.getCentre().toInt()))
        << "the middle of the frame is not repainted";
    for (const auto& r : scene.picture.repaints)
        EXPECT_NE (r, scene.picture.getLocalBounds());
}

//==============================================================================
namespace
{
/** What the display picture gives at a pixel when drawn alone into the image area. */
juce::Image referenceDraw (const CropInsideComponent& picture)
{
    // Starts fully transparent and is held in memory as a software image, so its pixels can be
    // read back without a window.
    juce::Image image (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto a = picture.getImageArea();
    const auto& d = picture.getDisplayPicture();
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // Right and bottom are the last pixels, hence the + 1: 279 - 20 + 1 = 260 columns. The
    // truncation puts an area top of 13.67 on row 13.
    g.drawImage (d, (int) a.left, (int) a.top, (int) (a.right - a.left + 1), (int) (a.bottom - a.top + 1), 0, 0,
                 d.getWidth(), d.getHeight());
    return image;
}

void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
}
} // namespace

TEST (CropInsideComponent, PaintShowsThePhotoInsideDimsItOutsideAndDrawsTheFrameAndCorners)
{
    CropScene scene (loadPhoto ("coffee.png"), 300, 200);
    // With the area from 20 to 279 in x, the frame runs from 84.75 to 214.25. The points sampled
    // below keep clear of its lines and corner handles.
    scene.picture.setNormalisedRectangle ({ 0.25f, 0.25f, 0.75f, 0.75f });
    const auto painted = paintCanvas (scene.picture);
    const auto reference = referenceDraw (scene.picture);
    const auto frame = scene.picture.getCropRect();

    // Inside the frame: the display picture itself.
    for (const auto& at : { juce::Point<int> (150, 100), { 110, 70 }, { 185, 130 } })
    {
        SCOPED_TRACE (at.toString());
        expectColourNear (painted.getPixelAt (at.x, at.y), reference.getPixelAt (at.x, at.y), 1);
    }

    // Outside: the picture under (15, 15, 15) at alpha 160 x 0.6.
    const float dim = 160.0f / 255.0f * 0.6f;
    // All three lie within the image area, so there is a photo under the dimming; beyond the area
    // the blend below would not apply.
    for (const auto& at : { juce::Point<int> (30, 30), { 260, 170 }, { 150, 25 } })
    {
        SCOPED_TRACE (at.toString());
        const auto under = reference.getPixelAt (at.x, at.y);
        // The dimming keeps about 0.624 of the photo and adds 15 x 0.376 = 5.6. A channel of 200
        // therefore comes out as 130.
        auto blend = [dim] (juce::uint8 v) { return (juce::uint8) std::lround (v * (1.0f - dim) + 15.0f * dim); };
        expectColourNear (painted.getPixelAt (at.x, at.y),
                          juce::Colour (blend (under.getRed()), blend (under.getGreen()), blend (under.getBlue())), 2);
    }

    // Frame lines 3 px thick: the white coverage across the top side, counted against the pixels
    // beside the line (dimmed above the frame, bright below).
    const int column = 150;
    const int y0 = (int) frame.top;
    float coverage = 0.0f;
    // Each row adds the share of it that the white covers: 1 for a full row, a fraction for one
    // the line only touches. The sum is the thickness, even though the frame's top lies between
    // two pixel rows. Nine rows leave room around a line of 3.
    for (int y = y0 - 4; y <= y0 + 4; ++y)
    {
        const float under = (float) reference.getPixelAt (column, y).getRed();
        // Row y0 is counted as bright although the line's edge is near, which does no harm: it is
        // pure white, and its share is 1 against either background.
        const float bg = y < y0 ? under * (1.0f - dim) + 15.0f * dim : under;
        coverage += ((float) painted.getPixelAt (column, y).getRed() - bg) / (255.0f - bg);
    }
    EXPECT_NEAR (coverage, 3.0f, 0.15f);
    EXPECT_EQ (painted.getPixelAt (column, y0).getRed(), 255);

    // Corner pictures 20 x 20 with their top-left at (x - 10, y - 10): the handle's grey disc and white
    // arrow cover that square and nothing outside it.
    const float x1 = frame.left + std::trunc (frame.right - frame.left + 1.0f);
    // The far corners come from the truncated size and not from right and bottom. In x the width
    // is 129.5, so trunc (130.5) = 130 is added to 84.75 and the handles centre on 214.75, half a
    // pixel beyond the frame's 214.25.
    const float y1 = frame.top + std::trunc (frame.bottom - frame.top + 1.0f);
    for (const auto& corner :
         { juce::Point<float> (frame.left, frame.top), { x1, frame.top }, { frame.left, y1 }, { x1, y1 } })
    {
        SCOPED_TRACE (corner.toString());
        const juce::Rectangle<int> square ((int) std::trunc (corner.x - 10.0f), (int) std::trunc (corner.y - 10.0f), 20,
                                           20);
        // The disc's grey and its shading, found by its blue tint over this warm photo.
        juce::Rectangle<int> found;
        // The search reaches 6 px beyond the square on every side, so a handle drawn too large or
        // out of place is found there and fails the containment check.
        for (int y = square.getY() - 6; y < square.getBottom() + 6; ++y)
            for (int x = square.getX() - 6; x < square.getRight() + 6; ++x)
            {
                const auto c = painted.getPixelAt (x, y);
                const bool discGrey = c.getBlue() > c.getRed() + 3 && c.getRed() > 60 && c.getRed() < 140;
                if (discGrey)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : found.getUnion (juce::Rectangle<int> (x, y, 1, 1));
            }

        ASSERT_FALSE (found.isEmpty());
        EXPECT_TRUE (square.contains (found)) << found.toString() << " in " << square.toString();
        // A few stray pixels of the same tint would also lie within the square; asking for 14 of
        // the 20 px each way makes sure that a disc was found.
        EXPECT_GE (found.getWidth(), 14);
        EXPECT_GE (found.getHeight(), 14);
    }
}

TEST (CropInsideComponent, TheCornerPicturesAreDrawnFromTheirOwnRoles)
{
    for (const auto* role :
         { "crop.corner.top.left", "crop.corner.top.right", "crop.corner.bottom.left", "crop.corner.bottom.right" })
    {
        const auto picture = SxUiImages::get (role);
        // Twice the 20 x 20 at which the handle is painted, so it is scaled down by half when
        // drawn.
        EXPECT_EQ (picture.getWidth(), 40) << role;
        EXPECT_EQ (picture.getHeight(), 40) << role;
        // A disc: opaque in the middle, clear in the picture's corners.
        EXPECT_EQ (picture.getPixelAt (20, 20).getAlpha(), 255) << role;
        EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << role;
    }

    // Each arrow points out of its own corner: the white tip lies in that quarter.
    auto whiteIn = [] (const juce::Image& p, juce::Rectangle<int> quarter)
    {
        // Counts nearly white pixels. The threshold of 0.95 leaves out the grey of the disc, so
        // what remains is the arrow.
        int n = 0;
        for (int y = quarter.getY(); y < quarter.getBottom(); ++y)
            for (int x = quarter.getX(); x < quarter.getRight(); ++x)
                n += p.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
        return n;
    };
    const auto topLeft = SxUiImages::get ("crop.corner.top.left");
    // The two 8 x 8 squares, 8 to 15 and 24 to 31, mirror each other about the middle of the 40 px
    // picture. Comparing their counts tells the arrow's direction without fixing its size or exact
    // shape.
    EXPECT_GT (whiteIn (topLeft, { 8, 8, 8, 8 }), whiteIn (topLeft, { 24, 24, 8, 8 }));
    const auto bottomRight = SxUiImages::get ("crop.corner.bottom.right");
    EXPECT_GT (whiteIn (bottomRight, { 24, 24, 8, 8 }), whiteIn (bottomRight, { 8, 8, 8, 8 }));
}
