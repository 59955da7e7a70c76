// Row bands on several threads must give the bytes of one band on the calling thread.

#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxShading.h"
#include "imaging/SxTransform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
/** Sets the thread limit while it lives. */
struct ThreadLimit
{
    // The destructor sets 0 and not the limit found before, so two of these must not be nested:
    // the inner one would end the outer one's limit early.
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

std::vector<juce::uint8> bytesOf (const SxImageRgbaBytes& image)
{
    // Four bytes a pixel, so a difference in a single channel is enough to fail a comparison.
    return std::vector<juce::uint8> (image.pixels, image.pixels + (size_t) image.width * image.height * 4);
}

std::vector<juce::uint8> bytesOf (const SxImageAlphaByte& mask)
{
    return std::vector<juce::uint8> (mask.pixels, mask.pixels + (size_t) mask.width * mask.height);
}

/** A lit scene: a rotated, curled square casting the shadows of two lights (or one) onto a photo. */
struct Scene
{
    static constexpr int W = 170, H = 140;

    // The members below are built at full size before this body runs, so it can fill them
    // directly.
    Scene()
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                // u and v are 0 at pixel 85, 70 and reach 1 after 45 pixels. Adding the two turned
                // absolute distances gives a square outline, and r is about 1 on its border.
                const float u = (float) (x - 85) / 45.0f, v = (float) (y - 70) / 45.0f;
                const float r = std::abs (u * 0.8f + v * 0.6f) + std::abs (u * 0.6f - v * 0.8f) * 0.9f;
                // The border fades over r from 0.95 to 1.05: at r = 1 the value is 0.05 * 2550,
                // cut to 127.
                const int m = r < 0.95f ? 255 : (r < 1.05f ? (int) ((1.05f - r) * 2550.0f) : 0);
                mask.pixels[(size_t) y * W + (size_t) x] = (juce::uint8) m;
                // The mask value fills the lowest byte, and two other bytes follow the column and
                // the row, so a row or column put in the wrong place changes the bytes.
                const juce::uint32 value = (juce::uint32) m | ((juce::uint32) (x * 3 % 256) << 8) |
                                           ((juce::uint32) (y * 5 % 256) << 16) | (120u << 24);
                image.setPixel (value, x, y);
                // Outside the mask the height is 0; within it the product bends the surface and
                // the sine adds ripples.
                heights.setValue (x, y, m > 0 ? std::abs (u * v) * 0.6f + 0.05f * std::sin ((float) x * 0.3f) : 0.0f);
            }
    }

    /** The shadow pass and then the surface pass, as the collage runs them, returning the image. */
    std::vector<juce::uint8> light (int lightCount, float scale)
    {
        SxShading shading;
        // Whatever lights a new SxShading holds are dropped, so lightCount alone decides which
        // ones are used.
        shading.lights.clear();
        const float azimuths[] { 0.1f, 0.62f };
        for (int i = 0; i < lightCount; ++i)
        {
            auto* light = new SxLight (0xFFFFFFFFu, azimuths[i], 0.45f);
            light->shadowRadius = 6.0f;
            light->shadowHeight = 4.0f + (float) i * 3.0f;
            light->shadowStrength = 0.7f;
            shading.addLight (light);
        }
        // The material holds only a pointer to this texture, so it has to live until shading is
        // done. 37 is odd, so i * 37 takes each byte value once over the 256 pixels.
        SxImageAlphaByte texture (16, 16);
        for (int i = 0; i < 256; ++i)
            texture.pixels[i] = (juce::uint8) (i * 37);
        SxMaterial material;
        material.texture = &texture;
        material.textureStrength = 0.3f;
        material.setHeightMap (&heights, true);

        // Works on a copy, so every call starts from the same image and the test can still compare
        // with the original.
        SxImageRgbaBytes lit (image);
        // The order matters: the lights are prepared first, the shadows are drawn into lit, and
        // shadeImage then reads that same image and writes it back.
        shading.prepareLights (lit, true);
        shading.renderShadows (lit, nullptr, heights, nullptr, true, scale, 1.0f);
        PixelRect whole = PixelRect::wholeImage (W, H);
        shading.shadeImage (&lit, lit, &mask, heights, material, 1.0f, &whole);
        return bytesOf (lit);
    }

    SxImageRgbaBytes image { W, H };
    SxImageAlphaByte mask { W, H };
    FloatMap heights { W, H };
};
} // namespace

