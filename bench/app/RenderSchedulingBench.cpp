// The controller's render scheduling on the real default stack (photo, background, puzzle), each beside
// the bare stack call it wraps, measured alternately in the same iterations:
// - a preview, from startRender to its completion message, against renderLayers of the whole image;
// - region renders (200 x 200, 600 x 600) against renderLayers of the same region;
// - the full-size render of a 6000 x 4000 original against the rescales and the bare full-size renderLayers.
// The counters are the mean milliseconds of both and their ratio; the full-size benchmark also prints
// the controller's "Total:" log line.

#include "../layers/StackBenchSupport.h"

#include "app/TessalyAppComponent.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "layers/Layer.h"
#include "layers/LayerHelpers.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace juce
{
// The framework's own loop step (its message loop is built on it): it sleeps until the next event,
// where runDispatchLoopUntil polls with sleeps of 1 ms that the program's loop does not have.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** The controller, with its settings in a temporary home, that notes when a render has completed. */
struct BenchController : public TessalyAppComponent
{
    void renderComplete() override
    {
        TessalyAppComponent::renderComplete();
        completedAtMs = nowMs();
        completed = true;
    }

    double completedAtMs = 0.0;
    bool completed = false;
};

class BenchDocument
{
public:
    /** The default stack (without effects, the photo layer alone) over a shared photo scaled to the
        original size; working size by the fit. */
    BenchDocument (int originalWidth, int originalHeight, bool effects = true) : withEffects (effects)
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-bench", "");
        home.createDirectory();

        for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            setenv (variable, home.getChildFile (variable).getFullPathName().toRawUTF8(), 1);

        setenv ("TESSALY_RESOURCE_PACK", TESSALY_BENCH_PACK_FILE, 1);
        resetResourceIndex();
        setSystemLogWriter ([this] (const juce::String& line) { lastLogLine = line; });

        controller = std::make_unique<BenchController>();
        controller->initialise();
        controller->setSize (1400, 1000);

        auto* original = makeBenchPhoto ("building.jpg", originalWidth, originalHeight);
        if (original == nullptr)
            return;

        // The working fit of the product's bounds (0, 0, 1400, 1400).
        const juce::int64 w = originalWidth - 1, h = originalHeight - 1;
        juce::int64 fitW = 1400, fitH = h * 1400 / w;
        if (fitH > 1400)
        {
            fitW = w * 1400 / h;
            fitH = 1400;
        }

        auto* working = new SxImageRgbaBytes ((int) fitW + 1, (int) fitH + 1);
        working->resampleRect (*original, PixelRect::wholeImage (original->width, original->height),
                               PixelRect::wholeImage (working->width, working->height), 1);
        controller->originalImage = original;
        controller->workingImage = working;

        photo = new StaticImageLayer();
        photo->sourceImage = working;
        append (photo);
        if (withEffects)
        {
            append (createLayerFromClassName ("BackgroundLayer"));
            append (createLayerFromClassName ("PuzzlePiecesPro"));
        }

        // The first render builds the puzzle; the benchmarks time the renders after it.
        previewThroughController();
    }

    ~BenchDocument()
    {
        controller.reset();
        setSystemLogWriter ({});
        resetResourceIndex();
        home.deleteRecursively();
    }

    bool isValid() const { return photo != nullptr && stack().layers.size() == (withEffects ? 3u : 1u); }
    LayerManager& stack() const { return *controller->getLayerManager(); }

    /** startRender to the completion message, in milliseconds. */
    double previewThroughController()
    {
        stack().invalidateAllLayers();
        controller->completed = false;
        const double start = nowMs();
        controller->startRender (true, nullptr);

        while (! controller->completed)
            juce::dispatchNextMessageOnSystemQueue (false);

        return controller->completedAtMs - start;
    }

    double directRender (const PixelRect* region)
    {
        stack().invalidateAllLayers();
        stack().fullSizeRender = false;
        const double start = nowMs();
        benchmark::DoNotOptimize (stack().renderLayers (region, region != nullptr, false));
        return nowMs() - start;
    }

    double regionThroughController (const PixelRect& region)
    {
        stack().invalidateAllLayers();
        const double start = nowMs();
        controller->renderRegion (region, true);
        return nowMs() - start;
    }

    double fullSizeThroughController()
    {
        stack().invalidateAllLayers();
        const double start = nowMs();
        benchmark::DoNotOptimize (controller->renderFullResolution());
        return nowMs() - start;
    }

    /** The bare steps of a full-size render: rescale to the original, render, rescale back. */
    double bareFullSize()
    {
        auto& layers = stack();
        layers.invalidateAllLayers();
        const double start = nowMs();
        layers.fullSizeRender = true;
        photo->sourceImage = controller->originalImage;
        layers.rescaleLayersToImage (controller->workingImage, controller->originalImage);
        auto* result = layers.renderLayers (nullptr, false, true);
        layers.rescaleLayersFromImage (controller->workingImage, controller->originalImage);
        photo->sourceImage = controller->workingImage;
        layers.fullSizeRender = false;
        const double elapsed = nowMs() - start;
        Layer::releaseImage (result);
        return elapsed;
    }

    std::unique_ptr<BenchController> controller;
    StaticImageLayer* photo = nullptr;
    juce::String lastLogLine;

private:
    void append (Layer* layer)
    {
        if (layer == nullptr)
            return;

        Layer::setLayerCallbackRecursive (layer, controller.get());
        if (! stack().appendLayer (layer))
            delete layer;
    }

    const bool withEffects;
    juce::File home;
};

