#include "layers_support/TestLayerHost.h"
#include "../TestLayers.h"
#include "../TestPacks.h"
#include "PuzzleTestPacks.h"

#include "harness/TestHarness.h"
#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerManager.h"
#include "layers/LayerRefreshTarget.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"
#include "layers/StaticImageLayer.h"
#include "resources/pack/PuzzleTileArt.h"
#include "resources/pack/ResourcePackWriter.h"
#include "canvas/LayerToolMakers.h"
#include "canvas/SxPlacementTool.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstring>

namespace
{
juce::uint32 px (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}


int luminance (const SxImageRgbaBytes& image, int x, int y)
{
    const auto* p = image.getRow (y) + x * 4;
    return (p[1] + p[2] + p[3]) * p[0] / 255;
}

/** An opaque photo whose red tells the column and green the row. */
SxImageRef<SxImageRgbaBytes> makeGradient (int width, int height)
{
    auto image = makeSxImage<SxImageRgbaBytes> (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel (px (255, (juce::uint32) (40 + x * 3 % 200), (juce::uint32) (40 + y * 3 % 200), 120), x, y);
    return image;
}

/** A piece mask of side size: value inside, 0 in the generator's 10-pixel margin. */
SxImageRef<SxImageAlphaByte> makePieceMask (int size, juce::uint8 value)
{
    auto mask = makeSxImage<SxImageAlphaByte> (size, size);
    for (int y = 10; y < size - 10; ++y)
        std::memset (mask->getRow (y) + 10, value, (size_t) (size - 20));
    return mask;
}

/** The product's puzzle tiles and nothing else. */
juce::MemoryBlock puzzleTilePack()
{
    ResourcePackWriter writer;
    for (const auto& style : PuzzleTileArt::styles())
        writer.addItem ("Puzzle_Shapes", juce::String (style.itemName) + ".png",
                        pngOf (PuzzleTileArt::drawTile (style)));
    return writer.toMemoryBlock();
}

struct CountingRefresh : public LayerRefreshTarget
{
    void refreshFromLayer() override { ++count; }
    int count = 0;
};

/** A Pro puzzle layer over a gradient photo, its pieces made by hand, rendered with a context like the
    stack's at scale 1 (so shadows are some pixels long). */
struct PuzzleFixture
{
    PuzzleFixture (int width, int height) : photo (makeGradient (width, height))
    {
        host.photo = photo.get();
        layer.layerCallback = &host;
        layer.refreshTargets.push_back (&refresh);
        layer.deleteAllTiles();
        layer.generateTilesPending = false;
        layer.settings->seed = 0.25f;
        layer.settings->tileSize = 0.5f;
        layer.bevelSize = 0.5f;
        layer.paperTexture = 0.25f;
        layer.paperTextureScale = 0.5f;
        layer.shading = PhotoJoiner::makeCollageShading();
        auto* light = layer.shading->lights.getFirst();
        light->shadowHeight = 12.0f;
        light->shadowStrength = 1.0f;
        context.image = photo.get();
        context.sourceImage = photo.get();
        context.scale = 1.0f;
        context.region = PixelRect::wholeImage (width, height);
    }

    ~PuzzleFixture()
    {
        tessaly::test::pumpFor (20); // deliver what the renders posted while the layer lives
        layer.refreshTargets.clear();
    }

    PuzzlePiecesPlacement* addPiece (float x, float y, int size, juce::uint8 value, int seed)
    {
        auto* piece = new PuzzlePiecesPlacement();
        piece->center = QuadPoint (x, y);
        piece->scale = QuadPoint ((float) size, (float) size);
        piece->orientation = 0.0;
        piece->imagePlacement.center = QuadPoint ((float) photo->getWidth() / 2.0f, (float) photo->getHeight() / 2.0f);
        piece->imagePlacement.scale = QuadPoint ((float) photo->getWidth(), (float) photo->getHeight());
        piece->imagePlacement.update();
        piece->seed = seed;
        piece->curl = 0.0f;
        if (value > 0)
        {
            auto mask = makePieceMask (size, value);
            piece->setPieceMask (mask.get());
        }
        piece->update();
        layer.tiles.push_back (piece);
        return piece;
    }

    void moveTo (PhotoJoinerPlacement* piece, float x, float y)
    {
        piece->center = QuadPoint (x, y);
        piece->update();
    }

    /** Renders and returns a copy of workImage. */
    std::unique_ptr<SxImageRgbaBytes> renderCopy()
    {
        layer.render (context);
        return std::make_unique<SxImageRgbaBytes> (*layer.workImage);
    }

    const PuzzlePieces::PieceRenderTrace* traceOf (const PhotoJoinerPlacement* piece) const
    {
        for (const auto& trace : layer.lastPieceTrace)
            if (trace.piece == piece)
                return &trace;
        return nullptr;
    }

    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    PuzzlePiecesPro layer;
    CountingRefresh refresh;
    LayerRenderContext context;
};

bool sameBytes (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::memcmp (a.getRow (0), b.getRow (0), (size_t) a.getWidth() * (size_t) a.getHeight() * 4) == 0;
}
} // namespace

//==============================================================================
TEST (PuzzlePiecesRender, PassMembershipAndSecondPassShadows)
{
    PuzzleFixture f (120, 90);
    auto* lower = f.addPiece (45.0f, 45.0f, 70, 255, 11);
    // Its inner square overlaps the lower one's, but at 150 only: no overlap, both in the first pass.
    auto* faint = f.addPiece (80.0f, 45.0f, 40, 150, 12);
    f.layer.render (f.context);
    ASSERT_EQ (f.layer.lastPieceTrace.size(), 2u);
    EXPECT_EQ (f.traceOf (lower)->pass, 1);
    EXPECT_EQ (f.traceOf (faint)->pass, 1);

    // A solid piece laid over the lower one goes to the second pass, whatever its place after first-pass
    // pieces; one moved away lies on nothing.
    f.layer.tiles.pop_back();
    delete faint;
    auto* top = f.addPiece (100.0f, 70.0f, 30, 255, 13);
    f.addPiece (10.0f, 80.0f, 24, 255, 14); // a later first-pass piece
    const auto apart = f.renderCopy();
    EXPECT_EQ (f.traceOf (top)->pass, 1);

    f.moveTo (top, 45.0f, 45.0f);
    const auto over = f.renderCopy();
    EXPECT_EQ (f.traceOf (top)->pass, 2);
    EXPECT_EQ (f.traceOf (lower)->pass, 1);
    EXPECT_EQ (f.layer.lastPieceTrace.back().piece, top); // drawn after every first-pass piece

    // Its shadow darkens the lower piece around it: compare the lower piece's pixels outside the top piece
    // (its quad's inner 10 x 10, the rest being the mask's margin).
    long sumApart = 0, sumOver = 0;
    int darker = 0;
    for (int y = 22; y < 68; ++y)
        for (int x = 22; x < 68; ++x)
        {
            if (x >= 39 && x <= 51 && y >= 39 && y <= 51)
                continue;
            sumApart += luminance (*apart, x, y);
            sumOver += luminance (*over, x, y);
            darker += luminance (*over, x, y) + 6 < luminance (*apart, x, y) ? 1 : 0;
        }
    EXPECT_LT (sumOver, sumApart);
    EXPECT_GT (darker, 20);
}

TEST (PuzzlePiecesRender, OverlapsLowerPiecesUsesMasksAndOrder)
{
    PuzzleFixture f (100, 60);
    auto* a = f.addPiece (30.0f, 30.0f, 40, 255, 1);
    auto* unmasked = f.addPiece (40.0f, 30.0f, 40, 0, 2);
    auto* b = f.addPiece (45.0f, 30.0f, 40, 255, 3);
    f.layer.ensureWorkImage (f.context);
    EXPECT_FALSE (f.layer.overlapsLowerPieces (*a));
    EXPECT_FALSE (f.layer.overlapsLowerPieces (*unmasked));
    EXPECT_TRUE (f.layer.overlapsLowerPieces (*b));

    // Without a mask a piece draws nothing, and its draws are not taken.
    f.layer.render (f.context);
    EXPECT_EQ (f.traceOf (unmasked)->fadeDraws, 0);
    EXPECT_EQ (f.traceOf (unmasked)->draws[0], 0.0f);

    // Nothing moved: the next render takes every pair's answer from the layer's cache.
    const auto tested = f.layer.overlapCache.getPairTestsRun();
    EXPECT_GT (tested, 0);
    f.layer.render (f.context);
    EXPECT_EQ (f.layer.overlapCache.getPairTestsRun(), tested);
    EXPECT_EQ (f.traceOf (b)->pass, 2);
}

TEST (PuzzlePiecesRender, DrawOrderReplaysPerPiece)
{
    PuzzleFixture f (100, 70);
    auto* first = f.addPiece (35.0f, 35.0f, 50, 255, 25000000);
    auto* second = f.addPiece (50.0f, 40.0f, 40, 255, 777);
    for (auto* piece : { first, second })
    {
        piece->colorVariation = 0.6f;
        piece->contrastVariation = 0.5f;
        piece->paperFade = 0.4f;
        piece->grain = 0.5f;
    }
    f.layer.render (f.context);
    ASSERT_EQ (f.traceOf (first)->pass, 1);
    ASSERT_EQ (f.traceOf (second)->pass, 2);

    for (auto* piece : { first, second })
    {
        const auto& trace = *f.traceOf (piece);
        juce::Random rng ((juce::int64) pieceRenderSeed (piece->seed));
        const float r1 = rng.nextFloat();
        EXPECT_EQ (trace.draws[0], r1);
        const float amount = r1 * 0.6f * 0.5f;
        std::vector<std::uint8_t> c0, c1, c2;
        buildVariationCurves (piece->seed, c0, c1, c2, amount, amount, amount);
        // The curves leave the generator as if just seeded from (2, seed) and drawn once.
        rng.setSeed ((juce::int64) mixSharedRandomSeed (2, piece->seed));
        rng.nextFloat();
        const float r2 = rng.nextFloat(), r3 = rng.nextFloat(), r4 = rng.nextFloat();
        EXPECT_EQ (trace.draws[1], r2);
        EXPECT_EQ (trace.draws[2], r3);
        EXPECT_EQ (trace.draws[3], r4);
        const int j = (int) (r2 * 3.0f);
        EXPECT_EQ (trace.grainChoice, j == 1 ? 1 : (j == 2 ? 2 : 0));
        // The gamma of these draws at contrast variation 0.5, worked out by hand: e = 0.575 - 0.15 x r3,
        // (e - 0.49) x 15 + 1 above e = 0.5 and e + 0.5 below, halfway to 1.
        const struct
        {
            float draw, gamma;
        } pinned = piece == first ? decltype (pinned) { 0.396417797f, 1.19152998f }
                                  : decltype (pinned) { 0.735703647f, 0.98232223f };
        EXPECT_NEAR (r3, pinned.draw, 1e-7f);
        EXPECT_NEAR (trace.gamma, pinned.gamma, 2e-6f);

        // One draw per faded pixel (the inner 30 x 30 or 20 x 20 square, with its soft rim), then r6 and r7.
        const int inner = (int) piece->scale.x - 20;
        EXPECT_GE (trace.fadeDraws, inner * inner);
        EXPECT_LE (trace.fadeDraws, (inner + 2) * (inner + 2));
        for (int i = 0; i < trace.fadeDraws; ++i)
            rng.nextFloat();
        if (trace.pass == 2)
        {
            EXPECT_EQ (trace.draws[4], rng.nextFloat());
            EXPECT_EQ (trace.draws[5], rng.nextFloat());
        }
        else
        {
            EXPECT_EQ (trace.draws[4], 0.0f);
        }
    }
}

TEST (PuzzlePiecesRender, FirstPassHeightsScreenSecondPassAssigns)
{
    // Masks of one value are blurred into the same value away from their edges, so the bevel there is
    // 1.75 x value / 255 and the curl is 0.
    PuzzleFixture f (120, 80);
    auto* a = f.addPiece (40.0f, 40.0f, 60, 150, 5);
    f.addPiece (62.0f, 40.0f, 60, 150, 6); // inner squares meet at x 52..60, below 200: first pass
    auto* solid = f.addPiece (95.0f, 40.0f, 40, 255, 7);
    auto* onTop = f.addPiece (100.0f, 40.0f, 30, 255, 8); // on the solid piece: second pass
    juce::ignoreUnused (a, solid);

    std::vector<std::tuple<int, const PhotoJoinerPlacement*, FloatMap>> probes;
    f.layer.heightProbe = [&] (int pass, const PhotoJoinerPlacement* piece, const FloatMap& heights)
    { probes.emplace_back (pass, piece, heights); };
    f.layer.render (f.context);
    ASSERT_EQ (probes.size(), 2u);

    const float b = 1.75f * (150.0f / 255.0f);
    const auto& first = std::get<2> (probes[0]);
    EXPECT_EQ (std::get<0> (probes[0]), 1);
    EXPECT_NEAR (first.getValue (40, 40), b, 1e-4f);                  // one piece
    EXPECT_NEAR (first.getValue (56, 40), b + (1.0f - b) * b, 1e-4f); // two pieces: h + (1 - h)(bevel + curl)
    EXPECT_NEAR (first.getValue (95, 40), 1.75f, 1e-4f);

    const auto& second = std::get<2> (probes[1]);
    EXPECT_EQ (std::get<0> (probes[1]), 2);
    EXPECT_EQ (std::get<1> (probes[1]), onTop);
    EXPECT_NEAR (second.getValue (100, 40), 1.75f, 1e-4f); // assigned, not screened over the solid piece's
    EXPECT_EQ (second.getValue (83, 40), 0.0f);            // inside R, outside its quad
    EXPECT_EQ (second.getValue (70, 40), 0.0f);            // outside R: cleared after the first pass
    f.layer.heightProbe = nullptr;
}

TEST (PuzzlePiecesRender, GrainFollowsSizeAndSeedPerLayer)
{
    PuzzleFixture f (90, 60);
    for (int i = 0; i < 6; ++i)
        f.addPiece (15.0f + (float) (i % 3) * 30.0f, 15.0f + (float) (i / 3) * 30.0f, 34, 255, 100 + i)->grain = 1.0f;

    const auto before = f.renderCopy();
    bool someOtherGrain = false;
    for (const auto& trace : f.layer.lastPieceTrace)
        someOtherGrain = someOtherGrain || trace.grainChoice != 0;
    EXPECT_TRUE (someOtherGrain);
    auto* cached = f.layer.grainCache.masks[0].get();
    EXPECT_EQ (f.renderCopy()->getPixel (15, 15), before->getPixel (15, 15));
    EXPECT_EQ (f.layer.grainCache.masks[0].get(), cached); // kept for the same size and seed

    // A new seed shows in the very next preview.
    f.layer.settings->seed = 0.75f;
    const auto reseeded = f.renderCopy();
    EXPECT_FALSE (sameBytes (*before, *reseeded));

    // Two layers with different seeds have different grain.
    PuzzleFixture g (90, 60);
    g.layer.settings->seed = 0.5f;
    g.renderCopy();
    ASSERT_NE (g.layer.grainCache.masks[0].get(), nullptr);
    EXPECT_NE (0,
               std::memcmp (g.layer.grainCache.masks[0]->getRow (0), f.layer.grainCache.masks[0]->getRow (0), 90 * 60));

    // A full-size render uses G1 for every piece.
    f.context.fullSizeRender = true;
    f.layer.render (f.context);
    ASSERT_EQ (f.layer.lastPieceTrace.size(), 6u);
    for (const auto& trace : f.layer.lastPieceTrace)
        EXPECT_EQ (trace.grainChoice, 0);
}

TEST (PuzzlePiecesRender, PartialRegionsKeepTheRestAndSelectByShadow)
{
    PuzzleFixture f (200, 140);
    f.layer.shading->lights.getFirst()->shadowHeight = 40.0f;
    auto* piece = f.addPiece (45.0f, 45.0f, 50, 255, 3);
    f.addPiece (110.0f, 70.0f, 30, 255, 4);
    auto* onTop = f.addPiece (68.0f, 40.0f, 40, 255, 5);
    for (auto* tile : f.layer.tiles)
    {
        tile->paperFade = 0.6f;
        tile->grain = 0.5f;
        tile->curl = 0.3f;
        tile->update();
    }
    const auto full = f.renderCopy();
    EXPECT_EQ (f.layer.lastPieceTrace.size(), 3u); // the full region draws every piece
    EXPECT_EQ (f.traceOf (onTop)->pass, 2);

    // The shadow of the first piece outside its bounds grown by 5: where the full render left alpha.
    const auto bounds = piece->getBounds();
    int sx = -1, sy = -1;
    for (int y = 0; y < 140 && sx < 0; ++y)
        for (int x = 0; x < 90; ++x)
        {
            const bool outside = (float) x > bounds.right + 4.0f || (float) y > bounds.bottom + 4.0f ||
                                 (float) x < bounds.left - 4.0f || (float) y < bounds.top - 4.0f;
            if (outside && (full->getPixel (x, y) & 0xff) > 40)
            {
                sx = x;
                sy = y;
                break;
            }
        }
    ASSERT_GE (sx, 0) << "the test light casts no shadow beyond the piece";

    const juce::uint32 marker = px (255, 1, 2, 3);
    const auto markAndRender = [&] (PixelRect region)
    {
        f.layer.workImage->fill (marker);
        f.context.region = region;
        f.layer.render (f.context);
    };

    // A shadow reaching into the region from a piece outside it is drawn again.
    const PixelRect inShadow ((float) sx - 3.0f, (float) sy - 3.0f, (float) sx + 3.0f, (float) sy + 3.0f);
    markAndRender (inShadow);
    EXPECT_NE (f.traceOf (piece), nullptr);
    EXPECT_EQ (f.layer.workImage->getPixel (sx, sy), full->getPixel (sx, sy));
    EXPECT_EQ (f.layer.workImage->getPixel (sx - 3, sy - 3), marker); // the rim of 2 is kept

    // A region across pieces of both passes keeps exactly what the full render drew there.
    const PixelRect across (50.0f, 20.0f, 95.0f, 62.0f);
    markAndRender (across);
    int differing = 0;
    for (int y = 22; y <= 60; ++y)
        for (int x = 52; x <= 93; ++x)
            differing += f.layer.workImage->getPixel (x, y) != full->getPixel (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (f.layer.workImage->getPixel (51, 21), marker);

    // A small region at the side of large pieces: the parts of them far from it only take their draws, so
    // what it keeps is still what the full render drew.
    {
        PuzzleFixture g (200, 140);
        g.addPiece (70.0f, 70.0f, 120, 255, 6);
        g.addPiece (110.0f, 70.0f, 60, 255, 7);
        for (auto* tile : g.layer.tiles)
        {
            tile->paperFade = 0.9f;
            tile->update();
        }
        const auto whole = g.renderCopy();
        ASSERT_EQ (g.layer.lastPieceTrace.back().pass, 2);
        g.context.region = PixelRect (125.0f, 60.0f, 138.0f, 80.0f);
        g.layer.render (g.context);
        int differs = 0;
        for (int y = 62; y <= 78; ++y)
            for (int x = 127; x <= 136; ++x)
                differs += g.layer.workImage->getPixel (x, y) != whole->getPixel (x, y) ? 1 : 0;
        EXPECT_EQ (differs, 0);
    }

    // A region no shadow reaches: the outside unchanged, the inside shrunk by 2 cleared.
    markAndRender (PixelRect (150.0f, 2.0f, 190.0f, 12.0f));
    EXPECT_TRUE (f.layer.lastPieceTrace.empty());
    EXPECT_EQ (f.layer.workImage->getPixel (170, 7), 0u);
    EXPECT_EQ (f.layer.workImage->getPixel (151, 7), marker);
    EXPECT_EQ (f.layer.workImage->getPixel (60, 40), marker);

    // The unset region is no region: nothing is drawn and nothing changes.
    markAndRender (PixelRect::empty());
    EXPECT_EQ (f.layer.workImage->getPixel (170, 7), marker);
}

namespace
{
/** Four faded, curled pieces of 200 x 140, the third lying on the first; the fourth half-covers its pixels
    all over (translucent, turned so its edges cut pixels). */
void addFourFadedPieces (PuzzleFixture& f, float grain)
{
    f.addPiece (70.0f, 70.0f, 120, 255, 6);
    f.addPiece (150.0f, 60.0f, 50, 200, 7);
    f.addPiece (110.0f, 100.0f, 60, 255, 8);
    f.addPiece (170.0f, 110.0f, 44, 120, 9)->orientation = 0.4;
    for (auto* tile : f.layer.tiles)
    {
        tile->paperFade = 0.7f;
        tile->curl = 0.3f;
        tile->grain = grain;
        tile->update();
    }
}
} // namespace

// A drag renders small regions again and again, with what earlier renders learnt of the pieces: whatever
// those renders were and whatever moved since, each region keeps what a full render of the same layout
// draws there.
TEST (PuzzlePiecesRender, RegionsAfterOtherRendersAndMovesMatchTheFullRender)
{
    const auto build = [] (PuzzleFixture& f) { addFourFadedPieces (f, 0.0f); };
    PuzzleFixture f (200, 140), reference (200, 140);
    build (f);
    build (reference);

    const auto expectRegionAsFull = [&] (PixelRect region, const char* step)
    {
        reference.context.region = PixelRect::wholeImage (200, 140);
        const auto full = reference.renderCopy();
        f.context.region = region;
        f.layer.render (f.context);
        int differs = 0;
        for (int y = (int) region.top + 2; y <= (int) region.bottom - 2; ++y)
            for (int x = (int) region.left + 2; x <= (int) region.right - 2; ++x)
                differs += f.layer.workImage->getPixel (x, y) != full->getPixel (x, y) ? 1 : 0;
        EXPECT_EQ (differs, 0) << step;
    };
    const auto moveBoth = [&] (int index, float x, float y)
    {
        f.moveTo (f.layer.tiles[(size_t) index], x, y);
        reference.moveTo (reference.layer.tiles[(size_t) index], x, y);
    };

    // Partial renders first: the rows below each one stay unknown until a later region needs them.
    expectRegionAsFull (PixelRect (40.0f, 10.0f, 70.0f, 30.0f), "top first");
    expectRegionAsFull (PixelRect (20.0f, 100.0f, 60.0f, 130.0f), "then lower");
    expectRegionAsFull (PixelRect (125.0f, 60.0f, 138.0f, 80.0f), "then right");
    expectRegionAsFull (PixelRect (130.0f, 120.0f, 150.0f, 139.0f), "beside the turned piece");
    // A moved piece is learnt afresh, and the pieces it left are drawn as they are now.
    moveBoth (0, 80.0f, 64.0f);
    expectRegionAsFull (PixelRect (120.0f, 40.0f, 150.0f, 75.0f), "after a move");
    moveBoth (0, 80.45f, 64.3f); // within the same pixel bounds
    expectRegionAsFull (PixelRect (120.0f, 40.0f, 150.0f, 75.0f), "after a move inside a pixel");
    moveBoth (1, 40.0f, 100.0f);
    expectRegionAsFull (PixelRect (20.0f, 80.0f, 70.0f, 130.0f), "onto another piece");
    expectRegionAsFull (PixelRect (0.0f, 0.0f, 199.0f, 139.0f), "whole");
}

// A full render keeps each piece's whole pass, and the regions after it lay the kept pixels of every
// piece whose inputs are unchanged: whatever changed since, the region keeps what a full render of the
// new state draws there, and a change leaves out of the kept pixels every piece it reaches.
TEST (PuzzlePiecesRender, RegionsLayKeptPassesOnlyOfUnchangedPieces)
{
    const auto build = [] (PuzzleFixture& f) { addFourFadedPieces (f, 0.5f); };
    const PixelRect region (60.0f, 40.0f, 185.0f, 125.0f);
    const auto onePiece = [] (std::function<void (PhotoJoinerPlacement&)> change)
    {
        return [change] (PuzzleFixture& f)
        {
            // The first piece lies on none: it is drawn in the first pass, whose passes are kept.
            change (*f.layer.tiles[0]);
            f.layer.tiles[0]->update();
        };
    };
    struct Change
    {
        const char* what;
        std::function<void (PuzzleFixture&)> apply;
        bool onePieceOnly;
    };
    const Change changes[] {
        { "a piece's paper fade", onePiece ([] (PhotoJoinerPlacement& p) { p.paperFade = 0.2f; }), true },
        { "a piece's colours", onePiece ([] (PhotoJoinerPlacement& p) { p.colorVariation = 0.6f; }), true },
        { "a piece's contrast", onePiece ([] (PhotoJoinerPlacement& p) { p.contrastVariation = 0.5f; }), true },
        { "a piece's grain", onePiece ([] (PhotoJoinerPlacement& p) { p.grain = 0.1f; }), true },
        { "a piece's curl", onePiece ([] (PhotoJoinerPlacement& p) { p.curl = 0.8f; }), true },
        { "a piece's seed", onePiece ([] (PhotoJoinerPlacement& p) { p.seed = 31; }), true },
        { "a piece's fade colour",
          onePiece (
              [] (PhotoJoinerPlacement& p) {
                  p.paperFadeColor = { 255, 90, 10, 10 };
              }),
          true },
        { "a piece moved", onePiece ([] (PhotoJoinerPlacement& p) { p.center = QuadPoint (73.0f, 71.0f); }), true },
        { "a piece's photo moved",
          onePiece (
              [] (PhotoJoinerPlacement& p)
              {
                  p.imagePlacement.center.x += 3.0f;
                  p.imagePlacement.update();
              }),
          true },
        { "the backdrop",
          [] (PuzzleFixture& f) {
              f.layer.tileBackgroundColor = { 255, 20, 200, 40 };
          },
          false },
        { "the bevel", [] (PuzzleFixture& f) { f.layer.bevelSize = 0.9f; }, false },
        { "the grain's seed", [] (PuzzleFixture& f) { f.layer.settings->seed = 0.6f; }, false },
        { "the photo's bytes, in place",
          [] (PuzzleFixture& f)
          {
              for (int y = 60; y < 80; ++y)
                  for (int x = 100; x < 120; ++x)
                      f.photo->setPixel (0xff102030u, x, y);
          },
          false },
    };

    int laidUnchanged = -1;
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        PuzzleFixture f (200, 140), reference (200, 140);
        build (f);
        build (reference);
        f.renderCopy(); // keeps the passes
        f.context.region = region;
        f.layer.render (f.context);
        if (laidUnchanged < 0)
            laidUnchanged = f.layer.keptPassesLaid;
        EXPECT_EQ (f.layer.keptPassesLaid, laidUnchanged);
        EXPECT_GE (laidUnchanged, 3);

        change.apply (f);
        change.apply (reference);
        const auto full = reference.renderCopy();
        f.layer.render (f.context);
        EXPECT_EQ (f.layer.keptPassesLaid, change.onePieceOnly ? laidUnchanged - 1 : 0);
        int differs = 0;
        for (int y = (int) region.top + 2; y <= (int) region.bottom - 2; ++y)
            for (int x = (int) region.left + 2; x <= (int) region.right - 2; ++x)
                differs += f.layer.workImage->getPixel (x, y) != full->getPixel (x, y) ? 1 : 0;
        EXPECT_EQ (differs, 0);
    }
}

TEST (PuzzlePiecesRender, SameLayerSameBytes)
{
    PuzzleFixture f (80, 60);
    auto* a = f.addPiece (30.0f, 30.0f, 40, 255, 9);
    a->curl = 0.5f;
    a->paperFade = 0.5f;
    a->contrastVariation = 0.7f;
    a->colorVariation = 0.4f;
    a->saturation = 0.3f;
    f.addPiece (45.0f, 30.0f, 40, 255, 10)->orientation = 0.3;
    const auto first = f.renderCopy();
    EXPECT_TRUE (sameBytes (*first, *f.renderCopy()));
}

//==============================================================================
namespace
{
/** photo + [background] + puzzle in a stack, as the controller builds it. */
struct PuzzleStack
{
    PuzzleStack (int width, int height, bool withBackground) : fixture (width, height), photo (new StaticImageLayer())
    {
        fixture.host.originalImage = fixture.photo.get();
        manager.callback = &fixture.host;
        photo->sourceImage = fixture.photo.get();
        manager.appendLayer (photo);
        if (withBackground)
        {
            background = new BackgroundLayer();
            manager.appendLayer (background);
        }
        manager.appendLayer (&fixture.layer);
    }

