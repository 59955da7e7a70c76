/*
 * Checks the mask and float-map blurs and the bevel pixel by pixel against answers reached another
 * way. Box blurs are held against worked numbers, blurMask against box blurs put together, the
 * window forms against the whole-mask blur, and bevelMask against a brute-force oracle. The random
 * input is seeded, so a failure comes back with the same pixels. Several tests also pass one image
 * as both source and destination, which must give the result of two separate images.
 */
#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxParallelRows.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Takes a copy, so the result keeps its bytes when the mask is written again. It reads width *
// height bytes in one run, which needs rows that follow each other without padding.
Bytes bytesOf (const SxImageAlphaByte& mask)
{
    return Bytes (mask.pixels, mask.pixels + (size_t) mask.width * (size_t) mask.height);
}

SxImageAlphaByte randomMask (int width, int height, int seed)
{
    // The seed alone fixes the sequence, so equal arguments give equal masks.
    juce::Random random (seed);
    SxImageAlphaByte mask (width, height);
    for (int i = 0; i < width * height; ++i)
        mask.pixels[i] = (juce::uint8) random.nextInt (256);
    return mask;
}

// Random blobs: a few discs and boxes with soft and hard values, so that edges of every direction occur.
SxImageAlphaByte randomShapes (int size, int seed)
{
    // Shapes and specks draw from this one sequence, so an added or moved draw changes everything
    // after it for every seed.
    juce::Random random (seed);
    SxImageAlphaByte mask (size, size);
    for (int shape = 0; shape < 5; ++shape)
    {
        // The radius depends on size: with size 40, nextInt (13) gives 0 to 12, so r runs from 2
        // to 14. A size below 3 would ask for a number from an empty range.
        const int cx = random.nextInt (size), cy = random.nextInt (size), r = 2 + random.nextInt (size / 3);
        const bool disc = random.nextBool();
        // Soft values run from 100 to 255, so they fall on both sides of the 128 at which the
        // oracle calls a pixel inside.
        const auto value = (juce::uint8) (random.nextBool() ? 255 : 100 + random.nextInt (156));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // A box is about half as high as it is wide: r = 5 gives 11 columns and 5 rows.
                const bool in = disc ? (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r
                                     : std::abs (x - cx) <= r && std::abs (y - cy) <= r / 2;
                // A later shape replaces an earlier one, even with a lower value, which puts edges
                // between two soft levels as well as against zero.
                if (in)
                    mask.pixels[y * size + x] = value;
            }
    }
    for (int i = 0; i < 12; ++i) // a few specks
        mask.pixels[random.nextInt (size * size)] = (juce::uint8) random.nextInt (256);
    return mask;
}

