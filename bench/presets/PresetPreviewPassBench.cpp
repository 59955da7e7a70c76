// One preset preview pass over 50 effect presets against loading and rendering the same presets at
// 300 x 300 directly, in the same run. The target: per preset, the pass stays within 1.3x of the direct
// load and render ("pass_over_direct").

#include "app/PresetSlot.h"
#include "app/SettingsContainer.h"
#include "app/TessalyAppComponent.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetFolderLayout.h"
#include "presets/PresetImageList.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetRenderingLayerCallback.h"
#include "presets/RenderPresetImagePreviewsThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
// Used to fill the folder, to check the result and as the divisor for the time per preset, so the
// three always agree.
constexpr int presetCount = 50;

/** The product's controller in a data folder of the benchmark's own, with 50 effect presets (the
    factory set repeated) and its bar built. */
struct PreviewBench
{
    PreviewBench()
    {
        // The name is fixed, so what an interrupted run left behind is deleted first; old copies
        // would otherwise add to the preset count.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessaly-preview-bench");
        home.deleteRecursively();
        home.createDirectory();
        // Each variable gets a subfolder with its own name, which keeps the user's real settings
        // and presets out of the measurement.
        for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            setenv (variable, home.getChildFile (variable).getFullPathName().toRawUTF8(), 1);
        // The last argument 0 keeps a value that is already set, so a caller can supply another
        // pack.
        setenv ("TESSALY_RESOURCE_PACK", TESSALY_BENCH_PACK_FILE, 0);
        resetResourceIndex();

        // Installed before the controller is created. The replaced factory is kept so the
        // destructor can put it back.
        previousSlot = setPresetSlot ([] { return std::make_unique<PresetLibrary>(); });
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();

        const juce::File folder (PresetFolderLayout::getEffectPresetsFolder());
        juce::StringArray factory;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.pre"))
            factory.add (file.getFullPathName());
        // findChildFiles() promises no useful order; sorting makes the choice of repeated presets
        // the same each time.
        factory.sort (true);
        // With 12 factory presets this makes 38 copies, and i = 12 starts again at the first one,
        // giving 50 files. The size test also keeps an empty list away from the modulo by zero.
        for (int i = 0; factory.size() > 0 && i < presetCount - factory.size(); ++i)
            juce::File (factory[i % factory.size()])
                .copyFileTo (folder.getChildFile ("Bench " + juce::String (i) + ".pre"));

        seedSystemRandom (1);
        controller->openImage (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("coffee.png"), false);
        // This thread runs the message loop while it waits, so messages the renderers post can
        // still be delivered. Both have to be idle before anything is timed.
        while (controller->isRendering() || controller->getLayerManager()->isRendering())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // A reference cast throws std::bad_cast if the controller holds another kind of preset
        // operations, so a wrong set-up cannot go unnoticed.
        auto& library = dynamic_cast<PresetLibrary&> (*controller->getPresetOperations());
        library.makeBar (*controller, false, false, false);
        library.buildPanel();
        bar = library.getBar();
        // The paths come from the bar's own list, without layer presets, so the direct render
        // works through the bar's effect presets.
        for (const auto& path : bar->getPresetList()->getSortedPresetFiles())
            if (! SettingsContainer::isLayerPresetFile (juce::File (path)))
                presets.add (path);
    }

    ~PreviewBench()
    {
        // The controller goes first, while its slot factory is still installed and its data folder
        // still exists.
        controller.reset();
        setPresetSlot (std::move (previousSlot));
        home.deleteRecursively();
    }

    /** The same presets loaded and rendered one after another over the same cover, on this thread. */
    void renderDirectly()
    {
        // A clone is resized, so the controller's working image keeps its size for the next pass.
        auto cover = SxImageRef<SxImageRgbaBytes>::adopt (controller->workingImage->clone());
        cover->resizeToFill (PixelRect::wholeImage (300, 300), 1);
        // The scale comes from the preview thread's own function, so both sides of the comparison
        // render at the same scale.
        PresetRenderingLayerCallback host (RenderPresetImagePreviewsThread::previewScaleOf (*cover), cover.get());
        LayerSaveOptions options;
        options.presetPreview = 1;

        for (const auto& path : presets)
        {
            // A new stack for each preset, so no layers carry over from the one before.
            LayerManager stack;
            stack.callback = &host;
            auto* photo = new StaticImageLayer();
            photo->sourceImage = cover.get();
            Layer::setLayerManagerRecursive (photo, &stack);
            stack.appendLayer (photo);

            SxPropertySet preset;
            // Reading the file happens inside the loop on purpose: the direct time has to include
            // loading as well as rendering.
            SettingsContainer::readPresetFile (juce::File (path), preset, true);
            stack.loadLayers (preset, &host, options, true);
            LayerRenderContext context;
            context.scale = host.scale;
            context.previewFlag = true;
            stack.setPendingRenderContext (context);
            auto image = SxImageRef<SxImageRgbaBytes>::adopt (stack.renderLayers (nullptr, false, true));
            benchmark::DoNotOptimize (image.get());
        }
    }

    /** One whole pass on its own thread; its undelivered previews are dropped with it. */
    void runPass()
    {
        // A new thread object per call, so its set-up counts as part of the pass. Waiting with -1
        // means no time limit, and the object is destroyed only after the thread has ended.
        RenderPresetImagePreviewsThread pass (*controller, bar);
        pass.startThread();
        pass.waitForThreadToExit (-1);
        benchmark::DoNotOptimize (pass.getRenderedPaths().size());
    }

    juce::File home;
    PresetSlotFactory previousSlot;
    std::unique_ptr<TessalyAppComponent> controller;
    // Borrowed from the library and not deleted here; usable only while the controller lives.
    PresetManager* bar = nullptr;
    juce::StringArray presets;
};

// Wall-clock time on the calling thread, which for runPass() includes waiting for the preview
// thread.
double secondsOf (const std::function<void()>& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

static void BM_PresetPreviewPass (benchmark::State& state)
{
    PreviewBench bench;
    // Any other number would falsify the time per preset, which divides by presetCount.
    if (bench.presets.size() != presetCount)
    {
        state.SkipWithError ("the factory presets were not installed");
        return;
    }

    double pass = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        const auto passSeconds = secondsOf ([&] { bench.runPass(); });
        direct += secondsOf ([&] { bench.renderDirectly(); });
        pass += passSeconds;
        // Only the pass is reported as iteration time; the direct render and the message loop
        // below stay out of it. This works together with UseManualTime() at the registration.
        state.SetIterationTime (passSeconds);
        // The pass's messages are dropped (the pass is gone); let them go.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Three passes taking 1.5 s in total give 1000 * 1.5 / (3 * 50) = 10 ms per preset. If the
    // direct renders took 1.25 s, the ratio below is 1.2.
    state.counters["ms_per_preset"] = 1000.0 * pass / ((double) state.iterations() * presetCount);
    state.counters["pass_over_direct"] = pass / direct;
}
BENCHMARK (BM_PresetPreviewPass)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
