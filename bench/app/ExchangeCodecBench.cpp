// The host pixel codec on a 24 MP request, one thread, for every layout of the host table, each
// beside a memcpy of the same pixel block measured in the same run ("x memcpy"); and the host
// profile conversion beside a bare Little CMS transform of the same pixels.

#include "app/exchange/HostPixels.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <chrono>
#include <cstring>

namespace
{
constexpr int benchWidth = 6000, benchHeight = 4000;

ExchangeRequest makeBenchRequest (int mode, int planes)
{
    ExchangeRequest request;
    auto& h = request.header;
    h.inHiPlane = planes - 1;
    h.right = benchWidth;
    h.bottom = benchHeight;
    h.imageMode = mode;
    h.inRowBytes = benchWidth * planes * (mode >= 10 ? 2 : 1) + 16;
    request.pixels.setSize ((size_t) h.getPixelBlockSize(), false);
    auto* bytes = static_cast<juce::uint8*> (request.pixels.getData());

    for (size_t i = 0; i < request.pixels.getSize(); ++i)
        bytes[i] = (juce::uint8) (i * 131 >> 3);

    // Samples of the 16-bit modes stay inside 0..32768.
    if (mode >= 10)
        for (size_t i = 1; i < request.pixels.getSize(); i += 2)
            bytes[i] &= 0x7F;

    return request;
}

/** Seconds for one memcpy of the block (best of three). */
double memcpySeconds (const juce::MemoryBlock& block)
{
    juce::MemoryBlock copy (block.getSize());
    double best = 1.0e9;

    for (int i = 0; i < 3; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy (copy.getData(), block.getData(), block.getSize());
        benchmark::DoNotOptimize (copy.getData());
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}

void reportAgainstMemcpy (benchmark::State& state, double seconds, double memcpy)
{
    state.counters["x memcpy"] = seconds / (double) state.iterations() / memcpy;
    state.counters["MP/s"] =
        benchmark::Counter ((double) benchWidth * benchHeight / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void layouts (benchmark::internal::Benchmark* bench)
{
    for (const auto& [mode, planes] :
         { std::pair { 1, 1 }, std::pair { 1, 2 }, std::pair { 3, 3 }, std::pair { 3, 4 }, std::pair { 3, 5 },
           std::pair { 10, 1 }, std::pair { 10, 2 }, std::pair { 11, 3 }, std::pair { 11, 4 }, std::pair { 11, 5 } })
        bench->Args ({ mode, planes });

    bench->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
}
} // namespace

static void BM_DecodeHostPixels (benchmark::State& state)
{
    const auto request = makeBenchRequest ((int) state.range (0), (int) state.range (1));
    const auto baseline = memcpySeconds (request.pixels);
    double total = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto decoded = HostPixels::decode (request);
        benchmark::DoNotOptimize (decoded.image->pixels);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    reportAgainstMemcpy (state, total, baseline);
}
BENCHMARK (BM_DecodeHostPixels)->Apply (layouts);

static void BM_EncodeHostPixels (benchmark::State& state)
{
    const auto request = makeBenchRequest ((int) state.range (0), (int) state.range (1));
    const auto decoded = HostPixels::decode (request);
    const auto baseline = memcpySeconds (request.pixels);
    double total = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto block = HostPixels::encode (*decoded.image, decoded.mask.get(), request);
        benchmark::DoNotOptimize (block.getData());
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    reportAgainstMemcpy (state, total, baseline);
}
BENCHMARK (BM_EncodeHostPixels)->Apply (layouts);

namespace
{
juce::MemoryBlock wideGamutProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp (&white, 5000);
    cmsToneCurve* gamma = cmsBuildGamma (nullptr, 1.8);
    const cmsCIExyYTRIPLE primaries { { 0.7347, 0.2653, 1.0 }, { 0.1596, 0.8404, 1.0 }, { 0.0366, 0.0001, 1.0 } };
    cmsToneCurve* curves[3] = { gamma, gamma, gamma };
    auto* profile = cmsCreateRGBProfile (&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem (profile, nullptr, &size);
    juce::MemoryBlock block (size);
    cmsSaveProfileToMem (profile, block.getData(), &size);
    cmsCloseProfile (profile);
    cmsFreeToneCurve (gamma);
    return block;
}

SxImageRgbaBytes benchImage()
{
    SxImageRgbaBytes image (benchWidth, benchHeight);
    const auto size = (size_t) benchWidth * benchHeight * 4;

    for (size_t i = 0; i < size; ++i)
        image.pixels[i] = (juce::uint8) (i * 131 >> 3);

    return image;
}
} // namespace

static void BM_ConvertHostProfileToSrgb (benchmark::State& state)
{
    const auto profile = wideGamutProfile();
    auto image = benchImage();

    for (auto _ : state)
        benchmark::DoNotOptimize (HostPixels::convertHostProfileToSrgb (image, profile));
}
BENCHMARK (BM_ConvertHostProfileToSrgb)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

static void BM_BareLittleCmsTransform (benchmark::State& state)
{
    const auto profile = wideGamutProfile();
    auto image = benchImage();

    for (auto _ : state)
    {
        // The same work as the conversion: profiles opened and the transform made each time.
        auto* source = cmsOpenProfileFromMem (profile.getData(), (cmsUInt32Number) profile.getSize());
        auto* srgb = cmsCreate_sRGBProfile();
        auto* transform = cmsCreateTransform (source, TYPE_ARGB_8, srgb, TYPE_ARGB_8, INTENT_PERCEPTUAL, 0);
        cmsDoTransform (transform, image.pixels, image.pixels, (cmsUInt32Number) benchWidth * benchHeight);
        cmsDeleteTransform (transform);
        cmsCloseProfile (srgb);
        cmsCloseProfile (source);
        benchmark::DoNotOptimize (image.pixels);
    }
}
BENCHMARK (BM_BareLittleCmsTransform)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
