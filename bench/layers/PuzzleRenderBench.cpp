// The puzzle through the document's stack as the render command drives it (photo + background + Pro puzzle,
// fixed seeds): piece generation by phase, full-size renders per style against one thread, the working-size
// render against a drag's region render, and the peak memory of a 24 MP render.

#include "RenderStack.h"
#include "StackBenchSupport.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "layers/PuzzlePieces/PuzzlePiecesMap.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <map>

namespace
{
using ImagePtr = SxImageRef<SxImageRgbaBytes>;
using MaskPtr = SxImageRef<SxImageAlphaByte>;

/** The product pack, as the program finds it; false when it is not there. */
bool usePack()
{
    static const bool found = []
    {
        setenv ("TESSALY_RESOURCE_PACK", TESSALY_BENCH_PACK_FILE, 0);
        resetResourceIndex();
        registerLayerTypes();
        return getResourceItemCount ("Puzzle_Shapes") > 0;
    }();
    return found;
}

/** The pack and the photo at 6000 x 4000, or none after marking the benchmark skipped. */
ImagePtr puzzleInput (benchmark::State& state, const char* name)
{
    if (! usePack())
    {
        state.SkipWithError ("no product pack");
        return nullptr;
    }
    auto photo = ImagePtr::adopt (makeBenchPhoto (name, 6000, 4000));
    if (photo == nullptr)
        state.SkipWithError ((juce::String (name) + " not found").toRawUTF8());
    return photo;
}

/** photo + background + puzzle of one style with fixed seeds, rendered once at working size (which cuts
    the pieces). */
struct PuzzleDocument
{
    PuzzleDocument (SxImageRgbaBytes& photo, int style) : stack (photo)
    {
        seedSystemRandom (7);
        stack.addLayer (createLayerFromClassName ("BackgroundLayer"));
        puzzle = dynamic_cast<PuzzlePieces*> (createLayerFromClassName ("PuzzlePiecesPro"));
        puzzle->settings->tileRatio = style;
        puzzle->settings->tileSize = 0.5f;
        puzzle->settings->seed = 0.375f;
        stack.addLayer (puzzle);
        stack.renderWorkingSize();
    }

