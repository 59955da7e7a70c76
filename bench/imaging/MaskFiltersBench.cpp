// Mask filters: box and smooth blurs (flat in the radius), the bevel map (linear in the radius) and the
// raised-cosine blur of height fields.

#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Takes the size because the benchmarks differ in it: one iteration counts 16.78 megapixels at
// 4096 x 4096, but 1.05 at 1024 x 1024.
void setMegapixelRate (benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] =
        benchmark::Counter ((double) width * (double) height / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A real photo scaled to size x size and thresholded at mid-grey: a mask with real edges.
const SxImageAlphaByte* photoMask (int size)
{
    // A cache of one mask, keyed by its size. Asking for another size destroys the previous mask,
    // so a returned pointer is good only until then and callers must not free it or keep it
    // between benchmarks. If the photo is missing, null is returned and the cache stays as it was.
    static std::unique_ptr<SxImageAlphaByte> cached;
    if (cached != nullptr && cached->width == size)
        return cached.get();

    const auto file = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("coffee.png"));
    if (! file.isValid())
        return nullptr;
    SxImageRgbaBytes photo (file);
    photo.resizeImage (size, size, 1);
    cached = std::make_unique<SxImageAlphaByte> (size, size);
    for (int i = 0; i < size * size; ++i)
    {
        // Four bytes per pixel with alpha first, so the colours are p[1] to p[3]. Their plain mean
        // decides: 100, 128 and 156 give 128 and become 255, while a sum of 383 gives 127 and
        // becomes 0.
        const auto* p = photo.pixels + (size_t) i * 4;
        cached->pixels[i] = (p[1] + p[2] + p[3]) / 3 >= 128 ? 255 : 0;
    }
    return cached.get();
}

// Box or smooth blur of the photo mask at the benchmark's radius.
template <typename Blur>
void blurPhotoMask (benchmark::State& state, Blur&& blur)
{
    const auto* source = photoMask (4096);
    if (source == nullptr)
    {
        state.SkipWithError ("coffee.png not found");
        return;
    }
    // Allocated once, outside the loop. The source is only read, so iterations need no restoring
    // and no paused timing.
    SxImageAlphaByte destination (source->width, source->height);
    for (auto _ : state)
        blur (*source, destination, (float) state.range (0));
    setMegapixelRate (state, source->width, source->height);
}
} // namespace

static void BM_BoxBlurMask (benchmark::State& state)
{
    // The lambda fits boxBlurMask, with its extra pointer argument, to the three-argument call
    // that blurPhotoMask makes for either blur.
    blurPhotoMask (state, [] (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
                   { boxBlurMask (source, destination, nullptr, radius); });
}
BENCHMARK (BM_BoxBlurMask)->Arg (1)->Arg (8)->Arg (64)->Unit (benchmark::kMillisecond);

static void BM_BlurMask (benchmark::State& state)
{
    blurPhotoMask (state, [] (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
                   { blurMask (source, destination, radius); });
}
BENCHMARK (BM_BlurMask)->Arg (1)->Arg (8)->Arg (64)->Unit (benchmark::kMillisecond);

static void BM_BevelMask (benchmark::State& state)
{
    const int size = 2048;
    // Cleared to transparent on creation, so alpha is 0 wherever no star is drawn.
    juce::Image drawn (juce::Image::ARGB, size, size, true);
    {
        // The inner scope destroys the graphics context before the pixels are read, so that all
        // drawing has reached the image by then.
        juce::Graphics g (drawn);
        g.setColour (juce::Colours::white);
        juce::Path shapes;
        // Six stars with 5 to 10 points in three columns and two rows. Centres lie at x = 300,
        // 1000 and 1700 and y = 500 and 1500; with an outer radius of 320 they reach at most 2020,
        // inside the 2048 image, and neighbours 700 apart don't touch.
        for (int i = 0; i < 6; ++i)
            shapes.addStar ({ 300.0f + (float) (i % 3) * 700.0f, 500.0f + (float) (i / 3) * 1000.0f }, 5 + i, 120.0f,
                            320.0f, 0.2f * (float) i);
        g.fillPath (shapes.createPathWithRoundedCorners (30.0f));
    }
    SxImageAlphaByte shape (size, size);
    const juce::Image::BitmapData data (drawn, juce::Image::BitmapData::readOnly);
    // Only alpha is kept as the shape. Antialiased outlines leave values between 0 and 255 there,
    // unlike the thresholded photo mask.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            shape.pixels[y * size + x] = data.getPixelColour (x, y).getAlpha();

    SxImageAlphaByte destination (size, size);
    for (auto _ : state)
        bevelMask (shape, destination, (int) state.range (0), true, nullptr);
    setMegapixelRate (state, size, size);
}
BENCHMARK (BM_BevelMask)->Arg (5)->Arg (20)->Arg (60)->Unit (benchmark::kMillisecond);

static void BM_BlurFloatMap (benchmark::State& state)
{
    // This size replaces the 4096 mask in the cache; the blur benchmarks would have to load the
    // photo again if they ran later.
    const auto* source = photoMask (1024);
    if (source == nullptr)
    {
        state.SkipWithError ("coffee.png not found");
        return;
    }
    FloatMap heights (1024, 1024), destination (1024, 1024);
    // The mask holds only 0 and 255, so the heights are exactly 0 or 1: a field of sheer steps for
    // the blur to smooth.
    for (int i = 0; i < 1024 * 1024; ++i)
        heights.data[i] = (float) source->pixels[i] / 255.0f;
    for (auto _ : state)
        blurFloatMap (heights, destination, nullptr, (float) state.range (0));
    setMegapixelRate (state, 1024, 1024);
}
BENCHMARK (BM_BlurFloatMap)->Arg (2)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond);
