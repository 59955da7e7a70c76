// The render of PhotoJoiner: background, then every tile with its look, curl, shadows and lighting.

#include "layers/PhotoJoiner.h"

#include "imaging/FloatMap.h"
#include "imaging/HueSaturationSettings.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxFilmGrain.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxPackedColour.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/PhotoJoinerSelectItemCallback.h"
#include "layers/PhotoJoinerUpdateUICallback.h"
#include "layers/TileDragPreview.h"
#include "layers/TileLook.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/** Straight-alpha s "over" d, in place on d. */
void over (juce::uint8* d, const juce::uint8* s) { drawOver (d, s, s[0]); }

// Fewer rows than this are not worth a thread.
constexpr int minRowsPerBand = 16;

/** The points first..last of a pass from trunc(low) while the point is at most high, inside 0..size-1. */
void passRange (float low, float high, int size, int& first, int& last)
{
    first = std::max (truncToInt (low), 0);
    last = first - 1;
    for (int i = truncToInt (low); (float) i <= high && i < size; ++i)
        last = i;
}

/** A grain mask of the render, filled only where tiles read it (in blocks, each filled once) with the
    bytes that generateGrain gives the whole mask. */
class GrainOnDemand
{
public:
    GrainOnDemand (int width, int height, std::int32_t grainSeed, float renderScale)
        : mask (width, height), seed (grainSeed), scale (renderScale), blocksAcross ((width + block - 1) / block),
          filled ((size_t) blocksAcross * (size_t) ((height + block - 1) / block), 0)
    {
    }

    /** Columns x0..x1 of rows y0..y1 (inside the mask) where a tile reads its grain. */
    struct Reader
    {
        int x0, y0, x1, y1;
    };

    /** The block rows of the mask that any of the readers reach. */
    std::vector<int> blockRowsOf (const std::vector<Reader>& readers) const
    {
        std::vector<int> rows;
        std::vector<juce::uint8> reached (filled.size() / (size_t) blocksAcross, 0);
        for (const auto& r : readers)
            for (int by = r.y0 / block; by <= r.y1 / block; ++by)
                reached[(size_t) by] = 1;
        for (size_t by = 0; by < reached.size(); ++by)
            if (reached[by] != 0)
                rows.push_back ((int) by);
        return rows;
    }

    /** Fills block row by of the mask at least where the readers' columns are covered, the readers in
        their order: a tile reads its grain only where it covers, so blocks it leaves uncovered wait for a
        tile that covers them. Block rows are apart, so they may be filled side by side. */
    void fillBlockRow (int by, const std::vector<Reader>& readers, const SxImageAlphaByte& coverage)
    {
        juce::uint8* rowFilled = filled.data() + (size_t) by * (size_t) blocksAcross;
        for (const auto& r : readers)
        {
            if (by < r.y0 / block || by > r.y1 / block)
                continue;
            const auto covered = [&] (int bx)
            {
                const int left = std::max (bx * block, r.x0), right = std::min (bx * block + block - 1, r.x1);
                for (int y = std::max (by * block, r.y0), bottom = std::min (by * block + block - 1, r.y1); y <= bottom;
                     ++y)
                {
                    const juce::uint8* row = coverage.getRow (y);
                    for (int x = left; x <= right; ++x)
                        if (row[x] != 0)
                            return true;
                }
                return false;
            };
            const auto needed = [&] (int at) { return rowFilled[at] == 0 && covered (at); };
            for (int bx = r.x0 / block; bx <= r.x1 / block;)
            {
                if (! needed (bx))
                {
                    ++bx;
                    continue;
                }
                const int first = bx;
                for (; bx <= r.x1 / block && needed (bx); ++bx)
                    rowFilled[bx] = 1;
                fillGrainNoiseRect (mask, seed, first * block, by * block, bx * block - 1, by * block + block - 1, 1.8f,
                                    scale);
            }
        }
    }

    /** The mask as the fills so far left it. */
    const SxImageAlphaByte& filledMask() const noexcept { return mask; }

private:
    static constexpr int block = 32;
    SxImageAlphaByte mask;
    std::int32_t seed;
    float scale;
    int blocksAcross;
    std::vector<juce::uint8> filled;
};

