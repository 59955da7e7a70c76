// Film grain: the two-thread generation against one pass on one thread, and mixing grain into a photo.

#include "imaging/SxFilmGrain.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace
{
void setMegapixelRate (benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] =
        benchmark::Counter ((double) width * (double) height / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

static void BM_GenerateGrainTwoThreads (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    std::vector<std::uint8_t> mask ((size_t) width * (size_t) height);
    for (auto _ : state)
    {
        generateGrain (mask.data(), width, height, 7, 1.8f, 1.0f);
        benchmark::DoNotOptimize (mask.data());
    }
    setMegapixelRate (state, width, height);
}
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
    auto photo = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("astronaut.png"));
    if (! photo.isValid())
    {
        state.SkipWithError ("astronaut.png not found");
        return;
    }
    photo = photo.rescaled (width, height, juce::Graphics::highResamplingQuality).convertedToFormat (juce::Image::ARGB);

    std::vector<std::uint8_t> pixels ((size_t) width * (size_t) height * 4);
    {
        const juce::Image::BitmapData data (photo, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto colour = data.getPixelColour (x, y);
                auto* p = &pixels[((size_t) y * (size_t) width + (size_t) x) * 4];
                p[0] = colour.getAlpha();
                p[1] = colour.getRed();
                p[2] = colour.getGreen();
                p[3] = colour.getBlue();
            }
    }
    std::vector<std::uint8_t> grain ((size_t) width * (size_t) height);
    generateGrain (grain.data(), width, height, 7, 1.8f, 1.0f);

    for (auto _ : state)
    {
        auto* p = pixels.data();
        const auto* g = grain.data();
        for (size_t i = 0, n = grain.size(); i < n; ++i)
            applyGrainToPixel (p + i * 4, g + i, 0.5f);
        benchmark::DoNotOptimize (pixels.data());
    }
    setMegapixelRate (state, width, height);
}
BENCHMARK (BM_ApplyGrainToPhoto)->Unit (benchmark::kMillisecond);
