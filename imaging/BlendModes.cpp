/*
 * Blends a top image into a base pixel by pixel, writing to an output that may share its pixels
 * with the base. A blend function hands a small per-channel formula to blendPixels, which finds
 * the common area, copies both pixels to locals and runs the formula on red, green and blue. The
 * result goes to finishPixel, which clamps it and composites it by alpha, so a formula need not
 * deal with transparency. Overlay has a second loop of its own for a top of another size, and
 * Lighten bypasses both helpers with a different composite.
 */
#include "imaging/BlendModes.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cstring>

namespace
{
inline int32_t clampByte (int32_t v) { return clampTo (v, 0, 255); }

/** The finishing step: mix the blend values with the top where the base is transparent, then
    composite by the top's alpha. t and b are the top and base pixels (alpha, red, green, blue). */
inline void finishPixel (const int32_t v[3], const uint8_t* t, const uint8_t* b, uint8_t* out)
{
    // e is 0 over an opaque base, which keeps the blend value, and 1 over a fully transparent one,
    // where there is nothing to blend with and the top's own colour is taken.
    const float e = 1.0f - (float) b[0] / 255.0f;
    int32_t mixed[3];
    for (int c = 0; c < 3; ++c)
        mixed[c] = clampByte (truncToInt ((float) v[c] * (1.0f - e) + (float) t[c + 1] * e));

    // The early exits for alpha 0 and 255 skip the division; the first also keeps the base's bytes
    // exact, its alpha included.
    const uint32_t tA = t[0];
    if (tA == 0)
    {
        std::memcpy (out, b, 4);
        return;
    }
    if (tA == 255)
    {
        out[0] = 255;
        for (int c = 0; c < 3; ++c)
            out[c + 1] = (uint8_t) mixed[c];
        return;
    }
    // Source-over with straight (not premultiplied) colours: r is the share of the base still
    // visible through the top. With tA 128 over an opaque base, r is 127 and the new alpha 255; a
    // mixed value of 200 over a base of 100 gives (200 x 128 + 100 x 127) / 255 = 150. The divisor
    // tA + r cannot be 0, since tA is at least 1 here.
    const uint32_t r = div255 ((uint32_t) b[0] * (255u - tA));
    const float q = (float) (1.0 / (double) (tA + r));
    uint8_t result[4];
    result[0] = (uint8_t) (tA + r);
    for (int c = 0; c < 3; ++c)
        result[c + 1] =
            (uint8_t) clampByte (truncToInt ((float) ((uint32_t) mixed[c] * tA + (uint32_t) b[c + 1] * r) * q));
    std::memcpy (out, result, 4);
}

/** Visits the region (the whole base when none) inside out, base and, when read at the same
    position, top; blend(t, b, tA) gives one channel's blend value. */
template <typename Blend>
void blendPixels (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                  const PixelRect* region, Blend blend)
{
    // The sizes of out and top are not tested here; they enter through the minimums given to
    // pixelRange, whose false result ends the call.
    if (base.width <= 0 || base.height <= 0 || out.pixels == nullptr || base.pixels == nullptr || top.pixels == nullptr)
        return;
    const auto area = region != nullptr ? *region : PixelRect::wholeImage (base.width, base.height);
    int32_t x0, y0, x1, y1;
    if (! pixelRange (area, std::min ({ out.width, base.width, top.width }),
                      std::min ({ out.height, base.height, top.height }), x0, y0, x1, y1))
        return;

    // The range ends are inclusive, hence <= in both loops.
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            // Local copies of both pixels keep the inputs of finishPixel intact when out and base
            // are the same image.
            uint8_t t[4], b[4];
            std::memcpy (t, top.getRow (y) + (size_t) x * 4, 4);
            std::memcpy (b, base.getRow (y) + (size_t) x * 4, 4);
            int32_t v[3];
            // Channel 0 is alpha, so the colours start at index 1; v may leave 0-255, because
            // finishPixel clamps after mixing.
            for (int c = 0; c < 3; ++c)
                v[c] = blend ((int32_t) t[c + 1], (int32_t) b[c + 1], (int32_t) t[0]);
            finishPixel (v, t, b, out.getRow (y) + (size_t) x * 4);
        }
}
} // namespace

