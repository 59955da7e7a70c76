/*
 * Checks how PhotoJoiner fills its settings from random draws and turns them into a scattered
 * layout of photo tiles. Most tests drive the layer through Collage, whose settle call takes
 * ratio, tile size, extra tiles, photo shift and seed, in that order, before generateTiles lays
 * the tiles out. Expected values come from replaying the same draws on a plain juce::Random and
 * repeating the layer's float arithmetic, so both the number and the order of draws are part of
 * what is tested. The system and shared generators are global state: each is seeded, or reseeded
 * by generateTiles, before a test reads its position.
 */
#include "PhotoJoinerTestSupport.h"
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "harness/TestHarness.h"
#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerColorValueTarget.h"
#include "layers/LayerLoadReport.h"
#include "layers/PhotoJoiner.h"
#include "resources/pack/ResourcePackWriter.h"
#include "canvas/SxPlacementTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
// Collects tile centres as whole pixels. The set drops both tile order and duplicates, so two
// layouts compare equal when they cover the same positions, however they were shuffled.
std::set<std::pair<int, int>> centres (const PhotoJoiner& layer)
{
    std::set<std::pair<int, int>> result;
    for (auto* tile : layer.tiles)
        result.insert ({ (int) tile->center.x, (int) tile->center.y });
    return result;
}

} // namespace

//==============================================================================
TEST (PhotoJoiner, NewLayerDefaults)
{
    PhotoJoiner layer;
    EXPECT_EQ (layer.getClassName(), "PhotoJoiner");
    EXPECT_EQ (layer.getDefaultName(), "Photo Joiner");
    EXPECT_EQ (layer.settings->tileShape, "00_shape");
    EXPECT_GE (layer.settings->tileRatio, 0);
    EXPECT_LE (layer.settings->tileRatio, 2);
    EXPECT_TRUE (layer.tiles.empty());
    // A new layer holds no tiles, only the request to make them; randomize and
    // resetForNewSourceImage return the layer to this same state.
    EXPECT_TRUE (layer.generateTilesPending);
    EXPECT_FALSE (layer.dependsOnLowerLayers);
    EXPECT_EQ (layer.backgroundStyleMode, 1);
    EXPECT_EQ (layer.backgroundPaper, "PaperTexture_01");
    EXPECT_EQ (layer.tileBackgroundColor, (SxColourBytes { 255, 255, 255, 255 }));
    EXPECT_EQ (layer.settings->paperFadeColor, (SxColourBytes { 255, 255, 255, 255 }));

    // The 191 is the alpha, listed first; the randomize test reads the same number back through
    // ambientLight.alpha.
    EXPECT_EQ (layer.shading->ambientLight, (SxColourBytes { 191, 255, 255, 255 }));
    // ASSERT rather than EXPECT, because the next line would index an empty list if the test
    // carried on.
    ASSERT_GT (layer.shading->lights.size(), 0);
    auto* light = layer.shading->lights[0];
    EXPECT_EQ (light->lightElevationLowerModifier, 0.3f);
    EXPECT_EQ (light->shadowStrength, 0.5f);
    EXPECT_EQ (light->shadowHeight, 5.0f);
    EXPECT_EQ (light->shadowRadius, 4.0f);

    // createNewInstance hands ownership to the caller, so the result goes straight into a
    // unique_ptr.
    std::unique_ptr<Layer> copy (layer.createNewInstance());
    EXPECT_EQ (copy->getClassName(), "PhotoJoiner");
}

