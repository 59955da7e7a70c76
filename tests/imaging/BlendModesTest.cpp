// The ten blend functions with their shared finishing step, and Lighten's own composite.

#include "PixelTestUtil.h"

#include "imaging/BlendModes.h"

#include <functional>

using namespace pixeltest;

namespace
{
using BlendCall = std::function<void (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&)>;

struct NamedBlend
{
    const char* name;
    BlendCall call;
};

const NamedBlend blends[] = {
    { "Darken", [] (auto& o, auto& b, auto& t) { blendDarken (o, b, t); } },
    { "Multiply", [] (auto& o, auto& b, auto& t) { blendMultiply (o, b, t); } },
    { "ColorBurn", [] (auto& o, auto& b, auto& t) { blendColorBurn (o, b, t, 1.0f); } },
    { "Screen", [] (auto& o, auto& b, auto& t) { blendScreen (o, b, t); } },
    { "ColorDodge", [] (auto& o, auto& b, auto& t) { blendColorDodge (o, b, t); } },
    { "Overlay", [] (auto& o, auto& b, auto& t) { blendOverlay (o, b, t); } },
    { "SoftLight", [] (auto& o, auto& b, auto& t) { blendSoftLight (o, b, t); } },
    { "HardLight", [] (auto& o, auto& b, auto& t) { blendHardLight (o, b, t, 1.0f); } },
    { "LinearLight", [] (auto& o, auto& b, auto& t) { blendLinearLight (o, b, t); } },
};

const BlendCall& blendNamed (const std::string& name)
{
    for (const auto& b : blends)
        if (name == b.name)
            return b.call;
    throw std::runtime_error ("no blend " + name);
}

/** One pixel of top blended over one pixel of base, base used as the output. */
uint32_t blendOne (const BlendCall& blend, uint32_t top, uint32_t base)
{
    auto b = solidImage (1, 1, base);
    auto t = solidImage (1, 1, top);
    blend (*b, *b, *t);
    return b->getPixel (0, 0);
}
} // namespace