    ~PuzzleStack()
    {
        tessaly::test::pumpFor (20); // the posted messages reach the layer while its stack lives
        manager.detachLayer (&fixture.layer);
        fixture.layer.layerManager = nullptr;
        manager.clearLayers (true, true);
    }

    PuzzleFixture fixture;
    LayerManager manager;
    StaticImageLayer* photo;
    BackgroundLayer* background = nullptr;
};
} // namespace

TEST (PuzzlePiecesOutput, TransparentOverThePhotoBackgroundOverABackgroundLayer)
{
    for (const bool withBackground : { false, true })
    {
        PuzzleStack s (80, 60, withBackground);
        s.fixture.addPiece (40.0f, 30.0f, 36, 255, 1);
        auto* out = s.manager.renderLayers (nullptr, false, false);
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->getPixel (2, 2), withBackground ? 0xffffffffu : 0u);
        EXPECT_EQ (out->getPixel (40, 30) & 0xff, 255u); // the piece itself
    }
}

TEST (PuzzlePiecesOutput, EmptyRegionMeansTheWholeBuffer)
{
    PuzzleFixture f (60, 40);
    f.addPiece (30.0f, 20.0f, 30, 255, 2);
    f.context.image = f.photo.get();
    f.layer.renderIfDirty (f.context);
    const SxImageRgbaBytes whole (*f.layer.renderBuffer);

    for (const auto region : { PixelRect::empty(), PixelRect (0.0f, 0.0f, 0.0f, 0.0f) })
    {
        f.layer.renderBuffer->fill (px (255, 7, 7, 7));
        f.context.region = region;
        f.layer.renderIfDirty (f.context);
        EXPECT_TRUE (sameBytes (whole, *f.layer.renderBuffer));
    }
}

