// The lighting passes: the surface pass over a fully covered field and the cast-shadow pass over 100
// tiles, each with one and with three lights.

#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxShading.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
constexpr int fieldSize = 2048;

// The counter holds one iteration's megapixels, 2048 * 2048 / 1e6 = 4.19; the flag makes the
// library multiply it by the iterations and divide by the elapsed time. Both benchmarks must
// therefore process the whole field once per iteration.
void setMegapixelRate (benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter ((double) fieldSize * (double) fieldSize / 1.0e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Replaces whatever lights the shading had. A count below 3 gives one light, anything else gives
// three, so 2 would still measure a single light. Every light gets the same shadow radius.
void addLights (SxShading& shading, int count, float shadowRadius)
{
    shading.lights.clear();
    auto* first = new SxLight (0xFFFFFF7Fu, -0.375f, 0.5f);
    first->shadowRadius = shadowRadius;
    shading.addLight (first);
    if (count < 3)
        return;
    auto* second = new SxLight (0x60C0FFC0u, 0.2f, 0.35f);
    second->shadowRadius = shadowRadius;
    shading.addLight (second);
    auto* glow = new SxLight (0x80DCFFFFu, 0.1f, 0.6f);
    // The third light is the only one whose type is changed, so the three-light runs also go
    // through the Glow case.
    glow->lightType = Glow;
    glow->shadowRadius = shadowRadius;
    shading.addLight (glow);
}

// 100 bevelled tiles on a transparent field; the photo inside them.
struct TileField
{
    SxImageRgbaBytes image { fieldSize, fieldSize };
    SxImageAlphaByte mask { fieldSize, fieldSize };
    FloatMap heights { fieldSize, fieldSize };
    bool valid = false;

    // Coverage and heights are built separately: fullyCovered changes only the mask and the photo
    // pixels, while the heights have the same 100 bevelled tiles either way. When the photo can't
    // be loaded, valid stays false and the benchmarks skip.
    explicit TileField (bool fullyCovered)
    {
        const auto file = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("baboon.jpg"));
        if (! file.isValid())
            return;
        SxImageRgbaBytes photo (file);
        photo.resizeImage (fieldSize, fieldSize, 1);

        // 2048 / 10 = 204, so ten cells span 2040 pixels. The 8 left over start an eleventh cell,
        // but their offsets 0 to 7 are below the inset of 30 and hold no tile. A tile covers
        // offsets 30 to 173, which is 144 pixels a side.
        const int cell = fieldSize / 10;
        for (int y = 0; y < fieldSize; ++y)
            for (int x = 0; x < fieldSize; ++x)
            {
                const int cx = x % cell, cy = y % cell;
                const bool inside = fullyCovered || (cx >= 30 && cx < cell - 30 && cy >= 30 && cy < cell - 30);
                mask.pixels[(size_t) y * fieldSize + (size_t) x] = inside ? 255 : 0;
                if (inside)
                    image.setPixel (photo.getPixel (x, y), x, y);
            }
        // The bevel needs the gaps between tiles even when the mask has none; from a completely
        // filled mask it would get no tile edges to slope.
        SxImageAlphaByte tiles (fieldSize, fieldSize), bevel (fieldSize, fieldSize);
        const int cellInset = 30;
        for (int y = 0; y < fieldSize; ++y)
            for (int x = 0; x < fieldSize; ++x)
            {
                const int cx = x % cell, cy = y % cell;
                tiles.pixels[(size_t) y * fieldSize + (size_t) x] =
                    cx >= cellInset && cx < cell - cellInset && cy >= cellInset && cy < cell - cellInset ? 255 : 0;
            }
        bevelMask (tiles, bevel, 12, false, nullptr);
        // Bevel bytes 0 to 255 become heights 0 to 0.5; a byte of 51, for instance, gives 0.1.
        for (size_t i = 0; i < (size_t) fieldSize * fieldSize; ++i)
            heights.data[i] = (float) bevel.pixels[i] / 255.0f * 0.5f;
        valid = true;
    }
};
} // namespace

static void BM_ShadeImage (benchmark::State& state)
{
    // Built once and shared by the runs with one and three lights, so the loop must leave it
    // unchanged and work on a copy.
    static TileField field (true);
    if (! field.valid)
    {
        state.SkipWithError ("baboon.jpg not found");
        return;
    }
    SxImageAlphaByte texture (256, 256);
    // The fixed seed gives the same texture in every run, which keeps timings comparable.
    juce::Random noise (3);
    for (int i = 0; i < 256 * 256; ++i)
        texture.pixels[i] = (juce::uint8) noise.nextInt (256);

    SxShading shading;
    addLights (shading, (int) state.range (0), 10.0f);
    shading.caustic = 0.5f;
    SxMaterial material;
    material.setHeightMap (&field.heights, true);
    material.texture = &texture;
    material.tileTexture = true;
    // Done once after the lights are added and before the loop, so preparing them is not part of
    // the measured pass.
    shading.prepareLights (field.image, true);

    SxImageRgbaBytes destination (field.image);
    for (auto _ : state)
    {
        // The pass gets destination both as its target and as its image, so the unlit pixels are
        // put back first; otherwise each iteration would start from the last one's result. The
        // pause keeps the copy out of the time.
        state.PauseTiming();
        destination.copyFrom (field.image);
        state.ResumeTiming();
        shading.shadeImage (&destination, destination, &field.mask, field.heights, material, 1.0f, nullptr);
    }
    setMegapixelRate (state);
}
BENCHMARK (BM_ShadeImage)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);

// Arguments: supersampling factor (1, 2, 3) and number of lights.
static void BM_RenderShadows (benchmark::State& state)
{
    static TileField field (false);
    if (! field.valid)
    {
        state.SkipWithError ("baboon.jpg not found");
        return;
    }
    const int factor = (int) state.range (0);
    // Radius 0 gives a blur of 3: supersampled at scale 1 (factor 3) and 2.1 (factor 2).
    const float scale = factor == 2 ? 2.1f : 1.0f;
    SxShading shading;
    addLights (shading, (int) state.range (1), 0.0f);
    shading.prepareLights (field.image, true);
    // Checks that the scale and the flag really select the factor named in the argument. If the
    // selection rule changes, the run stops with an error instead of reporting another factor's
    // time under this label.
    if (shading.shadowSupersampleFactor (scale, factor != 1) != factor)
    {
        state.SkipWithError ("unexpected supersampling factor");
        return;
    }

    SxImageRgbaBytes destination (field.image);
    for (auto _ : state)
    {
        state.PauseTiming();
        destination.copyFrom (field.image);
        state.ResumeTiming();
        // The flag and scale must be the ones checked above, since the pass gets no factor
        // directly, only the values from which it is chosen.
        shading.renderShadows (destination, &field.mask, field.heights, nullptr, factor != 1, scale, 1.0f);
    }
    setMegapixelRate (state);
}
BENCHMARK (BM_RenderShadows)
    ->Args ({ 1, 1 })
    ->Args ({ 2, 1 })
    ->Args ({ 3, 1 })
    ->Args ({ 1, 3 })
    ->Args ({ 2, 3 })
    ->Args ({ 3, 3 })
    ->Unit (benchmark::kMillisecond);