TEST (BlendModes, OneRowPerFunction)
{
    struct Case
    {
        const char* blend;
        uint32_t top, base, expected;
    };
    const Case cases[] = {
        // Screen: 255 gives 255; (255 - 0) (255 - 200) / 255 = 55; 255 - 155 x 155 / 255 = 160.78.
        { "Screen", argb (255, 255, 0, 100), argb (255, 37, 200, 100), argb (255, 255, 200, 160) },
        // Multiply is (t x b) >> 8, not / 255.
        { "Multiply", argb (255, 255, 255, 128), argb (255, 255, 0, 128), argb (255, 254, 0, 64) },
        { "Darken", argb (255, 10, 20, 30), argb (255, 20, 10, 30), argb (255, 10, 10, 30) },
        // t = 0 gives 0; b = 255 with t > 0 gives 255; x = 1 - (1 - 150/255) / (200/255) = 0.475 -> 121.
        { "ColorBurn", argb (255, 0, 50, 200), argb (255, 100, 255, 150), argb (255, 0, 255, 121) },
        // t = 255: 0 for b = 0, 255 for b >= 1; 256 x 100 / 156 = 164.
        { "ColorDodge", argb (255, 255, 255, 100), argb (255, 0, 1, 100), argb (255, 0, 255, 164) },
        { "SoftLight", argb (255, 0, 255, 0), argb (255, 255, 0, 0), argb (255, 255, 0, 0) },
        // Keyed on the top: t 100 -> 2 x 100 x 200 / 255 = 156; t 200 -> 255 - 2 x 55 x 155 / 255 = 189;
        // t = 128 takes the screen side: 255 - 2 x 127 x 255 / 255 = 1.
        { "HardLight", argb (255, 100, 200, 128), argb (255, 200, 100, 0), argb (255, 156, 189, 1) },
        // Keyed on the base: b 100 -> 156; b 200 -> 189; b = 128 takes the screen side.
        { "Overlay", argb (255, 200, 100, 0), argb (255, 100, 200, 128), argb (255, 156, 189, 1) },
        // (255, 255) keeps 255 (no wrap to 0); t 100 b 150: dodge 246, burn 86 -> 148; t 200 b 30 -> 107.
        { "LinearLight", argb (255, 255, 100, 200), argb (255, 255, 150, 30), argb (255, 255, 148, 107) },
        // tA = 128 over an opaque base: alpha 128 + d(255 x 127) = 255, colour (10 x 128 + 20 x 127) / 255.
        { "Darken", argb (128, 10, 10, 10), argb (255, 20, 20, 20), argb (255, 14, 14, 14) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (blendOne (blendNamed (c.blend), c.top, c.base), c.expected) << c.blend;
}

TEST (BlendModes, TransparentTopKeepsTheBaseAndOpaqueTopOverTransparentBaseIsTheTop)
{
    const uint32_t base = argb (180, 1, 2, 3);
    const uint32_t clearTop = argb (0, 200, 10, 50);
    const uint32_t top = argb (255, 10, 200, 30);
    for (const auto& b : blends)
    {
        EXPECT_EQ (blendOne (b.call, clearTop, base), base) << b.name;
        EXPECT_EQ (blendOne (b.call, top, argb (0, 90, 91, 92)), top) << b.name;
    }
}

TEST (BlendModes, LightenUsesItsOwnComposite)
{
    auto out = solidImage (2, 1, argb (200, 50, 50, 50));
    auto base = solidImage (2, 1, argb (255, 100, 10, 10));
    auto top = makeImage (2, 1, [] (int x, int) { return x == 0 ? argb (128, 60, 200, 10) : argb (0, 250, 250, 250); });
    blendLighten (*out, *base, *top, 1.0f);
    // The output's own pixel mixed with max(base, top) = (100, 200, 10) by a = 128 / 255; its alpha stays.
    EXPECT_EQ (out->getPixel (0, 0), argb (200, 75, 125, 29));
    // A transparent top leaves the output's pixel, not the base's.
    EXPECT_EQ (out->getPixel (1, 0), argb (200, 50, 50, 50));

    auto halfAmount = solidImage (1, 1, argb (255, 0, 0, 0));
    blendLighten (*halfAmount, *solidImage (1, 1, argb (255, 30, 90, 0)), *solidImage (1, 1, argb (255, 100, 100, 1)),
                  0.5f);
    EXPECT_EQ (halfAmount->getPixel (0, 0), argb (255, 50, 90, 0));
}

TEST (BlendModes, OverlayScalesAHalfSizeTop)
{
    auto base =
        makeImage (4, 4, [] (int x, int y) { return argb (255, (uint32_t) (40 * x), (uint32_t) (60 * y), 200); });
    auto smallTop = makeImage (
        2, 2,
        [] (int x, int y)
        { return argb (x == 1 && y == 0 ? 100u : 255u, (uint32_t) (90 + 80 * x), (uint32_t) (30 + 150 * y), 60); });
    // The same top drawn out at base size by nearest neighbour: pixel (x, y) is the small top's (x / 2, y / 2).
    auto fullTop = makeImage (4, 4, [&] (int x, int y) { return smallTop->getPixel (x / 2, y / 2); });

    SxImageRgbaBytes scaled (*base), direct (*base);
    blendOverlay (scaled, *base, *smallTop);
    blendOverlay (direct, *base, *fullTop);
    EXPECT_TRUE (samePixels (scaled, direct));
    EXPECT_FALSE (samePixels (scaled, *base));
}

TEST (BlendModes, RegionsAndSizesLimitWhatIsWritten)
{
    auto base =
        makeImage (5, 4, [] (int x, int y) { return argb (255, (uint32_t) (50 * x), (uint32_t) (60 * y), 90); });
    auto top = solidImage (5, 4, argb (255, 200, 100, 30));
    const PixelRect region (1, 1, 2.5f, 2);
    const uint32_t untouched = argb (7, 7, 7, 7);
    using RegionBlend =
        void (*) (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&, const PixelRect*);
    for (RegionBlend blend :
         { (RegionBlend) &blendMultiply, (RegionBlend) &blendOverlay, (RegionBlend) &blendSoftLight })
    {
        auto out = solidImage (5, 4, untouched);
        blend (*out, *base, *top, &region);
        auto whole = solidImage (5, 4, untouched);
        blend (*whole, *base, *top, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                EXPECT_EQ (out->getPixel (x, y), inside ? whole->getPixel (x, y) : untouched) << x << "," << y;
            }
    }

    // A smaller output or top is never written or read past its edge.
    for (const auto& b : blends)
    {
        auto smallOut = solidImage (2, 2, untouched);
        b.call (*smallOut, *base, *top);
        auto smallTop = solidImage (3, 1, argb (255, 1, 2, 3));
        auto out = solidImage (5, 4, untouched);
        b.call (*out, *base, *smallTop);
        if (std::string (b.name) != "Overlay")
        {
            EXPECT_EQ (out->getPixel (4, 3), untouched) << b.name;
        }
        SxImageRgbaBytes empty;
        b.call (*out, empty, *top);
        b.call (*out, *base, empty);
    }
    auto lightenOut = solidImage (2, 2, untouched);
    blendLighten (*lightenOut, *base, *solidImage (1, 1, argb (255, 255, 255, 255)), 1.0f);
    EXPECT_EQ (lightenOut->getPixel (1, 1), untouched);
}
