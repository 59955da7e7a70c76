// The canvas at work: a drag frame (partial render refresh plus the clipped paint), one animation tick
// with its full paint, handing over a new picture, and the region refresh at growing areas. A 1401 x 1401
// picture from retina.jpg in a 1600 x 1000 view, software renderer. Each benchmark measures its reference
// in the same run and reports its own time over the reference's as "vs_reference".

#include "bench/BenchTiming.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
constexpr int viewWidth = 1600, viewHeight = 1000, side = 1401;

SxImageRef<SxImageRgbaBytes> makePicture()
{
    const auto photo = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("retina.jpg"));
    auto buffer = makeSxImage<SxImageRgbaBytes> (photo);
    buffer->resizeImage (side, side, 1);
    return buffer;
}

const SxImageRgbaBytes& picture()
{
    static const auto shared = makePicture();
    return *shared;
}

template <typename F>
double secondsPerRun (F&& run, int repeats = 20)
{
    run(); // warm caches and lazily built pictures
    return bestSecondsOf (run, repeats);
}

/** A canvas of the view size showing its own copy of the picture (the tests below write into it). */
struct CanvasSetup
{
    explicit CanvasSetup (float zoom) : image (makeSxImage<SxImageRgbaBytes> (picture()))
    {
        canvas.setSize (viewWidth, viewHeight);
        canvas.setImage (image.get());
        canvas.setView (zoom, { ((float) viewWidth - (float) side * zoom) / 2.0f,
                                ((float) viewHeight - (float) side * zoom) / 2.0f });
    }

    // The canvas lets go of the picture before the picture goes.
    ~CanvasSetup() { canvas.setImage (nullptr); }

    /** Paints the canvas into the frame, clipped to the area. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        canvas.paintEntireComponent (g, true);
    }

    /** Where a 300 x 300 region centred in the picture shows in the view. */
    juce::Rectangle<int> regionViewArea (const PixelRect& r) const
    {
        const auto a = canvas.imageToViewRect (r);
        return juce::Rectangle<float>::leftTopRightBottom (a.left, a.top, a.right + canvas.getZoom(),
                                                           a.bottom + canvas.getZoom())
            .getSmallestIntegerContainer();
    }

    SxImageRef<SxImageRgbaBytes> image;
    GenericAppDocument canvas { false };
    juce::Image frame { juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType() };
};

const PixelRect dragRegion { 550.0f, 550.0f, 849.0f, 849.0f };

//==============================================================================
void BM_CanvasDragFrame (benchmark::State& state)
{
    const float zoom = (float) state.range (0) / 100.0f;
    CanvasSetup setup (zoom);
    const auto area = setup.regionViewArea (dragRegion);

    // Reference: the region's premultiplied copy and a bare medium-quality draw of it into the same area.
    juce::Image display = picture().createJuceImage();
    juce::Image target (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
    const double reference = secondsPerRun (
        [&]
        {
            auto rect = dragRegion;
            picture().copyToJuceImage (display, rect, true);
            juce::Graphics g (target);
            g.reduceClipRegion (area);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            const auto whole = setup.canvas.getImageViewBounds();
            g.drawImage (display, (int) whole.left, (int) whole.top, (int) (whole.right - whole.left + 1),
                         (int) (whole.bottom - whole.top + 1), 0, 0, side, side);
        });

    runAgainst (state, reference,
                [&]
                {
                    setup.canvas.refreshImageRegion (dragRegion);
                    setup.paint (area);
                    benchmark::DoNotOptimize (setup.frame.getPixelAt (area.getCentreX(), area.getCentreY()));
                });
}
BENCHMARK (BM_CanvasDragFrame)->Arg (50)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

void BM_CanvasFullPaint (benchmark::State& state)
{
    const float zoom = (float) state.range (0) / 100.0f;
    CanvasSetup setup (zoom);
    juce::uint32 now = 1000;
    setup.canvas.millisecondCounter = [&now] { return now; };
    const auto full = setup.canvas.getLocalBounds();

    // Reference: the picture alone, drawn where the canvas puts it.
    juce::Image display = picture().createJuceImage();
    juce::Image target (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
    const auto r = setup.canvas.getImageViewBounds();
    const double reference = secondsPerRun (
        [&]
        {
            juce::Graphics g (target);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (display, (int) r.left, (int) r.top, (int) (r.right - r.left + 1), (int) (r.bottom - r.top + 1),
                         0, 0, side, side);
        });

    // One tick of an animation that stays at this zoom, and the full paint that follows it.
    runAgainst (state, reference,
                [&]
                {
                    setup.canvas.zoomAboutPoint (QuadPoint (800.0f, 500.0f), zoom, true);
                    setup.canvas.timerCallback (GenericAppDocument::animationTimer);
                    now += 30;
                    setup.paint (full);
                    benchmark::DoNotOptimize (setup.frame.getPixelAt (800, 500));
                });
    setup.canvas.stopTimer (GenericAppDocument::animationTimer);
}
BENCHMARK (BM_CanvasFullPaint)->Arg (50)->Arg (100)->Arg (200)->Arg (800)->Unit (benchmark::kMicrosecond);

void BM_CanvasSetImage (benchmark::State& state)
{
    CanvasSetup setup (1.0f);

    // Reference: a new framework image of the picture, as a canvas without in-place updates would make.
    const double reference = secondsPerRun ([&] { benchmark::DoNotOptimize (picture().createJuceImage()); });

    runAgainst (state, reference,
                [&]
                {
                    setup.canvas.setImage (setup.image.get());
                    benchmark::DoNotOptimize (setup.canvas.getDisplayImage().getPixelData());
                });
}
BENCHMARK (BM_CanvasSetImage)->Unit (benchmark::kMicrosecond);

void BM_CanvasRefreshImageRegion (benchmark::State& state)
{
    CanvasSetup setup (1.0f);
    const auto n = (float) state.range (0);
    const PixelRect region { 100.0f, 100.0f, 100.0f + n - 1.0f, 100.0f + n - 1.0f };

    for (auto _ : state)
        setup.canvas.refreshImageRegion (region);

    state.SetComplexityN (state.range (0) * state.range (0));
}
BENCHMARK (BM_CanvasRefreshImageRegion)
    ->Arg (64)
    ->Arg (256)
    ->Arg (512)
    ->Complexity (benchmark::oN)
    ->Unit (benchmark::kMicrosecond);
} // namespace