    RenderStack stack;
    PuzzlePieces* puzzle = nullptr;
};

/** Sets the thread limit of the render's scheduler while it lives. */
struct ThreadLimit
{
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

/** Real and CPU seconds (every thread of the process) of one full-size render of the document. */
std::pair<double, double> timeFullSizeRender (PuzzleDocument& document)
{
    const double cpu = processCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto result = ImagePtr::adopt (document.stack.renderFullSize());
    benchmark::DoNotOptimize (result.get());
    return { (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, processCpuSeconds() - cpu };
}
} // namespace

//==============================================================================
// Piece generation at working size (1401 long side) and at 6000 x 4000, per style, by phase: the sheet, the
// labelling with the extraction of every region, and the whole generation (the rest is the pieces).
static void BM_PuzzleCreateMasks (benchmark::State& state)
{
    const int style = (int) state.range (0);
    const bool fullSize = state.range (1) != 0;
    auto photo = puzzleInput (state, "building.jpg");
    if (photo == nullptr)
        return;

    PuzzleDocument document (*photo, style);
    auto& puzzle = *document.puzzle;
    if (fullSize)
    {
        // As for a full-size render: the work image at the original's size.
        Layer::releaseImage (puzzle.workImage);
        puzzle.workImage = new SxImageRgbaBytes (6000, 4000);
    }

    // The same generation with the scheduler limited to one thread, in the same run.
    double oneThreadSeconds = 0.0;
    {
        ThreadLimit limit (1);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        puzzle.createPuzzleMasks();
        oneThreadSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    double sheetSeconds = 0.0, regionSeconds = 0.0;
    int pieces = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto start = juce::Time::getMillisecondCounterHiRes();
        auto sheet = MaskPtr::adopt (puzzle.buildShapeSheet());
        sheetSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        start = juce::Time::getMillisecondCounterHiRes();
        {
            PuzzlePiecesMap map;
            if (sheet != nullptr)
                map.extractRegions (*sheet);
            benchmark::DoNotOptimize (map.size());
        }
        regionSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.ResumeTiming();

        puzzle.createPuzzleMasks();
        pieces = (int) puzzle.tiles.size();
    }
    const double runs = (double) state.iterations();
    state.counters["sheet_ms"] = sheetSeconds / runs * 1000.0;
    state.counters["label+extract_ms"] = regionSeconds / runs * 1000.0;
    state.counters["pieces"] = pieces;
    state.counters["oneThread_ms"] = oneThreadSeconds * 1000.0;
}
BENCHMARK (BM_PuzzleCreateMasks)
    ->ArgNames ({ "style", "fullSize" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// The full-size render of a 6000 x 4000 photo per style on every core, against the same render with the
// scheduler limited to one thread in the same run: real time ratio ("speedup") and CPU time ratio (the
// threads' extra work). The peers' whole-process times are compared by bench/peers.sh.
static void BM_PuzzleFullSizeRender6000x4000 (benchmark::State& state)
{
    auto photo = puzzleInput (state, "building.jpg");
    if (photo == nullptr)
        return;
    double seconds = 0.0, cpuSeconds = 0.0;
    std::pair<double, double> oneThread;
    int pieces = 0;
    {
        PuzzleDocument document (*photo, (int) state.range (0));
        pieces = (int) document.puzzle->tiles.size();
        // A first render makes what every later one reuses (the grain), so each timed render does the same work.
        timeFullSizeRender (document);
        {
            ThreadLimit limit (1);
            oneThread = timeFullSizeRender (document);
        }
        for (auto _ : state)
        {
            const auto threaded = timeFullSizeRender (document);
            seconds += threaded.first;
            cpuSeconds += threaded.second;
            state.SetIterationTime (threaded.first);
        }
    }
    const double perRender = seconds / (double) state.iterations();
    const double cpuPerRender = cpuSeconds / (double) state.iterations();
    state.counters["pieces"] = pieces;
    state.counters["ms/piece"] = pieces > 0 ? perRender * 1000.0 / pieces : 0.0;
    state.counters["threaded_ms"] = perRender * 1000.0;
    state.counters["oneThread_ms"] = oneThread.first * 1000.0;
    state.counters["speedup"] = perRender > 0.0 ? oneThread.first / perRender : 0.0;
    state.counters["cpu/oneThreadCpu"] = oneThread.second > 0.0 ? cpuPerRender / oneThread.second : 0.0;
    state.counters["threads"] = parallelRowThreadLimit();
    // Process-wide peak: run one style alone (--benchmark_filter) for the render's own figure.
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
    if (perRender * 5.0 > oneThread.first)
        state.SetLabel ("under 5x the one-thread render");
}
BENCHMARK (BM_PuzzleFullSizeRender6000x4000)
    ->ArgName ("style")
    ->DenseRange (0, 5)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (2);

// The 300 x 300 region a drag asks for, over the middle of the working-size photo.
static const PixelRect dragRegion (500.0f, 300.0f, 799.0f, 599.0f);

// The full render at working size against a 300 x 300 interactive region render, as a drag asks for it:
// the region costs at most a tenth of the full render measured in the same run.
static void BM_PuzzleWorkingSizeAndDragRegion (benchmark::State& state)
{
    auto photo = puzzleInput (state, "building.jpg");
    if (photo == nullptr)
        return;
    PuzzleDocument document (*photo, (int) state.range (0));
    auto& manager = document.stack.manager;
    const PixelRect& region = dragRegion;

    double fullSeconds = 0.0, regionSeconds = 0.0;
    for (auto _ : state)
    {
        manager.invalidateFromLayer (document.puzzle, false);
        auto start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (manager.renderLayers (nullptr, false, false));
        fullSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        manager.invalidateFromLayer (document.puzzle, false);
        start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (manager.renderLayers (&region, true, false));
        regionSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }
    const double runs = (double) state.iterations();
    state.counters["full_ms"] = fullSeconds / runs * 1000.0;
    state.counters["region_ms"] = regionSeconds / runs * 1000.0;
    state.counters["region/full"] = regionSeconds / fullSeconds;
    state.counters["pieces"] = (double) document.puzzle->tiles.size();
    if (regionSeconds > 0.1 * fullSeconds)
        state.SetLabel ("region over 10% of the full render");
}
BENCHMARK (BM_PuzzleWorkingSizeAndDragRegion)
    ->ArgName ("style")
    ->Arg (0)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (5.0);

// The benchmark above's region render alone, render after render, for profiling its own costs.
static void BM_PuzzleDragRegionAlone (benchmark::State& state)
{
    auto photo = puzzleInput (state, "building.jpg");
    if (photo == nullptr)
        return;
    PuzzleDocument document (*photo, (int) state.range (0));
    auto& manager = document.stack.manager;
    const PixelRect& region = dragRegion;
    manager.invalidateFromLayer (document.puzzle, false);
    benchmark::DoNotOptimize (manager.renderLayers (nullptr, false, false));
    for (auto _ : state)
    {
        manager.invalidateFromLayer (document.puzzle, false);
        benchmark::DoNotOptimize (manager.renderLayers (&region, true, false));
    }
}
BENCHMARK (BM_PuzzleDragRegionAlone)
    ->ArgName ("style")
    ->Arg (0)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (3.0);

// A frame of a real drag: the piece under the region moves a pixel between renders, so it is worked out
// afresh each time while the pieces around it are not; reported against the full render like the region.
static void BM_PuzzleDragFrame (benchmark::State& state)
{
    auto photo = puzzleInput (state, "building.jpg");
    if (photo == nullptr)
        return;
    PuzzleDocument document (*photo, (int) state.range (0));
    auto& manager = document.stack.manager;
    PhotoJoinerPlacement* dragged = nullptr;
    for (auto* tile : document.puzzle->tiles)
        if (tile->getBounds().left <= 650.0f && tile->getBounds().right >= 650.0f && tile->getBounds().top <= 450.0f &&
            tile->getBounds().bottom >= 450.0f)
            dragged = tile;
    if (dragged == nullptr)
    {
        state.SkipWithError ("no piece under the region's centre");
        return;
    }

    manager.invalidateFromLayer (document.puzzle, false);
    auto start = juce::Time::getMillisecondCounterHiRes();
    benchmark::DoNotOptimize (manager.renderLayers (nullptr, false, false));
    const double fullSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    double frameSeconds = 0.0;
    float step = 1.0f;
    for (auto _ : state)
    {
        dragged->center.x += step;
        step = -step;
        dragged->update();
        const auto bounds = dragged->getBounds();
        const float cx = (bounds.left + bounds.right) / 2.0f, cy = (bounds.top + bounds.bottom) / 2.0f;
        const PixelRect region (cx - 150.0f, cy - 150.0f, cx + 149.0f, cy + 149.0f);
        manager.invalidateFromLayer (document.puzzle, false);
        start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (manager.renderLayers (&region, true, false));
        frameSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }
    const double runs = (double) state.iterations();
    state.counters["full_ms"] = fullSeconds * 1000.0;
    state.counters["frame_ms"] = frameSeconds / runs * 1000.0;
    state.counters["frame/full"] = frameSeconds / runs / fullSeconds;
}
BENCHMARK (BM_PuzzleDragFrame)
    ->ArgName ("style")
    ->Arg (0)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (3.0);

// Peak memory of a full-size render of photo + background + puzzle at 24 MP (target below 1.5 GB); run alone
// for its own figure.
static void BM_PuzzlePeakMemory24MP (benchmark::State& state)
{
    auto photo = puzzleInput (state, "astronaut.png");
    if (photo == nullptr)
        return;
    {
        PuzzleDocument document (*photo, 0);
        for (auto _ : state)
        {
            auto result = ImagePtr::adopt (document.stack.renderFullSize());
            benchmark::DoNotOptimize (result.get());
        }
    }
    const double peak = peakResidentMegabytes();
    state.counters["peakRSS_MB"] = peak;
    if (peak > 1536.0)
        state.SetLabel ("peak over 1.5 GB");
}
BENCHMARK (BM_PuzzlePeakMemory24MP)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