TEST (PuzzlePiecesOutput, FullSizeRenderBorrowsTheBufferAndPostsNoUpdate)
{
    PuzzleStack s (90, 60, true);
    s.fixture.addPiece (45.0f, 30.0f, 40, 255, 3);
    s.manager.renderLayers (nullptr, false, false);
    tessaly::test::pumpFor (30);
    const int refreshes = s.fixture.refresh.count;
    EXPECT_GE (refreshes, 1);

    s.manager.fullSizeRender = true;
    s.manager.invalidateAllLayers(); // as the rescale to the full-size image does
    std::unique_ptr<SxImageRgbaBytes> first (s.manager.renderLayers (nullptr, false, true));
    EXPECT_EQ (s.fixture.layer.workImage, nullptr);
    s.fixture.layer.setDirty (true);
    std::unique_ptr<SxImageRgbaBytes> second (s.manager.renderLayers (nullptr, false, true));
    tessaly::test::pumpFor (30);
    EXPECT_EQ (s.fixture.refresh.count, refreshes);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (sameBytes (*first, *second));
    EXPECT_EQ (first->getPixel (2, 2), 0xffffffffu); // the running image was copied in

    s.manager.fullSizeRender = false;
    s.fixture.layer.setDirty (true);
    s.manager.renderLayers (nullptr, false, false);
    EXPECT_NE (s.fixture.layer.workImage, nullptr);
}

