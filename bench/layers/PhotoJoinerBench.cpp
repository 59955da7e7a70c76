// The tile collage: a full-size render of a camera-size photo, the working-size render, the drag preview
// of one region, and one whole-image lighting pass with the collage's shading to compare them with.

#include "canvas/SxPlacementTool.h"
#include "canvas/SxTool.h"
#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxShading.h"
#include "layers/LayerCallback.h"
#include "layers/PhotoJoiner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <sys/resource.h>

namespace
{
// Hands the layer its working image and owns it. The benchmarks declare the host before the layer,
// so it outlives the layer that keeps its address.
struct PhotoHost : public LayerCallback
{
    SxImageRgbaBytes* getWorkingImage() override { return photo.get(); }
    std::unique_ptr<SxImageRgbaBytes> photo;
};

// A placement tool that is active from construction, standing for a drag in progress in the
// preview benchmark.
struct ActiveTool : public SxPlacementTool
{
    ActiveTool() : SxPlacementTool ("activeTool", {}, {}, {}) { SxTool::setActive (true); }
};

// Returns null when the photo can't be loaded; callers must check that and skip.
std::unique_ptr<SxImageRgbaBytes> scaledPhoto (int width, int height)
{
    const auto file = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("coffee.png"));
    if (! file.isValid())
        return nullptr;
    auto photo = std::make_unique<SxImageRgbaBytes> (file);
    photo->resizeImage (width, height, 1);
    return photo;
}

/** The middle of every range the restyling draws from, with fixed seeds. */
void styleFixed (PhotoJoiner& layer)
{
    auto& a = *layer.settings;
    a.tileRatio = 1;
    a.tileSize = 0.5f;
    a.extraTiles = 0.5f;
    a.seed = 0.37f;
    a.tileSizeShift = 0.25f;
    a.imageVariation = 0.55f;
    a.colorVariation = 0.1f;
    a.saturateShift = 0.0f;
    a.imageShift = 0.35f;
    a.tileRotation = 0.375f;
    a.photoShift = 0.35f;
    a.curl = 0.25f;
    a.paperTexture = 0.175f;
    a.paperTextureScale = 0.5f;
    a.grain = 0.275f;
    a.paperFade = 0.4f;
    a.tileShape = {};
    // Dropping the tiles and marking them as pending makes the next render generate the collage
    // anew. With the fixed seed above, it is rebuilt from the same settings each time.
    layer.generateTilesPending = true;
    layer.deleteAllTiles();
}

// Linux gives ru_maxrss in kilobytes, so this yields megabytes. It is the peak of the whole
// process and never falls, so it includes every benchmark that ran earlier.
double peakRssMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

// Adds up the shadow boxes of the last render as a share of the image. Bounds include their last
// pixel, hence the + 1: left 10 and right 19 make 10 columns. Overlapping boxes count each time,
// so the result can exceed 1.
double shadowAreaFraction (const PhotoJoiner& layer, int width, int height)
{
    double area = 0.0;
    for (const auto& trace : layer.lastRenderTrace)
        area += (double) (trace.shadowBounds.right - trace.shadowBounds.left + 1.0f) *
                (double) (trace.shadowBounds.bottom - trace.shadowBounds.top + 1.0f);
    return area / ((double) width * (double) height);
}

