// Both resamplers against direct transcriptions of their rules on random images and rectangles: the
// fast paths (per-row column sums, per-column taps) must give the same bytes as the plain definitions.

#include "PixelTestUtil.h"

#include "imaging/PixelRect.h"
#include "imaging/SxAlphaImageOps.h"

#include <cmath>
#include <random>

using namespace pixeltest;

namespace
{
/** The colour box average as written: every position of the span counts; those outside add 0. */
void colourBoxOracle (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const PixelRect& s, const PixelRect& d)
{
    // Rectangles include both edges, so a span holds right - left + 1 pixels, cut to a whole
    // number before the division. Source columns 0 to 3 onto target columns 0 to 1 give 4 / 2 = 2.
    const float rx = (float) (int) (s.right - s.left + 1.0f) / (float) (int) (d.right - d.left + 1.0f);
    const float ry = (float) (int) (s.bottom - s.top + 1.0f) / (float) (int) (d.bottom - d.top + 1.0f);
    for (int y = std::max ((int) d.top, 0); y <= std::min ((int) d.bottom, dst.height - 1); ++y)
    {
        // The loop starts from the truncated top edge, but the mapping uses the exact d.top, so a
        // fractional edge shifts the source spans.
        const float a = s.top + ((float) y - d.top) * ry, b = s.top + ((float) (y + 1) - d.top) * ry;
        const float rowEnd = std::min (a < b ? b : a + 1.0f, (float) src.height);
        // A target row whose span starts past the last source row keeps its old pixels. A column
        // in the same position is still written, as 0, through the count == 0 case below.
        if (! ((float) (int) a < rowEnd))
            continue;
        for (int x = std::max ((int) d.left, 0); x <= std::min ((int) d.right, dst.width - 1); ++x)
        {
            const float c = s.left + ((float) x - d.left) * rx, e = s.left + ((float) (x + 1) - d.left) * rx;
            const float colEnd = std::min (c < e ? e : c + 1.0f, (float) src.width);
            uint32_t sum[4] = { 0, 0, 0, 0 };
            int count = 0;
            // Partly covered rows count in full: a span from 0.5 to 2.25 takes rows 0, 1 and 2
            // with equal weight. The cast truncates towards zero, so a start of -0.5 begins at row
            // 0, not -1.
            for (int k = (int) a; (float) k < rowEnd; ++k)
                for (int l = (int) c; (float) l < colEnd; ++l, ++count)
                    for (int ch = 0; ch < 4 && k >= 0 && l >= 0; ++ch)
                        sum[ch] += src.getRow (k)[l * 4 + ch];
            uint8_t* out = dst.getRow (y) + x * 4;
            // The order of float operations matters: sum / count can round differently from sum
            // times the reciprocal, and the truncation can turn that into a whole level.
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = count == 0 ? 0 : (uint8_t) (int) ((float) sum[ch] * (1.0f / (float) count));
        }
    }
}

/** The 8-bit box average as written, reads clamped into the source. */
void alphaBoxOracle (SxImageAlphaByte& dst, const SxImageAlphaByte& src, const PixelRect& s, const PixelRect& d)
{
    // Here the ratio is the plain distance between edges, without the + 1 of the colour rule: 0 to
    // 9 onto 0 to 4 gives 9 / 4 = 2.25, not 10 / 5 = 2. A target one pixel wide has distance 0, so
    // 1 stands in as the divisor.
    const float fx = (s.right - s.left) / (d.right - d.left != 0.0f ? d.right - d.left : 1.0f);
    const float fy = (s.bottom - s.top) / (d.bottom - d.top != 0.0f ? d.bottom - d.top : 1.0f);
    for (int y = std::max ((int) d.top, 0); y <= std::min ((int) d.bottom, dst.height - 1); ++y)
    {
        const float a = s.top + ((float) y - d.top) * fy, b = s.top + ((float) (y + 1) - d.top) * fy;
        // A source rectangle with top equal to bottom gives fy = 0 and a == b; the fallback then
        // still averages one row.
        const float rowEnd = std::min (a < b ? b : a + 1.0f, (float) src.height);
        if (! ((float) (int) a < rowEnd))
            continue;
        for (int x = std::max ((int) d.left, 0); x <= std::min ((int) d.right, dst.width - 1); ++x)
        {
            const float c = s.left + ((float) x - d.left) * fx, e = s.left + ((float) (x + 1) - d.left) * fx;
            const float colEnd = std::min (c < e ? e : c + 1.0f, (float) src.width);
            uint32_t sum = 0;
            int count = 0;
            // Positions before the source repeat its first row or column, where the colour rule
            // adds 0. The far side needs no clamp because rowEnd and colEnd stop at the source
            // size.
            for (int k = (int) a; (float) k < rowEnd; ++k)
                for (int l = (int) c; (float) l < colEnd; ++l, ++count)
                    sum += maskAt (src, std::max (l, 0), std::max (k, 0));
            dst.pixels[y * dst.width + x] = count == 0 ? 0 : (uint8_t) (int) ((float) sum * (1.0f / (float) count));
        }
    }
}

// Quarters are exact in a float, so the random edges and their sums carry no rounding of their
// own. Both bounds can occur: -3 and 4 give -3.0, -2.75 and so on up to 4.0.
float quarterSteps (std::mt19937& random, int lo, int hi)
{
    return (float) std::uniform_int_distribution<int> (lo * 4, hi * 4) (random) / 4.0f;
}
} // namespace

