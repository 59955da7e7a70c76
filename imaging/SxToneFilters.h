#pragma once

#include <cstdint>
#include <vector>

struct PixelRect;
class SxImageRgbaBytes;

/** Tints the pixels of the rectangle (clipped to the image; null for all of it) towards the colour
    (a 32-bit pixel value; its alpha is not used) by their luminance: dark pixels towards black through
    the tint, light ones towards white, mid-grey to the tint itself. Alpha stays. */
void colorizeImageRect (SxImageRgbaBytes& image, std::uint32_t colour, const PixelRect* rect, float strength);

/** Fills three 256-entry tone curves that shift the mid-tones by seeded random amounts and keep black
    and white. Reseeds sharedRandom from the pairs (0, seed), (1, seed), (2, seed) without touching its
    seeded flag, so it continues as if just seeded from (2, seed). */
void buildVariationCurves (std::int32_t seed, std::vector<std::uint8_t>& curve0, std::vector<std::uint8_t>& curve1,
                           std::vector<std::uint8_t>& curve2, float amount0, float amount1, float amount2);
