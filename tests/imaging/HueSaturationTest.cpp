// The six-range hue, lightness and saturation adjustment and the per-thread saturation tables.

#include "PixelTestUtil.h"

#include "imaging/HueSaturationSettings.h"

#include <limits>
#include <thread>

using namespace pixeltest;

namespace
{
struct Rgb
{
    int r, g, b;
    bool operator== (const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<< (std::ostream& s, const Rgb& c)
{
    return s << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb saturate (Rgb in, float amount, uint8_t alpha = 77)
{
    uint8_t p[4] = { alpha, (uint8_t) in.r, (uint8_t) in.g, (uint8_t) in.b };
    adjustPixelSaturation (p, amount);
    EXPECT_EQ (p[0], alpha);
    return { p[1], p[2], p[3] };
}

Rgb adjust (HueSaturationSettings& settings, Rgb in)
{
    buildHueSaturationTables (settings);
    uint8_t p[4] = { 9, (uint8_t) in.r, (uint8_t) in.g, (uint8_t) in.b };
    applyHueSaturation (settings, p);
    EXPECT_EQ (p[0], 9);
    return { p[1], p[2], p[3] };
}
} // namespace

TEST (HueSaturation, SaturationAmountsTable)
{
    struct Case
    {
        float amount;
        Rgb in, expected;
    };
    const Case cases[] = {
        // Amount 0 is not the identity for pure red: lightness 127.5 becomes the index 128.
        { 0.0f, { 200, 100, 100 }, { 200, 100, 100 } },
        { 0.0f, { 255, 0, 0 }, { 255, 1, 1 } },
        { 1.0f, { 200, 100, 100 }, { 250, 50, 50 } },
        { 0.5f, { 200, 100, 100 }, { 225, 75, 75 } },
        { -0.5f, { 200, 100, 100 }, { 175, 125, 125 } },
        { -1.0f, { 200, 100, 100 }, { 150, 150, 150 } },
        { -1.0f, { 255, 0, 0 }, { 128, 128, 128 } },
        // Stored amounts far outside the slider range saturate the tables, never wrap.
        { 1e9f, { 200, 100, 100 }, { 250, 50, 50 } },
        { -1e9f, { 200, 100, 100 }, { 150, 150, 150 } },
        { std::numeric_limits<float>::quiet_NaN(), { 200, 100, 100 }, { 200, 100, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (saturate (c.in, c.amount), c.expected) << "amount " << c.amount << " on " << c.in;

    for (float amount : { -1.0f, -0.3f, 0.0f, 0.7f, 1.0f })
        for (int grey : { 0, 1, 64, 127, 128, 200, 254, 255 })
            EXPECT_EQ (saturate ({ grey, grey, grey }, amount), (Rgb { grey, grey, grey })) << amount << " " << grey;
}

TEST (HueSaturation, GeneralFormShiftsAndBlendsRanges)
{
    // +120 degrees on range 0 only: hue index 0 moves to 85 (green).
    HueSaturationSettings shift;
    shift.hue[1] = 120.0;
    EXPECT_EQ (adjust (shift, { 255, 0, 0 }), (Rgb { 1, 255, 1 }));
    EXPECT_EQ (adjust (shift, { 0, 0, 255 }), (Rgb { 1, 1, 255 })) << "blue lies in range 4, unshifted";

    // Overlap 50 blends within o = 10.5 of a threshold. (255, 150, 0) has hue index 25: range 0 with
    // range 1 at weight w = (25 - 21 + 10.5) / 21. Its hue 110 (shifted) mixes with 25: trunc(51.3) = 51.
    HueSaturationSettings blended;
    blended.hue[1] = 120.0;
    blended.overlap = 50.0;
    EXPECT_EQ (adjust (blended, { 255, 150, 0 }), (Rgb { 204, 255, 1 }));

    // Hues more than 127 apart: 166 and 25 + 255 mix to trunc(244.7) = 244, taken modulo 255.
    HueSaturationSettings farApart;
    farApart.hue[1] = 200.0;
    farApart.overlap = 50.0;
    EXPECT_EQ (adjust (farApart, { 255, 150, 0 }), (Rgb { 255, 1, 67 }));

    // Across the magenta/red boundary (hue index 240, range 5 with range 0): 240 and 70 + 255 mix to
    // 306, which wraps to 51.
    EXPECT_EQ (adjust (blended, { 255, 0, 90 }), (Rgb { 204, 255, 1 }));

    // Saturation and lightness blend the same way: range 0 greyed (-100 %), range 1 kept, gives
    // trunc(255 w) = 176; range 1 lightened by 50 % gives lightness trunc(128 (1 - w) + 159 w) = 149.
    HueSaturationSettings greyRed;
    greyRed.saturation[1] = -100.0;
    greyRed.overlap = 50.0;
    EXPECT_EQ (adjust (greyRed, { 255, 150, 0 }), (Rgb { 216, 143, 40 }));
    HueSaturationSettings lightYellow;
    lightYellow.lightness[2] = 50.0;
    lightYellow.overlap = 50.0;
    EXPECT_EQ (adjust (lightYellow, { 255, 150, 0 }), (Rgb { 255, 168, 43 }));

    // Without overlap the same pixel takes range 1 alone, unshifted (only the round trip's rounding).
    HueSaturationSettings plain;
    plain.hue[1] = 120.0;
    EXPECT_EQ (adjust (plain, { 255, 150, 0 }), (Rgb { 255, 150, 1 }));
}

TEST (HueSaturation, HlsToRgbGreyAndPrimaries)
{
    int h = 30, s = 0, l = 77;
    hlsToRgb (h, s, l);
    EXPECT_EQ (h, 77);
    EXPECT_EQ (s, 77);
    EXPECT_EQ (l, 77);

    h = 170, s = 255, l = 128; // blue
    hlsToRgb (h, s, l);
    EXPECT_EQ (h, 1);
    EXPECT_EQ (s, 1);
    EXPECT_EQ (l, 255);
}

TEST (HueSaturation, TablesAreBuiltOncePerAmount)
{
    auto photo = loadPhoto ("color.png");
    ASSERT_TRUE (photo);
    const auto before = getSaturationCacheBuildCount();
    for (size_t i = 0; i < (size_t) photo->width * (size_t) photo->height; ++i)
        adjustPixelSaturation (photo->pixels + i * 4, 0.37f);
    EXPECT_EQ (getSaturationCacheBuildCount(), before + 1);

    uint8_t p[4] = { 255, 10, 200, 30 };
    adjustPixelSaturation (p, -0.2f);
    EXPECT_EQ (getSaturationCacheBuildCount(), before + 2);
    adjustPixelSaturation (p, -0.2f);
    adjustPixelSaturation (p, 0.37f);
    EXPECT_EQ (getSaturationCacheBuildCount(), before + 3);
}

TEST (HueSaturationThreads, TwoThreadsWithDifferentAmountsMatchEachAlone)
{
    auto photo = loadPhoto ("color.png");
    ASSERT_TRUE (photo);
    auto adjusted = [&] (float amount)
    {
        auto copy = std::make_unique<SxImageRgbaBytes> (*photo);
        for (size_t i = 0; i < (size_t) copy->width * (size_t) copy->height; ++i)
        {
            // Amounts alternating in runs force rebuilds while the other thread reads its own tables.
            const float a = (i / 512) % 2 == 0 ? amount : -amount;
            adjustPixelSaturation (copy->pixels + i * 4, a);
        }
        return copy;
    };
    const auto aloneA = adjusted (0.6f);
    const auto aloneB = adjusted (-0.25f);

    std::unique_ptr<SxImageRgbaBytes> togetherA, togetherB;
    std::thread first ([&] { togetherA = adjusted (0.6f); });
    std::thread second ([&] { togetherB = adjusted (-0.25f); });
    first.join();
    second.join();
    EXPECT_TRUE (samePixels (*aloneA, *togetherA));
    EXPECT_TRUE (samePixels (*aloneB, *togetherB));
    EXPECT_FALSE (samePixels (*aloneA, *aloneB));
}

TEST (HueSaturation, ColourWheelForReview)
{
    auto photo = loadPhoto ("color.png");
    ASSERT_TRUE (photo);
    for (float amount : { -1.0f, -0.5f, 0.5f, 1.0f })
    {
        SxImageRgbaBytes copy (*photo);
        for (size_t i = 0; i < (size_t) copy.width * (size_t) copy.height; ++i)
            adjustPixelSaturation (copy.pixels + i * 4, amount);
        tessaly::test::writeImageForReview (copy.createJuceImage(),
                                            "color-saturation-" + juce::String (amount, 1) + ".png");
    }
    HueSaturationSettings shift;
    shift.hue[1] = 120.0;
    buildHueSaturationTables (shift);
    SxImageRgbaBytes shifted (*photo);
    for (size_t i = 0; i < (size_t) shifted.width * (size_t) shifted.height; ++i)
        applyHueSaturation (shift, shifted.pixels + i * 4);
    EXPECT_FALSE (samePixels (shifted, *photo));
    tessaly::test::writeImageForReview (shifted.createJuceImage(), "color-red-range-hue-plus-120.png");
}