TEST (ResampleOracle, ColourBoxAndBilinearMatchTheirDefinitions)
{
    // The fixed seed repeats the same rounds on each run, so a reported round number can be
    // replayed.
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int round = 0; round < 300; ++round)
    {
        // 13 and 11 share no factor, so the sizes run through all 143 pairs before repeating,
        // including sources one pixel wide or high.
        const int sw = 1 + round % 13, sh = 1 + (round * 7) % 11;
        auto src = makeImage (sw, sh,
                              [&] (int, int)
                              {
                                  return argb ((uint32_t) byte (random), (uint32_t) byte (random),
                                               (uint32_t) byte (random), (uint32_t) byte (random));
                              });
        // Both rectangles may start before their image and end past it, which exercises the
        // clipping on all sides.
        const float sl = quarterSteps (random, -3, 4), st = quarterSteps (random, -3, 4);
        const PixelRect s (sl, st, sl + quarterSteps (random, 1, 14), st + quarterSteps (random, 1, 12));
        const float dl = quarterSteps (random, -2, 3), dt = quarterSteps (random, -2, 3);
        const PixelRect d (dl, dt, dl + quarterSteps (random, 0, 16), dt + quarterSteps (random, 0, 16));

        // Both images start with the same non-zero fill, so stray writes and rows that should stay
        // untouched show up in the comparison.
        auto box = solidImage (12, 12, argb (1, 2, 3, 4));
        auto expected = solidImage (12, 12, argb (1, 2, 3, 4));
        box->resampleRect (*src, s, d, 3);
        if ((int) (s.right - s.left) == (int) (d.right - d.left) &&
            (int) (s.bottom - s.top) == (int) (d.bottom - d.top))
            continue; // the copy path, tested elsewhere
        colourBoxOracle (*expected, *src, s, d);
        ASSERT_TRUE (samePixels (*box, *expected)) << "round " << round;

        auto bilinear = solidImage (12, 12, argb (1, 2, 3, 4));
        // Mode 1 must equal the point sampler at the mapped position, with the same whole-pixel
        // ratios as the box.
        bilinear->resampleRect (*src, s, d, 1);
        const float rx = (float) (int) (s.right - s.left + 1.0f) / (float) (int) (d.right - d.left + 1.0f);
        const float ry = (float) (int) (s.bottom - s.top + 1.0f) / (float) (int) (d.bottom - d.top + 1.0f);
        for (int y = std::max ((int) d.top, 0); y <= std::min ((int) d.bottom, 11); ++y)
            for (int x = std::max ((int) d.left, 0); x <= std::min ((int) d.right, 11); ++x)
                ASSERT_EQ (bilinear->getPixel (x, y), src->sampleInterpolated (1, ((float) x - d.left) * rx + s.left,
                                                                               ((float) y - d.top) * ry + s.top))
                    << "round " << round << " at " << x << "," << y;
    }
}

TEST (ResampleOracle, AlphaBoxMatchesItsDefinition)
{
    std::mt19937 random (99);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int round = 0; round < 300; ++round)
    {
        const int sw = 2 + round % 17, sh = 2 + (round * 5) % 13;
        auto src = makeMask (sw, sh, [&] (int, int) { return byte (random); });
        // Mostly inside the source; every tenth reaches before it (reads clamp onto the first row/column).
        const int lo = round % 10 == 0 ? -3 : 0;
        const float sl = (float) std::uniform_int_distribution<int> (lo, sw - 1) (random);
        const float st = (float) std::uniform_int_distribution<int> (lo, sh - 1) (random);
        // The right and bottom edges may equal the left and top, giving a zero ratio, or reach the
        // source size, one past the last index.
        PixelRect s (sl, st, (float) std::uniform_int_distribution<int> ((int) sl, sw) (random),
                     (float) std::uniform_int_distribution<int> ((int) st, sh) (random));
        const float dl = (float) std::uniform_int_distribution<int> (-2, 4) (random);
        const float dt = (float) std::uniform_int_distribution<int> (-2, 4) (random);
        PixelRect d (dl, dt, dl + (float) std::uniform_int_distribution<int> (0, 9) (random),
                     dt + (float) std::uniform_int_distribution<int> (0, 9) (random));
        if ((int) (s.right - s.left) == (int) (d.right - d.left) &&
            (int) (s.bottom - s.top) == (int) (d.bottom - d.top))
            continue;

        SxImageAlphaByte box (12, 12), expected (12, 12);
        std::memset (box.pixels, 7, 144);
        std::memset (expected.pixels, 7, 144);
        // resampleAlphaImage takes its rectangles by reference and writes them back truncated, so
        // the oracle gets copies made before the call.
        const PixelRect sCopy = s, dCopy = d;
        resampleAlphaImage (box, *src, s, d, 3);
        alphaBoxOracle (expected, *src, sCopy, dCopy);
        for (int i = 0; i < 144; ++i)
            ASSERT_EQ (box.pixels[i], expected.pixels[i]) << "round " << round << " at " << i;
    }
}
