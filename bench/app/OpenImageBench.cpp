// Opening a photo as a new document against decoding it and writing its crop source, and the undo
// history's push and reload on a stack of six layers beside a preview render of the same stack.

#include "../layers/StackBenchSupport.h"

#include "app/TessalyAppComponent.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
using ImagePtr = SxImageRef<SxImageRgbaBytes>;

/** The controller's data and settings go to a folder of the benchmark's own, never the user's. */
void useBenchHome()
{
    static const bool done = []
    {
        const auto home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessaly-open-bench");
        home.createDirectory();
        for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            setenv (variable, home.getChildFile (variable).getFullPathName().toRawUTF8(), 1);
        setenv ("TESSALY_RESOURCE_PACK", TESSALY_BENCH_PACK_FILE, 0);
        resetResourceIndex();
        return true;
    }();
    juce::ignoreUnused (done);
}

/** A shared photo scaled to 6000 x 4000 and written once as a JPEG. */
juce::File bigJpeg()
{
    static const juce::File file = []
    {
        auto photo = ImagePtr::adopt (makeBenchPhoto ("building.jpg", 6000, 4000));
        auto out =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessaly-open-bench-24mp.jpg");
        if (photo != nullptr)
        {
            out.deleteFile();
            juce::FileOutputStream stream (out);
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.9f);
            jpeg.writeImageToStream (photo->createJuceImage(), stream);
        }
        return out;
    }();
    return file;
}

/** The product's controller without the renders a new document starts, with its working bounds. */
struct QuietController : public TessalyAppComponent
{
    explicit QuietController (int bound = 1400) : workingBound (bound)
    {
        useBenchHome();
        initialise();
    }

    void requestRender() override {}
    void renderNow() override {}
    void startRender (bool, const PixelRect*) override {}
    juce::Rectangle<int> getWorkingImageBounds() override { return { 0, 0, workingBound, workingBound }; }

    int workingBound;
};

double secondsOf (const std::function<void()>& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** photo + background + four puzzles (the first of about a thousand pieces), rendered once. */
void buildSixLayerStack (QuietController& controller)
{
    seedSystemRandom (7);
    controller.openImage (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("astronaut.png"), false);
    auto* stack = controller.getLayerManager();

    for (int i = 0; i < 3; ++i)
        controller.selectStyle (0, false);

    if (auto* dense = dynamic_cast<PuzzlePieces*> (stack->layers[2]))
        dense->settings->tileSize = 0.1f;

    stack->renderLayers (nullptr, false, false);
}
} // namespace

static void BM_OpenImage24MP (benchmark::State& state)
{
    if (! bigJpeg().existsAsFile())
    {
        state.SkipWithError ("building.jpg not found");
        return;
    }

    QuietController controller;
    const auto path = bigJpeg().getFullPathName();
    double open = 0.0, baseline = 0.0;

    for (auto _ : state)
    {
        const double once = secondsOf ([&] { controller.openImage (bigJpeg(), false); });
        open += once;
        baseline += secondsOf (
            [&]
            {
                auto decoded = ImagePtr::adopt (loadImageFile (path));
                decoded->writeTempFile ("benchBeforeEdit.tmp");
            });
        state.SetIterationTime (once);
    }

    SxImageRgbaBytes::deleteTempFile ("benchBeforeEdit.tmp");
    // openImage against decoding the same picture and writing its crop source, in the same run.
    state.counters["vsDecodeAndSwap"] = open / baseline;
    state.counters["decodeAndSwap_ms"] = baseline * 1000.0 / (double) state.iterations();
}
BENCHMARK (BM_OpenImage24MP)->Unit (benchmark::kMillisecond)->Iterations (4)->UseManualTime();

static void BM_PushUndoState (benchmark::State& state)
{
    QuietController controller ((int) state.range (0));
    buildSixLayerStack (controller);
    auto* stack = controller.getLayerManager();
    auto* dense = dynamic_cast<PuzzlePieces*> (stack->layers[2]);

    for (auto _ : state)
        controller.pushUndoState();

    state.counters["layers"] = (double) stack->layers.size();
    state.counters["pieces"] = dense != nullptr ? (double) dense->tiles.size() : 0.0;
}
BENCHMARK (BM_PushUndoState)->ArgName ("bound")->Arg (349)->Arg (1400)->Unit (benchmark::kMicrosecond);

static void BM_UndoBesidePreviewRender (benchmark::State& state)
{
    QuietController controller;
    buildSixLayerStack (controller);
    auto* stack = controller.getLayerManager();
    const bool renderOnly = state.range (0) == 1;
    double undoSeconds = 0.0;

    for (auto _ : state)
    {
        if (renderOnly)
        {
            stack->invalidateAllLayers();
            benchmark::DoNotOptimize (stack->renderLayers (nullptr, false, false));
            continue;
        }

        // An edit of the dense puzzle and its snapshot, then the undo that reloads it.
        state.PauseTiming();
        stack->selectLayer (stack->layers[2], true);
        controller.pushUndoState();
        controller.pushUndoState();
        state.ResumeTiming();
        undoSeconds += secondsOf ([&] { controller.undo(); });
    }

    if (! renderOnly)
        state.counters["undo_ms"] = undoSeconds * 1000.0 / (double) state.iterations();
}
BENCHMARK (BM_UndoBesidePreviewRender)->ArgName ("previewRender")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