TEST (PhotoJoiner, RandomizeDrawsSixteenSystemValues)
{
    Collage collage (300, 200);
    auto& layer = collage.layer;
    // Each of these lines moves the layer away from its default state, so the checks after
    // randomize prove that tiles, flag, ambient light and lights were really put back.
    layer.addTile (0, QuadPoint (10.0f, 10.0f), QuadPoint (20.0f, 20.0f));
    layer.generateTilesPending = false;
    layer.shading->ambientLight.alpha = 7;
    layer.shading->lights.clear();

    seedSystemRandom (4242);
    // The replay generator gets the system generator's seed, so both give the same sequence. The
    // shared generator gets a seed of its own so that a stray draw from it would show at the end.
    juce::Random replay (4242);
    seedSharedRandom (99);

    layer.randomize();

    // All sixteen values are drawn first, so the index of r is the position of the draw. Swapping
    // two settings inside randomize would break the comparisons even though each range stayed
    // right.
    float r[16];
    for (auto& v : r)
        v = replay.nextFloat();
    // This reference is still read after the further randomize calls in the loop below, so
    // randomize must write into the existing settings object and not replace it.
    const auto& a = *layer.settings;
    // nextFloat stays below 1, so the cast gives 0, 1 or 2: a draw of 0.7 becomes 2.1 and then 2.
    // Ratios 3 and 4, which generateTiles also accepts, are not drawn here.
    EXPECT_EQ (a.tileRatio, (int) (r[0] * 3.0f));
    EXPECT_EQ (a.tileSize, r[1]);
    EXPECT_EQ (a.extraTiles, r[2] * 0.5f + 0.25f);
    EXPECT_EQ (a.seed, r[3]);
    EXPECT_EQ (a.tileSizeShift, r[4] * 0.5f);
    EXPECT_EQ (a.imageVariation, r[5] * 0.4f + 0.35f);
    EXPECT_EQ (a.colorVariation, r[6] * 0.2f);
    // The offset centres this range on zero: a draw of 0.75 gives 0.3 - 0.2 = 0.1, and draws below
    // 0.5 give negative shifts.
    EXPECT_EQ (a.saturateShift, r[7] * 0.4f - 0.2f);
    EXPECT_EQ (a.imageShift, r[8] * 0.3f + 0.2f);
    EXPECT_EQ (a.tileRotation, r[9] * 0.25f + 0.25f);
    EXPECT_EQ (a.photoShift, r[10] * 0.5f + 0.1f);
    EXPECT_EQ (a.curl, r[11] * 0.4f + 0.05f);
    EXPECT_EQ (a.paperTexture, r[12] * 0.15f + 0.1f);
    EXPECT_EQ (a.paperTextureScale, r[13] * 0.2f + 0.4f);
    EXPECT_EQ (a.grain, r[14] * 0.25f + 0.15f);
    EXPECT_EQ (a.paperFade, r[15] * 0.5f + 0.15f);
    EXPECT_EQ (a.paperFadeColor, (SxColourBytes { 255, 255, 255, 255 }));
    // Exactly 16 draws: the system generator stands at the seventeenth value.
    EXPECT_EQ (systemRandomFloat(), replay.nextFloat());
    // The shared generator is not used.
    juce::Random shared (99);
    EXPECT_EQ (sharedRandomFloat(), shared.nextFloat());

    EXPECT_TRUE (layer.tiles.empty());
    EXPECT_TRUE (layer.generateTilesPending);
    EXPECT_EQ (layer.shading->ambientLight.alpha, 191);
    EXPECT_EQ (layer.shading->lights.size(), 1);

    // Every value stays inside its row's range over many restylings.
    for (int i = 0; i < 200; ++i)
    {
        layer.randomize();
        EXPECT_TRUE (a.tileRatio >= 0 && a.tileRatio <= 2);
        EXPECT_TRUE (a.saturateShift >= -0.2f && a.saturateShift < 0.2f);
        EXPECT_TRUE (a.curl >= 0.05f && a.curl < 0.45f);
    }
}

