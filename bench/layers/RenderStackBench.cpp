// The document's stack as the render command drives it: working-size preview and full-size render
// of photo + background at 24 MP, with the process's peak memory.

#include "RenderStack.h"
#include "StackBenchSupport.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/BackgroundLayer.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace
{
// Times two renders of a photo scaled to 6000 x 4000 with one background layer, once per
// registered background style. Both benchmarks load the photo first and skip when it is missing,
// then build the document in an inner scope, so the stack is destroyed before the photo's
// reference goes. The full-size benchmark renders at working size once before its loop, while the
// other repeats that working-size render as its timed step.
struct BackgroundStack
{
    BackgroundStack (SxImageRgbaBytes& photo, int backgroundStyle) : stack (photo)
    {
        auto* background = new BackgroundLayer();
        background->backgroundStyleMode = backgroundStyle;
        stack.addLayer (background);
    }
    RenderStack stack;
};
} // namespace

static void BM_StackFullSizeRender24MP (benchmark::State& state)
{
    auto photo = SxImageRef<SxImageRgbaBytes>::adopt (makeBenchPhoto ("astronaut.png", 6000, 4000));
    if (photo == nullptr)
    {
        state.SkipWithError ("astronaut.png not found");
        return;
    }
    {
        BackgroundStack document (*photo, (int) state.range (0));
        document.stack.renderWorkingSize();
        for (auto _ : state)
        {
            // The result is released at the end of each iteration, so finished renders do not pile
            // up and raise the peak read below.
            auto result = SxImageRef<SxImageRgbaBytes>::adopt (document.stack.renderFullSize());
            benchmark::DoNotOptimize (result.get());
        }
    }
    photo.reset();
    // Process-wide peak: run this benchmark alone (--benchmark_filter) for the render's own figure.
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
    // The rate multiplies 24 by the iterations and divides by the elapsed time: 10 renders in 5
    // seconds report 48 MP/s.
    state.counters["MP/s"] = benchmark::Counter (24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_StackFullSizeRender24MP)
    ->ArgName ("background")
    ->Arg (BackgroundLayer::styleImage)
    ->Arg (BackgroundLayer::styleColour)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

static void BM_StackWorkingSizeRender (benchmark::State& state)
{
    auto photo = SxImageRef<SxImageRgbaBytes>::adopt (makeBenchPhoto ("astronaut.png", 6000, 4000));
    if (photo == nullptr)
    {
        state.SkipWithError ("astronaut.png not found");
        return;
    }
    {
        BackgroundStack document (*photo, (int) state.range (0));
        for (auto _ : state)
        {
            // Invalidating inside the loop makes each iteration ask for a fresh render of the
            // layers; its own cost is part of the time.
            document.stack.manager.invalidateAllLayers();
            benchmark::DoNotOptimize (document.stack.renderWorkingSize());
        }
    }
}
BENCHMARK (BM_StackWorkingSizeRender)
    ->ArgName ("background")
    ->Arg (BackgroundLayer::styleImage)
    ->Arg (BackgroundLayer::styleColour)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
