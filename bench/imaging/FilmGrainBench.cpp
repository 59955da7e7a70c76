// Film grain: the two-thread generation against one pass on one thread, and mixing grain into a photo.

#include "imaging/SxFilmGrain.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace
{
// The invariant-rate flag makes the library multiply the value by the iteration count and divide
// by the elapsed time: 6000 x 4000 gives 24 per iteration, so 100 ms each reads as 240 MP/s.
void setMegapixelRate (benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] =
        benchmark::Counter ((double) width * (double) height / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

static void BM_GenerateGrainTwoThreads (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    // One byte per pixel, allocated outside the timed loop; widening before the multiplication
    // keeps the product out of int.
    std::vector<std::uint8_t> mask ((size_t) width * (size_t) height);
    for (auto _ : state)
    {
        generateGrain (mask.data(), width, height, 7, 1.8f, 1.0f);
        benchmark::DoNotOptimize (mask.data());
    }
    setMegapixelRate (state, width, height);
}
// Wall time, because CPU time by default covers the benchmark's own thread and would miss work
// done on a second one.
BENCHMARK (BM_GenerateGrainTwoThreads)
    ->Args ({ 2048, 2048 })
    ->Args ({ 6000, 4000 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

static void BM_FillGrainOneThread (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    std::vector<std::uint8_t> mask ((size_t) width * (size_t) height);
    for (auto _ : state)
    {
        // Same 7, 1.8 and 1.0 as the two-thread run, so the two rates compare.
        fillGrainNoise (mask.data(), width, height, 7, 0.0f, 1.8f, 1.0f);
        benchmark::DoNotOptimize (mask.data());
    }
    setMegapixelRate (state, width, height);
}
BENCHMARK (BM_FillGrainOneThread)
    ->Args ({ 2048, 2048 })
    ->Args ({ 6000, 4000 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

static void BM_ApplyGrainToPhoto (benchmark::State& state)
{
    const int width = 6000, height = 4000;
    const auto file = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("astronaut.png"));
    // An absent or undecodable photo gives an invalid image; returning here keeps the resize and
    // the loop from running on it.
    if (! file.isValid())
    {
        state.SkipWithError ("astronaut.png not found");
        return;
    }
    SxImageRgbaBytes photo (file);
    photo.resizeImage (width, height, 1);

    std::vector<std::uint8_t> grain ((size_t) width * (size_t) height);
    generateGrain (grain.data(), width, height, 7, 1.8f, 1.0f);

    for (auto _ : state)
    {
        auto* p = photo.pixels;
        const auto* g = grain.data();
        // Four photo bytes go with one grain byte: pixel 10 pairs bytes 40 to 43 with grain byte
        // 10. The photo isn't restored between iterations, so later passes start from already
        // grained pixels.
        for (size_t i = 0, n = grain.size(); i < n; ++i)
            applyGrainToPixel (p + i * 4, g + i, 0.5f);
        benchmark::DoNotOptimize (photo.pixels);
    }
    setMegapixelRate (state, width, height);
}
BENCHMARK (BM_ApplyGrainToPhoto)->Unit (benchmark::kMillisecond);
