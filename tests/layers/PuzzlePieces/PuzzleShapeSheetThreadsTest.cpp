// Shape sheets laid out in row bands give the bytes of one pass on one thread; the layer's kept style tile
// gives the bytes of a fresh one.

#include "PuzzleTestPacks.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "tests/harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using Sheet = std::unique_ptr<SxImageAlphaByte>;

struct ThreadLimit
{
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

bool sameBytes (const SxImageAlphaByte* a, const SxImageAlphaByte* b)
{
    return a != nullptr && b != nullptr && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp (a->getRow (0), b->getRow (0), (size_t) a->getWidth() * (size_t) a->getHeight()) == 0;
}
} // namespace

TEST (PuzzleShapeSheetThreads, EveryStyleLaysOutTheSameBytesOnOneTwoAndFifteenThreads)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid()) << TESSALY_PRODUCT_PACK_FILE;

    struct Case
    {
        int style;
        float size, inset;
        int width, height;
    };
    // Every layout (grid, staggered on a portrait photo, the single round tile), and an inset.
    const Case cases[] = {
        { 0, 0.5f, 0.0f, 1401, 934 },
        { 2, 0.5f, 0.0f, 934, 1401 },
        { 3, 0.0f, 0.16f, 1401, 934 },
        { 4, 1.0f, 0.0f, 1401, 1401 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + std::to_string (c.style) + ", size " + std::to_string (c.size));
        PuzzleTileCache cache;
        Sheet single;
        {
            ThreadLimit limit (1);
            single.reset (PuzzleShapeSheet::build (c.style, c.size, c.inset, c.width, c.height));
        }
        ASSERT_NE (single, nullptr);
        for (const int threads : { 2, 15 })
        {
            ThreadLimit limit (threads);
            const Sheet banded (PuzzleShapeSheet::build (c.style, c.size, c.inset, c.width, c.height, &cache));
            EXPECT_TRUE (sameBytes (banded.get(), single.get())) << threads << " threads";
        }
    }
}

TEST (PuzzleTileCache, TheKeptTileFollowsThePacksBytes)
{
    const auto item = PuzzleShapeSheet::getStyle (0, 0.5f).tileItem;
    PuzzleTileCache cache;
    const auto build = [&] (PuzzleTileCache* kept)
    { return Sheet (PuzzleShapeSheet::build (0, 0.5f, 0.0f, 640, 480, kept)); };

    Sheet first, second;
    {
        PuzzlePack pack ({ { "Puzzle_Shapes", item.toRawUTF8(), dotMask (1500, 1500, 40, 800) } });
        first = build (&cache);
        EXPECT_TRUE (sameBytes (first.get(), build (nullptr).get()));
        EXPECT_TRUE (sameBytes (build (&cache).get(), first.get()));
    }
    {
        // Another pack with other bytes under the same name: the kept tile is not used.
        PuzzlePack pack ({ { "Puzzle_Shapes", item.toRawUTF8(), dotMask (1500, 1500, 20, 800) } });
        second = build (&cache);
        EXPECT_TRUE (sameBytes (second.get(), build (nullptr).get()));
        EXPECT_FALSE (sameBytes (second.get(), first.get()));
    }
    {
        PuzzlePack pack ({ { "Puzzle_Shapes", "another item", dotMask (1500, 1500, 500, 800) } });
        EXPECT_EQ (build (&cache), nullptr);
    }
}