void blendDarken (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top)
{
    blendPixels (out, base, top, nullptr, [] (int32_t t, int32_t b, int32_t) { return std::min (b, t); });
}

// The shift divides by 256 rather than 255, so 255 x 255 gives 254 and 128 x 200 gives 100.
void blendMultiply (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                    const PixelRect* region)
{
    blendPixels (out, base, top, region, [] (int32_t t, int32_t b, int32_t) { return (t * b) >> 8; });
}

void blendColorBurn (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float)
{
    blendPixels (out, base, top, nullptr,
                 [] (int32_t t, int32_t b, int32_t)
                 {
                     // A black top would divide by zero below; its burn result is defined as 0.
                     if (t == 0)
                         return 0;
                     const float bq = (float) b / 255.0f;
                     const float tq = (float) t / 255.0f;
                     // With t 128 and b 200 this is 1 - 0.2157 / 0.502 = 0.570, which becomes 145.
                     // With b 100 the value is negative and the result is 0.
                     const double x = 1.0 - (1.0 - (double) bq) / (double) tq;
                     return x <= 0.0 ? 0 : std::min (truncToInt (x * 255.0), 255);
                 });
}

// The inverted product is subtracted from white: for t and b both 128 it is 255 - 127 x 127 / 255
// = 191.75, cut to 191.
void blendScreen (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top)
{
    blendPixels (out, base, top, nullptr,
                 [] (int32_t t, int32_t b, int32_t)
                 { return truncToInt (255.0f - (float) ((255 - t) * (255 - b)) / 255.0f); });
}

// Using 256 instead of 255 keeps the divisor at 1 or more even for a white top. With t 128 and b
// 100 the result is 25600 / 128 = 200; with t 255 a base of 0 stays 0 and anything brighter
// reaches the cap of 255.
void blendColorDodge (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top)
{
    blendPixels (out, base, top, nullptr,
                 [] (int32_t t, int32_t b, int32_t) { return std::min (256 * b / (256 - t), 255); });
}

namespace
{
/** Multiply below the middle, screen above; Overlay keys on the base, Hard Light on the top. */
inline int32_t hardMix (int32_t key, int32_t t, int32_t b)
{
    // A key of 100 with t and b both 100 takes the multiply side, 20000 / 255 = 78; a key of 200
    // with t 200 and b 100 takes the screen side, 255 - 17050 / 255 = 189.
    return key < 128 ? 2 * t * b / 255 : 255 - 2 * (255 - t) * (255 - b) / 255;
}
} // namespace

void blendOverlay (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                   const PixelRect* region)
{
    if (top.width == base.width && top.height == base.height)
    {
        blendPixels (out, base, top, region, [] (int32_t t, int32_t b, int32_t) { return hardMix (b, t, b); });
        return;
    }

    // A top of another size is scaled to the base by nearest neighbour.
    if (base.width <= 0 || base.height <= 0 || out.pixels == nullptr || base.pixels == nullptr)
        return;
    const auto area = region != nullptr ? *region : PixelRect::wholeImage (base.width, base.height);
    int32_t x0, y0, x1, y1;
    if (! pixelRange (area, std::min (out.width, base.width), std::min (out.height, base.height), x0, y0, x1, y1))
        return;
    // Base coordinates times these ratios give top coordinates, cut down to whole pixels: for a
    // top 100 wide on a base 200 wide, x 151 reads column 75.
    const float rx = (float) top.width / (float) base.width;
    const float ry = (float) top.height / (float) base.height;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            // t starts as zeros, which finishPixel treats as a fully transparent top.
            uint8_t t[4] = { 0, 0, 0, 0 }, b[4];
            top.getPixelInto (t, truncToInt ((float) x * rx), truncToInt ((float) y * ry));
            std::memcpy (b, base.getRow (y) + (size_t) x * 4, 4);
            int32_t v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = hardMix (b[c + 1], t[c + 1], b[c + 1]);
            finishPixel (v, t, b, out.getRow (y) + (size_t) x * 4);
        }
}

void blendSoftLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                     const PixelRect* region)
{
    blendPixels (out, base, top, region,
                 [] (int32_t t, int32_t b, int32_t)
                 {
                     const auto d = [] (int32_t x) { return (int32_t) div255 ((uint32_t) x); };
                     // The sum weights the multiply result by 255 - b and the screen result by b,
                     // so dark bases lean to multiply and bright ones to screen. With t 0 the
                     // multiply part vanishes and b x b / 255 remains: b 51 gives 10.
                     return d ((255 - b) * d (t * b)) + d (b * (255 - d ((255 - t) * (255 - b))));
                 });
}

// The same formula as Overlay with the top as key, so the top's brightness chooses between
// multiply and screen.
void blendHardLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float)
{
    blendPixels (out, base, top, nullptr, [] (int32_t t, int32_t b, int32_t) { return hardMix (t, t, b); });
}

void blendLinearLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top)
{
    blendPixels (out, base, top, nullptr,
                 [] (int32_t t, int32_t b, int32_t tA)
                 {
                     const float a = (float) tA / 255.0f;
                     // The dodge and burn results are mixed by the top's value, so a bright top
                     // leans to dodge and a dark one to burn. With t 128, b 200 and an opaque top,
                     // dodge is 400 capped to 255, burn is 200 - 55 x 0.498 = 172, and the mix is
                     // 213.
                     const int32_t dodge = std::min (256 * b / (256 - t), 255);
                     const int32_t burn = clampByte (truncToInt (
                         ((1.0f - (float) b / 255.0f) * -255.0f) * (1.0f - (float) t / 255.0f) + (float) b));
                     const int32_t p = clampByte (truncToInt ((float) dodge * a));
                     const int32_t q = clampByte (truncToInt ((float) burn * a));
                     return truncToInt ((float) p * ((float) t / 255.0f) + (float) q * (1.0f - (float) t / 255.0f)) &
                            255;
                 });
}

// Out's existing colours are the background of the mix, so out must already hold a picture before
// the call; the base takes part only in the maximum, and its alpha is not read.
void blendLighten (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float amount)
{
    if (out.width <= 0 || out.height <= 0 || base.width <= 0 || base.height <= 0 || out.pixels == nullptr ||
        base.pixels == nullptr || top.pixels == nullptr)
        return;
    const int32_t w = std::min ({ out.width, base.width, top.width });
    const int32_t h = std::min ({ out.height, base.height, top.height });
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint8_t* t = top.getRow (y) + (size_t) x * 4;
            const uint8_t* b = base.getRow (y) + (size_t) x * 4;
            uint8_t* d = out.getRow (y) + (size_t) x * 4;
            const float a = (float) t[0] / 255.0f;
            uint8_t result[4];
            for (int c = 1; c < 4; ++c)
            {
                // The amount brightens or dims the top before the comparison: t 100 with amount
                // 1.5 becomes 150 and beats a base of 120. At top alpha 128 over an existing value
                // of 120 the next line then gives 135.
                const int32_t m = std::max ((int32_t) b[c], truncToInt ((float) t[c] * amount));
                result[c] = (uint8_t) clampByte (truncToInt ((float) d[c] * (1.0f - a) + (float) m * a));
            }
            result[0] = (uint8_t) clampByte (truncToInt ((float) d[0] * (1.0f - a) + (float) d[0] * a));
            std::memcpy (d, result, 4);
        }
}
