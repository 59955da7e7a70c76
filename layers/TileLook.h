#pragma once

#include "imaging/SxFilmGrain.h"

#include <cstdint>
#include <vector>

class PhotoJoinerPlacement;

/** The look that a collage tile and a puzzle piece each take from the shared random generator once, and
    then give every pixel of their photo: tone curves from the colour variation, one of the three grain
    masks, an exposure gamma and a saturation change. */
struct TileLook
{
    /** The look's four draws in the order they are taken: the colour variation, the grain mask, the
        gamma and the saturation. */
    enum Draw
    {
        variationDraw,
        grainDraw,
        gammaDraw,
        saturationDraw,
        drawCount
    };

    /** Draws the tile's look from the calling thread's shared generator: the variation draw, the tone
        curves (which reseed the generator from the tile's seed), then the grain, gamma and saturation
        draws. */
    static TileLook draw (const PhotoJoinerPlacement& tile);

    /** The exposure gamma of a gamma draw: e = 0.575 - 0.15 x draw; above e = 0.5 the gamma is
        (e - 0.49) x 15 + 1, else e + 0.5; then blended with 1 by the contrast variation. */
    static float gammaOf (float gammaDraw, float contrastVariation);

    float draws[drawCount] {};
    /** The tone curves' shift: the variation draw x colour variation x 0.5. */
    float variationAmount = 0.0f;
    std::vector<std::uint8_t> curves[3];
    /** Which grain mask the draw picks: 0, 1 or 2. */
    int grainChoice = 0;
    /** The exposure gamma, blended with 1 by the contrast variation. */
    float gamma = 1.0f;
    bool exposed = false;
    /** Each byte through the gamma (the same powf call as per pixel). */
    std::uint8_t exposure[256] {};
    /** The saturation draw x 0.5 + 0.3, and that times the tile's saturation. */
    float saturationFactor = 0.0f, saturationAmount = 0.0f;
    float grainStrength = 0.0f;
};

/** The saturation of a colour is a function of its red, green and blue alone for one amount, and
    neighbouring pixels repeat colours: this remembers recent results of one pass of one tile. */
class SaturationMemo
{
public:
    SaturationMemo();

    /** As adjustPixelSaturation on the pixel's colour (its alpha is not read). */
    void adjust (std::uint8_t* pixel, float amount);

private:
    static constexpr int slotBits = 12;
    static constexpr std::uint32_t empty = 0xffffffffu; // no colour has this key
    std::uint32_t keys[1 << slotBits];
    std::uint8_t results[1 << slotBits][3];
};

/** The look's steps on one photo pixel (alpha, red, green, blue) after the tile's alpha: the grain byte,
    the exposure, the saturation and the tone curves. */
inline void applyTileLook (const TileLook& look, std::uint8_t* pixel, const std::uint8_t* grain, SaturationMemo& memo)
{
    applyGrainToPixel (pixel, grain, look.grainStrength);
    if (look.exposed)
        for (int i = 1; i < 4; ++i)
            pixel[i] = look.exposure[pixel[i]];
    memo.adjust (pixel, look.saturationAmount);
    if (look.variationAmount != 0.0f)
        for (int i = 1; i < 4; ++i)
            pixel[i] = look.curves[i - 1][pixel[i]];
}
