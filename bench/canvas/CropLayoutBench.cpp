// The crop panel's one-time lay-out (the display picture's rescale included) against OpenCV's area
// resize of the same pixels to the same size, one thread, in the same run. The panel opens on the message
// thread, so this is the wait the user feels. "vs_opencv" is our best time over OpenCV's.

#include "canvas/CropController.h"
#include "canvas/CropInsideComponent.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

/** retina.jpg scaled up with our own resampler in the set-up, so the input stays a real photo. */
std::unique_ptr<SxImageRgbaBytes> photoAt (int width, int height)
{
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("retina.jpg"));
    auto buffer = std::make_unique<SxImageRgbaBytes> (image);
    buffer->resizeImage (width, height, 1);
    return buffer;
}

void BM_CropLayout (benchmark::State& state)
{
    const bool large = state.range (0) == 24;
    const auto source = large ? photoAt (6000, 4000) : photoAt (4243, 2828);

    double ours = 1e30;
    juce::Point<int> displaySize;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        CropController panel;
        panel.sourceImage = source.get();
        CropInsideComponent picture (panel);
        picture.setSize (600, 600);
        picture.initRectangle();
        benchmark::DoNotOptimize (picture.getDisplayPicture().getWidth());
        ours = std::min (ours, std::chrono::duration<double> (Clock::now() - start).count());
        displaySize = { picture.getDisplayPicture().getWidth(), picture.getDisplayPicture().getHeight() };
    }

    // OpenCV's area resize to the same display size, one thread.
    cv::setNumThreads (1);
    const cv::Mat input (source->getHeight(), source->getWidth(), CV_8UC4, source->getRow (0));
    cv::Mat output;
    double peer = 1e30;
    for (int i = 0; i < 3; ++i)
    {
        const auto start = Clock::now();
        cv::resize (input, output, cv::Size (displaySize.x, displaySize.y), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize (output.data);
        peer = std::min (peer, std::chrono::duration<double> (Clock::now() - start).count());
    }

    state.counters["vs_opencv"] = ours / peer;
    state.counters["opencv_ms"] = peer * 1000.0;
    state.SetLabel (std::to_string (source->getWidth()) + "x" + std::to_string (source->getHeight()) + " -> " +
                    std::to_string (displaySize.x) + "x" + std::to_string (displaySize.y));
}
} // namespace

BENCHMARK (BM_CropLayout)->Arg (12)->Arg (24)->Unit (benchmark::kMillisecond)->UseRealTime();