TEST (ParallelRowsThreads, EveryRowOnceInOrderedBands)
{
    struct Case
    {
        // Both first and last belong to the range, so last = first - 1 means no rows, for which 0
        // bands are expected.
        int limit, first, last, minRows, bands;
    };
    const Case cases[] {
        { 4, 0, 99, 16, 4 },    { 4, 0, 40, 16, 2 },    { 4, 5, 5, 16, 1 },
        { 1, 0, 999, 16, 1 },   { 8, 10, 9, 16, 0 },    { 2, 0, 999, 16, 8 }, // four bands per thread at most
        { 15, 0, 299, 16, 15 }, { 15, 0, 933, 16, 45 },                       // whole rounds: not 18, nor 58
    };
    // The expected counts follow from rows / minRows, at least 1 for a range with rows. For 300
    // rows, 300 / 16 = 18 goes down to one full round of 15 threads; 934 rows give 58, which goes
    // down to three rounds, 45. For 41 rows the count is 2, less than a round of 4, and stays.
    for (const auto& c : cases)
    {
        ThreadLimit limit (c.limit);
        const int bands = rowBandCount (c.first, c.last, c.minRows);
        EXPECT_EQ (bands, c.bands) << c.first << ".." << c.last;
        // The lower limit of 0 covers the empty range, where last - first + 1 could not be used as
        // a size otherwise if it went negative.
        std::vector<std::atomic<int>> visits ((size_t) std::max (c.last - c.first + 1, 0));
        std::vector<int> bandStart ((size_t) std::max (bands, 1), -1), bandEnd ((size_t) std::max (bands, 1), -1);
        forEachRowBand (c.first, c.last, bands,
                        [&] (int band, int begin, int end)
                        {
                            // Each band writes only its own slot, so plain ints will do. The row
                            // counters are atomic because a row wrongly given to two bands could
                            // be counted by two threads at once.
                            bandStart[(size_t) band] = begin;
                            bandEnd[(size_t) band] = end;
                            for (int row = begin; row < end; ++row)
                                ++visits[(size_t) (row - c.first)];
                        });
        for (const auto& v : visits)
            EXPECT_EQ (v.load(), 1);
        // Each band must start where the one before it ended, so band numbers follow row order
        // whichever thread runs them.
        for (int band = 1; band < bands; ++band)
            EXPECT_EQ (bandStart[(size_t) band], bandEnd[(size_t) band - 1]);
    }

    ThreadLimit limit (3);
    std::vector<std::atomic<int>> done (10);
    forEachConcurrently (10, [&] (int i) { ++done[(size_t) i]; });
    for (const auto& d : done)
        EXPECT_EQ (d.load(), 1);

    // Bands that run bands themselves, and two callers at once, still visit every row once.
    std::vector<std::atomic<int>> cells (64 * 64);
    // Each call covers 32 of the 64 rows, and each row again splits its 64 columns into bands.
    // Calls starting at 0 and 32 share no cell, so every count must end at 1.
    auto nested = [&] (int first)
    {
        forEachRowBand (first, first + 31, rowBandCount (first, first + 31, 4),
                        [&] (int, int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                                forEachRowBand (0, 63, rowBandCount (0, 63, 16),
                                                [&] (int, int b, int e)
                                                {
                                                    for (int x = b; x < e; ++x)
                                                        ++cells[(size_t) (y * 64 + x)];
                                                });
                        });
    };
    // The second caller runs alongside this thread. It has to be joined before the cells are read,
    // since it may still be adding to them.
    std::thread other ([&] { nested (32); });
    nested (0);
    other.join();
    for (const auto& c : cells)
        EXPECT_EQ (c.load(), 1);
}

TEST (ParallelRowsThreads, LightingPassesGiveTheBytesOfOneBand)
{
    Scene scene;
    // One light draws its shadow directly, two collect theirs first; the scale 0.6 supersamples the splat.
    for (const int lights : { 1, 2 })
        for (const float scale : { 0.6f, 3.0f })
        {
            std::vector<juce::uint8> single, banded;
            {
                // Each guard has its own block, so the first limit is gone before the second is
                // set.
                ThreadLimit limit (1);
                single = scene.light (lights, scale);
            }
            {
                ThreadLimit limit (6);
                banded = scene.light (lights, scale);
            }
            EXPECT_TRUE (single == banded) << lights << " lights, scale " << scale;
            EXPECT_FALSE (single == bytesOf (scene.image)); // the passes did change the image
        }
}