// An independent brute-force reading of the bevel definition.
Bytes bevelOracle (const SxImageAlphaByte& source, int r, bool outward, SxBevelCallback* profile)
{
    // For each pixel, takes the strongest cone value over the edge pixels within r, raises it to
    // the pixel's own work value, runs it through the profile if there is one, and weights it by
    // the source. The cost grows with r squared per pixel, so it suits small images only. r must
    // be at least 1, because cone divides by r * r.
    const int w = source.width, h = source.height;
    // The inward bevel runs on the inverted mask, so one edge rule and one cone serve both
    // directions.
    auto work = [&] (int x, int y)
    {
        const int v = source.pixels[y * w + x];
        return outward ? v : 255 - v;
    };
    auto inside = [&] (int x, int y) { return work (x, y) >= 128; };
    // An edge pixel is inside and has at least one of its eight neighbours outside. Rows are
    // clamped and missing columns skipped, so the image border alone makes no edge: a mask that
    // fills the image has none.
    auto isEdge = [&] (int x, int y)
    {
        if (! inside (x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx;
                const int ny = std::clamp (y + dy, 0, h - 1);
                if (nx >= 0 && nx < w && ! inside (nx, ny))
                    return true;
            }
        return false;
    };
    // Falls from 255 at the edge to 0 at distance r. Half a pixel comes off each non-zero offset,
    // so the distance runs to the near side of the edge pixel and not to its centre. With r = 8
    // and dx = 8, dy = 0, a is 7.5, the root of q is 0.9375, and 0.0625 * 255 = 15.9 is cut to 15.
    auto cone = [&] (int dx, int dy)
    {
        const double a = dx == 0 ? 0.0 : std::abs (dx) - 0.5;
        const double b = dy == 0 ? 0.0 : std::abs (dy) - 0.5;
        const double q = (a * a + b * b) / ((double) r * r);
        return q < 1.0 ? (int) ((1.0 - std::sqrt (q)) * 255.0) : 0;
    };

    Bytes result ((size_t) w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int best = 0;
            // A search of r pixels each way is enough: at an offset of r + 1 the shortened
            // distance is r + 0.5, where the cone is already 0.
            for (int ey = std::max (0, y - r); ey <= std::min (h - 1, y + r); ++ey)
                for (int ex = std::max (0, x - r); ex <= std::min (w - 1, x + r); ++ex)
                    if (isEdge (ex, ey))
                        best = std::max (best, cone (ex - x, ey - y));
            // The pixel's own value is a lower bound, so soft pixels beyond the reach of an edge
            // still count. The profile sees this maximum, scaled to 0..1, and its answer is
            // clamped before it becomes a byte.
            int m = std::max (work (x, y), best);
            if (profile != nullptr)
                m = (int) (std::clamp (profile->bevelProfile ((float) m / 255.0f, (float) x, (float) y, 1.0f), 0.0f,
                                       1.0f) *
                           255.0f);
            // Outward, the weight is the uncovered part: a full pixel gives 0, and an empty one
            // with m = 239 gives 239. Inward, the covered part is taken away from 255: a full
            // pixel with m = 239 gives 16, an empty one 255. The casts cut fractions off, and
            // since results are compared byte for byte, rounding here would break the match.
            const int s = source.pixels[y * w + x];
            result[(size_t) (y * w + x)] = (juce::uint8) (outward ? (int) ((float) (255 - s) / 255.0f * (float) m)
                                                                  : 255 - (int) ((float) s / 255.0f * (float) m));
        }
    return result;
}

// A profile that depends on the value and the position, so both reach it.
struct RipplingProfile : SxBevelCallback
{
    // The result leaves 0..1 at both ends, so the clamping is exercised too: value 1 can reach
    // 1.23 and value 0 can fall to -0.07.
    float bevelProfile (float value, float column, float row, float scale) override
    {
        EXPECT_EQ (scale, 1.0f);
        return value * value * 1.2f + 0.05f * std::sin (column * 0.7f + row * 0.3f) - 0.02f;
    }
};

juce::Image maskImage (const SxImageAlphaByte& mask) { return mask.createJuceImage(); }
} // namespace