TEST (PhotoJoiner, KeysChooseTools)
{
    TestLayerHost host;
    PhotoJoiner layer;
    SxPlacementTool placement ("placementTool", {}, {}, {});
    SxPlacementTool moveImage ("moveImageTool", {}, {}, {});
    // With the placement tool already active, 'T' in either case counts as handled but asks the
    // host for no tool change. 'P' must request the move-image tool, which is not active.
    placement.setActive (true);
    layer.placementTool = &placement;
    layer.moveImageTool = &moveImage;

    struct Case
    {
        int key;
        bool handled;
        SxTool* made;
    };
    const Case cases[] = { { 'T', true, nullptr },
                           { 't', true, nullptr },
                           { 'S', false, nullptr },
                           { 'L', true, nullptr },
                           { 'P', true, &moveImage } };
    for (const auto& c : cases)
    {
        // Cleared for each key so that a request recorded for one case cannot satisfy or spoil the
        // next.
        host.setCurrentToolCalls.clear();
        EXPECT_EQ (layer.keyPressed (juce::KeyPress (c.key)), c.handled) << (char) c.key;
        if (c.made == nullptr)
            EXPECT_TRUE (host.setCurrentToolCalls.empty()) << (char) c.key;
        else
            EXPECT_EQ (host.setCurrentToolCalls, std::vector<SxTool*> { c.made });
    }
    // Both tools are declared after the layer and so are destroyed before it; clearing the
    // pointers keeps the layer from holding dangling ones during its own destruction.
    layer.placementTool = layer.moveImageTool = nullptr;
}

TEST (PhotoJoiner, RescaleToAndFromImageAreInverses)
{
    Collage collage (400, 200);
    auto& layer = collage.layer;
    collage.settle (0, 0.3f, 0.0f, 0.4f, 0.25f);
    layer.settings->tileRotation = 0.3f;
    layer.settings->imageShift = 0.4f;
    layer.generateTiles();
    ASSERT_FALSE (layer.tiles.empty());

    // Three entries per tile, in the order centre, scale, image scale. Tile i therefore starts at
    // index i * 3, and before[2] is the image scale of tile 0.
    std::vector<QuadPoint> before;
    for (auto* tile : layer.tiles)
        before.push_back (tile->center), before.push_back (tile->scale), before.push_back (tile->imagePlacement.scale);

    // Only the width changes, so x values must halve while y values stay as they were; this
    // catches a rescale that applies one factor to both axes.
    SxImageRgbaBytes from (400, 200), to (200, 200);
    layer.rescaleToImage (&from, &to);
    EXPECT_FLOAT_EQ (layer.tiles[0]->center.x, before[0].x * 0.5f);
    EXPECT_FLOAT_EQ (layer.tiles[0]->center.y, before[0].y);
    EXPECT_FLOAT_EQ (layer.tiles[0]->imagePlacement.scale.x, before[2].x * 0.5f);
    // Takes the same two images in the same order as rescaleToImage and undoes it; the arguments
    // are not swapped for the way back.
    layer.rescaleFromImage (&from, &to);

    for (size_t i = 0; i < layer.tiles.size(); ++i)
    {
        EXPECT_FLOAT_EQ (layer.tiles[i]->center.x, before[i * 3].x);
        EXPECT_FLOAT_EQ (layer.tiles[i]->scale.x, before[i * 3 + 1].x);
        EXPECT_FLOAT_EQ (layer.tiles[i]->scale.y, before[i * 3 + 1].y);
        EXPECT_FLOAT_EQ (layer.tiles[i]->imagePlacement.scale.x, before[i * 3 + 2].x);
    }
}

TEST (PhotoJoiner, ResetForNewSourceImageStartsANewLayout)
{
    Collage collage (100, 100);
    auto& layer = collage.layer;
    layer.addTile (0, QuadPoint (50.0f, 50.0f), QuadPoint (20.0f, 20.0f));
    layer.generateTilesPending = false;
    seedSystemRandom (77);
    juce::Random replay (77);
    layer.resetForNewSourceImage (collage.photo.get(), false);
    EXPECT_TRUE (layer.tiles.empty());
    EXPECT_TRUE (layer.generateTilesPending);
    // The new seed is the first value drawn from the system generator, so nothing in the reset may
    // draw before it.
    EXPECT_EQ (layer.settings->seed, replay.nextFloat());
}