/** A tile's lighting, waiting for its turn to be laid onto the image. */
struct LitTile
{
    PhotoJoiner::TileRenderTrace trace;
    PixelRect area;
    int width = 0, height = 0;
    std::unique_ptr<SxImageAlphaByte> coverCut;
    std::unique_ptr<SxImageRgbaBytes> pixelCut;
    std::unique_ptr<FloatMap> heightCut;
    SxMaterial material;
};

// The cut-outs of one group of tiles stay under this many pixels (about 9 bytes each) beside the
// tiles' buffers, so a 24 MP render keeps its peak memory; a group being lit and the next one being
// cut can hold two such batches at once.
constexpr size_t maxBatchPixels = (size_t) 24 * 1000 * 1000;

/** Rows begin..end-1 of a shadow area whose first row is top and which has ch rows, its own edges kept. */
PixelRect shadowAreaBand (const PixelRect& area, int top, int ch, int begin, int end)
{
    return PixelRect (area.left, begin == top ? area.top : (float) begin, area.right,
                      end - 1 == top + ch - 1 ? area.bottom : (float) (end - 1));
}

/** The number of whole columns and rows a clipped rectangle covers. */
bool rectSize (const PixelRect& r, int& width, int& height)
{
    width = truncToInt (r.right - r.left + 1.0f);
    height = truncToInt (r.bottom - r.top + 1.0f);
    return width > 0 && height > 0;
}
} // namespace

//==============================================================================
void PhotoJoiner::ensureWorkImage (LayerRenderContext& context)
{
    const int width = context.image != nullptr ? context.image->getWidth() : 0;
    const int height = context.image != nullptr ? context.image->getHeight() : 0;
    if (workImage != nullptr && workImage->getWidth() == width && workImage->getHeight() == height)
        return;
    releaseImage (workImage);
    workImage = new SxImageRgbaBytes (width, height);
}

namespace
{
float curlHeightAtUnit (const PhotoJoinerPlacement& tile, float u, float v)
{
    const float ratio = std::min (std::abs ((u - 0.5f) * (v - 0.5f)) / (tile.curlSpread * 0.25f), 1.0f);
    // powf of 1 is 1 for every exponent: the clamped corners need no call.
    if (ratio == 1.0f)
        return tile.curlDepth;
    return std::pow (ratio, tile.curlPower + 2.0f) * tile.curlDepth;
}

/** How far the fade reaches at the tile's unit point (u, v), 0 at the centre to 1. */
float fadeDistanceAtUnit (const PhotoJoinerPlacement& tile, float u, float v)
{
    const float d = std::sqrt ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) / ((tile.fadeReach + 1.0f) * 0.75f);
    return std::min (d, 1.0f);
}

/** The fade of one pixel (bytes alpha, red, green, blue, in place) at fade distance t with the drawn value r. */
void fadeWithDraw (const PhotoJoinerPlacement& tile, float t, float r, juce::uint8* c)
{
    const float f = clampFloat (tile.paperFade * 0.75f + r * 0.02f - 0.01f, 0.0f, 1.0f);
    const float k = f * t * t;

    juce::uint8 fade[4];
    unpackPixel (packedColour (tile.paperFadeColor), fade);
#if defined(__SSE2__)
    // All four channels in lanes of the same float steps. k is in 0..1 or NaN, so a lane is in 0..255
    // or NaN, and saturating packs give what the clamped truncation gives (NaN to 0).
    const __m128i zero = _mm_setzero_si128();
    const auto load = [zero] (const juce::uint8* bytes)
    {
        std::int32_t v;
        std::memcpy (&v, bytes, 4);
        return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (v), zero), zero));
    };
    const __m128 mixed =
        _mm_add_ps (_mm_mul_ps (load (c), _mm_set1_ps (1.0f - k)), _mm_mul_ps (load (fade), _mm_set1_ps (k)));
    const std::int32_t result =
        _mm_cvtsi128_si32 (_mm_packus_epi16 (_mm_packs_epi32 (_mm_cvttps_epi32 (mixed), zero), zero));
    std::memcpy (c, &result, 4);
#else
    for (int i = 0; i < 4; ++i)
        c[i] = (juce::uint8) clampTo (truncToInt ((float) c[i] * (1.0f - k) + (float) fade[i] * k), 0, 255);
#endif
}