//==============================================================================
TEST (BoxBlurMask, AveragesOverTheWindowThatExists)
{
    // Only one pixel is set, so the expected zeros rely on a new mask starting out cleared. That
    // pixel is spread over 3 x 3 pixels, and 255 / 9 = 28.3 is cut to 28.
    SxImageAlphaByte single (7, 7);
    single.pixels[3 * 7 + 3] = 255;

    SxImageAlphaByte out (7, 7);
    boxBlurMask (single, out, nullptr, 1.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ (out.pixels[y * 7 + x], std::abs (x - 3) <= 1 && std::abs (y - 3) <= 1 ? 28 : 0) << x << "," << y;

    // At a corner only the pixels that exist count.
    SxImageAlphaByte corner (5, 5), cornerOut (5, 5);
    corner.pixels[0] = 255;
    boxBlurMask (corner, cornerOut, nullptr, 1.0f);
    // The corner window holds 4 pixels and 255 / 4 is cut to 63. Its neighbours along the border
    // have 6 pixels and get 42, while the diagonal one has all 9 and gets 28. Dividing by 9
    // everywhere would darken the borders.
    EXPECT_EQ (cornerOut.pixels[0], 63);
    EXPECT_EQ (cornerOut.pixels[1], 42);
    EXPECT_EQ (cornerOut.pixels[5], 42);
    EXPECT_EQ (cornerOut.pixels[6], 28);
    EXPECT_EQ (cornerOut.pixels[2], 0);

    // Below radius 1 (or not a usable number) the source is copied.
    const auto noise = randomMask (9, 6, 1);
    for (float radius :
         { 0.9f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SxImageAlphaByte copy (9, 6);
        boxBlurMask (noise, copy, nullptr, radius);
        EXPECT_EQ (bytesOf (copy), bytesOf (noise)) << radius;
    }
}

TEST (BoxBlurMask, RectangleInPlaceAndSizes)
{
    const auto noise = randomMask (40, 30, 2);
    SxImageAlphaByte whole (40, 30);
    boxBlurMask (noise, whole, nullptr, 4.0f);

    // In place gives the same bytes, at every radius.
    for (float radius : { 1.0f, 2.6f, 4.0f, 17.0f, 100.0f })
    {
        // The in-place run works on its own copy, because noise has to stay intact for the next
        // radius.
        SxImageAlphaByte apart (40, 30), inPlace (noise);
        boxBlurMask (noise, apart, nullptr, radius);
        boxBlurMask (inPlace, inPlace, nullptr, radius);
        EXPECT_EQ (bytesOf (inPlace), bytesOf (apart)) << radius;
    }

    // A rectangle limits the written area, also one reaching outside on any side.
    const PixelRect rects[] { { 5.0f, 7.0f, 20.0f, 12.0f },
                              { -10.0f, -4.0f, 3.0f, 2.0f },
                              { 30.0f, 25.0f, 99.0f, 99.0f } };
    for (const auto& rect : rects)
    {
        SxImageAlphaByte out (40, 30);
        // 77 marks pixels that were not written; 1200 is 40 * 30.
        std::fill (out.pixels, out.pixels + 1200, (juce::uint8) 77);
        boxBlurMask (noise, out, &rect, 4.0f);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
            {
                // Right and bottom belong to the rectangle. The second one, from -10, -4 to 3, 2,
                // covers columns 0 to 3 and rows 0 to 2.
                const bool in = x >= std::max ((int) rect.left, 0) && x <= (int) rect.right &&
                                y >= std::max ((int) rect.top, 0) && y <= (int) rect.bottom;
                // Comparing with the unrestricted blur shows that the rectangle limits writing
                // only: pixels at its rim still average source pixels beyond it.
                ASSERT_EQ (out.pixels[y * 40 + x], in ? whole.pixels[y * 40 + x] : 77) << x << "," << y;
            }
    }

    // A smaller destination gets the blur of the overlap.
    SxImageAlphaByte small (10, 8), overlapSource (10, 8), expected (10, 8);
    // The expected result comes from a source cut to the top left 10 x 8 pixels, so source pixels
    // past the destination's size must not enter the averages.
    for (int y = 0; y < 8; ++y)
        std::copy (noise.getRow (y), noise.getRow (y) + 10, overlapSource.getRow (y));
    boxBlurMask (overlapSource, expected, nullptr, 2.0f);
    boxBlurMask (noise, small, nullptr, 2.0f);
    EXPECT_EQ (bytesOf (small), bytesOf (expected));
}

TEST (BlurMask, IsBuiltFromBoxBlurs)
{
    const auto noise = randomMask (33, 21, 3);
    auto box = [&] (const SxImageAlphaByte& in, float radius)
    {
        SxImageAlphaByte out (in.width, in.height);
        boxBlurMask (in, out, nullptr, radius);
        return out;
    };
    // Each call blurs the untouched noise, so results for different radii don't build on each
    // other.
    auto smooth = [&] (float radius)
    {
        SxImageAlphaByte out (33, 21);
        blurMask (noise, out, radius);
        return bytesOf (out);
    };

    // A fraction blends the two neighbouring boxes (w = trunc(f * 256)), rounding down.
    const std::pair<float, int> fractions[] { { 1.5f, 128 }, { 2.25f, 64 }, { 0.75f, 192 } };
    for (auto [radius, weight] : fractions)
    {
        SCOPED_TRACE (radius);
        // Below radius 1 the lower neighbour is the unblurred mask: 0.75 mixes a quarter of the
        // source with three quarters of the radius 1 box.
        const auto lower = radius < 1.0f ? bytesOf (noise) : bytesOf (box (noise, std::floor (radius)));
        const auto upper = bytesOf (box (noise, std::ceil (radius)));
        Bytes expected (lower.size());
        // Adding 127 and not 128 sends an exact half down: 10 and 11 at weight 128 give 2815 /
        // 256, which is cut to 10.
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = (juce::uint8) ((lower[i] * (256 - weight) + upper[i] * weight + 127) / 256);
        EXPECT_EQ (smooth (radius), expected);
    }

    // Radius 2 is a single box, while 4 and 7 are two passes of half the radius. The second pass
    // reads the bytes of the first, so its cut-off fractions are part of the expected result.
    EXPECT_EQ (smooth (2.0f), bytesOf (box (noise, 2.0f)));
    EXPECT_EQ (smooth (4.0f), bytesOf (box (box (noise, 2.0f), 2.0f)));
    EXPECT_EQ (smooth (7.0f), bytesOf (box (box (noise, 3.5f), 3.5f)));
    for (float radius :
         { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_EQ (smooth (radius), bytesOf (noise)) << radius;

    // One radius for each way of working: 1.5 blends two boxes and 6 makes two passes.
    for (float radius : { 1.5f, 6.0f })
    {
        SxImageAlphaByte inPlace (noise);
        blurMask (inPlace, inPlace, radius);
        EXPECT_EQ (bytesOf (inPlace), smooth (radius)) << radius;
    }
}

TEST (BlurMask, WindowsGiveTheWholeMaskBytes)
{
    // The rectangle blur from a source window of exactly rect grown by the reach into a destination
    // window of exactly rect: the whole-mask blur's bytes there, borders included.
    const int W = 47, H = 31;
    // The rectangles are an inner one, two in opposite corners, a single row and a single column,
    // so windows get cut by the mask's border on different sides or on none.
    const auto noise = randomMask (W, H, 11);
    const PixelRect rects[] { { 10.0f, 8.0f, 30.0f, 20.0f },
                              { 0.0f, 0.0f, 6.0f, 4.0f },
                              { 40.0f, 25.0f, 46.0f, 30.0f },
                              { 0.0f, 12.0f, 46.0f, 12.0f },
                              { 23.0f, 0.0f, 23.0f, 30.0f } };
    for (float radius : { 0.0f, 0.75f, 1.0f, 1.5f, 2.0f, 2.25f, 3.0f, 4.6f, 9.0f, 80.0f })
    {
        SxImageAlphaByte whole (W, H);
        blurMask (noise, whole, radius);
        // The reach is how far outside rect the blur may read. A value that is too small would
        // leave the source window short, and the pixels near the rim of rect would differ from the
        // whole-mask blur.
        const int reach = blurMaskReach (radius, W, H);
        for (const auto& rect : rects)
        {
            SCOPED_TRACE (testing::Message() << "radius " << radius << ", rect " << rect.left << ", " << rect.top);
            const int x0 = (int) rect.left, y0 = (int) rect.top, x1 = (int) rect.right, y1 = (int) rect.bottom;
            // The window stops at the mask's border. With a reach of 3, the rectangle from 10, 8
            // to 30, 20 needs columns 7 to 33 and rows 5 to 23, while the one at 0, 0 still starts
            // at 0, 0.
            const int sx0 = std::max (x0 - reach, 0), sy0 = std::max (y0 - reach, 0);
            const int sx1 = std::min (x1 + reach, W - 1), sy1 = std::min (y1 + reach, H - 1);
            SxImageAlphaByte source (sx1 - sx0 + 1, sy1 - sy0 + 1), out (x1 - x0 + 1, y1 - y0 + 1);
            for (int y = sy0; y <= sy1; ++y)
                std::copy (noise.getRow (y) + sx0, noise.getRow (y) + sx1 + 1, source.getRow (y - sy0));
            // Each window goes in with its origin in the whole mask, followed by the whole mask's
            // size, so a window side that is only a cut can be told from a real border. rect stays
            // in whole-mask coordinates.
            blurMaskWindow (source, sx0, sy0, out, x0, y0, W, H, rect, radius);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    ASSERT_EQ (out.getRow (y - y0)[x - x0], whole.getRow (y)[x]) << x << "," << y;
        }
    }
}

TEST (BlurMask, WindowThenHandsEachRowOverOnceItIsMade)
{
    // Tall enough for several bands: each row of rect reaches the callback once, already holding the
    // whole-mask blur's bytes, whatever the thread count and whichever path the radius takes.
    const int W = 61, H = 140;
    const auto noise = randomMask (W, H, 5);
    const PixelRect rects[] { { 0.0f, 0.0f, 60.0f, 139.0f },
                              { 7.0f, 9.0f, 50.0f, 120.0f },
                              { 20.0f, 0.0f, 33.0f, 40.0f } };
    for (const int threads : { 1, 4, 15 })
        for (float radius : { 1.5f, 3.0f, 4.6f, 9.0f, 80.0f })
        {
            setParallelRowThreadLimit (threads);
            SxImageAlphaByte whole (W, H);
            blurMask (noise, whole, radius);
            for (const auto& rect : rects)
            {
                SCOPED_TRACE (testing::Message()
                              << threads << " threads, radius " << radius << ", rect top " << rect.top);
                const int x0 = (int) rect.left, y0 = (int) rect.top, x1 = (int) rect.right, y1 = (int) rect.bottom;
                SxImageAlphaByte out (x1 - x0 + 1, y1 - y0 + 1);
                // The callback may run on several threads at once, so it only adds to atomic
                // counters and the checks follow after the call. An ASSERT inside the lambda would
                // leave the lambda and not the test.
                std::vector<std::atomic<int>> calls ((size_t) (y1 - y0 + 1));
                std::atomic<int> unmade { 0 }, outside { 0 };
                blurMaskWindowThen (noise, 0, 0, out, x0, y0, W, H, rect, radius,
                                    [&] (int begin, int end)
                                    {
                                        for (int y = begin; y < end; ++y)
                                        {
                                            // Rows arrive in whole-mask coordinates. Rows outside
                                            // rect have to be sorted out before y - y0 is used as
                                            // an index.
                                            if (y < y0 || y > y1)
                                            {
                                                ++outside;
                                                continue;
                                            }
                                            ++calls[(size_t) (y - y0)];
                                            // The comparison has to happen inside the callback.
                                            // After the call every row is finished, and a row
                                            // handed over too early would no longer show.
                                            if (! std::equal (out.getRow (y - y0), out.getRow (y - y0) + (x1 - x0 + 1),
                                                              whole.getRow (y) + x0))
                                                ++unmade;
                                        }
                                    });
                EXPECT_EQ (outside.load(), 0);
                EXPECT_EQ (unmade.load(), 0);
                for (int y = y0; y <= y1; ++y)
                    ASSERT_EQ (calls[(size_t) (y - y0)].load(), 1) << "row " << y;
            }
        }
    setParallelRowThreadLimit (0);
}

TEST (BlurFloatMap, WeightedAverageNormalisedAtTheBorders)
{
    // The sine across and the slope down make neighbouring values differ, so a shifted or skipped
    // pass shows up.
    FloatMap ramp (23, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            ramp.setValue (x, y, std::sin ((float) x * 0.9f) + (float) y * 0.25f);

    auto blurred = [&] (const FloatMap& source, float radius, const PixelRect* rect = nullptr)
    {
        FloatMap out (source.width, source.height);
        blurFloatMap (source, out, rect, radius);
        return out;
    };
    // Compares for exact equality, and expects both maps to have the same size.
    auto same = [] (const FloatMap& a, const FloatMap& b)
    { return std::equal (a.data, a.data + a.width * a.height, b.data); };

    for (float radius : { 0.4f, -0.5f, -0.6f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE (same (blurred (ramp, radius), ramp)) << radius;
    EXPECT_FALSE (same (blurred (ramp, 1.0f), ramp));

    // A constant map must stay constant right up to the borders. At a corner with radius 1, only
    // 1.5 of the weight 2 exists in each direction; without dividing by what exists, 0.37 would
    // drop to about 0.21 there.
    FloatMap constant (19, 11);
    std::fill (constant.data, constant.data + 19 * 11, 0.37f);
    for (float radius : { 1.0f, 2.0f, 5.0f, 30.0f, 1.0e9f })
    {
        const auto out = blurred (constant, radius);
        for (int i = 0; i < 19 * 11; ++i)
            ASSERT_NEAR (out.data[i], 0.37f, 1e-6f) << radius << " at " << i;
    }

    // Radius 1: weights 0.5, 1, 0.5 in each direction.
    FloatMap spike (5, 5);
    spike.setValue (2, 2, 16.0f);
    const auto spread = blurred (spike, 1.0f);
    // The weights add up to 2 in each direction, so the divisor is 4: the centre keeps 16 / 4 = 4,
    // a side neighbour gets 2 and a diagonal one 1. Two pixels away the weight is 0.
    EXPECT_NEAR (spread.getValue (2, 2), 16.0f / 4.0f, 1e-5f);
    EXPECT_NEAR (spread.getValue (1, 2), 16.0f * 0.5f / 4.0f, 1e-5f);
    EXPECT_NEAR (spread.getValue (1, 1), 16.0f * 0.25f / 4.0f, 1e-5f);
    EXPECT_EQ (spread.getValue (0, 2), 0.0f);

    // In place equals apart; a rectangle limits the written area.
    FloatMap inPlace (ramp);
    blurFloatMap (inPlace, inPlace, nullptr, 3.0f);
    EXPECT_TRUE (same (inPlace, blurred (ramp, 3.0f)));

    FloatMap limited (ramp);
    // The bottom of 40 lies past the last row, so rows 3 to 16 and columns 4 to 9 are written and
    // the rest keeps the ramp.
    const PixelRect rect { 4.0f, 3.0f, 9.0f, 40.0f };
    blurFloatMap (ramp, limited, &rect, 3.0f);
    const auto all = blurred (ramp, 3.0f);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ (limited.getValue (x, y),
                       x >= 4 && x <= 9 && y >= 3 ? all.getValue (x, y) : ramp.getValue (x, y));
}

//==============================================================================
TEST (BevelMask, EmptyAndFilledShapes)
{
    SxImageAlphaByte empty (20, 20), out (20, 20);
    // The 9 shows that zeros are really written: without an edge the result is 0 everywhere, not
    // an untouched destination.
    std::fill (out.pixels, out.pixels + 400, (juce::uint8) 9);
    bevelMask (empty, out, 6, true, nullptr);
    EXPECT_EQ (bytesOf (out), Bytes (400, 0));

    // A filled square: 0 inside, falling from near 255 beside the edge to 0 at the radius.
    const int size = 60, r = 8;
    SxImageAlphaByte square (size, size);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            square.pixels[y * size + x] = 255;
    SxImageAlphaByte bevel (size, size);
    bevelMask (square, bevel, r, true, nullptr);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ (bevel.pixels[y * size + x], 0);
    // Starts above the largest byte, so the first column passes. Row 30 crosses the middle of the
    // square's right side, whose last filled column is 39.
    int previous = 256;
    for (int x = 40; x < size; ++x)
    {
        const int v = bevel.pixels[30 * size + x];
        EXPECT_LE (v, previous) << x;
        previous = v;
    }
    // Column 40 is one step from the edge pixel, so the distance is 0.5 and the cone gives 0.9375
    // * 255, cut to 239. Column 48 is nine steps away, 8.5 pixels, which is past the radius.
    EXPECT_GE (bevel.pixels[30 * size + 40], 220);
    EXPECT_EQ (bevel.pixels[30 * size + 39 + r + 1], 0);
    EXPECT_EQ (bevel.pixels[30 * size + 39 + r], 15); // half a pixel short of the radius

    // Below radius 1 the source is copied.
    bevelMask (square, bevel, 0, true, nullptr);
    EXPECT_EQ (bytesOf (bevel), bytesOf (square));
}

TEST (BevelMask, MatchesTheDefinitionOnRandomShapes)
{
    RipplingProfile profile;
    for (int seed = 0; seed < 4; ++seed)
    {
        // Seed 3 is pure noise, where edges lie close together and many cones overlap; the other
        // seeds give larger shapes with room for the cone to fall off.
        const auto shapes = seed == 3 ? randomMask (40, 40, 99) : randomShapes (40, 40 + seed);
        for (int r = 1; r <= 12; ++r)
            for (bool outward : { true, false })
                for (SxBevelCallback* p : { (SxBevelCallback*) nullptr, (SxBevelCallback*) &profile })
                {
                    SCOPED_TRACE (testing::Message() << "seed " << seed << " r " << r << " outward " << outward
                                                     << " profile " << (p != nullptr));
                    SxImageAlphaByte out (40, 40);
                    bevelMask (shapes, out, r, outward, p);
                    ASSERT_EQ (bytesOf (out), bevelOracle (shapes, r, outward, p));

                    // Edges and source values are needed up to r pixels around a pixel, so results
                    // written over the source must not feed into pixels still to be worked out.
                    SxImageAlphaByte inPlace (shapes);
                    bevelMask (inPlace, inPlace, r, outward, p);
                    ASSERT_EQ (bytesOf (inPlace), bytesOf (out));
                }
    }
}

TEST (BevelMask, RoundedStarForReview)
{
    const int size = 256;
    juce::Path star;
    star.addStar ({ 128.0f, 128.0f }, 5, 45.0f, 110.0f, 0.3f);
    star = star.createPathWithRoundedCorners (14.0f);

    juce::Image drawn (juce::Image::ARGB, size, size, true);
    {
        // The Graphics object ends with this block, so drawing is finished before the pixels are
        // read back.
        juce::Graphics g (drawn);
        g.setColour (juce::Colours::white);
        g.fillPath (star);
    }
    SxImageAlphaByte shape (size, size);
    // Only the alpha is taken over, which carries the smoothed outline: partly covered pixels
    // become soft mask values.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            shape.pixels[y * size + x] = drawn.getPixelAt (x, y).getAlpha();

    SxImageAlphaByte bevel (size, size), soft (size, size), softer (size, size);
    bevelMask (shape, bevel, 12, true, nullptr);
    blurMask (bevel, soft, 1.5f);
    blurMask (bevel, softer, 6.0f);

    // The rim lies outside the star, brightest at its edge.
    EXPECT_EQ (bevel.pixels[128 * size + 128], 0);
    EXPECT_EQ (bevel.pixels[2 * size + 2], 0);
    EXPECT_GT (*std::max_element (bevel.pixels, bevel.pixels + size * size), 200);

    tessaly::test::writeImageForReview (maskImage (shape), "bevel-star-shape.png");
    tessaly::test::writeImageForReview (maskImage (bevel), "bevel-star-r12.png");
    tessaly::test::writeImageForReview (maskImage (soft), "bevel-star-r12-blur1.5.png");
    tessaly::test::writeImageForReview (maskImage (softer), "bevel-star-r12-blur6.png");
}
