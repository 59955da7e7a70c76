// Resizing against libvips and ImageMagick on the same pixels (one thread each), and the over rules.
// Each of our resize benchmarks reports its time over the peer's as "vs_vips" and "vs_magick".

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#if TESSALY_BENCH_HAVE_VIPS
#include <vips/vips.h>
#endif
#if TESSALY_BENCH_HAVE_MAGICK
#include <Magick++.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Returns a new buffer owned by the caller, stretched to exactly the given size without keeping
// the photo's aspect ratio.
std::unique_ptr<SxImageRgbaBytes> photoAt (const char* name, int width, int height)
{
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile (name));
    auto buffer = std::make_unique<SxImageRgbaBytes> (image);
    // Scaled with our own resampler in the set-up, so the input stays a real photo.
    buffer->resizeImage (width, height, 1);
    return buffer;
}

/** The red channel of a photo of that size: a real 8-bit field. */
std::unique_ptr<SxImageAlphaByte> maskAt (const char* name, int width, int height)
{
    const auto photo = photoAt (name, width, height);
    auto mask = std::make_unique<SxImageAlphaByte> (width, height);
    // Pixels are A, R, G, B, so red is byte 1 of every four.
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        mask->pixels[i] = photo->pixels[i * 4 + 1];
    return mask;
}

// One resize to measure, chosen by the benchmark's argument as an index into resizeCases. The mode
// goes to our resampler and also selects ImageMagick's filter, so a new case needs a mode for
// which magickSeconds has a comparable one.
struct ResizeCase
{
    const char* photo;
    int fromWidth, fromHeight, toWidth, toHeight, mode;
};

// The first case shrinks by 6000 / 1536 = 4000 / 1024 = 3.90625 on both axes, the second doubles
// both sides. Appending keeps the existing argument numbers meaning the same case; a new entry
// also needs its own Arg on both resize benchmarks.
const ResizeCase resizeCases[] = {
    { "retina.jpg", 6000, 4000, 1536, 1024, 4 },
    { "baboon.jpg", 1024, 1024, 2048, 2048, 1 },
};

std::string describe (const ResizeCase& c)
{
    return std::to_string (c.fromWidth) + "x" + std::to_string (c.fromHeight) + " -> " + std::to_string (c.toWidth) +
           "x" + std::to_string (c.toHeight) + " mode " + std::to_string (c.mode);
}

// Returns the shortest of the runs, since interruptions and cold caches only ever add time. The
// huge starting value is replaced by the first run; with no repeats it would be returned as it is.
template <typename F>
double secondsPerRun (F&& run, int repeats = 3)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = Clock::now();
        run();
        best = std::min (best, std::chrono::duration<double> (Clock::now() - start).count());
    }
    return best;
}

#if TESSALY_BENCH_HAVE_VIPS
bool startVips()
{
    // Start-up is tried once and its outcome remembered, so after a failure later calls return
    // false without trying again.
    static const bool started = []
    {
        // Set before libvips starts, so it is in place when the library reads its environment; the
        // last argument replaces a value the user may have set.
        setenv ("VIPS_CONCURRENCY", "1", 1);
        if (VIPS_INIT ("tessaly_bench") != 0)
            return false;
        vips_concurrency_set (1);
        // With the operation cache off, a repeated resize has to be computed again and can't be
        // answered from an earlier result.
        vips_cache_set_max (0);
        return true;
    }();
    return started;
}

// Returns 0 when libvips can't be started, which reportPeers takes as no result. Bands is 4 for
// colour and 1 for a mask.
double vipsSeconds (const juce::uint8* pixels, const ResizeCase& c, int bands)
{
    if (! startVips())
        return 0.0;
    const size_t size = (size_t) c.fromWidth * (size_t) c.fromHeight * (size_t) bands;
    return secondsPerRun (
        [&]
        {
            // Wraps the caller's pixels without copying them, so they must stay alive until the
            // image is released. Bands are resampled independently, so alpha coming first needs no
            // reordering.
            VipsImage* in =
                vips_image_new_from_memory (pixels, size, c.fromWidth, c.fromHeight, bands, VIPS_FORMAT_UCHAR);
            VipsImage* out = nullptr;
            // The scales are computed per axis, so the result has the case's exact shape; the
            // first case gives 0.256 for both.
            const double scale = (double) c.toWidth / c.fromWidth;
            const double vscale = (double) c.toHeight / c.fromHeight;
            if (vips_resize (in, &out, scale, "vscale", vscale, "kernel", VIPS_KERNEL_LINEAR, nullptr) == 0)
            {
                size_t written = 0;
                // libvips works on demand: vips_resize mostly sets up the pipeline, and writing to
                // memory makes it compute the pixels. Without this step the timing would miss most
                // of the work.
                void* memory = vips_image_write_to_memory (out, &written);
                benchmark::DoNotOptimize (memory);
                // The written block belongs to the caller and is released with g_free. It and out
                // exist only after a successful resize, while in is released in either case.
                g_free (memory);
                g_object_unref (out);
            }
            g_object_unref (in);
        });
}
#endif