TEST (PuzzlePiecesOutput, DragPreviewOnlyWithTheMoveToolInInteractiveRenders)
{
    PuzzleFixture f (60, 40);
    auto* piece = f.addPiece (30.0f, 20.0f, 30, 0, 4); // no mask: k = 255 over its whole quad
    piece->isSelected = true;
    f.layer.renderIfDirty (f.context);
    const SxImageRgbaBytes plain (*f.layer.renderBuffer);

    // The real move-image tool, as the tool bar makes it.
    auto moveTool = LayerToolMakers::makePlacementTool (LayerPlacementToolKind::moveImage, "moveImageTool", f.layer);
    f.layer.moveImageTool = moveTool.get();
    piece->imagePlacement.center.x += 10.0f; // the photo dragged inside the piece
    piece->imagePlacement.update();

    f.context.interactive = true;
    f.layer.renderIfDirty (f.context); // tool inactive
    EXPECT_TRUE (sameBytes (plain, *f.layer.renderBuffer));

    moveTool->setActive (true);
    f.context.interactive = false;
    f.layer.renderIfDirty (f.context); // not interactive
    EXPECT_TRUE (sameBytes (plain, *f.layer.renderBuffer));

    f.context.interactive = true;
    f.layer.renderIfDirty (f.context);
    EXPECT_EQ (f.layer.renderBuffer->getPixel (30, 20), f.photo->getPixel (20, 20));
    EXPECT_EQ (f.layer.renderBuffer->getPixel (16, 6), f.photo->getPixel (6, 6));
    f.layer.moveImageTool = nullptr;
}