void renderCollage (benchmark::State& state, int width, int height, bool fullSize)
{
    PhotoHost host;
    host.photo = scaledPhoto (width, height);
    if (host.photo == nullptr)
    {
        state.SkipWithError ("coffee.png is missing");
        return;
    }
    PhotoJoiner layer;
    layer.layerCallback = &host;
    LayerRenderContext context;
    context.image = context.sourceImage = host.photo.get();
    // The scale is relative to a longer side of 1024 pixels: 5.86 for the 6000 x 4000 render, 1.37
    // for the 1401 x 934 one.
    context.scale = (float) std::max (width, height) / 1024.0f;
    context.fullSizeRender = fullSize;

    for (auto _ : state)
    {
        // Restyling belongs inside the loop: it discards the tiles, so every iteration measures
        // generating as well as drawing them.
        styleFixed (layer);
        layer.render (context);
    }
    const double tiles = (double) layer.tiles.size();
    state.counters["tiles"] = tiles;
    // Seconds per tile.
    if (tiles > 0)
        state.counters["s/tile"] =
            benchmark::Counter (tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["shadowAreaFraction"] = shadowAreaFraction (layer, width, height);
    state.counters["peakRssMB"] = peakRssMegabytes();
    // Posted messages are never delivered here; drop them with the layer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** Sets the band thread limit while it lives: the one-thread runs give the ratio of the work itself,
    whatever the machine's cores and load. */
struct ThreadLimit
{
    // The destructor sets the limit to 0 and doesn't bring back an earlier one, so two of these
    // must not be nested.
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

void BM_CollageFullSize (benchmark::State& state) { renderCollage (state, 6000, 4000, true); }
void BM_CollageFullSizeOneThread (benchmark::State& state)
{
    // Has to be a named variable: a temporary would end with its statement and lift the limit
    // before the render starts.
    ThreadLimit limit (1);
    renderCollage (state, 6000, 4000, true);
}
void BM_CollageWorkingSize (benchmark::State& state) { renderCollage (state, 1401, 934, false); }

void BM_CollageDragPreview (benchmark::State& state)
{
    PhotoHost host;
    host.photo = scaledPhoto (1401, 934);
    if (host.photo == nullptr)
    {
        state.SkipWithError ("coffee.png is missing");
        return;
    }
    PhotoJoiner layer;
    layer.layerCallback = &host;
    styleFixed (layer);
    LayerRenderContext context;
    context.image = context.sourceImage = host.photo.get();
    context.scale = 1401.0f / 1024.0f;
    // A complete render before the interactive one, since the selection below needs the tiles it
    // generates.
    layer.renderIfDirty (context);
    // Selects the tiles whose top-left corner lies in the upper left 700 x 450 pixels, roughly a
    // quarter of the image.
    for (auto* tile : layer.tiles)
        tile->isSelected = tile->getBounds().left < 700.0f && tile->getBounds().top < 450.0f;

    ActiveTool tool;
    layer.moveImageTool = &tool;
    context.interactive = true;
    // Both ends are included, so the region is 300 x 300 pixels, overlapping the area the selected
    // tiles come from.
    context.region = PixelRect (400.0f, 300.0f, 699.0f, 599.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize (layer.renderIfDirty (context));
    // The tool was declared after the layer and is destroyed first, so the layer must let go of
    // its address before the messages are run and the function ends.
    layer.moveImageTool = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void wholeImageLightingPass (benchmark::State& state)
{
    auto photo = scaledPhoto (6000, 4000);
    if (photo == nullptr)
    {
        state.SkipWithError ("coffee.png is missing");
        return;
    }
    // This layer is never rendered; it only provides the collage's shading, copied here so that
    // the strengths can be changed for the comparison.
    PhotoJoiner layer;
    SxShading lights (*layer.shading);
    for (auto* light : lights.lights)
    {
        light->lightStrength *= 0.5f;
        light->shadowStrength *= 0.125f;
    }
    FloatMap heights (6000, 4000);
    // A repeatable pattern of heights from 0 to 96 / 970 = 0.099. They change from pixel to pixel,
    // for example 0, 0.0072, 0.0144 along the first row, so the passes get no flat areas.
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 6000; ++x)
            heights.getRow (y)[x] = (float) ((x * 7 + y * 3) % 97) / 970.0f;
    SxImageAlphaByte coverage (6000, 4000);
    // Full coverage everywhere, so the surface pass has to shade all 24 million pixels.
    std::fill (coverage.pixels, coverage.pixels + (size_t) 6000 * 4000, (juce::uint8) 255);
    SxMaterial material;
    material.setHeightMap (&heights, true);
    lights.prepareLights (*photo, true);
    const float scale = 6000.0f / 1024.0f;

    for (auto _ : state)
    {
        // Both passes work on the photo itself and nothing restores it in between. The
        // registrations below fix one iteration, so the measured pass starts from the untouched
        // photo; more iterations would light it repeatedly.
        lights.renderShadows (*photo, nullptr, heights, nullptr, true, scale, 1.0f);
        PixelRect whole = PixelRect::wholeImage (6000, 4000);
        lights.shadeImage (photo.get(), *photo, &coverage, heights, material, 1.0f, &whole);
    }
}

void BM_CollageWholeImageLightingPass (benchmark::State& state) { wholeImageLightingPass (state); }
void BM_CollageWholeImageLightingPassOneThread (benchmark::State& state)
{
    ThreadLimit limit (1);
    wholeImageLightingPass (state);
}
} // namespace

// Benchmarks run in the order registered, so the working-size run comes after this one and its
// peakRssMB can't be lower than the peak reached here. To see the working size's own peak, run it
// alone with a filter.
BENCHMARK (BM_CollageFullSize)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_CollageWorkingSize)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CollageDragPreview)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CollageWholeImageLightingPass)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_CollageFullSizeOneThread)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_CollageWholeImageLightingPassOneThread)->Unit (benchmark::kMillisecond)->Iterations (1);
