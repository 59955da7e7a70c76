// The host pixel codec on a 24 MP request, one thread, for every layout of the host table, each
// beside a memcpy of the same pixel block measured in the same iterations ("x memcpy", CPU time); and the host
// profile conversion beside a bare Little CMS transform of the same pixels.

#include "app/exchange/HostPixels.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <ctime>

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

/** CPU seconds of this thread, kernel time included, so that the page faults of fresh memory count. */
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** CPU seconds of a memcpy of the pixel block into memory allocated fresh, as decode's and
    encode's outputs are. */
double freshMemcpySeconds (const juce::MemoryBlock& block)
{
    const auto start = threadSeconds();
    juce::MemoryBlock copy (block.getSize(), false);
    std::memcpy (copy.getData(), block.getData(), block.getSize());
    benchmark::DoNotOptimize (copy.getData());
    benchmark::ClobberMemory();
    return threadSeconds() - start;
}

/** CPU seconds of a memcpy of the pixel block into a copy already written once. */
double reusedMemcpySeconds (const juce::MemoryBlock& block, juce::MemoryBlock& copy)
{
    const auto start = threadSeconds();
    std::memcpy (copy.getData(), block.getData(), block.getSize());
    benchmark::DoNotOptimize (copy.getData());
    benchmark::ClobberMemory();
    return threadSeconds() - start;
}

/** Each iteration times the memcpy and then the codec, so that both see the same machine load.
    Reused: both write into memory written once before the loop; else both into fresh memory. */
template <typename Codec>
void runAgainstMemcpy (benchmark::State& state, const juce::MemoryBlock& pixels, bool reused, Codec&& codec)
{
    juce::MemoryBlock copy (pixels);
    double codecTotal = 0, memcpyTotal = 0;

    if (reused)
        codec();

    for (auto _ : state)
    {
        memcpyTotal += reused ? reusedMemcpySeconds (pixels, copy) : freshMemcpySeconds (pixels);
        const auto start = threadSeconds();
        codec();
        codecTotal += threadSeconds() - start;
    }

    const auto n = (double) state.iterations();
    state.counters["codec CPU ms"] = codecTotal / n * 1.0e3;
    state.counters["memcpy CPU ms"] = memcpyTotal / n * 1.0e3;
    state.counters["x memcpy"] = codecTotal / memcpyTotal;
}

void layouts (benchmark::internal::Benchmark* bench)
{
    for (const auto& [mode, planes] :
         { std::pair { 1, 1 }, std::pair { 1, 2 }, std::pair { 3, 3 }, std::pair { 3, 4 }, std::pair { 3, 5 },
           std::pair { 10, 1 }, std::pair { 10, 2 }, std::pair { 11, 3 }, std::pair { 11, 4 }, std::pair { 11, 5 } })
        for (int reused : { 0, 1 })
            bench->Args ({ mode, planes, reused });

    bench->Unit (benchmark::kMillisecond)->Iterations (5);
}
} // namespace

// Fresh: decode and encode as the program calls them, each allocating its output, beside a memcpy
// into memory allocated the same way; the first-touch page faults weigh on both. Reused: decodeInto
// and encodeInto over outputs written once, beside a memcpy into a block written once: the
// conversion's own cost. The second argument is 1 for reused.
static void BM_DecodeHostPixels (benchmark::State& state)
{
    const auto request = makeBenchRequest ((int) state.range (0), (int) state.range (1));
    const bool reused = state.range (2) != 0;
    SxImageRgbaBytes image (request.header.getWidth(), request.header.getHeight());
    SxImageAlphaByte mask (request.header.getWidth(), request.header.getHeight());

    runAgainstMemcpy (state, request.pixels, reused,
                      [&]
                      {
                          if (reused)
                          {
                              benchmark::DoNotOptimize (HostPixels::decodeInto (request, image, mask));
                          }
                          else
                          {
                              auto decoded = HostPixels::decode (request);
                              benchmark::DoNotOptimize (decoded.image->pixels);
                              benchmark::DoNotOptimize (decoded.mask->pixels);
                          }

                          benchmark::ClobberMemory();
                      });
}
BENCHMARK (BM_DecodeHostPixels)->Apply (layouts);

static void BM_EncodeHostPixels (benchmark::State& state)
{
    const auto request = makeBenchRequest ((int) state.range (0), (int) state.range (1));
    const bool reused = state.range (2) != 0;
    const auto decoded = HostPixels::decode (request);
    juce::MemoryBlock block;

    runAgainstMemcpy (state, request.pixels, reused,
                      [&]
                      {
                          if (reused)
                          {
                              HostPixels::encodeInto (*decoded.image, decoded.mask.get(), request, block);
                              benchmark::DoNotOptimize (block.getData());
                          }
                          else
                          {
                              auto fresh = HostPixels::encode (*decoded.image, decoded.mask.get(), request);
                              benchmark::DoNotOptimize (fresh.getData());
                          }

                          benchmark::ClobberMemory();
                      });
}
BENCHMARK (BM_EncodeHostPixels)->Apply (layouts);

namespace
{
/** Reads every byte, as cheaply as a loop can, so that only the memory traffic is left. */
juce::uint64 readAll (const juce::uint8* bytes, size_t size)
{
    juce::uint64 folded = 0;

    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        juce::uint64 word;
        std::memcpy (&word, bytes + i, 8);
        folded ^= word;
    }

    return folded;
}
} // namespace

// The memory traffic that any codec of the 8-bit grey layout has, in the reused bench's terms: decode
// reads the block (1 byte a pixel) and writes the image (4) and the mask (1); encode reads the image
// and the mask and writes the block. A floor for those rows' "x memcpy", measured on the same machine.
static void BM_GreyCodecTrafficFloor (benchmark::State& state)
{
    const auto request = makeBenchRequest (1, 1);
    const bool encode = state.range (0) != 0;
    const auto pixels = (size_t) benchWidth * benchHeight;
    SxImageRgbaBytes image (benchWidth, benchHeight);
    SxImageAlphaByte mask (benchWidth, benchHeight);
    juce::MemoryBlock block (request.pixels);

    runAgainstMemcpy (
        state, request.pixels, true,
        [&]
        {
            if (encode)
            {
                benchmark::DoNotOptimize (readAll (image.pixels, pixels * 4) + readAll (mask.pixels, pixels));
                std::memset (block.getData(), 1, block.getSize());
            }
            else
            {
                benchmark::DoNotOptimize (readAll (static_cast<const juce::uint8*> (request.pixels.getData()), pixels));
                std::memset (image.pixels, 1, pixels * 4);
                std::memset (mask.pixels, 0, pixels);
            }

            benchmark::ClobberMemory();
        });
}
BENCHMARK (BM_GreyCodecTrafficFloor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);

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