TEST (PuzzlePiecesWizardPreview, PalePhotoAndSheetThenOverlay)
{
    ServedPack pack (puzzleTilePack());
    PuzzleFixture f (120, 80);
    f.layer.settings->tileRatio = 0;
    f.layer.wizardPreviewActive = true;
    f.layer.renderIfDirty (f.context);
    ASSERT_NE (f.layer.workImage, nullptr);
    ASSERT_NE (f.layer.wizardPreviewImage, nullptr);

    // The photo at 0.35 over white.
    const auto w = f.layer.workImage->getPixel (50, 30);
    const auto p = f.photo->getPixel (50, 30);
    for (int shift : { 8, 16, 24 })
        EXPECT_NEAR ((double) ((w >> shift) & 0xff), 255.0 * 0.65 + (double) ((p >> shift) & 0xff) * 0.35, 1.5);
    EXPECT_EQ (w & 0xff, 255u);

    // The sheet inside its footprint, nothing outside it.
    const auto& preview = *f.layer.wizardPreviewImage;
    std::unique_ptr<SxImageAlphaByte> sheet (f.layer.buildShapeSheet());
    ASSERT_NE (sheet, nullptr);
    const auto footprint = PuzzleSheetPasses::getFootprintRect (sheet->getWidth(), sheet->getHeight(), 120, 80);
    int outside = 0, lightInside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto v = preview.getRow (y)[x];
            const bool in = (float) x >= footprint.left && (float) x <= footprint.right && (float) y >= footprint.top &&
                            (float) y <= footprint.bottom;
            outside += ! in && v != 0 ? 1 : 0;
            lightInside += in && v > 150 ? 1 : 0;
        }
    EXPECT_EQ (outside, 0);
    EXPECT_GT (lightInside, (int) ((footprint.right - footprint.left) * (footprint.bottom - footprint.top) / 3.0f));

    // The normal output is the running image alone (here the photo: transparent).
    EXPECT_EQ (f.layer.renderBuffer->getPixel (50, 30), 0u);
}

