/*
 * Fixes a tile's random look once, so that applying it to each pixel is mostly table lookups.
 * TileLook::draw fills the factors and tables, and SaturationMemo caches the saturation step by
 * colour. The generator is shared state, so changing the order of the draws changes the look.
 */
#include "layers/TileLook.h"

#include "imaging/HueSaturationSettings.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/PhotoJoinerPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TileLook TileLook::draw (const PhotoJoinerPlacement& tile)
{
    TileLook look;
    look.draws[variationDraw] = sharedRandomFloat();
    look.variationAmount = look.draws[variationDraw] * tile.colorVariation * 0.5f;
    const float amount = look.variationAmount;
    buildVariationCurves (tile.seed, look.curves[0], look.curves[1], look.curves[2], amount, amount, amount);

    look.draws[grainDraw] = sharedRandomFloat();
    // A draw of 0.4 gives 1.2 and so mask 1; a draw of exactly 1 would give 3, which falls back to
    // mask 0.
    const int k = truncToInt (look.draws[grainDraw] * 3.0f);
    look.grainChoice = k == 1 ? 1 : (k == 2 ? 2 : 0);

    look.draws[gammaDraw] = sharedRandomFloat();
    look.gamma = gammaOf (look.draws[gammaDraw], tile.contrastVariation);
    look.exposed = tile.contrastVariation > 0.0f;
    if (look.exposed)
        for (int v = 0; v < 256; ++v)
            look.exposure[v] =
                (std::uint8_t) clampTo (truncToInt (powf ((float) v / 255.0f, look.gamma) * 255.0f), 0, 255);

    look.draws[saturationDraw] = sharedRandomFloat();
    look.saturationFactor = look.draws[saturationDraw] * 0.5f + 0.3f;
    look.saturationAmount = tile.saturation * look.saturationFactor;
    look.grainStrength = tile.grain * 0.75f;
    return look;
}

float TileLook::gammaOf (float gammaDraw, float contrastVariation)
{
    // A draw in 0..1 gives e in 0.425..0.575: the gamma is 0.925..1 up to e = 0.5, then rises from 1.15.
    const float e = 0.575f - 0.15f * gammaDraw;
    // With a draw of 0.2, e is 0.545 and the gamma 1.825; a contrast variation of 0.5 then brings
    // it to 1.4125.
    const float gamma = e > 0.5f ? (e - 0.49f) * 15.0f + 1.0f : e + 0.5f;
    const float c = contrastVariation;
    return gamma * c + 1.0f - c;
}

SaturationMemo::SaturationMemo() { std::fill (std::begin (keys), std::end (keys), empty); }

void SaturationMemo::adjust (std::uint8_t* pixel, float amount)
{
    const std::uint32_t key =
        (std::uint32_t) pixel[1] | ((std::uint32_t) pixel[2] << 8) | ((std::uint32_t) pixel[3] << 16);
    // The top 12 bits of the product pick one of 4096 slots; a colliding colour replaces the older
    // one.
    const size_t slot = (size_t) ((key * 2654435761u) >> (32 - slotBits));
    // The amount is not part of the key, so a memo must not be reused with another amount.
    if (keys[slot] != key)
    {
        std::uint8_t c[4] { 0, pixel[1], pixel[2], pixel[3] };
        adjustPixelSaturation (c, amount);
        keys[slot] = key;
        std::memcpy (results[slot], c + 1, 3);
    }
    std::memcpy (pixel + 1, results[slot], 3);
}
