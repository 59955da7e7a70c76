// The constant-time median on a 3000 x 3000 mask made from a real photo, against OpenCV's medianBlur and
// ImageMagick's median statistic, each on one thread; and region labelling with extraction of every region.

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMedianFilter.h"
#include "imaging/SxRegionLabelling.h"

#include <benchmark/benchmark.h>
#if TESSALY_BENCH_HAVE_MAGICK
#include <Magick++.h>
#endif
#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace
{
constexpr int side = 3000;

/** retina.jpg scaled to 3000 x 3000 with our resampler and turned grey. */
const SxImageAlphaByte& photoMask()
{
    // Made on the first call and kept until the program ends. Every benchmark asks for it before
    // its loop, so decoding and scaling are not timed, and all the filters get the same bytes.
    static const std::unique_ptr<SxImageAlphaByte> mask = []
    {
        const auto photo =
            juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("retina.jpg"));
        SxImageRgbaBytes image (photo);
        image.resizeImage (side, side, 1);
        auto grey = std::make_unique<SxImageAlphaByte> (side, side);
        for (int y = 0; y < side; ++y)
        {
            // Byte 0 of each pixel is alpha, so the colours start at p[1]. The weights add up to
            // 77 + 150 + 29 = 256 and the shift divides by 256, so white stays 255 and the result
            // always fits a byte. For example, 200, 100, 50 gives 31850 >> 8 = 124.
            const juce::uint8* p = image.getRow (y);
            for (int x = 0; x < side; ++x, p += 4)
                grey->pixels[y * side + x] = (juce::uint8) ((p[1] * 77 + p[2] * 150 + p[3] * 29) >> 8);
        }
        return grey;
    }();
    return *mask;
}

void setMegapixelRate (benchmark::State& state, double pixels)
{
    state.counters["MP/s"] = benchmark::Counter (pixels / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

static void BM_MedianFilterMask (benchmark::State& state)
{
    const auto& source = photoMask();
    SxImageAlphaByte destination (side, side);
    for (auto _ : state)
    {
        // The argument is the radius; the two peers below get the matching window width, 2 *
        // radius + 1.
        medianFilterMask (source, destination, (int) state.range (0));
        benchmark::DoNotOptimize (destination.pixels);
    }
    setMegapixelRate (state, (double) side * side);
}
BENCHMARK (BM_MedianFilterMask)->Arg (1)->Arg (14)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_OpenCvMedianBlurOneThread (benchmark::State& state)
{
    // This setting holds for the whole process and is not put back afterwards.
    cv::setNumThreads (1);
    const auto& source = photoMask();
    // The matrix only wraps the mask's memory without copying it. With no row stride given, OpenCV
    // takes rows of exactly 3000 bytes, and the mask must outlive the matrix; the static does.
    const cv::Mat input (side, side, CV_8UC1, source.pixels);
    cv::Mat output;
    for (auto _ : state)
    {
        // OpenCV wants an odd window width, so radius 14 becomes 29 and radius 50 becomes 101.
        cv::medianBlur (input, output, 2 * (int) state.range (0) + 1);
        benchmark::DoNotOptimize (output.data);
    }
    setMegapixelRate (state, (double) side * side);
}
BENCHMARK (BM_OpenCvMedianBlurOneThread)->Arg (14)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime();

#if TESSALY_BENCH_HAVE_MAGICK
static void BM_ImageMagickMedianOneThread (benchmark::State& state)
{
    // Magick++ has to be initialised before any other use of it, including the thread limit on the
    // next line.
    Magick::InitializeMagick (nullptr);
    Magick::ResourceLimits::thread (1);
    const auto& source = photoMask();
    // "I" with CharPixel means one intensity byte per pixel, matching the mask's layout.
    const Magick::Image input (side, side, "I", Magick::CharPixel, source.pixels);
    for (auto _ : state)
    {
        // The filter changes the image it is called on, so each iteration takes a new copy and the
        // input stays unfiltered. Magick++ images share their pixels until one is modified, so the
        // copy itself costs little.
        Magick::Image image (input);
        // Magick++ takes the window's width here, not its radius.
        image.medianFilter (2.0 * (double) state.range (0) + 1.0);
        benchmark::DoNotOptimize (image.getConstPixels (0, 0, 1, 1));
    }
    setMegapixelRate (state, (double) side * side);
}
BENCHMARK (BM_ImageMagickMedianOneThread)
    ->Arg (14)
    ->Arg (50)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
#endif

static void BM_LabelAndExtractHundredRegions (benchmark::State& state)
{
    // A sheet of 10 x 10 discs, as a shape sheet of puzzle pieces.
    SxImageAlphaByte sheet (side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Each 300-pixel cell has a disc of radius 130 around its centre. That leaves about 40
            // empty pixels between neighbours, so the 100 discs never join into one region.
            const int dx = x % 300 - 150, dy = y % 300 - 150;
            sheet.pixels[y * side + x] = dx * dx + dy * dy < 130 * 130 ? 255 : 0;
        }

    RegionLabelMap labels (side, side);
    SxImageAlphaByte region (side, side);
    for (auto _ : state)
    {
        // New lists every iteration, so seeds from an earlier round can't be extracted again.
        std::vector<PixelRect> boxes;
        std::vector<QuadPoint> seeds;
        // One labelling pass finds the seeds, then the loop extracts the region around each of
        // them. Both use threshold 128, so a seed lies in a region that extraction also
        // recognises.
        labelRegions (sheet, &labels, boxes, seeds, 128, true);
        for (const auto& seed : seeds)
        {
            // Extraction reports the region's box, and only that box is cleared afterwards.
            // Clearing the whole 3000 x 3000 mask for each disc would add 900 million byte writes
            // per iteration to the measurement.
            PixelRect box;
            extractRegionMask (sheet, region, 128, box, (int) seed.x, (int) seed.y);
            benchmark::DoNotOptimize (region.pixels);
            region.fillRect (box, 0); // ready for the next region
        }
        benchmark::DoNotOptimize (region.pixels);
    }
    // The sheet counts once per iteration, 9 megapixels, however many regions are extracted from
    // it.
    setMegapixelRate (state, (double) side * side);
}
BENCHMARK (BM_LabelAndExtractHundredRegions)->Unit (benchmark::kMillisecond)->UseRealTime();