TEST (PuzzlePiecesWizardPreview, OverlayWeightsConformShapeAndCutouts)
{
    PuzzleFixture f (100, 80);
    f.layer.wizardPreviewActive = true;
    f.layer.ensureRenderBuffer (f.context);
    f.layer.ensureWorkImage (f.context);
    const juce::uint32 colour = px (200, 250, 100, 50);
    f.layer.workImage->fill (colour);
    f.layer.wizardPreviewImage = makeSxImage<SxImageAlphaByte> (100, 80);
    std::memset (f.layer.wizardPreviewImage->getRow (0), 255, 100 * 80);

    // The conform mask: its left half 255, its right half 0; placed on (20..59, 20..59) turned by 45 degrees,
    // so its bounds hold points outside it.
    auto& puzzle = f.layer.getPuzzleSettings();
    auto conform = makeSxImage<SxImageAlphaByte> (40, 40);
    for (int y = 0; y < 40; ++y)
        std::memset (conform->getRow (y), 255, 20);
    puzzle.setConformShape (conform.get());
    conform.reset();
    puzzle.conformPlacement.center = QuadPoint (40.0f, 40.0f);
    puzzle.conformPlacement.scale = QuadPoint (40.0f, 40.0f);
    puzzle.conformPlacement.orientation = juce::MathConstants<double>::pi / 4.0;

    auto* cutout = new LayoutPuzzlePiecesPlacement();
    cutout->center = QuadPoint (85.0f, 70.0f);
    cutout->scale = QuadPoint (10.0f, 10.0f);
    auto cutoutMask = makeSxImage<SxImageAlphaByte> (10, 10);
    std::memset (cutoutMask->getRow (0), 100, 100);
    cutout->setShapeMask (cutoutMask.get());
    cutoutMask.reset();
    f.layer.layoutTiles.add (cutout);

    f.context.region = PixelRect::wholeImage (100, 80);
    // A point of the mask's left half where the preview byte is 128.
    int hx = -1, hy = -1;
    for (int y = 30; y < 50 && hx < 0; ++y)
        for (int x = 30; x < 50 && hx < 0; ++x)
        {
            float u = (float) x, v = (float) y;
            puzzle.conformPlacement.update();
            puzzle.conformPlacement.mapToUnit (u, v);
            if (u > 0.1f && u < 0.4f && v > 0.1f && v < 0.9f)
            {
                hx = x;
                hy = y;
            }
        }
    ASSERT_GE (hx, 0);
    f.layer.wizardPreviewImage->getRow (hy)[hx] = 128;

    auto* out = f.layer.renderOverlay (f.context);
    ASSERT_EQ (out, f.layer.renderBuffer);

    const auto expected = [&] (juce::uint32 e)
    {
        juce::uint8 d[4] { 255, 0, 0, 0 }, s[4];
        for (int i = 0; i < 4; ++i)
            s[i] = (juce::uint8) (colour >> (8 * i));
        drawOver (d, s, e);
        return px (d[0], d[1], d[2], d[3]);
    };
    // Find points by where they map in the conform mask.
    const auto conformPoint = [&] (int x, int y)
    {
        float u = (float) x, v = (float) y;
        puzzle.conformPlacement.mapToUnit (u, v);
        return QuadPoint (u * 40.0f, v * 40.0f);
    };
    int checkedIn = 0, checkedZero = 0, checkedOutside = 0;
    const auto bounds = puzzle.conformPlacement.getBounds();
    for (int y = (int) bounds.top; y <= (int) bounds.bottom; ++y)
        for (int x = (int) bounds.left; x <= (int) bounds.right; ++x)
        {
            if (x == hx && y == hy)
                continue;
            const auto m = conformPoint (x, y);
            const bool inside = m.x >= 0.0f && m.x < 40.0f && m.y >= 0.0f && m.y < 40.0f;
            const auto got = out->getPixel (x, y);
            if (inside && m.x < 19.0f)
                checkedIn += got == expected (div255 (254u * 200u)) ? 1 : 0; // byte 255 weighs 254
            else if (inside && m.x > 21.0f)
                checkedZero += got == expected (div255 (38u * 200u)) ? 1 : 0; // byte 0 weighs 38
            else if (! inside)
                checkedOutside += got == expected ((juce::uint32) (200 * 0.15f)) ? 1 : 0; // 15 %
        }
    EXPECT_GT (checkedIn, 300);
    EXPECT_GT (checkedZero, 300);
    EXPECT_GT (checkedOutside, 300);
    EXPECT_EQ (out->getPixel (5, 5), 0x000000ffu); // outside the bounds: black

    // The preview byte weighs the pixel.
    EXPECT_EQ (out->getPixel (hx, hy), expected (div255 (128u * div255 (254u * 200u))));

    // Cut-outs in red at trunc (byte x 0.7).
    juce::uint8 red[4] { 255, 0, 0, 0 };
    const juce::uint8 solidRed[4] { 255, 255, 0, 0 };
    drawOver (red, solidRed, 70);
    EXPECT_EQ (out->getPixel (85, 70), px (red[0], red[1], red[2], red[3]));

    // Without the preview mask: black and the red cut-outs only.
    f.layer.releaseGrainCache();
    f.layer.wizardPreviewImage.reset();
    f.layer.renderOverlay (f.context);
    EXPECT_EQ (out->getPixel (40, 40), 0x000000ffu);
    EXPECT_EQ (out->getPixel (85, 70), px (red[0], red[1], red[2], red[3]));

    // With the preview off the overlay leaves the buffer as it is.
    f.layer.wizardPreviewActive = false;
    const juce::uint32 marker = px (255, 1, 2, 3);
    out->fill (marker);
    EXPECT_EQ (f.layer.renderOverlay (f.context), out);
    EXPECT_EQ (out->getPixel (40, 40), marker);
}

