// The per-tile look that the collage and the puzzle share: its gamma and exposure against values worked out
// by hand from the definition, and its draw order.

#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/PhotoJoinerPlacement.h"
#include "layers/TileLook.h"

#include <gtest/gtest.h>

TEST (TileLook, GammaOfADrawAsWorkedOutByHand)
{
    // e = 0.575 - 0.15 x draw; above e = 0.5 the gamma is (e - 0.49) x 15 + 1, else e + 0.5; then
    // gamma x c + 1 - c. Computed in decimals, not with the code's formula.
    const struct
    {
        float draw, contrast, gamma;
    } cases[] {
        { 0.0f, 1.0f, 2.275f },   // e = 0.575: 0.085 x 15 + 1
        { 0.4f, 1.0f, 1.375f },   // e = 0.515
        { 0.6f, 1.0f, 0.985f },   // e = 0.485: below 0.5, e + 0.5
        { 1.0f, 1.0f, 0.925f },   // e = 0.425
        { 0.4f, 0.0f, 1.0f },     // no contrast variation: no exposure change
        { 0.2f, 0.25f, 1.20625f } // e = 0.545: 1.825, a quarter of the way from 1
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TileLook::gammaOf (c.draw, c.contrast), c.gamma, 2e-6f) << c.draw << ", " << c.contrast;
}

TEST (TileLook, DrawsInOrderAndExposes)
{
    PhotoJoinerPlacement tile;
    tile.seed = 4242;
    tile.colorVariation = 0.6f;
    tile.contrastVariation = 1.0f;
    tile.saturation = 0.5f;
    tile.grain = 0.0f;

    seedSharedRandom (99);
    const auto look = TileLook::draw (tile);

    // The variation draw first; the curves then reseed the generator from (2, seed) after one draw each.
    juce::Random replay (99);
    EXPECT_EQ (look.draws[TileLook::variationDraw], replay.nextFloat());
    replay.setSeed ((juce::int64) mixSharedRandomSeed (2, tile.seed));
    replay.nextFloat();
    EXPECT_EQ (look.draws[TileLook::grainDraw], replay.nextFloat());
    EXPECT_EQ (look.draws[TileLook::gammaDraw], replay.nextFloat());
    EXPECT_EQ (look.draws[TileLook::saturationDraw], replay.nextFloat());
    EXPECT_NEAR (look.saturationFactor, look.draws[TileLook::saturationDraw] * 0.5 + 0.3, 1e-6);

    // Exposure through the gamma: 0 and 255 stay, and a mid value follows v^gamma.
    EXPECT_EQ (look.exposure[0], 0);
    EXPECT_EQ (look.exposure[255], 255);
    EXPECT_NEAR ((double) look.exposure[128], std::pow (128.0 / 255.0, (double) look.gamma) * 255.0, 1.0);

    // Without grain, saturation or variation a pixel keeps its colours but for the exposure.
    PhotoJoinerPlacement plain;
    plain.contrastVariation = 1.0f;
    seedSharedRandom (7);
    const auto exposureOnly = TileLook::draw (plain);
    ASSERT_TRUE (exposureOnly.exposed);
    std::uint8_t pixel[4] { 200, 128, 64, 255 };
    const std::uint8_t neutralGrain = 127;
    SaturationMemo memo;
    applyTileLook (exposureOnly, pixel, &neutralGrain, memo);
    EXPECT_EQ (pixel[0], 200);
    EXPECT_EQ (pixel[1], exposureOnly.exposure[128]);
    EXPECT_EQ (pixel[2], exposureOnly.exposure[64]);
    EXPECT_EQ (pixel[3], 255);
}