/** The alpha that fadeWithDraw gives a pixel of that alpha: its first lane alone, in the same float steps. */
juce::uint8 fadedAlphaWithDraw (const PhotoJoinerPlacement& tile, float t, float r, juce::uint8 alpha)
{
    const float f = clampFloat (tile.paperFade * 0.75f + r * 0.02f - 0.01f, 0.0f, 1.0f);
    const float k = f * t * t;
    const float mixed = (float) alpha * (1.0f - k) + (float) (packedColour (tile.paperFadeColor) & 0xffu) * k;
#if defined(__SSE2__)
    // Truncated as the lanes are (NaN and overflow to the lowest integer), then saturated to a byte.
    return (juce::uint8) clampTo (_mm_cvttss_si32 (_mm_set_ss (mixed)), 0, 255);
#else
    return (juce::uint8) clampTo (truncToInt (mixed), 0, 255);
#endif
}

/** The fade of one pixel at the tile's unit point (u, v), with its one draw from sharedRandom. */
void fadeAtUnit (const PhotoJoinerPlacement& tile, float u, float v, juce::uint8* c)
{
    const float t = fadeDistanceAtUnit (tile, u, v);
    fadeWithDraw (tile, t, sharedRandomFloat(), c);
}
} // namespace

float PhotoJoiner::curlHeightAt (const PhotoJoinerPlacement& tile, QuadPoint point) const
{
    float u = point.x, v = point.y;
    tile.mapToUnit (u, v);
    return curlHeightAtUnit (tile, u, v);
}

juce::uint32 PhotoJoiner::applyPaperFade (const PhotoJoinerPlacement& tile, QuadPoint point, juce::uint32 pixel) const
{
    float u = point.x, v = point.y;
    tile.mapToUnit (u, v);
    return applyPaperFadeAtUnitPoint (tile, u, v, pixel);
}

float PhotoJoiner::curlHeightAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v) const
{
    return curlHeightAtUnit (tile, u, v);
}

juce::uint8 PhotoJoiner::applyPaperFadeToAlphaAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v,
                                                           juce::uint8 alpha) const
{
    const float t = fadeDistanceAtUnit (tile, u, v);
    return fadedAlphaWithDraw (tile, t, sharedRandomFloat(), alpha);
}

juce::uint32 PhotoJoiner::applyPaperFadeAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v,
                                                     juce::uint32 pixel) const
{
    juce::uint8 c[4];
    unpackPixel (pixel, c);
    fadeAtUnit (tile, u, v, c);
    return packPixel (c);
}

//==============================================================================
void PhotoJoiner::updateBackgroundImage (LayerRenderContext& context)
{
    const auto fillColour = [this]
    {
        SxColourBytes colour = backgroundColor;
        colour.alpha = (juce::uint8) clampTo (truncToInt (backgroundStrength * 255.0f), 0, 255);
        // Filling a camera-size image, fresh pages and all, is worth several threads.
        const int w = workImage->getWidth(), h = workImage->getHeight();
        forEachRowBand (0, h - 1, rowBandCount (0, h - 1, minRowsPerBand),
                        [&] (int, int begin, int end)
                        {
                            PixelRect band (0.0f, (float) begin, (float) (w - 1), (float) (end - 1));
                            workImage->fillRect (band, packedColour (colour));
                        });
    };

    switch (backgroundStyleMode)
    {
        case 0:
            if (context.sourceImage != nullptr && context.sourceImage != workImage &&
                context.sourceImage->pixels != nullptr && workImage->pixels != nullptr)
            {
                // The copy of a camera-size photo into fresh pages is worth several threads.
                const SxImageRgbaBytes& source = *context.sourceImage;
                const int w = std::min (workImage->getWidth(), source.getWidth());
                const int h = std::min (workImage->getHeight(), source.getHeight());
                forEachRowBand (0, h - 1, rowBandCount (0, h - 1, minRowsPerBand),
                                [&] (int, int begin, int end)
                                {
                                    for (int y = begin; y < end; ++y)
                                        std::memcpy (workImage->getRow (y), source.getRow (y), (size_t) w * 4);
                                });
            }
            break;
        case 1:
            fillColour();
            break;
        case 2:
        {
            const auto paper = SxImageRef<SxImageRgbaBytes>::adopt (
                backgroundPaper.isEmpty() ? nullptr : loadResourceRgba ("ScrapbookPapers", backgroundPaper));
            // A paper missing from the pack is drawn as the colour style.
            if (paper == nullptr || paper->getWidth() < 1 || paper->getHeight() < 1)
            {
                fillColour();
            }
            else
            {
                const auto whole = PixelRect::wholeImage (workImage->getWidth(), workImage->getHeight());
                workImage->resampleRect (*paper, PixelRect::wholeImage (paper->getWidth(), paper->getHeight()), whole,
                                         1);
                colorizeImageRect (*workImage, packedColour (backgroundPaperColor), &whole,
                                   backgroundPaperTintStrength);
            }
            break;
        }
        default:
            break;
    }
}