//==============================================================================
namespace
{
juce::uint64 fnv1a (const SxImageRgbaBytes& image)
{
    juce::uint64 hash = 14695981039346656037ull;
    const auto* bytes = image.getRow (0);
    for (size_t i = 0, n = (size_t) image.getWidth() * (size_t) image.getHeight() * 4; i < n; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

/** photo + background + Pro puzzle as the controller builds them, on the working image (the host gets the
    original), seeded as the pinned renders are. */
PuzzlePiecesPro* buildControllerStack (LayerManager& manager, TestLayerHost& host, SxImageRgbaBytes* working,
                                       SxImageRgbaBytes* original, int style)
{
    host.photo = working;
    host.originalImage = original;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = working;
    manager.appendLayer (photoLayer);
    manager.appendLayer (new BackgroundLayer());
    seedSystemRandom (7);
    auto* puzzle = new PuzzlePiecesPro();
    puzzle->settings->tileRatio = style;
    puzzle->settings->tileSize = 0.4f;
    puzzle->settings->seed = 0.375f;
    manager.appendLayer (puzzle);
    for (auto* layer : manager.getLayers())
        layer->layerCallback = &host;
    return puzzle;
}
} // namespace

// Regression pins of whole renders: building.jpg at 1200 x 800 with the product pack, photo + background +
// puzzle built as the controller builds them, at working size (1401 x 934) and at full size.
TEST (PuzzlePiecesPinned, PreviewAndFullSizeRenders)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    const auto decoded = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (decoded.isValid());

    struct Pin
    {
        int style;
        juce::uint64 preview, fullSize;
    };
    for (const auto pin : { Pin { 0, 11538207111899479174ull, 14624442725450761669ull },
                            Pin { 2, 14164510879935734617ull, 18141278003284214645ull } })
    {
        auto original = makeSxImage<SxImageRgbaBytes> (decoded);
        original->resizeImage (1200, 800, 1);
        auto working = makeSxImage<SxImageRgbaBytes> (1401, 934);
        working->resampleRect (*original, PixelRect::wholeImage (1200, 800), PixelRect::wholeImage (1401, 934), 1);

        TestLayerHost host;
        LayerManager manager;
        auto* puzzle = buildControllerStack (manager, host, working.get(), original.get(), pin.style);
        auto* photoLayer = dynamic_cast<StaticImageLayer*> (manager.getLayers().front());
        ASSERT_NE (photoLayer, nullptr);

        auto* preview = manager.renderLayers (nullptr, false, false);
        ASSERT_NE (preview, nullptr);
        EXPECT_GT (puzzle->tiles.size(), 50u);
        const auto previewHash = fnv1a (*preview);

        manager.fullSizeRender = true;
        photoLayer->sourceImage = original.get();
        manager.rescaleLayersToImage (working.get(), original.get());
        std::unique_ptr<SxImageRgbaBytes> full (manager.renderLayers (nullptr, false, true));
        manager.rescaleLayersFromImage (working.get(), original.get());
        photoLayer->sourceImage = working.get();
        manager.fullSizeRender = false;
        ASSERT_NE (full, nullptr);
        ASSERT_EQ (full->getWidth(), 1200);
        const auto fullHash = fnv1a (*full);

        tessaly::test::writeImageForReview (full->createJuceImage(),
                                            "puzzle-pinned-style" + juce::String (pin.style) + ".png");
        EXPECT_EQ (previewHash, pin.preview);
        EXPECT_EQ (fullHash, pin.fullSize);

        tessaly::test::pumpFor (20);
        manager.clearLayers (true, true);
        working.reset();
    }
}

// A caller that wants only the full-size image (the command-line render) makes the pieces without the
// working-size render: the full-size render must still give the pinned bytes, and a second call must not
// make the pieces again.
TEST (PuzzlePiecesPinned, FullSizeRenderAfterPiecesMadeWithoutAWorkingSizeRender)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    const auto decoded = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (decoded.isValid());

