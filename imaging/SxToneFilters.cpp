/*
 * Recolours image bytes in place and builds lookup tables for tone changes. colorizeImageRect
 * works out a tint for each pixel from its luminance and blends it with the old channels by
 * strength. buildVariationCurves fills its tables from seeded draws, so equal seeds and amounts
 * give equal curves.
 */
#include "imaging/SxToneFilters.h"

#include "imaging/PixelRect.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"

#include <cmath>

void colorizeImageRect (SxImageRgbaBytes& image, std::uint32_t colour, const PixelRect* rect, float strength)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;

    PixelRect area = PixelRect::wholeImage (image.width, image.height);
    if (rect != nullptr)
    {
        PixelRect clipped = *rect;
        clipRectToBounds (clipped, area);
        area = clipped;
    }

    // Alpha is the lowest byte of the colour and the first byte of a pixel, so tint[c] belongs to
    // pixel[c + 1].
    const float tint[3] { (float) ((colour >> 8) & 0xFF), (float) ((colour >> 16) & 0xFF),
                          (float) ((colour >> 24) & 0xFF) };
    const float keep = 1.0f - strength;

    const int x0 = std::max (truncToInt (area.left), 0);
    const int y0 = std::max (truncToInt (area.top), 0);
    for (int y = y0; (float) y <= area.bottom && y < image.height; ++y)
    {
        auto* pixel = image.getRow (y) + (size_t) x0 * 4;
        for (int x = x0; (float) x <= area.right && x < image.width; ++x, pixel += 4)
        {
            // Taken once before the channel loop, which overwrites the bytes it is summed from.
            const float luminance = (float) ((int) pixel[1] + (int) pixel[2] + (int) pixel[3]) / 765.0f;
            for (int c = 0; c < 3; ++c)
            {
                float t;
                if (luminance <= 0.5f)
                {
                    t = 2.0f * luminance * tint[c];
                }
                else
                {
                    // s falls from 1 at mid-grey to 0 at white: luminance 0.75 gives 0.5, so a
                    // tint of 200 becomes 0.5 * 200 + 0.5 * 255 = 227.5.
                    const float s = (float) (1.0 - 2.0 * ((double) luminance - 0.5));
                    t = s * tint[c] + (1.0f - s) * 255.0f;
                }
                const float tintByte = (float) clampTo (truncToInt (t), 0, 255);
                const float mixed = (float) pixel[c + 1] * keep + tintByte * strength;
                pixel[c + 1] = (std::uint8_t) clampTo (truncToInt (mixed), 0, 255);
            }
        }
    }
}

void buildVariationCurves (std::int32_t seed, std::vector<std::uint8_t>& curve0, std::vector<std::uint8_t>& curve1,
                           std::vector<std::uint8_t>& curve2, float amount0, float amount1, float amount2)
{
    constexpr double pi = 3.1415927410125732;
    std::vector<std::uint8_t>* curves[3] { &curve0, &curve1, &curve2 };
    const float amounts[3] { amount0, amount1, amount2 };

    for (int n = 0; n < 3; ++n)
    {
        const float r = seedSharedRandomFromPair (n, seed);
        // r in [0, 1) gives a factor from -0.35 to just below 0.35, so amount 1 shifts by at most
        // 44.8 levels.
        const float shift = 128.0f * amounts[n] * (0.7f * r - 0.35f);

        auto& curve = *curves[n];
        curve.resize (256);
        for (int i = 0; i < 256; ++i)
        {
            // Two half cosines form a hump that starts at 0 and peaks near 1 at entries 127 and
            // 128, where they meet.
            const double bump = i <= 127 ? (1.0 - std::cos ((double) i / 128.0 * pi)) / 2.0
                                         : (1.0 + std::cos ((double) (i - 127) / 128.0 * pi)) / 2.0;
            curve[(size_t) i] = (std::uint8_t) clampTo (truncToInt ((double) i + (double) shift * bump), 0, 255);
        }
    }
}
