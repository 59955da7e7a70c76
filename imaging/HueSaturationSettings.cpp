/*
 * Adjusts hue, saturation and lightness of single pixels through lookup tables.
 * buildHueSaturationTables turns the slider values into tables for six hue ranges, and must run
 * after a change of settings before applyHueSaturation uses them. That function converts a pixel
 * to hue, lightness and saturation on a 0-255 scale, looks up the new values and converts back
 * with hlsToRgb. adjustPixelSaturation wraps both steps for a plain saturation change, rebuilding
 * a per-thread table set when the amount differs from the last one.
 */
#include "imaging/HueSaturationSettings.h"

#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Upper hue limits: the first six close ranges 0 to 5, and hues beyond them belong to range 0
// again, because the hue circle closes there.
constexpr int32_t rangeThresholds[7] = { 21, 64, 106, 149, 192, 234, 255 };

/** One table set per thread: the render threads each adjust with their own amount, and a rebuild on one
    thread must never change the tables another is reading. */
struct SaturationCache
{
    HueSaturationSettings settings;
    float amount = 0.0f;
    bool built = false;
    int64_t builds = 0;
};

SaturationCache& threadSaturationCache()
{
    thread_local SaturationCache cache;
    return cache;
}

// One colour channel as a function of hue: it climbs from m1 to m2, stays there, falls back and
// rests at m1. The three channels read this curve 85 steps, a third of the circle, apart.
inline double hueValue (double m1, double m2, double v)
{
    if (v < 42.5)
        return m1 + (m2 - m1) * v / 42.5;
    if (v < 127.5)
        return m2;
    if (v < 170.0)
        return m1 + (m2 - m1) * (170.0 - v) / 42.5;
    return m1;
}

// The hue circle has a period of 255, not 256; one correction is enough because callers pass a hue
// shifted by at most 85.
inline int32_t wrapHue (int32_t v)
{
    if (v > 255)
        return v - 255;
    if (v < 0)
        return v + 255;
    return v;
}

inline int32_t hueByte (double value) { return truncToInt ((double) (float) value * 255.0 + 0.5); }
} // namespace

void buildHueSaturationTables (HueSaturationSettings& settings)
{
    for (int r = 0; r < 6; ++r)
    {
        // Index 0 of the settings applies to all ranges and is added to each range's own value. A
        // hue of 180 degrees becomes a shift of 127.
        const int32_t hv = truncToInt ((settings.hue[r + 1] + settings.hue[0]) * 255.0 / 360.0);
        const int32_t lv =
            clampTo (truncToInt ((settings.lightness[r + 1] + settings.lightness[0]) * 127.0 / 100.0), -255, 255);
        const int32_t sv =
            clampTo (truncToInt ((settings.saturation[r + 1] + settings.saturation[0]) * 255.0 / 100.0), -255, 255);

        for (uint32_t i = 0; i < 256; ++i)
        {
            // A stored shift far outside the slider range must not overflow; one wrap is the rule.
            int64_t h = (int64_t) i + hv;
            if (h < 0)
                h += 255;
            else if (h > 255)
                h -= 255;
            settings.hueTransfer[r][i] = (int32_t) clampTo (h, (int64_t) -65536, (int64_t) 65536);

            // Positive values lift towards white and negative ones scale towards black: 100
            // percent gives lv 127, so 0 becomes 127 and 255 stays. The clamp to -255 above keeps
            // lv + 255 from going negative before the unsigned cast.
            settings.lightnessTransfer[r][i] = lv >= 0 ? (int32_t) ((uint32_t) lv * (255u - i) / 255u + i)
                                                       : (int32_t) ((uint32_t) (lv + 255) * i / 255u);
            // A saturation of 50 gives sv 127, which turns 100 into 100 x 382 / 255 = 149; at -100
            // everything becomes 0.
            settings.saturationTransfer[r][i] = (int32_t) std::min (255u, i * (uint32_t) (sv + 255) / 255u);
        }
    }
}

// Works in place: on return the three arguments hold red, green and blue in that order. Hue 0,
// saturation 255 and lightness 128 come back as 255, 1, 1.
void hlsToRgb (int32_t& hue, int32_t& saturation, int32_t& lightness)
{
    const int32_t h = hue, s = saturation, l = lightness;
    if (s == 0)
    {
        hue = saturation = lightness = l;
        return;
    }

    const double m2 = l > 127 ? (l + s - (double) l * s / 255.0) / 255.0 : (double) (s + 255) * l / 65025.0;
    const double m1 = l / 127.5 - m2;

    hue = hueByte (hueValue (m1, m2, wrapHue (h + 85)));
    saturation = hueByte (hueValue (m1, m2, wrapHue (h)));
    lightness = hueByte (hueValue (m1, m2, wrapHue (h - 85)));
}