//==============================================================================
TEST (PhotoJoinerGeneration, GridNumbersOfALargeImage)
{
    struct Case
    {
        int ratio, cols, rows;
        float width, height;
    };
    // Tile width is 3000 / 1024 * (0.5 * 175 + 45) = 388.18, and the ratio divides it by 1, 1.5 or
    // 0.8 to get the height. Counts are truncated: 3000 / 388.18 = 7.73 gives 7 columns, and 2000
    // / 258.79 = 7.73 gives 7 rows for ratio 1.
    const Case cases[] = { { 0, 7, 5, 388.18359375f, 388.18359375f },
                           { 1, 7, 7, 388.18359375f, 388.18359375f / 1.5f },
                           { 2, 7, 4, 388.18359375f, 388.18359375f / 0.8f } };

    Collage collage (3000, 2000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        collage.settle (c.ratio, 0.5f, 0.0f, 0.0f, 0.5f);
        collage.layer.generateTiles();
        ASSERT_EQ ((int) collage.layer.tiles.size(), c.cols * c.rows);
        EXPECT_TRUE (collage.layer.lastGenerationProblem.isEmpty());

        for (auto* tile : collage.layer.tiles)
        {
            EXPECT_EQ (tile->scale.x, c.width);
            EXPECT_EQ (tile->scale.y, c.height);
        }

        // photoShift 0: no jitter, so the centres are the cell grid itself.
        const float sx = 3000.0f / (float) c.cols, sy = 2000.0f / (float) c.rows;
        const float ox = (3000.0f - ((float) (c.cols - 1) * sx + c.width)) * 0.5f;
        const float oy = (2000.0f - ((float) (c.rows - 1) * sy + c.height)) * 0.5f;
        std::set<std::pair<int, int>> expected;
        for (int col = 0; col < c.cols; ++col)
            for (int row = 0; row < c.rows; ++row)
                expected.insert ({ (int) ((float) col * sx + ox + c.width * 0.5f),
                                   (int) ((float) row * sy + oy + c.height * 0.5f) });
        EXPECT_EQ (centres (collage.layer), expected);

        if (c.ratio == 0)
        {
            // Literal numbers anchor the formulas above. The set is ordered by x and then y, so
            // its first entry is the top left cell.
            EXPECT_EQ (sx, 428.57144f);
            EXPECT_EQ (sy, 400.0f);
            EXPECT_FLOAT_EQ (ox, 20.193848f);
            EXPECT_FLOAT_EQ (oy, 5.908203f);
            EXPECT_EQ (expected.begin()->first, 214);
            EXPECT_EQ (expected.begin()->second, 200);
        }
    }

    // One more column and row of the same size for each unit of extraTiles.
    collage.settle (0, 0.5f, 1.0f, 0.0f, 0.5f);
    collage.layer.generateTiles();
    EXPECT_EQ (collage.layer.tiles.size(), 14u * 10u);
    EXPECT_EQ (collage.layer.tiles[0]->scale.x, 388.18359375f);
}

/** The whole layout replayed with a plain juce::Random: two draws per cell, each tile reseeding the
    sequence, then one draw per position of the shuffle. */
