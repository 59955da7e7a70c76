// The puzzle's renders on the kept threads must give the bytes of the same render on one thread: pieces
// side by side, their pixels laid in drawing order, the overlap tests, the grain and the passes in bands.

#include "layers_support/TestLayerHost.h"
#include "../TestPacks.h"
#include "PuzzleTestPacks.h"

#include "canvas/SxPlacementTool.h"
#include "harness/TestHarness.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxSharedRandom.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerManager.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
/** Sets the scheduler's thread limit while it lives. */
struct ThreadLimit
{
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

std::vector<juce::uint8> bytesOf (const SxImageRgbaBytes& image)
{
    const auto* bytes = image.getRow (0);
    return { bytes, bytes + (size_t) image.getWidth() * (size_t) image.getHeight() * 4 };
}

/** What one stack renders: the working-size render, a drag region after one piece moved onto its
    neighbours (so some pieces take the second pass), and the full-size render of that layout. */
struct Renders
{
    std::vector<juce::uint8> preview, region, fullSize;
    size_t pieces = 0, secondPass = 0;
};

/** photo + background + Pro puzzle over the photo at working size workingWidth x workingHeight (the original
    half again as large), rendered with the scheduler limited to threads. */
Renders renderStack (const juce::Image& decoded, int workingWidth, int workingHeight, int threads, int style)
{
    ThreadLimit limit (threads);
    Renders out;
    const int originalWidth = workingWidth * 3 / 2, originalHeight = workingHeight * 3 / 2;
    const auto originalRef = makeSxImage<SxImageRgbaBytes> (decoded);
    auto* original = originalRef.get();
    original->resizeImage (originalWidth, originalHeight, 1);
    const auto workingRef = makeSxImage<SxImageRgbaBytes> (workingWidth, workingHeight);
    auto* working = workingRef.get();
    working->resampleRect (*original, PixelRect::wholeImage (originalWidth, originalHeight),
                           PixelRect::wholeImage (workingWidth, workingHeight), 1);

    TestLayerHost host;
    host.photo = working;
    host.originalImage = original;
    LayerManager manager;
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

    if (auto* preview = manager.renderLayers (nullptr, false, false))
        out.preview = bytesOf (*preview);
    out.pieces = puzzle->tiles.size();

    if (! puzzle->tiles.empty())
    {
        // Moved a third of its size onto its neighbours, turned a little: it and the pieces above it overlap.
        auto* moved = puzzle->tiles[puzzle->tiles.size() / 3];
        moved->center = QuadPoint (moved->center.x + moved->scale.x / 3.0f, moved->center.y + moved->scale.y / 4.0f);
        moved->orientation += 0.2;
        moved->imagePlacement.center = moved->center;
        moved->update();
        moved->imagePlacement.update();
        const PixelRect region (moved->center.x - 60.0f, moved->center.y - 60.0f, moved->center.x + 59.0f,
                                moved->center.y + 59.0f);
        manager.invalidateFromLayer (puzzle, false);
        if (auto* partial = manager.renderLayers (&region, true, false))
            out.region = bytesOf (*partial);
        for (const auto& trace : puzzle->lastPieceTrace)
            out.secondPass += trace.pass == 2 ? 1 : 0;
    }

    manager.fullSizeRender = true;
    photoLayer->sourceImage = original;
    manager.rescaleLayersToImage (working, original);
    std::unique_ptr<SxImageRgbaBytes> full (manager.renderLayers (nullptr, false, true));
    manager.rescaleLayersFromImage (working, original);
    photoLayer->sourceImage = working;
    manager.fullSizeRender = false;
    if (full != nullptr)
        out.fullSize = bytesOf (*full);

    tessaly::test::pumpFor (10);
    manager.clearLayers (true, true);
    return out;
}
} // namespace

TEST (PuzzleRenderThreads, OneTwoAndFifteenThreadsGiveTheSameBytes)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    const auto decoded = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (decoded.isValid());

    for (const int style : { 0, 2 })
    {
        const auto single = renderStack (decoded, 360, 240, 1, style);
        ASSERT_GT (single.pieces, 20u);
        EXPECT_GT (single.secondPass, 0u); // the moved piece and those above it
        ASSERT_FALSE (single.preview.empty());
        ASSERT_FALSE (single.region.empty());
        ASSERT_EQ (single.fullSize.size(), (size_t) 540 * 360 * 4);
        for (const int threads : { 2, 15 })
        {
            const auto banded = renderStack (decoded, 360, 240, threads, style);
            EXPECT_EQ (banded.pieces, single.pieces);
            EXPECT_TRUE (banded.preview == single.preview) << "preview, style " << style << ", " << threads;
            EXPECT_TRUE (banded.region == single.region) << "region, style " << style << ", " << threads;
            EXPECT_TRUE (banded.fullSize == single.fullSize) << "full size, style " << style << ", " << threads;
        }
    }
}

// A one-pixel photo (no piece fits on it) renders as on one thread and leaves the threads idle for the next.
TEST (PuzzleRenderThreads, OnePixelPhotoAsOnOneThread)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    juce::Image pixel (juce::Image::ARGB, 1, 1, true);
    pixel.setPixelAt (0, 0, juce::Colours::orange);
    const auto single = renderStack (pixel, 1, 1, 1, 0);
    const auto banded = renderStack (pixel, 1, 1, 15, 0);
    EXPECT_TRUE (banded.preview == single.preview);
    EXPECT_TRUE (banded.region == single.region);
    EXPECT_TRUE (banded.fullSize == single.fullSize);
    EXPECT_EQ (banded.pieces, single.pieces);
}

// The canvas paints the placement tool's overlay on its own thread while the render thread makes the
// pieces: the tool must see no pieces or all of them, never the list while it is being filled.
TEST (PuzzleRenderThreads, ToolsSeeNoPiecesOrAllWhileARenderMakesThem)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    const auto decoded = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (decoded.isValid());
    const auto photoRef = makeSxImage<SxImageRgbaBytes> (decoded);
    photoRef->resizeImage (360, 240, 1);

    TestLayerHost host;
    host.photo = photoRef.get();
    host.originalImage = photoRef.get();
    LayerManager manager;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = photoRef.get();
    manager.appendLayer (photoLayer);
    auto* puzzle = new PuzzlePiecesPro();
    puzzle->settings->tileSize = 0.4f;
    manager.appendLayer (puzzle);
    for (auto* layer : manager.getLayers())
        layer->layerCallback = &host;
    SxPlacementTool tool ("placementTool", juce::Image(), juce::Image(), juce::Image());
    puzzle->placementTool = &tool;

    std::set<size_t> seen;
    size_t made = 0;
    for (int round = 0; round < 6; ++round)
    {
        // New pieces at each render: the list starts empty and is filled on this thread.
        puzzle->resetForNewSourceImage (photoRef.get(), false);
        puzzle->settings->seed = 0.1f * (float) (round + 1);
        std::atomic<bool> rendering { true };
        std::thread painter (
            [&]
            {
                while (rendering.load())
                    seen.insert (puzzle->getPlacementsForTool (&tool).size());
            });
        manager.invalidateFromLayer (puzzle, false);
        manager.renderLayers (nullptr, false, false);
        rendering = false;
        painter.join();
        made = puzzle->tiles.size();
        ASSERT_GT (made, 20u);
        for (const auto size : seen)
            EXPECT_TRUE (size == 0 || size == made) << size << " of " << made << " pieces";
        seen.clear();
    }

    puzzle->placementTool = nullptr;
    tessaly::test::pumpFor (10);
    manager.clearLayers (true, true);
}