    for (const auto& [style, pinned] :
         { std::pair { 0, 14624442725450761669ull }, std::pair { 2, 18141278003284214645ull } })
    {
        auto original = makeSxImage<SxImageRgbaBytes> (decoded);
        original->resizeImage (1200, 800, 1);
        auto working = makeSxImage<SxImageRgbaBytes> (1401, 934);
        working->resampleRect (*original, PixelRect::wholeImage (1200, 800), PixelRect::wholeImage (1401, 934), 1);

        TestLayerHost host;
        LayerManager manager;
        auto* puzzle = buildControllerStack (manager, host, working.get(), original.get(), style);
        auto* photoLayer = dynamic_cast<StaticImageLayer*> (manager.getLayers().front());
        ASSERT_NE (photoLayer, nullptr);

        puzzle->makePendingPieces();
        ASSERT_GT (puzzle->tiles.size(), 50u);
        const auto* firstPiece = puzzle->tiles.front();
        puzzle->makePendingPieces();
        EXPECT_EQ (puzzle->tiles.front(), firstPiece) << "the pieces were made again";

        manager.fullSizeRender = true;
        photoLayer->sourceImage = original.get();
        manager.rescaleLayersToImage (working.get(), original.get());
        std::unique_ptr<SxImageRgbaBytes> full (manager.renderLayers (nullptr, false, true));
        manager.rescaleLayersFromImage (working.get(), original.get());
        photoLayer->sourceImage = working.get();
        manager.fullSizeRender = false;
        ASSERT_NE (full, nullptr);
        EXPECT_EQ (fnv1a (*full), pinned) << "style " << style;

        tessaly::test::pumpFor (20);
        manager.clearLayers (true, true);
        working.reset();
    }
}

// A drag on a real puzzle: regions rendered between moves of one piece keep what a full render of the same
// layout draws there, near the piece and at the image's edges alike.
TEST (PuzzlePiecesPinned, DragRegionsKeepTheFullRender)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    const auto decoded = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (decoded.isValid());
    auto working = makeSxImage<SxImageRgbaBytes> (1401, 934);
    {
        SxImageRgbaBytes original (decoded);
        working->resampleRect (original, PixelRect::wholeImage (original.getWidth(), original.getHeight()),
                               PixelRect::wholeImage (1401, 934), 1);
    }

    TestLayerHost host;
    LayerManager manager;
    auto* puzzle = buildControllerStack (manager, host, working.get(), working.get(), 0);

    ASSERT_NE (manager.renderLayers (nullptr, false, false), nullptr);
    ASSERT_GT (puzzle->tiles.size(), 50u);
    auto* dragged = puzzle->tiles[puzzle->tiles.size() / 2];

    struct Step
    {
        float dx, dy;
        PixelRect region;
    };
    const auto c = dragged->center;
    std::unique_ptr<SxImageRgbaBytes> lastRegion, lastFull;
    int index = 0;
    for (const auto& step :
         { Step { 0.0f, 0.0f, PixelRect (c.x - 150.0f, c.y - 150.0f, c.x + 149.0f, c.y + 149.0f) },
           Step { 7.0f, 3.0f, PixelRect (c.x - 143.0f, c.y - 147.0f, c.x + 156.0f, c.y + 152.0f) },
           Step { 40.0f, -25.0f, PixelRect (c.x - 110.0f, c.y - 175.0f, c.x + 189.0f, c.y + 124.0f) },
           Step { 40.0f, -25.0f, PixelRect (0.0f, 0.0f, 299.0f, 299.0f) },
           Step { 40.0f, -25.0f, PixelRect (1101.0f, 634.0f, 1400.0f, 933.0f) } })
    {
        dragged->center = QuadPoint (c.x + step.dx, c.y + step.dy);
        dragged->imagePlacement.center = dragged->center;
        dragged->update();
        dragged->imagePlacement.update();
        manager.invalidateFromLayer (puzzle, false);
        auto* region = manager.renderLayers (&step.region, true, false);
        ASSERT_NE (region, nullptr);
        lastRegion = std::make_unique<SxImageRgbaBytes> (*region);

        manager.invalidateFromLayer (puzzle, false);
        lastFull = std::make_unique<SxImageRgbaBytes> (*manager.renderLayers (nullptr, false, false));
        // Kept: the region shrunk by 2, but to the image's edge on the sides that reach it.
        const auto& r = step.region;
        const int top = r.top <= 0.0f ? 0 : (int) std::ceil (r.top + 2.0f);
        const int left = r.left <= 0.0f ? 0 : (int) std::ceil (r.left + 2.0f);
        const int bottom = r.bottom >= 933.0f ? 933 : (int) std::floor (r.bottom - 2.0f);
        const int right = r.right >= 1400.0f ? 1400 : (int) std::floor (r.right - 2.0f);
        int differing = 0, compared = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x, ++compared)
                differing += lastRegion->getPixel (x, y) != lastFull->getPixel (x, y) ? 1 : 0;
        EXPECT_GT (compared, 10000);
        EXPECT_EQ (differing, 0) << "region at " << step.region.left << ", " << step.region.top;

        // The long move at the image's top: the region drawn over what the drag showed before, and the
        // full render, for a person to compare.
        if (index++ == 2)
        {
            tessaly::test::writeImageForReview (lastRegion->createJuceImage(), "puzzle-drag-region.png");
            tessaly::test::writeImageForReview (lastFull->createJuceImage(), "puzzle-drag-full.png");
        }
    }

    tessaly::test::pumpFor (20);
    manager.clearLayers (true, true);
}