TEST (PhotoJoinerGeneration, DrawOrderReplaysWithAPlainGenerator)
{
    for (float shift : { 0.0f, 0.7f })
    {
        SCOPED_TRACE (shift);
        Collage collage (300, 200);
        collage.settle (0, 0.2f, 0.3f, shift, 0.37f);
        collage.layer.generateTiles();
        const auto& a = *collage.layer.settings;

        // The layout seed is the setting times 1000, cut to a whole number: 0.37 gives 370.
        juce::Random rng ((juce::int64) (int) (a.seed * 1000.0f));
        const float unit = 300.0f * 0.0009765625f;
        const float tw = unit * (a.tileSize * 175.0f + 45.0f), th = tw;
        // Truncated twice: 300 / 23.4375 = 12.8 gives 12, then 12 * 1.3 = 15.6 gives 15 columns.
        // The same steps give 10 rows, so 150 tiles.
        const int cols = (int) ((float) (int) (300.0f / tw) * (a.extraTiles + 1.0f));
        const int rows = (int) ((float) (int) (200.0f / th) * (a.extraTiles + 1.0f));
        const float sx = 300.0f / (float) cols, sy = 200.0f / (float) rows;
        // Negative when tiles overlap: 14 * 20 + 23.4375 = 303.4375 is wider than the image, so
        // the block starts 1.72 pixels outside it.
        const float ox = (300.0f - ((float) (cols - 1) * sx + tw)) * 0.5f;
        const float oy = (200.0f - ((float) (rows - 1) * sy + th)) * 0.5f;

        std::vector<std::pair<int, int>> made;
        std::vector<int> seeds;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
            {
                const float ra = rng.nextFloat(), rb = rng.nextFloat();
                const float cx = (float) (int) ((float) c * sx + ox + tw * 0.5f);
                const float cy = (float) (int) ((float) r * sy + oy + th * 0.5f);
                // Jitter reaches a quarter of a tile either way, scaled by the shift: at most
                // about 4.1 pixels for 0.7 and a 23.4-pixel tile. The cell centre is already
                // truncated before the jitter is added, and the sum is truncated again.
                const int x = (int) ((ra * tw * 0.5f + tw * -0.25f) * shift + cx);
                const int y = (int) ((rb * th * 0.5f + th * -0.25f) * shift + cy);
                // Summed one step at a time, in the order addTile uses, because float rounding
                // depends on it. The running number starts at 1: an unshifted first tile at (10,
                // 10) gets 370 + 100 + 1 = 471.
                float s = a.seed * 1000.0f;
                s = s + (float) x * (float) y;
                s = s + (float) ((int) made.size() + 1);
                made.push_back ({ x, y });
                seeds.push_back ((int) s);
                // Each tile leaves the generator eight draws past its own seed, and the next
                // cell's jitter continues from there. With a shift in use, a change to one tile's
                // draws therefore moves the tiles after it.
                rng.setSeed ((juce::int64) seeds.back());
                rng.nextFloat(), rng.nextFloat();         // r1, r2
                rng.setSeed ((juce::int64) seeds.back()); // the tile's update reseeds
                for (int i = 0; i < 5; ++i)
                    rng.nextFloat();
                rng.nextFloat(), rng.nextFloat(), rng.nextFloat(); // r3, r4, r5
            }

        std::vector<size_t> order (made.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const int n = (int) order.size();
        // Every position swaps with one picked from the full range, not from a shrinking
        // remainder, and takes exactly one draw. Another shuffle scheme would give a different
        // order for the same seed.
        for (int i = 0; i < n; ++i)
            std::swap (order[(size_t) i], order[(size_t) (int) (rng.nextFloat() * (float) n)]);

        ASSERT_EQ (collage.layer.tiles.size(), made.size());
        int selected = 0;
        for (size_t i = 0; i < order.size(); ++i)
        {
            const auto* tile = collage.layer.tiles[i];
            EXPECT_EQ ((int) tile->center.x, made[order[i]].first) << i;
            EXPECT_EQ ((int) tile->center.y, made[order[i]].second) << i;
            EXPECT_EQ (tile->seed, seeds[order[i]]) << i;
            if (tile->isSelected)
            {
                ++selected;
                EXPECT_EQ (order[i], 0u); // the first tile made
            }
        }
        EXPECT_EQ (selected, 1);
        EXPECT_TRUE (collage.layer.selectFirstTilePending);
        // The shared generator must stand right after the last shuffle draw, which shows that
        // generateTiles draws from it and takes nothing more afterwards.
        EXPECT_EQ (sharedRandomFloat(), rng.nextFloat());

        if (shift == 0.0f)
        {
            std::map<int, std::set<int>> columns;
            for (auto& m : made)
                columns[m.first].insert (m.second);
            EXPECT_EQ ((int) columns.size(), cols); // every tile of a column has one x
        }
    }
}

TEST (PhotoJoinerGeneration, RepeatsForASeedAndChangesWithIt)
{
    Collage collage (600, 400);
    collage.settle (1, 0.3f, 0.4f, 0.6f, 0.61f);
    auto& a = *collage.layer.settings;
    a.tileRotation = 0.4f;
    a.curl = 0.3f;
    a.imageShift = 0.3f;

    // Copies plain values out of the tiles, so a snapshot stays valid after the next
    // generateTiles. Entries keep the tile order, so comparing two snapshots also covers the
    // shuffle.
    const auto snapshot = [&]
    {
        std::vector<std::vector<float>> result;
        for (auto* t : collage.layer.tiles)
            result.push_back ({ t->center.x, t->center.y, t->scale.x, (float) t->orientation, t->curl,
                                t->imagePlacement.scale.x, (float) t->seed });
        return result;
    };

    collage.layer.generateTiles();
    const auto first = snapshot();
    collage.layer.generateTiles();
    EXPECT_EQ (snapshot(), first);

    a.seed = 0.62f;
    collage.layer.generateTiles();
    const auto other = snapshot();
    ASSERT_FALSE (other.empty());
    EXPECT_NE (other, first);
    // The snapshots would differ through the stored tile seeds alone, so the centres are compared
    // separately. They can only move because photoShift is 0.6; without jitter the grid is the
    // same for every seed.
    std::set<std::pair<int, int>> firstCentres;
    for (auto& v : first)
        firstCentres.insert ({ (int) v[0], (int) v[1] });
    EXPECT_NE (centres (collage.layer), firstCentres);
}

TEST (PhotoJoinerGeneration, BandsAndDegenerateSettings)
{
    Collage collage (1000, 600);
    const float unit = 1000.0f * 0.0009765625f;
    const float tw = unit * (0.4f * 175.0f + 45.0f);

    for (int ratio : { 3, 4 })
    {
        SCOPED_TRACE (ratio);
        collage.settle (ratio, 0.4f, 0.0f, 0.5f, 0.2f);
        collage.layer.settings->tileSizeShift = 0.8f;
        collage.layer.generateTiles();

        // With 112.3-pixel tiles this is 8 columns and 5 rows. Ratio 3 makes one wide band per
        // row, so 5 tiles, and ratio 4 one tall band per column, so 8.
        const int cols = (int) (1000.0f / tw), rows = (int) (600.0f / tw);
        ASSERT_EQ ((int) collage.layer.tiles.size(), ratio == 3 ? rows : cols);

        juce::Random rng ((juce::int64) (int) (0.2f * 1000.0f));
        // The first draw after seeding sets one band length shared by the whole layout, before any
        // tile is made.
        const float r = rng.nextFloat();
        const float sx = 1000.0f / (float) cols, sy = 600.0f / (float) rows;
        const float ox = (1000.0f - ((float) (cols - 1) * sx + tw)) * 0.5f;
        const float oy = (600.0f - ((float) (rows - 1) * sy + tw)) * 0.5f;
        for (auto* tile : collage.layer.tiles)
        {
            if (ratio == 3)
            {
                EXPECT_EQ ((int) tile->center.x, (int) (1000.0f * 0.5f + ox));
                // One band width for all; each tile's own size shift scales both sides alike.
                const float bw = 1000.0f * 0.9f + r * (1000.0f * -0.4f) * 0.8f;
                EXPECT_FLOAT_EQ (tile->scale.x / tile->scale.y, bw / tw);
            }
            else
            {
                EXPECT_EQ ((int) tile->center.y, (int) (600.0f * 0.5f + oy));
                const float bh = 600.0f * 0.9f + r * (600.0f * -0.4f) * 0.8f;
                EXPECT_FLOAT_EQ (tile->scale.y / tile->scale.x, bh / tw);
            }
        }
    }

    // Layouts that cannot be made give an empty collage, never a loop over absurd bounds.
    struct Bad
    {
        int ratio;
        float size, extra;
        bool reported;
    };
    // Unknown ratios and a negative count (8 * -2 = -16 columns) give an empty layout without a
    // message. A NaN size, a negative tile width (-0.3 * 175 + 45 = -7.5) and counts in the
    // millions or beyond must also set lastGenerationProblem.
    const Bad bad[] = { { 5, 0.4f, 0.0f, false },   { -1, 0.4f, 0.0f, false }, { 0, 0.4f, -3.0f, false },
                        { 0, NAN, 0.0f, true },     { 0, -0.3f, 0.0f, true },  { 0, 0.4f, 1.0e6f, true },
                        { 0, 0.4f, INFINITY, true } };
    for (const auto& b : bad)
    {
        collage.settle (b.ratio, b.size, b.extra, 0.5f, 0.2f);
        collage.layer.generateTiles();
        EXPECT_TRUE (collage.layer.tiles.empty()) << b.ratio << " " << b.size << " " << b.extra;
        EXPECT_EQ (collage.layer.lastGenerationProblem.isNotEmpty(), b.reported) << b.size << " " << b.extra;
    }
}

TEST (PhotoJoinerGeneration, ShapeMaskSkipsCells)
{
    ServedPack pack (shapePack ({ { "Quarter", makeQuarterShape() } }));
    Collage collage (400, 400);

    // Size 0 with one extra unit gives 44 by 44 cells about 9 pixels apart. photoShift must be 0:
    // skipped cells change the numbering and seeds of later tiles, and with jitter their centres
    // would no longer match the unmasked layout.
    collage.settle (0, 0.0f, 1.0f, 0.0f, 0.3f);
    collage.layer.generateTiles();
    const auto all = centres (collage.layer);

    collage.layer.settings->tileShape = "Quarter";
    collage.layer.generateTiles();
    const auto masked = centres (collage.layer);
    EXPECT_TRUE (collage.layer.lastGenerationProblem.isEmpty());

    // The dark quarter covers about 0..199 of each axis; cells at its edge depend on the nearest-pixel
    // stretch and are not checked.
    int inside = 0, outside = 0;
    for (auto& c : all)
    {
        const bool kept = masked.count (c) > 0;
        if (c.first < 190 && c.second < 190)
        {
            EXPECT_FALSE (kept) << c.first << ", " << c.second;
            ++inside;
        }
        else if (c.first >= 215 || c.second >= 215)
        {
            EXPECT_TRUE (kept) << c.first << ", " << c.second;
            ++outside;
        }
    }
    // Guards against the loop passing because it met no cells. The grid has 21 * 21 = 441 centres
    // inside the quarter and 1936 - 24 * 24 = 1360 well outside it.
    EXPECT_GT (inside, 100);
    EXPECT_GT (outside, 300);
    // A mask may only remove cells, never move or add one.
    for (auto& c : masked)
        EXPECT_EQ (all.count (c), 1u);

    // Names are items of the pack, never paths; a missing shape lays out without a mask.
    for (const char* name : { "../Quarter", "NotThere" })
    {
        collage.layer.settings->tileShape = name;
        collage.layer.generateTiles();
        // Here a problem is reported and the tiles are still made, so a non-empty
        // lastGenerationProblem does not by itself mean an empty layout.
        EXPECT_EQ (centres (collage.layer), all) << name;
        EXPECT_TRUE (collage.layer.lastGenerationProblem.isNotEmpty());
    }
}

TEST (PhotoJoinerGeneration, AddTileSeedAndDraws)
{
    Collage collage (640, 480);
    auto& a = *collage.layer.settings;
    a.seed = 0.123f;
    a.tileSizeShift = 0.6f;
    a.tileRotation = 0.5f;
    a.imageShift = 0.4f;
    a.curl = 0.9f;
    a.imageVariation = 0.44f;
    a.paperFadeColor = { 1, 2, 3, 4 };

    struct Case
    {
        int index;
        float x, y;
    };
    // 4097 x 4097 is past float's whole numbers: the seed differs from a double evaluation.
    const Case cases[] = { { 0, 214.0f, 200.0f }, { 6, 4097.0f, 4097.0f }, { 2, 10.7f, 3.2f } };
    for (const auto& c : cases)
    {
        auto* tile = collage.layer.addTile (c.index, QuadPoint (c.x, c.y), QuadPoint (100.0f, 80.0f));
        // volatile makes the sum go through a stored float after each step, so no extra precision
        // carries over between them.
        volatile float s = 0.123f * 1000.0f;
        s = s + c.x * c.y;
        s = s + (float) (c.index + 1);
        const int seed = (int) s;
        EXPECT_EQ (tile->seed, seed);
        if (c.x == 4097.0f)
        {
            EXPECT_NE (seed, (int) ((double) 0.123f * 1000.0 + 4097.0 * 4097.0 + 7.0));
        }

        juce::Random rng ((juce::int64) seed);
        const float r1 = rng.nextFloat(), r2 = rng.nextFloat();
        // The tile's update restarts the sequence from the same seed and uses five values, so r3,
        // r4 and r5 are its sixth to eighth draws and do not follow r2.
        rng.setSeed ((juce::int64) seed);
        for (int i = 0; i < 5; ++i)
            rng.nextFloat();
        const float r3 = rng.nextFloat(), r4 = rng.nextFloat(), r5 = rng.nextFloat();

        EXPECT_EQ (tile->center.x, (float) (int) c.x);
        EXPECT_EQ (tile->center.y, (float) (int) c.y);
        // One draw scales both sides, so the tile keeps its proportions; with a shift of 0.6 the
        // change stays within 7.5 percent either way.
        EXPECT_EQ (tile->scale.x, 100.0f * (1.0f + 0.6f * (0.25f * r1 - 0.125f)));
        EXPECT_EQ (tile->scale.y, 80.0f * (1.0f + 0.6f * (0.25f * r1 - 0.125f)));
        EXPECT_EQ ((float) tile->orientation, 0.5f * (0.7f * r2 - 0.35f));
        EXPECT_EQ (tile->imagePlacement.center.x, 320.0f);
        // The image is only ever enlarged: the factor runs from 1.02 to 1.06 for an imageShift of
        // 0.4.
        EXPECT_EQ (tile->imagePlacement.scale.x, 640.0f * (1.0f + 0.4f * (0.1f * r3 + 0.05f)));
        EXPECT_EQ ((float) tile->imagePlacement.orientation, 0.4f * (0.1f * r4 - 0.05f));
        EXPECT_EQ (tile->curl, r5 * 0.9f);
        EXPECT_EQ (tile->contrastVariation, 0.44f);
        EXPECT_EQ (tile->paperFadeColor, a.paperFadeColor);
        EXPECT_FALSE (tile->fixedCurlDepth);
        EXPECT_EQ (collage.layer.tiles.back(), tile);
    }
    // A plain cast of NaN or of a float beyond int range is undefined in C++, so seedFromFloat
    // settles both: NaN becomes 0 and large values stop at the int32 maximum.
    EXPECT_EQ (seedFromFloat (NAN), 0);
    EXPECT_EQ (seedFromFloat (1.0e12f), std::numeric_limits<int32_t>::max());
}

TEST (PhotoJoinerGeneration, ReviewImageOfTheOutlines)
{
    const auto source = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (source.isValid());
    auto photo = makeSxImage<SxImageRgbaBytes> (source);
    TestLayerHost host;
    // The host gets a bare pointer, so photo is declared first and outlives both host and layer.
    host.photo = photo.get();
    PhotoJoiner layer;
    layer.layerCallback = &host;
    layer.settings->tileShape = {};
    layer.settings->seed = 0.5f;
    layer.settings->tileRatio = 1;
    layer.settings->tileSize = 0.5f;
    layer.settings->extraTiles = 0.3f;
    layer.settings->photoShift = 0.4f;
    layer.settings->tileRotation = 0.3f;
    layer.settings->tileSizeShift = 0.3f;
    layer.generateTiles();
    ASSERT_FALSE (layer.tiles.empty());

    // juce::Image copies share their pixels, so a real copy is needed to leave the loaded photo
    // undrawn.
    juce::Image review = source.createCopy();
    {
        juce::Graphics g (review);
        for (auto* tile : layer.tiles)
        {
            // Corners 2 and 3 are visited in reverse because the array does not run around the
            // tile; following the index order would cross the outline over itself.
            juce::Path outline;
            outline.startNewSubPath (tile->corners[0].x, tile->corners[0].y);
            outline.lineTo (tile->corners[1].x, tile->corners[1].y);
            outline.lineTo (tile->corners[3].x, tile->corners[3].y);
            outline.lineTo (tile->corners[2].x, tile->corners[2].y);
            outline.closeSubPath();
            g.setColour (tile->isSelected ? juce::Colours::red : juce::Colours::yellow);
            g.strokePath (outline, juce::PathStrokeType (2.0f));
        }
    }
    EXPECT_TRUE (tessaly::test::writeImageForReview (review, "photojoiner-tile-outlines.png").existsAsFile());
}
