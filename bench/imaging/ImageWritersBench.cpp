// A real photo at 24 megapixels written as PNG and JPEG through our writers and JUCE's stock ones.

#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPNGImageFormat.h"

#include <benchmark/benchmark.h>

namespace
{
// The static is filled on the first call and shared by all four benchmarks, so they encode
// identical pixels. writeWith calls this before its loop, which keeps decoding and scaling out of
// the timing.
const juce::Image& photo24MP()
{
    static const juce::Image image = []
    {
        const auto source =
            SxImageFormatRegistry::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("fruits.jpg"));
        // Stretched to exactly 6000 x 4000 = 24,000,000 pixels, whatever the file's aspect ratio.
        return source.rescaled (6000, 4000, juce::Graphics::mediumResamplingQuality);
    }();

    return image;
}

void writeWith (benchmark::State& state, juce::ImageFileFormat& format)
{
    const auto& image = photo24MP();

    for (auto _ : state)
    {
        // A new stream per iteration keeps each file's size separate. The 67,108,864 bytes
        // reserved up front spare the writers repeated buffer growth while they are timed.
        juce::MemoryOutputStream out (64 << 20);
        format.writeImageToStream (image, out);
        benchmark::DoNotOptimize (out.getDataSize());
        // Assigned, not added up: the counter ends as the size of the last file in millions of
        // bytes.
        state.counters["MB"] = (double) out.getDataSize() / 1.0e6;
    }
}

void BM_WritePng24MP_Ours (benchmark::State& state)
{
    SxPNGImageFormat format;
    writeWith (state, format);
}

void BM_WritePng24MP_Stock (benchmark::State& state)
{
    juce::PNGImageFormat format;
    writeWith (state, format);
}

void BM_WriteJpeg24MP_Ours (benchmark::State& state)
{
    SxJPEGImageFormat format;
    writeWith (state, format);
}

void BM_WriteJpeg24MP_Stock (benchmark::State& state)
{
    juce::JPEGImageFormat format;
    writeWith (state, format);
}
} // namespace

BENCHMARK (BM_WritePng24MP_Ours)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WritePng24MP_Stock)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteJpeg24MP_Ours)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteJpeg24MP_Stock)->Unit (benchmark::kMillisecond);
