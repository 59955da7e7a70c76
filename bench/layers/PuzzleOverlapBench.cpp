// Which pieces lie on a lower piece: every piece against every piece before it, on a sheet-like grid
// whose quads overlap their neighbours as knobbed pieces do.

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"
#include "layers/PuzzlePieces/PieceOverlapCache.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** That many pieces laid out as a sheet over the working image, each reaching into its neighbours. */
struct Sheet
{
    static constexpr int width = 1401, height = 934;

    explicit Sheet (int count)
        : columns ((int) std::ceil (std::sqrt ((double) count * width / height))),
          rows ((count + columns - 1) / columns), cellW ((float) width / (float) columns),
          cellH ((float) height / (float) rows)
    {
    }

    QuadPoint centre (int i) const
    {
        return { ((float) (i % columns) + 0.5f) * cellW, ((float) (i / columns) + 0.5f) * cellH };
    }
    QuadPoint pieceSize() const { return { cellW * 1.4f, cellH * 1.4f }; }

    int columns, rows;
    float cellW, cellH;
};

/** A piece mask: solid body, clear margin where the neighbours' knobs reach, so a fresh sheet has no piece
    on a lower one and every pair is asked. */
SxImageRef<SxImageAlphaByte> makeSheetMask()
{
    auto mask = makeSxImage<SxImageAlphaByte> (64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            mask->getRow (y)[x] = (x >= 12 && x < 52 && y >= 12 && y < 52) ? 255 : 0;
    return mask;
}
} // namespace

static void BM_PuzzleOverlapsLowerPieces (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const Sheet sheet (count);
    auto mask = makeSheetMask();

    std::vector<SxTransform> pieces ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& quad = pieces[(size_t) i];
        quad.center = sheet.centre (i);
        quad.scale = sheet.pieceSize();
        quad.update();
    }

    std::int64_t pairs = 0;
    for (auto _ : state)
    {
        int onLower = 0;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < i; ++j)
            {
                ++pairs;
                if (piecesOverlapThroughMasks (pieces[(size_t) i], mask.get(), pieces[(size_t) j], mask.get(),
                                               Sheet::width, Sheet::height))
                {
                    ++onLower;
                    break;
                }
            }
        benchmark::DoNotOptimize (onLower);
    }
    mask.reset();
    state.counters["ns/pair"] =
        benchmark::Counter ((double) pairs * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PuzzleOverlapsLowerPieces)
    ->Arg (100)
    ->Arg (300)
    ->Arg (1000)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// The same sheet as a drag asks it of the layer: every piece again after one piece moved a pixel, through
// the cache that keeps the answers of the pairs that did not change.
static void BM_PuzzleOverlapsLowerPiecesCachedDrag (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const Sheet sheet (count);
    auto mask = makeSheetMask();

    std::vector<std::unique_ptr<PuzzlePiecesPlacement>> pieces;
    std::vector<PhotoJoinerPlacement*> tiles;
    for (int i = 0; i < count; ++i)
    {
        pieces.push_back (std::make_unique<PuzzlePiecesPlacement>());
        auto& piece = *pieces.back();
        piece.center = sheet.centre (i);
        piece.scale = sheet.pieceSize();
        piece.SxTransform::update();
        piece.setPieceMask (mask.get());
        tiles.push_back (&piece);
    }

    PieceOverlapCache cache;
    auto& dragged = *pieces[(size_t) count / 2];
    int step = 0;
    for (auto _ : state)
    {
        dragged.center.x += (step++ % 2 == 0) ? 1.0f : -1.0f;
        dragged.SxTransform::update();
        int onLower = 0;
        for (const auto* tile : tiles)
            onLower += cache.overlapsLowerPieces (tiles, *tile, Sheet::width, Sheet::height) ? 1 : 0;
        benchmark::DoNotOptimize (onLower);
    }
}
BENCHMARK (BM_PuzzleOverlapsLowerPiecesCachedDrag)
    ->Arg (100)
    ->Arg (300)
    ->Arg (1000)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