void report (benchmark::State& state, double scheduled, double direct, const char* scheduledName,
             const char* directName)
{
    const auto n = (double) state.iterations();
    state.counters[scheduledName] = scheduled / n;
    state.counters[directName] = direct / n;
    state.counters["ratio"] = scheduled / direct;
}

/** startRender to the completion message beside the bare renderLayers of the whole image; the thread
    limit is the benchmark's argument (1: the stack and the controller's picture on one thread each;
    0: one per core). */
void previewBeside (benchmark::State& state, bool withEffects)
{
    setParallelRowThreadLimit ((int) state.range (0));
    const struct RestoreThreads
    {
        ~RestoreThreads() { setParallelRowThreadLimit (0); }
    } restoreThreads;

    BenchDocument document (2604, 1736, withEffects);
    if (! document.isValid())
    {
        state.SkipWithError ("building.jpg or the layer types are missing");
        return;
    }

    double scheduled = 0.0, direct = 0.0;
    // The fastest of each: on a loaded machine the means mostly show the other load.
    double fastestScheduled = 1.0e9, fastestDirect = 1.0e9;
    for (auto _ : state)
    {
        const double viaController = document.previewThroughController();
        const double bare = document.directRender (nullptr);
        scheduled += viaController;
        direct += bare;
        fastestScheduled = std::min (fastestScheduled, viaController);
        fastestDirect = std::min (fastestDirect, bare);
        state.SetIterationTime ((viaController + bare) / 1000.0);
    }

    report (state, scheduled, direct, "startRender_ms", "renderLayers_ms");
    state.counters["limit_ms"] = 1.05 * direct / (double) state.iterations() + 2.0;
    state.counters["added_ms"] = (scheduled - direct) / (double) state.iterations();
    state.counters["fastest_startRender_ms"] = fastestScheduled;
    state.counters["fastest_renderLayers_ms"] = fastestDirect;
}
} // namespace

static void BM_PreviewThroughTheController (benchmark::State& state) { previewBeside (state, true); }
BENCHMARK (BM_PreviewThroughTheController)
    ->ArgName ("threads")
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (10);

// The photo layer alone renders in a few milliseconds: what the controller adds around any render shows
// here without the noise of a long one.
static void BM_PreviewFixedCostThroughTheController (benchmark::State& state) { previewBeside (state, false); }
BENCHMARK (BM_PreviewFixedCostThroughTheController)
    ->ArgName ("threads")
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (40);

static void BM_RegionRenderThroughTheController (benchmark::State& state)
{
    BenchDocument document (2604, 1736);
    if (! document.isValid())
    {
        state.SkipWithError ("building.jpg or the layer types are missing");
        return;
    }

    const auto side = (float) state.range (0);
    const PixelRect region (300.0f, 200.0f, 300.0f + side - 1.0f, 200.0f + side - 1.0f);
    double scheduled = 0.0, direct = 0.0;

    for (auto _ : state)
    {
        const double viaController = document.regionThroughController (region);
        const double bare = document.directRender (&region);
        scheduled += viaController;
        direct += bare;
        state.SetIterationTime ((viaController + bare) / 1000.0);
    }

    report (state, scheduled, direct, "renderRegion_ms", "renderLayers_ms");
}
BENCHMARK (BM_RegionRenderThroughTheController)
    ->ArgName ("side")
    ->Arg (200)
    ->Arg (600)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (20);

static void BM_FullSizeRenderThroughTheController (benchmark::State& state)
{
    BenchDocument document (6000, 4000);
    if (! document.isValid())
    {
        state.SkipWithError ("building.jpg or the layer types are missing");
        return;
    }

    double scheduled = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        const double viaController = document.fullSizeThroughController();
        const double bare = document.bareFullSize();
        scheduled += viaController;
        direct += bare;
        state.SetIterationTime ((viaController + bare) / 1000.0);
    }

    report (state, scheduled, direct, "renderFullResolution_ms", "bare_ms");
    std::fprintf (stderr, "%s | renderFullResolution %.1f ms, bare full-size render with both rescales %.1f ms\n",
                  document.lastLogLine.toRawUTF8(), scheduled / (double) state.iterations(),
                  direct / (double) state.iterations());
}
BENCHMARK (BM_FullSizeRenderThroughTheController)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
