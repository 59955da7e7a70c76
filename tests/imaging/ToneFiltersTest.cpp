/*
 * Checks the luminance tint and the seeded variation curves against worked values. Tint cases
 * write pixels with the alpha byte lowest, run the filter over the whole image or a rectangle, and
 * read the channels back. Curve cases rebuild the expected mid-tone shift from the same seed mix
 * and random generator that the builder uses, so the two must draw their numbers in the same
 * order. The last test follows the state that the builder leaves in the shared generator, on this
 * thread and on a new one.
 */
#include "imaging/PixelRect.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// A pixel value from its bytes: alpha in the low byte.
juce::uint32 pixelValue (int a, int r, int g, int b)
{
    // Each channel is cast before it is shifted, since a blue of 128 or more moved up by 24 bits
    // would overflow a signed int.
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
} // namespace

TEST (ColorizeImageRect, TintsByLuminance)
{
    // Below mid-grey the tint scales with twice the luminance: 64 / 255 x 2 is about 0.5, so (200,
    // 100, 50) gives (100, 50, 25). Strength then blends from the original: half way from 128 to
    // 200 is 164, to 100 is 114 and to 50 is 89. The tolerance of 1 is there because 128 is not
    // exactly half of 255.
    struct TintCase
    {
        int r, g, b;
        float strength;
        int expectedR, expectedG, expectedB;
        int tolerance;
    };
    // Tint (200, 100, 50).
    const TintCase cases[] {
        { 128, 128, 128, 1.0f, 200, 100, 50, 1 },  // mid-grey takes the tint
        { 0, 0, 0, 1.0f, 0, 0, 0, 0 },             // black stays
        { 255, 255, 255, 1.0f, 255, 255, 255, 0 }, // white stays
        { 10, 90, 200, 0.0f, 10, 90, 200, 0 },     // strength 0 changes nothing
        { 64, 64, 64, 1.0f, 100, 50, 25, 1 },      // a quarter: half the tint
        { 128, 128, 128, 0.5f, 164, 114, 89, 1 },  // half way to the tint
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.r << "," << c.g << "," << c.b << " at " << c.strength);
        SxImageRgbaBytes image (1, 1);
        image.setPixel (pixelValue (77, c.r, c.g, c.b), 0, 0);
        // The tint has alpha 0 and still works at full strength, so only its colour counts. The
        // image's own alpha of 77 must survive.
        colorizeImageRect (image, pixelValue (0, 200, 100, 50), nullptr, c.strength);
        EXPECT_EQ (image.pixels[0], 77);
        EXPECT_NEAR (image.pixels[1], c.expectedR, c.tolerance);
        EXPECT_NEAR (image.pixels[2], c.expectedG, c.tolerance);
        EXPECT_NEAR (image.pixels[3], c.expectedB, c.tolerance);
    }
}

TEST (ColorizeImageRect, RectangleIsClippedAndLimitsTheArea)
{
    SxImageRgbaBytes image (6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel (pixelValue (255, 128, 128, 128), x, y);

    // Left, top, right and bottom, with inclusive edges. Cut to the 6 x 4 image this leaves
    // columns 4 to 5 and rows 0 to 1, which are four pixels.
    const PixelRect rect { 4.0f, -3.0f, 40.0f, 1.0f };
    colorizeImageRect (image, pixelValue (255, 255, 0, 0), &rect, 1.0f);
    EXPECT_EQ (rect.left, 4.0f); // the caller's rectangle is not changed
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool tinted = x >= 4 && y <= 1;
            // Red sits in bits 8 to 15. The shift binds tighter than the mask, so the expression
            // needs no inner brackets.
            EXPECT_EQ (image.getPixel (x, y) >> 8 & 0xFF, tinted ? 255u : 128u) << x << "," << y;
        }
}

TEST (VariationCurves, SeededMidToneShifts)
{
    // The vectors start too short, empty and too long, to show that the builder sets the size to
    // 256 and overwrites old content. With all amounts at 0 each curve is the identity.
    std::vector<std::uint8_t> c0 (3, 9), c1, c2 (400, 1);
    buildVariationCurves (77, c0, c1, c2, 0.0f, 0.0f, 0.0f);
    for (const auto* curve : { &c0, &c1, &c2 })
    {
        ASSERT_EQ (curve->size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ ((*curve)[(size_t) i], i);
    }

    std::vector<std::uint8_t> a0, a1, a2, b0, b1, b2;
    buildVariationCurves (1234, a0, a1, a2, 1.0f, 0.5f, 1.0f);
    buildVariationCurves (1234, b0, b1, b2, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ (a0, b0);
    EXPECT_EQ (a1, b1);
    EXPECT_EQ (a2, b2);

    // Black is kept and the mid-tones move by K = 128 x amount x (0.7 r - 0.35). White is kept only
    // for a shift upwards: with the float value of pi the bump at 255 is about 4e-15, not 0, so a
    // downward shift truncates it to 254.
    for (int n = 0; n < 3; ++n)
    {
        const auto& curve = n == 0 ? a0 : (n == 1 ? a1 : a2);
        const float amount = n == 1 ? 0.5f : 1.0f;
        // Repeats the builder's own draw: each curve takes the first float of a generator seeded
        // from its index and the seed.
        const float r = juce::Random ((juce::int64) mixSharedRandomSeed (n, 1234)).nextFloat();
        // With r between 0 and 1 the shift stays within 44.8 either way at amount 1, and within
        // 22.4 at amount 0.5.
        const float shift = 128.0f * amount * (0.7f * r - 0.35f);
        EXPECT_EQ (curve[0], 0);
        EXPECT_EQ (curve[255], shift < 0.0f ? 254 : 255);
        EXPECT_NEAR ((int) curve[127], 127 + shift, 1.0f) << n;
        // The bump is highest in the middle, so entry 64 may not move further than entry 127. The
        // extra 1 allows for whole-number rounding.
        EXPECT_LE (std::abs ((int) curve[64] - 64), std::abs ((int) curve[127] - 127) + 1) << n;
    }

    std::vector<std::uint8_t> d0, d1, d2;
    buildVariationCurves (1235, d0, d1, d2, 1.0f, 0.5f, 1.0f);
    EXPECT_TRUE (d0 != a0 || d1 != a1 || d2 != a2);
}

TEST (VariationCurves, LeaveSharedRandomSeededFromTheLastPair)
{
    std::vector<std::uint8_t> c0, c1, c2;
    // Reproduces the generator as the third curve leaves it: seeded from index 2 and with one
    // float already taken. The next float is what the shared generator must deliver.
    juce::Random afterPair ((juce::int64) mixSharedRandomSeed (2, 555));
    afterPair.nextFloat();
    const float expectedNext = afterPair.nextFloat();

    // Marks this thread's generator as seeded, with a seed the builder then has to replace.
    seedSharedRandom (1);
    buildVariationCurves (555, c0, c1, c2, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE (sharedRandomSeeded());
    EXPECT_EQ (sharedRandomFloat(), expectedNext);

    // The seeded flag belongs to a thread: it is still false here although the main thread has set
    // it. The builder leaves the flag alone but does seed the generator, so the next number
    // matches.
    std::thread fresh (
        [&]
        {
            buildVariationCurves (555, c0, c1, c2, 1.0f, 1.0f, 1.0f);
            EXPECT_FALSE (sharedRandomSeeded());
            EXPECT_EQ (sharedRandom().nextFloat(), expectedNext);
        });
    // The lambda holds references to locals, and destroying a thread that has not been joined ends
    // the program.
    fresh.join();
}