#if TESSALY_BENCH_HAVE_MAGICK
double magickSeconds (const juce::uint8* pixels, const ResizeCase& c, bool colour)
{
    static const bool started = []
    {
        Magick::InitializeMagick (nullptr);
        Magick::ResourceLimits::thread (1);
        return true;
    }();
    (void) started;
    // ImageMagick reads R, G, B, A; our bytes are A, R, G, B, so the colour case hands it "ARGB".
    Magick::Image image (c.fromWidth, c.fromHeight, colour ? "ARGB" : "I", Magick::CharPixel, pixels);
    return secondsPerRun (
        [&]
        {
            // The resize replaces the image it is called on, so each run starts from a copy of the
            // full-size one, which was built outside the timing.
            Magick::Image copy (image);
            // Mode 1 is compared with the triangle filter, every other mode with the box filter.
            copy.filterType (c.mode == 1 ? Magick::TriangleFilter : Magick::BoxFilter);
            Magick::Geometry geometry ((size_t) c.toWidth, (size_t) c.toHeight);
            // In Magick++ this flag means that the aspect ratio may be ignored; without it the
            // result would be fitted inside the size and could come out smaller on one side.
            geometry.aspect (true);
            copy.resize (geometry);
            benchmark::DoNotOptimize (copy.columns());
        });
}
#endif

// Times the peers on the same source pixels and stores our seconds divided by theirs: 0.02 s
// against 0.04 s reports 0.5, so below 1 we are faster. A peer that returns 0 gets no counter,
// which also avoids dividing by zero. The casts at the end keep builds with neither library free
// of unused-parameter warnings.
void reportPeers (benchmark::State& state, double ours, const juce::uint8* pixels, const ResizeCase& c, bool colour)
{
#if TESSALY_BENCH_HAVE_VIPS
    if (const double vips = vipsSeconds (pixels, c, colour ? 4 : 1); vips > 0.0)
        state.counters["vs_vips"] = ours / vips;
#endif
#if TESSALY_BENCH_HAVE_MAGICK
    if (const double magick = magickSeconds (pixels, c, colour); magick > 0.0)
        state.counters["vs_magick"] = ours / magick;
#endif
    (void) state, (void) ours, (void) pixels, (void) c, (void) colour;
}
} // namespace

static void BM_ResizeImage (benchmark::State& state)
{
    const auto& c = resizeCases[state.range (0)];
    const auto source = photoAt (c.photo, c.fromWidth, c.fromHeight);
    double total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // resizeImage changes the image itself, so every iteration needs a full-size copy, made
        // while the timing is paused.
        SxImageRgbaBytes image (*source);
        state.ResumeTiming();
        // A clock of our own adds up the resize time alone, because the ratio to the peers needs
        // our seconds as a number inside this function.
        const auto start = Clock::now();
        image.resizeImage (c.toWidth, c.toHeight, c.mode);
        total += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (image.pixels);
    }
    // The total divided by the iterations is our mean time per resize. The peers run after the
    // loop, so their time doesn't count towards this benchmark, and they read the source, which
    // the loop never changes.
    reportPeers (state, total / (double) state.iterations(), source->pixels, c, true);
    state.SetLabel (describe (c));
}
BENCHMARK (BM_ResizeImage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void BM_ResizeAlphaImage (benchmark::State& state)
{
    const auto& c = resizeCases[state.range (0)];
    // The same cases on a single channel; the false passed to reportPeers below makes the peers
    // read one byte per pixel too.
    const auto source = maskAt (c.photo, c.fromWidth, c.fromHeight);
    double total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageAlphaByte mask (*source);
        state.ResumeTiming();
        const auto start = Clock::now();
        resizeAlphaImage (mask, c.toWidth, c.toHeight, c.mode);
        total += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (mask.pixels);
    }
    reportPeers (state, total / (double) state.iterations(), source->pixels, c, false);
    state.SetLabel (describe (c));
}
BENCHMARK (BM_ResizeAlphaImage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The over rules in megapixels per second: 0 opaque top, 1 half transparent, 2 through a mask.
static void BM_OverRules (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const int kind = (int) state.range (2);
    const auto base = photoAt ("building.jpg", width, height);
    auto top = photoAt ("chicky_512.png", width, height);
    // Kinds 0 and 1 overwrite the top's alpha in every pixel, so the photo's own alpha plays no
    // part. Kind 2 leaves it alone and adds the mask.
    if (kind == 0)
        for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
            top->pixels[i * 4] = 255;
    else if (kind == 1)
        for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
            top->pixels[i * 4] = 128;
    const auto mask = maskAt ("astronaut.png", width, height);

    SxImageRgbaBytes image (*base);
    for (auto _ : state)
    {
        // Compositing writes into image, so the base is restored first; otherwise later iterations
        // would blend over earlier results.
        state.PauseTiming();
        image.copyFrom (*base);
        state.ResumeTiming();
        if (kind == 2)
            image.compositeOverThroughMask (*top, *mask);
        else
            image.compositeOver (*top);
        benchmark::DoNotOptimize (image.pixels);
    }
    state.counters["MP/s"] =
        benchmark::Counter ((double) width * (double) height / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel (kind == 0 ? "opaque" : (kind == 1 ? "50% transparent" : "masked"));
}
BENCHMARK (BM_OverRules)
    ->ArgsProduct ({ { 2048 }, { 2048 }, { 0, 1, 2 } })
    ->Args ({ 6000, 4000, 0 })
    ->Args ({ 6000, 4000, 1 })
    ->Args ({ 6000, 4000, 2 })
    ->Unit (benchmark::kMillisecond);
