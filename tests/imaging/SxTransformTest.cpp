/*
 * Drives the quad placement type through its geometry first and its mask drawing second, with
 * expected values worked out by hand. The geometry tests build a quad with makeQuad or set its
 * corners directly, then check the corners, the unit map, the coverage, the pixel bounds and the
 * rescaling. The mask tests let the same quads fill or warp into byte masks, where each call
 * combines with what the mask already holds, so a fresh mask is used wherever an absolute value is
 * expected. The last test draws a ring of rotated quads and writes it out as an image.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPlacement.h"
#include "PlacementTestUtil.h"

#include "harness/TestHarness.h"

#include <cmath>
#include <random>

using placement_test::makeQuad;
using placement_test::pi;

namespace
{
// mapToUnit overwrites its two arguments, so the point is taken by value here and the caller's
// coordinates stay as they were.
QuadPoint toUnit (const SxTransform& q, float x, float y)
{
    q.mapToUnit (x, y);
    return { x, y };
}

// Walks the buffer as width * height packed bytes. A threshold of 1 counts the pixels a draw has
// touched at all, and 255 counts the fully covered ones.
int countAtLeast (const SxImageAlphaByte& mask, int value)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] >= value ? 1 : 0;
    return n;
}

} // namespace

TEST (SxTransform, AxisAlignedSquareHasCornersUnitMapAndBounds)
{
    SxTransform fresh;
    EXPECT_EQ (fresh.scale.x, 100.0f);
    EXPECT_EQ (fresh.orientation, 0.0);

    // Centre (50, 50) and size 100 x 100 span 0 to 100 on both axes. The corner order is top-left,
    // bottom-left, top-right, bottom-right, so corner 1 lies below corner 0 and not beside it.
    const auto q = makeQuad (50, 50, 100, 100);
    const float expected[4][2] = { { 0, 0 }, { 0, 100 }, { 100, 0 }, { 100, 100 } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (q.corners[k].x, expected[k][0]) << "corner " << k;
        EXPECT_FLOAT_EQ (q.corners[k].y, expected[k][1]) << "corner " << k;
    }

    const auto unit = toUnit (q, 75, 25);
    EXPECT_FLOAT_EQ (unit.x, 0.75f);
    EXPECT_FLOAT_EQ (unit.y, 0.25f);
    // The edges of a PixelRect are inclusive: the 100 columns from 0 to 100 are stored as 0 and
    // 99.
    EXPECT_EQ (q.getBounds(), PixelRect (0, 0, 99, 99));

    // A growing orientation turns counter-clockwise on the screen: corner 0 goes to the bottom-left.
    const auto turned = makeQuad (50, 50, 100, 100, pi / 2);
    // Sine and cosine of a rounded pi / 2 leave a tiny residue, hence the tolerance instead of an
    // exact comparison.
    EXPECT_NEAR (turned.corners[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR (turned.corners[0].y, 100.0f, 1e-4f);
}

// Hard coverage includes the left and top edges and excludes the right and bottom ones. Soft
// coverage falls linearly over one pixel outside the quad: 0.25 pixels left of it leaves 0.75. The
// two axes multiply, so half a pixel off both at (-0.5, -0.5) gives 0.5 x 0.5 = 0.25. A point
// exactly on the right or bottom edge has coverage 0 in both modes.
TEST (SxTransform, CoverageHasAOnePixelSoftEdgeThatEndsOnTheRightAndBottomEdges)
{
    const auto q = makeQuad (50, 50, 100, 100);
    struct Case
    {
        bool soft;
        float x, y, expected;
    };
    const Case cases[] = {
        { false, 50, 50, 1 },          { false, 100, 50, 0 },   { false, 0, 0, 1 },          { true, 100.5f, 50, 0.5f },
        { true, 100, 50, 0 },          { true, 101.5f, 50, 0 }, { true, -0.25f, 50, 0.75f }, { true, 50, -0.5f, 0.5f },
        { true, -0.5f, -0.5f, 0.25f }, { true, 50, 100, 0 },    { true, 50, 50, 1 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (q.coverageAt (c.soft, c.x, c.y), c.expected, 1e-5f)
            << (c.soft ? "soft" : "hard") << " at (" << c.x << ", " << c.y << ")";

    // containsPoint agrees with the soft column of the table: 0.5 at x = 100.5 counts as inside,
    // while 0 at exactly x = 100 does not.
    EXPECT_TRUE (q.containsPoint ({ 100.5f, 50 }));
    EXPECT_FALSE (q.containsPoint ({ 100, 50 }));
}

TEST (SxTransform, UnitMapRoundTripsForRandomRotatedAndScaledQuads)
{
    // The fixed seed repeats the same engine output on each run. The distributions are left to the
    // standard library, so the actual quads may differ between platforms.
    std::mt19937 rng (1234);
    // Sizes start at 0.5 so that no quad has a side of length zero, which would have no unit
    // coordinate. The unit range reaches half a quad beyond each edge, because the map must also
    // hold outside the quad.
    std::uniform_real_distribution<float> pos (-2000, 2000), size (0.5f, 3000), unit (-0.5f, 1.5f);
    std::uniform_real_distribution<double> angle (-10, 10);

    for (int i = 0; i < 300; ++i)
    {
        // C++ does not fix the order in which these five draws are made, so the property has to
        // hold for whichever parameter receives which number.
        const auto q = makeQuad (pos (rng), pos (rng), size (rng), size (rng), angle (rng));
        for (int j = 0; j < 10; ++j)
        {
            float x = q.center.x + (unit (rng) - 0.5f) * q.scale.x, y = q.center.y + (unit (rng) - 0.5f) * q.scale.y;
            // Both maps work in place, so the starting point is saved for the comparison.
            const float px = x, py = y;
            q.mapToUnit (x, y);
            q.mapFromUnit (x, y);
            // Float error grows with the size of the numbers involved, so the tolerance does too.
            // For a point at (1000, 1000) in a 500 x 500 quad it is 4e-6 x 3000 = 0.012 pixels.
            const float tolerance = 4e-6f * (std::abs (px) + std::abs (py) + q.scale.x + q.scale.y);
            ASSERT_NEAR (x, px, tolerance) << "quad " << i;
            ASSERT_NEAR (y, py, tolerance) << "quad " << i;
        }
    }
}

TEST (SxTransform, GeneralUnitMapInvertsParallelogramsAndFixesTheCornersOfAnyConvexQuad)
{
    // Corners set by hand: a sheared parallelogram is mapped exactly, a trapezoid closely.
    SxTransform parallelogram;
    // Corner 3 equals corner 1 + corner 2 - corner 0: (40 + 110 - 10, 90 + 30 - 10) = (140, 110).
    // That makes it a true parallelogram, and its sides (100, 20) and (30, 80) are not
    // perpendicular, so the shear term must be non-zero.
    parallelogram.corners[0] = { 10, 10 };
    parallelogram.corners[2] = { 110, 30 };
    parallelogram.corners[1] = { 40, 90 };
    parallelogram.corners[3] = { 140, 110 };
    // Writing to the corners does not change the map by itself; this call derives its coefficients
    // and has to come before any mapping.
    parallelogram.updateUnitMap();
    EXPECT_NE (parallelogram.mapShear, 0.0f);
    for (float u : { 0.0f, 0.3f, 0.9f })
        for (float v : { 0.0f, 0.5f, 1.0f })
        {
            float x = u, y = v;
            parallelogram.mapFromUnit (x, y);
            parallelogram.mapToUnit (x, y);
            EXPECT_NEAR (x, u, 1e-5f);
            EXPECT_NEAR (y, v, 1e-5f);
        }

    SxTransform trapezoid;
    // The top edge is 100 wide and the bottom edge 80. A parallelogram would put corner 3 at (110,
    // 100) instead of (90, 100), and that gap of 20 is what the correction term has to account
    // for.
    trapezoid.corners[0] = { 0, 0 };
    trapezoid.corners[2] = { 100, 0 };
    trapezoid.corners[1] = { 10, 100 };
    trapezoid.corners[3] = { 90, 100 };
    trapezoid.updateUnitMap();
    EXPECT_NE (trapezoid.mapCorrectionU, 0.0f);
    const float unitCorners[3][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 } };
    for (int k = 0; k < 3; ++k)
    {
        const auto unit = toUnit (trapezoid, trapezoid.corners[k].x, trapezoid.corners[k].y);
        EXPECT_NEAR (unit.x, unitCorners[k][0], 1e-6f) << "corner " << k;
        EXPECT_NEAR (unit.y, unitCorners[k][1], 1e-6f) << "corner " << k;
    }
    // For corner 3 only the horizontal unit coordinate is pinned down.
    const auto u3 = toUnit (trapezoid, 90, 100);
    EXPECT_NEAR (u3.x, 1.0f, 1e-6f);
}

// The second case shows the rounding: centre 10.5 and width 5 span 8 to 13, stored as 8 to 12. In
// the last case the real left edge is 59990, but the running minimum starts at 50000 and is never
// lowered, while the right edge follows the quad to 60010 - 1.
TEST (SxTransform, BoundsKeepTheirClampsAtZeroAndAt50000)
{
    struct Case
    {
        float cx, cy, w, h;
        PixelRect expected;
    };
    const Case cases[] = {
        { 50, 50, 100, 100, { 0, 0, 99, 99 } },
        { 10.5f, 20.5f, 5, 3, { 8, 19, 12, 21 } },
        // The maximum starts at 0: a quad left of and above the origin reaches to -1.
        { -50, -50, 20, 20, { -60, -60, -1, -1 } },
        // The minimum starts at 50000.
        { 60000, 60000, 20, 20, { 50000, 50000, 60009, 60009 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeQuad (c.cx, c.cy, c.w, c.h).getBounds(), c.expected) << c.cx << ", " << c.cy;
}

// From 1000 x 1000 to 2000 x 1000 the ratios are 2 and 1. Mode 1 applies each to its own axis, in
// mode 2 both axes take 2, and in mode 3 both take 1. Mode 4 also scales by 1 but then adds half
// of the unused width: 500 + (2000 - 1000) / 2 = 1000. From 1000 x 500 both ratios are 2, nothing
// is left over, and the result is (1000, 1000).
TEST (SxTransform, RescaleVectorFollowsEachMode)
{
    struct Case
    {
        int mode;
        QuadPoint oldSize, expected;
    };
    // (500, 500) carried from oldSize to 2000 x 1000.
    const Case cases[] = {
        { 1, { 1000, 1000 }, { 1000, 500 } },
        { 2, { 1000, 1000 }, { 1000, 1000 } },
        { 3, { 1000, 1000 }, { 500, 500 } },
        { 4, { 1000, 1000 }, { 1000, 500 } },
        { 4, { 1000, 500 }, { 1000, 1000 } },
        { 0, { 1000, 1000 }, { 500, 500 } },
        { 7, { 1000, 1000 }, { 500, 500 } },
        // An old size of 0 has no ratio: that axis stays, the other follows its own ratio.
        { 1, { 0, 1000 }, { 500, 500 } },
        { 2, { 1000, 0 }, { 1000, 500 } },
        { 4, { 0, 500 }, { 500, 1000 } },
    };
    for (const auto& c : cases)
    {
        QuadPoint p { 500, 500 };
        // The point is changed in place, so each case starts from a new one. The cast lets the
        // table hold numbers such as 0 and 7, which leave the point as it is.
        rescaleVector (p, { 2000, 1000 }, c.oldSize, (RescaleMode) c.mode);
        EXPECT_FLOAT_EQ (p.x, c.expected.x) << "mode " << c.mode << " from " << c.oldSize.x << "x" << c.oldSize.y;
        EXPECT_FLOAT_EQ (p.y, c.expected.y) << "mode " << c.mode << " from " << c.oldSize.x << "x" << c.oldSize.y;
    }

    // Under mode 4 a size is only scaled; the centre is also centred.
    auto q = makeQuad (500, 500, 100, 100);
    // The target size comes first and the old size second. The fitting ratio is 1, so the scale
    // stays 100, while the centre moves from 500 to 1000.
    q.rescale ({ 2000, 1000 }, { 1000, 1000 }, rescaleFitAndCentre);
    EXPECT_FLOAT_EQ (q.scale.x, 100);
    EXPECT_FLOAT_EQ (q.scale.y, 100);
    EXPECT_FLOAT_EQ (q.center.x, 1000);
}

TEST (SxTransform, HelpersMeasureHalveAndNormalise)
{
    EXPECT_FLOAT_EQ (pointDistance ({ 1, 2 }, { 4, 6 }), 5);
    const auto m = midPoint ({ 1, 2 }, { 4, 6 });
    EXPECT_FLOAT_EQ (m.x, 2.5f);
    EXPECT_FLOAT_EQ (m.y, 4);
    EXPECT_EQ (m.weight, 1.0f);

    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    float x = 3, y = 0, z = 4;
    normalizeVector3 (x, y, z);
    EXPECT_FLOAT_EQ (x, 0.6f);
    EXPECT_FLOAT_EQ (z, 0.8f);
    // A zero vector must come back as zero. Dividing by its length would give NaN, which compares
    // unequal to 0.
    float zx = 0, zy = 0, zz = 0;
    normalizeVector3 (zx, zy, zz);
    EXPECT_EQ (zx, 0.0f);

    EXPECT_TRUE (isEmptyRect (PixelRect::empty()));
    // All zeros counts as empty, although inclusive edges would otherwise make it a single pixel.
    EXPECT_TRUE (isEmptyRect ({ 0, 0, 0, 0 }));
    EXPECT_FALSE (isEmptyRect ({ 0, 0, 1, 0 }));
}

//==============================================================================
TEST (SxTransformMasks, FillScreenCombinesWithIntegerDivision)
{
    // Right edge at x = 99.5: pixel column 100 lies half a pixel outside it.
    auto q = makeQuad (50, 50, 99, 100);
    SxImageAlphaByte mask (110, 110);
    q.fillCoverageInto (mask, nullptr, true);
    // Half a pixel outside gives coverage 0.5, and 127.5 is cut to 127. Pixels are addressed as
    // row * 110 + column.
    EXPECT_EQ (mask.pixels[50 * 110 + 100], 127);
    EXPECT_EQ (mask.pixels[50 * 110 + 50], 255);
    EXPECT_EQ (mask.pixels[50 * 110 + 102], 0);
    EXPECT_EQ (mask.pixels[100 * 110 + 50], 0); // on the bottom edge

    // A second fill adds to the first: a pixel gains only a share of what it still lacks, so 127
    // rises to 190 and a full 255 has nothing left to gain.
    q.fillCoverageInto (mask, nullptr, true);
    EXPECT_EQ (mask.pixels[50 * 110 + 100], 190); // 127 + 127 * 128 / 255
    EXPECT_EQ (mask.pixels[50 * 110 + 50], 255);

    SxImageAlphaByte hard (110, 110);
    q.fillCoverageInto (hard, nullptr, false);
    // The quad spans x = 0.5 to 99.5, so the hard fill takes columns 1 to 99 and rows 0 to 99.
    EXPECT_EQ (countAtLeast (hard, 1), 99 * 100);
}

TEST (SxTransformMasks, FillStaysInsideTheMaskAndTheClip)
{
    auto q = makeQuad (50, 50, 100, 100);
    SxImageAlphaByte mask (60, 40);
    // Clip edges are inclusive: columns 10 to 19 and rows 5 to 14 make 10 x 10 = 100 pixels, all
    // inside both the quad and the 60 x 40 mask.
    const PixelRect clip (10, 5, 19, 14);
    q.fillCoverageInto (mask, &clip, false);
    EXPECT_EQ (countAtLeast (mask, 1), 100);
    EXPECT_EQ (mask.pixels[5 * 60 + 10], 255);
    EXPECT_EQ (mask.pixels[15 * 60 + 20], 0);

    // A clip reaching outside the mask, or the unset clip, never leads the walk off the mask's memory.
    for (const auto& outside : { PixelRect (200, 0, 300, 10), PixelRect::empty(), PixelRect (-100, -100, 500, 500) })
    {
        // A new mask for each clip keeps one fill from adding to the one before.
        SxImageAlphaByte small (60, 40);
        q.fillCoverageInto (small, &outside, true);
        EXPECT_LE (countAtLeast (small, 1), 60 * 40);
    }
    // A mask without pixels must be accepted; the case passes when the call returns.
    SxImageAlphaByte none;
    q.fillCoverageInto (none, nullptr, true);
}

TEST (SxTransformMasks, WarpNearestDrawsSourceBlocks)
{
    SxImageAlphaByte source (2, 2);
    const uint8_t values[] = { 10, 20, 30, 40 };
    std::copy (values, values + 4, source.pixels);

    SxImageAlphaByte mask (100, 100);
    auto q = makeQuad (50, 50, 100, 100);
    // Each source pixel becomes a 50 x 50 block. Pixel (60, 10) reads entry (10 / 50) * 2 + 60 /
    // 50 = 1, which is 20.
    q.warpMaskInto (mask, source, nullptr, true, false, 1.0f);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (mask.pixels[y * 100 + x], values[(y / 50) * 2 + x / 50]) << x << ", " << y;

    // Opacity scales the value before the screen combine.
    SxImageAlphaByte faded (100, 100);
    q.warpMaskInto (faded, source, nullptr, false, false, 0.5f);
    // 40 x 0.5 = 20 and 10 x 0.5 = 5. On a new mask the combine leaves the scaled value as it is.
    EXPECT_EQ (faded.pixels[99 * 100 + 99], 20);
    EXPECT_EQ (faded.pixels[0], 5);
}

TEST (SxTransformMasks, WarpBilinearUsesEightBitWeights)
{
    // A 2 x 1 ramp 0..200 over a 100 x 1 quad: pixel x samples at 0.02 x.
    SxImageAlphaByte source (2, 1);
    // Only the right pixel is set; the left one keeps the 0 of a new mask. The expected values fit
    // a weight cut to whole 256ths and a rounded product: at x = 7 the weight 0.14 becomes 35/256
    // and 200 x 35/256 = 27.3 gives 27, and at x = 1 it is 5/256, where 3.9 gives 4. From x = 50
    // on, the last source pixel has no right neighbour and its value holds.
    source.pixels[1] = 200;
    SxImageAlphaByte mask (100, 2);
    // Centre 0.5 and height 1 span y = 0 to 1, so only row 0 is drawn.
    auto q = makeQuad (50, 0.5f, 100, 1);
    q.warpMaskInto (mask, source, nullptr, false, true, 1.0f);

    // Exact interpolation would give 28, 60 and 196 at x = 7, 15 and 49.
    const int expected[][2] = { { 0, 0 }, { 1, 4 }, { 7, 27 }, { 15, 59 }, { 49, 195 }, { 50, 200 }, { 99, 200 } };
    for (const auto& e : expected)
        EXPECT_EQ (mask.pixels[e[0]], e[1]) << "x = " << e[0];
    EXPECT_EQ (mask.pixels[100 + 50], 0); // row 1 lies on the bottom edge
}

TEST (SxTransformMasks, RingOfRotatedPlacementsForReview)
{
    constexpr int size = 480;
    SxImageAlphaByte soft (size, size), warped (size, size);

    SxImageAlphaByte pattern (16, 16);
    // A checkerboard of 4 x 4 cells: one half is 255, the other a ramp from 60 to 210 along x, so
    // a mirrored or turned pattern would show in the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pattern.pixels[y * 16 + x] = (uint8_t) (((x / 4 + y / 4) % 2 == 0) ? 255 : 60 + 10 * x);

    for (int i = 0; i < 24; ++i)
    {
        const double angle = 2 * pi * i / 24;
        // The sine is subtracted because y grows downwards. Position and orientation then turn the
        // same way, and the width of each quad points away from the centre of the ring.
        auto q = makeQuad (size / 2 + 170 * (float) std::cos (angle), size / 2 - 170 * (float) std::sin (angle),
                           28 + 2 * (float) i, 40, angle);
        q.fillCoverageInto (soft, nullptr, true);
        q.warpMaskInto (warped, pattern, nullptr, true, true, 0.6f + 0.4f * (float) (i % 2));
    }

    // A lower bound from the narrowest quad: 28 x 40 less one row and one column of edge pixels,
    // times 24.
    EXPECT_GT (countAtLeast (soft, 255), 24 * 27 * 39);
    EXPECT_GT (countAtLeast (warped, 1), 24 * 27 * 39);
    // The widest quad is 28 + 46 = 74, so its inner end stays 170 - 37 = 133 pixels away from the
    // centre.
    EXPECT_EQ (soft.pixels[(size / 2) * size + size / 2], 0);

    juce::Image sheet (juce::Image::ARGB, size * 2, size, true);
    {
        // The inner scope ends the Graphics object, and with it any pending drawing, before the
        // sheet is written.
        juce::Graphics g (sheet);
        g.drawImageAt (soft.createJuceImage(), 0, 0);
        g.drawImageAt (warped.createJuceImage(), size, 0);
    }
    EXPECT_TRUE (tessaly::test::writeImageForReview (sheet, "placement-ring.png").existsAsFile());
}