void applyHueSaturation (const HueSaturationSettings& settings, uint8_t* pixel)
{
    const int32_t red = pixel[1], green = pixel[2], blue = pixel[3];
    const int32_t maxC = std::max ({ red, green, blue });
    const int32_t minC = std::min ({ red, green, blue });

    const float lightness = 0.5f * (float) (maxC + minC);
    float hue = 0.0f, saturation = 0.0f;
    // Greys keep hue and saturation 0, which also avoids dividing by a zero difference.
    if (maxC != minC)
    {
        const int32_t d = maxC - minC;
        saturation = (float) (lightness < 128.0f ? 255.0 * d / (maxC + minC) : 255.0 * d / (511 - maxC - minC));
        double h6;
        // The largest channel picks the part of the hue circle, 42.5 steps per sixth. For red 200,
        // green 100, blue 50, saturation is 255 x 150 / 250 = 153 and hue is 50 / 150 x 42.5,
        // rounded to 14.
        if (maxC == red)
            h6 = (double) (green - blue) / d;
        else if (maxC == green)
            h6 = 2.0 + (double) (blue - red) / d;
        else
            h6 = 4.0 + (double) (red - green) / d;
        hue = (float) h6 * 42.5f;
        if (hue < 0.0f)
            hue += 255.0f;
        else if (hue > 255.0f)
            hue -= 255.0f;
    }

    const int32_t hi = clampTo (truncToInt (hue + 0.5f), 0, 255);
    const int32_t si = clampTo (truncToInt (saturation + 0.5f), 0, 255);
    const int32_t li = clampTo (truncToInt (lightness + 0.5f), 0, 255);

    // Half the width of the blend zone around a range limit: an overlap of 100 gives 21 steps on
    // either side, 0 gives hard limits.
    const float o = (float) (settings.overlap / 100.0 * 21.0);
    int k = 0;
    while (k < 7 && ! ((float) hi < (float) rangeThresholds[k] + o))
        ++k;

    int32_t h, s, l;
    // The test of k must come first, as k can be 7 here, one past the end of the thresholds.
    // Requiring o above 1 also keeps the division by 2 x o sound.
    if (k < 6 && o > 1.0f && (float) hi > (float) rangeThresholds[k] - o)
    {
        // Near a range boundary the range and its neighbour blend.
        const int n = k == 5 ? 0 : k + 1;
        // The neighbour's weight runs from 0 to 1 across the zone and is 0.5 on the limit itself.
        const float w = ((float) hi - (float) rangeThresholds[k] + o) / (2.0f * o);
        const int32_t a = settings.hueTransfer[k][hi], b = settings.hueTransfer[n][hi];
        // Hues on opposite sides of the wrap must not be averaged directly: 250 and 5 at equal
        // weight give (250 + 260) / 2 = 255, which the remainder turns into 0, instead of 127.
        if (a - b >= -127 && a - b <= 127)
            h = truncToInt ((float) a * (1.0f - w) + (float) b * w);
        else
            h = truncToInt ((float) a * (1.0f - w) + (float) (b + 255) * w) % 255;
        s = truncToInt ((float) settings.saturationTransfer[k][si] * (1.0f - w) +
                        (float) settings.saturationTransfer[n][si] * w);
        l = truncToInt ((float) settings.lightnessTransfer[k][li] * (1.0f - w) +
                        (float) settings.lightnessTransfer[n][li] * w);
    }
    else
    {
        const int range = k >= 6 ? 0 : k;
        h = settings.hueTransfer[range][hi];
        s = settings.saturationTransfer[range][si];
        l = settings.lightnessTransfer[range][li];
    }

    // From here on h, s and l hold red, green and blue; the pixel's alpha byte is left alone.
    hlsToRgb (h, s, l);
    pixel[1] = (uint8_t) (h & 0xff);
    pixel[2] = (uint8_t) (s & 0xff);
    pixel[3] = (uint8_t) (l & 0xff);
}

void adjustPixelSaturation (uint8_t* pixel, float amount)
{
    // A NaN never equals itself, so it would force a rebuild on every call; 0 stands in and gives
    // a saturation table that maps each value to itself.
    if (! std::isfinite (amount))
        amount = 0.0f;

    auto& cache = threadSaturationCache();
    if (! cache.built || cache.amount != amount)
    {
        auto& s = cache.settings;
        std::fill (std::begin (s.hue), std::end (s.hue), 0.0);
        std::fill (std::begin (s.lightness), std::end (s.lightness), 0.0);
        std::fill (std::begin (s.saturation), std::end (s.saturation), 0.0);
        s.overlap = 0.0;
        // The amount is a fraction, so 0.5 acts like a slider at 50 for all six ranges.
        s.saturation[0] = (double) (float) (100.0f * amount);
        buildHueSaturationTables (s);
        cache.amount = amount;
        cache.built = true;
        ++cache.builds;
    }
    applyHueSaturation (cache.settings, pixel);
}

// Counts the calling thread's builds alone, since the cache is per thread.
int64_t getSaturationCacheBuildCount() { return threadSaturationCache().builds; }