TEST (ParallelRowsThreads, BlurAndCoverageGiveTheBytesOfOneBand)
{
    Scene scene;
    SxTransform quad;
    quad.center = QuadPoint (80.0f, 66.0f);
    quad.scale = QuadPoint (90.0f, 70.0f);
    quad.orientation = 0.4;

    // Collects results in a fixed order, two for each radius and the coverage last, so two runs
    // can be compared as a whole.
    auto run = [&] (int threads)
    {
        ThreadLimit limit (threads);
        std::vector<std::vector<juce::uint8>> results;
        for (const float radius : { 2.5f, 7.0f, 40.0f })
        {
            SxImageAlphaByte blurred (Scene::W, Scene::H);
            blurMask (scene.mask, blurred, radius);
            results.push_back (bytesOf (blurred));
            SxImageAlphaByte inPlace (scene.mask);
            blurMask (inPlace, inPlace, radius);
            results.push_back (bytesOf (inPlace));
        }
        // The coverage starts from a copy of the mask, so both runs write over the same earlier
        // contents.
        SxImageAlphaByte coverage (scene.mask);
        quad.fillCoverageInto (coverage, nullptr, true);
        results.push_back (bytesOf (coverage));
        return results;
    };
    EXPECT_TRUE (run (1) == run (5));
}

TEST (ParallelRowsThreads, LargeCopiesAndFillsLandEveryPixelOnceInBands)
{
    // Large enough to go in bands: a drag region's worth and a whole image.
    constexpr int W = 640, H = 480;
    // Unsigned arithmetic wraps, which is well defined. The multiplier for x is odd, so no value
    // repeats within a row and a pixel that lands in the wrong column shows up.
    const auto value = [] (int x, int y) { return (juce::uint32) (x * 2654435761u) ^ (juce::uint32) (y * 40503u); };
    SxImageRgbaBytes source (W, H);
    SxImageAlphaByte sourceMask (W, H);
    FloatMap sourceHeights (W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            source.setPixel (value (x, y), x, y);
            sourceMask.pixels[(size_t) y * W + (size_t) x] = (juce::uint8) value (x, y);
            // The remainder is below 1000 and fits a float exactly, so the copies can be compared
            // for equality.
            sourceHeights.setValue (x, y, (float) (value (x, y) % 1000u));
        }

    for (const int threads : { 1, 15 })
    {
        ThreadLimit limit (threads);
        SxImageRgbaBytes shifted (W, H), whole (W, H), filled (W, H);
        // Right and bottom are included, so this is 600 x 440 pixels. Source pixel 30, 20 lands on
        // 5, 11, which is why the check below reads the source at x + 25, y + 9.
        shifted.copyRect (source, PixelRect (30.0f, 20.0f, 629.0f, 459.0f), 5.0f, 11.0f);
        whole.copyRect (source, PixelRect::wholeImage (W, H), 0.0f, 0.0f);
        // The two rectangles overlap, and mixed also reaches 40 rows below grey. It is filled
        // second and wins where they meet, so the check asks for it first.
        PixelRect grey (10.0f, 10.0f, 609.0f, 409.0f), mixed (100.0f, 50.0f, 499.0f, 449.0f);
        filled.fillRect (grey, 0x80808080u);
        filled.fillRect (mixed, 0x11223344u);
        SxImageAlphaByte mask (W, H);
        PixelRect maskRect (0.0f, 0.0f, (float) W - 1.0f, (float) H - 1.0f);
        copyAlphaImageRegion (mask, sourceMask, maskRect, 0.0f, 0.0f);
        FloatMap heights (W, H);
        // Takes 600 x 469 values starting at column 1, row 2, and puts them at the origin; the
        // rest of the map must still be 0.
        copyFloatMapRegion (heights, sourceHeights, PixelRect (1.0f, 2.0f, 600.0f, 470.0f), 0.0f, 0.0f);

        // Mismatches are added up and checked once for each thread count, which avoids about 1.5
        // million separate expectations for 307200 pixels.
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const bool inShifted = x >= 5 && x < 605 && y >= 11 && y < 451;
                wrong += shifted.getPixel (x, y) != (inShifted ? value (x + 25, y + 9) : 0u);
                wrong += whole.getPixel (x, y) != value (x, y);
                const bool inMixed = x >= 100 && x <= 499 && y >= 50 && y <= 449;
                const bool inGrey = x >= 10 && x <= 609 && y >= 10 && y <= 409;
                wrong += filled.getPixel (x, y) != (inMixed ? 0x11223344u : inGrey ? 0x80808080u : 0u);
                wrong += mask.pixels[(size_t) y * W + (size_t) x] != (juce::uint8) value (x, y);
                const bool inHeights = x < 600 && y < 469;
                wrong += heights.getValue (x, y) != (inHeights ? (float) (value (x + 1, y + 2) % 1000u) : 0.0f);
            }
        EXPECT_EQ (wrong, 0) << threads << " threads";
    }
}