//==============================================================================
void PhotoJoiner::render (LayerRenderContext& context)
{
    Layer::render (context);
    ensureWorkImage (context);
    tilesLeaveImage = false;
    lastRenderTrace.clear();

    if (tiles.empty() && generateTilesPending)
    {
        const std::lock_guard<std::mutex> making (tilesBeingMade);
        generateTiles();
    }
    updateAllTiles();
    generateTilesPending = false;

    const int W = workImage->getWidth(), H = workImage->getHeight();
    const auto whole = PixelRect::wholeImage (W, H);

    if (W > 0 && H > 0 && context.image != nullptr)
    {
        SxImageAlphaByte coverage (W, H);
        // The heights are zeroed in bands: a camera-size map zeroed on one thread would hold the render
        // back for tens of milliseconds before any tile starts.
        const std::unique_ptr<float[]> heightValues (new float[(size_t) W * (size_t) H]);
        forEachRowBand (0, H - 1, rowBandCount (0, H - 1, minRowsPerBand),
                        [&] (int, int begin, int end)
                        {
                            std::fill (heightValues.get() + (size_t) begin * (size_t) W,
                                       heightValues.get() + (size_t) end * (size_t) W, 0.0f);
                        });
        FloatMap heights;
        heights.data = heightValues.get();
        heights.width = W;
        heights.height = H;
        updateBackgroundImage (context);

        const auto paper =
            SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("PhotoJoiner_Resources", "Texture04_t"));
        SxMaterial material;
        material.texture = paper.get();
        material.textureStrength = 0.25f;
        material.textureScale = 0.5f;
        material.tileTexture = true;
        material.fullShiftMix = 0.0f;
        material.fullShiftImage = nullptr;
        material.setHeightMap (&heights, context.fullSizeRender);

        SxShading lights (*shading);
        for (auto* light : lights.lights)
        {
            light->lightStrength *= 0.5f;
            light->shadowStrength *= 0.125f;
        }
        lights.prepareLights (*workImage, true);
        // The pixel pass draws into tileBuffer while an earlier group is laid through layBuffer.
        SxImageRgbaBytes tileBuffer (W, H), layBuffer (W, H);
        const float s = settings->seed;
        const std::int32_t grainSeeds[3] { seedFromFloat (s * 65535.0f), seedFromFloat (s * 32768.0f),
                                           seedFromFloat (s * 15541.0f) };
        GrainOnDemand grains[3] { { W, H, grainSeeds[0], context.scale },
                                  { W, H, grainSeeds[1], context.scale },
                                  { W, H, grainSeeds[2], context.scale } };
        juce::uint8 backdrop[4];
        unpackPixel (packedColour (tileBackgroundColor), backdrop);
        const bool fullSize = context.fullSizeRender;

        // One tile's pass from its coverage to its cut-outs. Tiles whose reaches do not meet touch apart
        // parts of the shared buffers, so a group of them runs side by side; each tile's draws come from
        // generators moved on from the point its look left the shared one at.
        struct TileJob
        {
            PhotoJoinerPlacement* tile = nullptr;
            size_t index = 0;
            TileLook look;
            juce::int64 seedAfterLook = 0;
            bool seeded = false;
            PixelRect walked, reach;
            int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
            bool leavesImage = false;
            juce::int64 seedAfter = 0;
            std::unique_ptr<LitTile> lit;
        };

        const auto prepareJob = [&] (PhotoJoinerPlacement* tile)
        {
            auto job = std::make_unique<TileJob>();
            job->tile = tile;
            tile->update();
            job->look = TileLook::draw (*tile);
            job->seedAfterLook = sharedRandom().getSeed();
            job->seeded = sharedRandomSeeded();

            PixelRect walked = tile->getBounds();
            if (! isEmptyRect (walked))
                walked = PixelRect (walked.left - 5.0f, walked.top - 5.0f, walked.right + 5.0f, walked.bottom + 5.0f);
            clipRectToBounds (walked, whole);
            job->walked = walked;
            passRange (walked.left, walked.right, W, job->x0, job->x1);
            passRange (walked.top, walked.bottom, H, job->y0, job->y1);
            // Curl heights lie between 0 and the curl depth; anything else makes the tile work alone.
            const float depth = tile->curlDepth;
            const bool bounded = std::isfinite (depth) && tile->curlSpread > 0.0f && tile->curlPower + 2.0f > 0.0f;
            job->reach = bounded ? lights.getShadowReach (walked, std::min (depth, 0.0f), std::max (depth, 0.0f),
                                                          context.scale, 1.0f, W, H)
                                 : whole;
            if (isEmptyRect (job->reach))
                job->reach = whole;
            return job;
        };

        const auto passAndCut = [&] (TileJob& job)
        {
            PhotoJoinerPlacement* tile = job.tile;
            const TileLook& look = job.look;
            TileRenderTrace trace;
            trace.grainChoice = look.grainChoice;
            trace.gamma = look.gamma;
            trace.saturationFactor = look.saturationFactor;
            const SxImageAlphaByte& grain = grains[look.grainChoice].filledMask();
            PixelRect walked = job.walked;
            juce::int64 seedNow = job.seedAfterLook;

            const SxImageRgbaBytes& source = tile->customImage != nullptr ? *tile->customImage : *context.image;
            const float sw = (float) source.getWidth(), sh = (float) source.getHeight();

            // The pixel pass in three steps, so that its rows can run on several threads and still draw
            // the fade values in row order: the tile pixels up to the fade and the curl heights (rows
            // independent), then one draw per pixel that reaches the fade, in row order, then the fades
            // with those draws.
            const int x0 = job.x0, x1 = job.x1, y0 = job.y0, y1 = job.y1;
            const int columns = x1 - x0 + 1;
            const int rows = y1 - y0 + 1;
            if (columns > 0 && rows > 0)
            {
                const size_t count = (size_t) columns * (size_t) rows;
                std::vector<juce::uint8> fades (count, 0);
                std::unique_ptr<juce::uint8[]> fadePixels (new juce::uint8[count * 4]);
                std::unique_ptr<float[]> fadeDistances (new float[count]);
                std::vector<int> fadesPerRow ((size_t) rows, 0);

                const int bands = rowBandCount (y0, y1, minRowsPerBand);
                std::vector<juce::uint8> bandLeavesImage ((size_t) bands, 0);

                forEachRowBand (y0, y1, bands,
                                [&] (int band, int begin, int end)
                                {
                                    bool leaves = false;
                                    SaturationMemo saturation;
                                    for (int y = begin; y < end; ++y)
                                    {
                                        const juce::uint8* coverRow = coverage.getRow (y);
                                        const juce::uint8* grainRow = grain.getRow (y);
                                        juce::uint8* tileRow = tileBuffer.getRow (y);
                                        float* heightRow = heights.getRow (y);
                                        const size_t rowStart = (size_t) (y - y0) * (size_t) columns;
                                        int rowFades = 0;
                                        for (int x = x0; x <= x1; ++x)
                                        {
                                            const juce::uint32 m = coverRow[x];
                                            // The tile's own unit point serves the fade and the curl height alike.
                                            float tu = (float) x, tv = (float) y;
                                            tile->mapToUnit (tu, tv);
                                            heightRow[x] = curlHeightAtUnit (*tile, tu, tv);
                                            if (m == 0)
                                                continue;

                                            juce::uint8 px[4];
                                            float u = (float) x, v = (float) y;
                                            tile->imagePlacement.mapToUnit (u, v);
                                            const float sx = u * sw, sy = v * sh;
                                            if (! (sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh))
                                            {
                                                std::memcpy (px, backdrop, 4);
                                                px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * m);
                                                leaves = true;
                                                over (tileRow + x * 4, px);
                                                continue;
                                            }

                                            juce::uint8 p[4];
                                            if (fullSize)
                                                unpackPixel (source.sampleInterpolated (1, sx, sy), p);
                                            else
                                                std::memcpy (p, source.getRow (truncToInt (sy)) + truncToInt (sx) * 4,
                                                             4);

                                            if (p[0] == 0)
                                            {
                                                std::memcpy (px, backdrop, 4);
                                                leaves = true;
                                            }
                                            else if (p[0] == 255)
                                            {
                                                std::memcpy (px, p, 4);
                                            }
                                            else
                                            {
                                                std::memcpy (px, backdrop, 4);
                                                over (px, p);
                                            }

                                            px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * m);
                                            applyTileLook (look, px, grainRow + x, saturation);

                                            const size_t at = rowStart + (size_t) (x - x0);
                                            fades[at] = 1;
                                            std::memcpy (fadePixels.get() + at * 4, px, 4);
                                            fadeDistances[at] = fadeDistanceAtUnit (*tile, tu, tv);
                                            ++rowFades;
                                        }
                                        fadesPerRow[(size_t) (y - y0)] = rowFades;
                                    }
                                    bandLeavesImage[(size_t) band] = leaves ? 1 : 0;
                                });

                for (auto leaves : bandLeavesImage)
                    job.leavesImage = job.leavesImage || leaves != 0;

                // Each band draws from its own generator, moved on to the band's first draw.
                std::vector<std::uint64_t> firstDraw ((size_t) rows + 1, 0);
                for (int row = 0; row < rows; ++row)
                    firstDraw[(size_t) row + 1] = firstDraw[(size_t) row] + (std::uint64_t) fadesPerRow[(size_t) row];
                const std::uint64_t drawCount = firstDraw.back();
                // The tile's update has seeded the generator, so no draw of the pass can seed it.
                jassert (drawCount == 0 || job.seeded);
                const juce::int64 seedBefore = job.seedAfterLook;

                forEachRowBand (y0, y1, bands,
                                [&] (int, int begin, int end)
                                {
                                    juce::Random draws (
                                        sharedRandomStateAfter (seedBefore, firstDraw[(size_t) (begin - y0)]));
                                    for (int y = begin; y < end; ++y)
                                    {
                                        juce::uint8* tileRow = tileBuffer.getRow (y);
                                        const size_t rowStart = (size_t) (y - y0) * (size_t) columns;
                                        for (int x = x0; x <= x1; ++x)
                                        {
                                            const size_t at = rowStart + (size_t) (x - x0);
                                            if (fades[at] == 0)
                                                continue;
                                            juce::uint8* px = fadePixels.get() + at * 4;
                                            fadeWithDraw (*tile, fadeDistances[at], draws.nextFloat(), px);
                                            over (tileRow + x * 4, px);
                                        }
                                    }
                                });
                seedNow = sharedRandomStateAfter (seedBefore, drawCount);
            }

            PixelRect shadowArea = lights.getShadowBounds (walked, heights, context.scale, 1.0f);
            clipRectToBounds (shadowArea, whole);
            jassert (isEmptyRect (shadowArea) ||
                     (shadowArea.left >= job.reach.left && shadowArea.top >= job.reach.top &&
                      shadowArea.right <= job.reach.right && shadowArea.bottom <= job.reach.bottom));
            trace.shadowBounds = shadowArea;
            auto lit = std::make_unique<LitTile>();
            lit->trace = trace;
            lit->area = shadowArea;
            if (rectSize (shadowArea, lit->width, lit->height))
            {
                const int cw = lit->width, ch = lit->height;
                lit->coverCut = std::make_unique<SxImageAlphaByte> (cw, ch);
                lit->pixelCut = std::make_unique<SxImageRgbaBytes> (cw, ch);
                lit->heightCut = std::make_unique<FloatMap> (cw, ch);

                // The draws come after the tile's fades, as they did when the tiles lit one by one.
                juce::Random after (seedNow);
                lit->material = material;
                lit->material.textureStrength = tile->paperTexture * 0.35f;
                lit->trace.textureOffset[0] = tile->scale.x * after.nextFloat();
                lit->trace.textureOffset[1] = tile->scale.y * after.nextFloat();
                seedNow = after.getSeed();
                lit->material.textureOffset[0] = lit->trace.textureOffset[0];
                lit->material.textureOffset[1] = lit->trace.textureOffset[1];
                lit->material.textureScale = tile->paperTextureScale * 0.4f + 0.3f;

                // The tile's pixels, coverage and heights move into its cut-outs band by band, and what it
                // touched is cleaned for the next tile's pass.
                const int top = truncToInt (shadowArea.top), left = truncToInt (shadowArea.left);
                forEachRowBand (top, top + ch - 1, rowBandCount (top, top + ch - 1, minRowsPerBand),
                                [&] (int, int begin, int end)
                                {
                                    PixelRect band = shadowAreaBand (shadowArea, top, ch, begin, end);
                                    const float cutRow = (float) (begin - top);
                                    PixelRect from = band;
                                    copyAlphaImageRegion (*lit->coverCut, coverage, from, 0.0f, cutRow);
                                    lit->pixelCut->copyRect (tileBuffer, band, 0.0f, cutRow);
                                    copyFloatMapRegion (*lit->heightCut, heights, band, 0.0f, cutRow);
                                    tileBuffer.fillRect (band, 0u);
                                    coverage.fillRect (band, 0);
                                    for (int y = begin; y < end; ++y)
                                        std::fill (heights.getRow (y) + left, heights.getRow (y) + left + cw, 0.0f);
                                });
            }
            job.seedAfter = seedNow;
            job.lit = std::move (lit);
        };

        // The tiles' lighting works on their own cut-outs, so the tiles of a group light side by side.
        const auto light = [&] (std::vector<std::unique_ptr<TileJob>>& group)
        {
            forEachConcurrently ((int) group.size(),
                                 [&] (int i)
                                 {
                                     LitTile& t = *group[(size_t) i]->lit;
                                     if (t.pixelCut == nullptr)
                                         return;
                                     lights.renderShadows (*t.pixelCut, nullptr, *t.heightCut, nullptr,
                                                           context.fullSizeRender, context.scale, 1.0f);
                                     PixelRect cut = PixelRect::wholeImage (t.width, t.height);
                                     lights.shadeImage (t.pixelCut.get(), *t.pixelCut, t.coverCut.get(), *t.heightCut,
                                                        t.material, 1.0f, &cut);
                                     // Its cut-out of coverage and heights is no longer needed.
                                     t.coverCut.reset();
                                     t.heightCut.reset();
                                 });
        };

        // A lit tile is laid "over" the image in drawing order, exactly as when drawn one at a time.
        const auto lay = [&] (TileJob& job)
        {
            LitTile& t = *job.lit;
            if (t.pixelCut != nullptr)
            {
                // The lit cut-out back, the composite, then clean it again: row by row, so in bands.
                const PixelRect& area = t.area;
                const int top = truncToInt (area.top), cw = t.width, ch = t.height;
                forEachRowBand (top, top + ch - 1, rowBandCount (top, top + ch - 1, minRowsPerBand),
                                [&] (int, int begin, int end)
                                {
                                    layBuffer.copyRect (*t.pixelCut,
                                                        PixelRect (0.0f, (float) (begin - top), (float) (cw - 1),
                                                                   (float) (end - 1 - top)),
                                                        area.left, (float) begin);
                                    PixelRect band = shadowAreaBand (area, top, ch, begin, end);
                                    workImage->compositeOver (layBuffer, &band);
                                    layBuffer.fillRect (band, 0u);
                                });
            }
            lastRenderTrace.push_back (t.trace);
            tilesLeaveImage = tilesLeaveImage || job.leavesImage;
        };

        const auto overlaps = [] (const PixelRect& a, const PixelRect& b)
        { return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom; };
        const int maxGroupTiles = std::max (1, parallelRowThreadLimit());
        // How far past the first waiting tile a group looks for tiles that keep apart; the lit tiles
        // that wait for their turn to be laid stay within it.
        const size_t lookAhead = (size_t) maxGroupTiles * 3;

        std::vector<std::unique_ptr<TileJob>> waiting, cut;
        std::map<size_t, std::unique_ptr<TileJob>> lit;
        size_t nextTile = 0, nextToLay = 0;
        juce::int64 finalSeed = 0;

        // A group: the first waiting tile, then every later one whose reach stays apart from the group's,
        // while the group's cut-outs stay within the batch's memory.
        const auto gather = [&]
        {
            while (waiting.size() < lookAhead && nextTile < tiles.size())
            {
                waiting.push_back (prepareJob (tiles[nextTile]));
                waiting.back()->index = nextTile++;
            }

            std::vector<std::unique_ptr<TileJob>> group;
            double groupPixels = 0.0;
            for (auto& job : waiting)
            {
                if ((int) group.size() >= maxGroupTiles || groupPixels >= (double) maxBatchPixels)
                    break;
                bool apart = true;
                for (const auto& member : group)
                    apart = apart && ! overlaps (member->reach, job->reach);
                if (! apart)
                    continue;
                const PixelRect& r = job->reach;
                groupPixels +=
                    isEmptyRect (r) ? 0.0 : (double) (r.right - r.left + 1.0f) * (double) (r.bottom - r.top + 1.0f);
                group.push_back (std::move (job));
            }
            waiting.erase (std::remove (waiting.begin(), waiting.end(), nullptr), waiting.end());
            return group;
        };

        // A group's coverage, grain and pixel pass, up to its cut-outs.
        const auto passGroup = [&] (std::vector<std::unique_ptr<TileJob>>& group)
        {
            forEachConcurrently ((int) group.size(),
                                 [&] (int i) { group[(size_t) i]->tile->fillCoverageInto (coverage, nullptr, true); });
            // The grain blocks of the group's tiles: neighbours may share a block, so each block row takes
            // the tiles in their order, and the block rows of all three masks are filled side by side.
            std::vector<GrainOnDemand::Reader> readers[3];
            for (const auto& job : group)
                if (job->x1 >= job->x0 && job->y1 >= job->y0)
                    readers[job->look.grainChoice].push_back ({ job->x0, job->y0, job->x1, job->y1 });
            std::vector<std::pair<int, int>> blockRows;
            for (int choice = 0; choice < 3; ++choice)
                for (int by : grains[choice].blockRowsOf (readers[choice]))
                    blockRows.emplace_back (choice, by);
            forEachConcurrently ((int) blockRows.size(),
                                 [&] (int i)
                                 {
                                     const auto [choice, by] = blockRows[(size_t) i];
                                     grains[choice].fillBlockRow (by, readers[choice], coverage);
                                 });
            forEachConcurrently ((int) group.size(), [&] (int i) { passAndCut (*group[(size_t) i]); });
        };

        // A cut group's lighting, then every lit tile whose turn has come laid in drawing order.
        const auto lightAndLay = [&] (std::vector<std::unique_ptr<TileJob>>& group)
        {
            light (group);
            for (auto& job : group)
            {
                if (job->index + 1 == tiles.size())
                    finalSeed = job->seedAfter;
                const size_t index = job->index;
                lit[index] = std::move (job);
            }
            for (auto found = lit.find (nextToLay); found != lit.end(); found = lit.find (nextToLay))
            {
                lay (*found->second);
                lit.erase (found);
                ++nextToLay;
            }
        };
        // The cut group is lit and laid while the next one is passed: the lighting works on the cut-outs
        // alone and the laying has its own buffer, so the two share nothing but the pool.
        while (! cut.empty() || ! waiting.empty() || nextTile < tiles.size())
        {
            // Gathering draws from the shared generator, which is the calling thread's own.
            std::vector<std::unique_ptr<TileJob>> group;
            if (! waiting.empty() || nextTile < tiles.size())
                group = gather();
            forEachConcurrently (2,
                                 [&] (int step)
                                 {
                                     if (step == 0)
                                         lightAndLay (cut);
                                     else
                                         passGroup (group);
                                 });
            cut = std::move (group);
        }
        // The shared generator ends where drawing the tiles one by one leaves it.
        if (! tiles.empty())
            sharedRandom().setSeed (finalSeed);
    }
    else
    {
        updateBackgroundImage (context);
    }

    if (selectFirstTilePending)
    {
        (new PhotoJoinerSelectItemCallback (this))->post();
        selectFirstTilePending = false;
    }
    if (! context.fullSizeRender)
        (new PhotoJoinerUpdateUICallback (this))->post();
}

SxImageRgbaBytes* PhotoJoiner::renderIfDirty (LayerRenderContext& context)
{
    if (dirty || renderBuffer == nullptr || context.image == nullptr ||
        renderBuffer->getWidth() != context.image->getWidth() ||
        renderBuffer->getHeight() != context.image->getHeight())
    {
        render (context);
        dirty = false;
    }
    if (renderBuffer == nullptr)
        return nullptr;

    const int W = renderBuffer->getWidth(), H = renderBuffer->getHeight();
    PixelRect region = context.region;
    clipRectToBounds (region, PixelRect::wholeImage (W, H));
    if (workImage != nullptr)
        renderBuffer->copyRect (*workImage, region, region.left, region.top);

    if (context.interactive && ! context.fullSizeRender && moveImageTool != nullptr && moveImageTool->isActive() &&
        context.image != nullptr)
        paintTileDragPreview (*renderBuffer, getSelectedTiles(), *context.image, packedColour (tileBackgroundColor),
                              [] (const PhotoJoinerPlacement&) -> const SxImageAlphaByte* { return nullptr; });
    return renderBuffer;
}
