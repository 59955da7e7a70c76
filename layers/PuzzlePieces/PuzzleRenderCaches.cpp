/*
 * Keeps grain masks, bevel fields and working images between uses, so a puzzle render need not
 * build them afresh. Grain masks and bevel fields remember the values they were made from, and the
 * caller asks holds or fits before using one again. The scratch images make that check themselves
 * in prepare, which allocates, clears or leaves them as needed.
 */
#include "layers/PuzzlePieces/PuzzleRenderCaches.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxFilmGrain.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include <algorithm>

//==============================================================================
bool PuzzleGrainCache::holds (int index, int width, int height, std::int32_t seed) const
{
    const auto* mask = masks[index].get();
    return mask != nullptr && mask->getWidth() == width && mask->getHeight() == height && seeds[index] == seed;
}

void PuzzleGrainCache::make (int index, int width, int height, std::int32_t seed, float scale)
{
    masks[index] = makeSxImage<SxImageAlphaByte> (width, height);
    seeds[index] = seed;
    // The rows of grain are their own: the bands give the bytes of the whole mask at once.
    auto& mask = *masks[index];
    // The end of a band is exclusive, hence end - 1: a band from 32 to 64 fills rows 32 to 63.
    forEachRowBand (0, height - 1, rowBandCount (0, height - 1, 32),
                    [&] (int, int begin, int end)
                    { fillGrainNoiseRect (mask, seed, 0, begin, width - 1, end - 1, 1.8f, scale); });
}

void PuzzleGrainCache::release()
{
    // The seeds may stay, because holds looks for a mask first.
    for (auto& mask : masks)
        mask.reset();
}

//==============================================================================
std::unique_ptr<PuzzleBevelField> PuzzleBevelField::make (const PuzzlePiecesPlacement& piece, float radius)
{
    const int width = truncToInt (piece.scale.x), height = truncToInt (piece.scale.y);
    auto made = std::make_unique<PuzzleBevelField>();
    // Holding the piece's mask keeps its address from being reused by another mask, which fits
    // relies on when it compares pointers.
    made->source = SxImageRef<SxImageAlphaByte>::retain (piece.pieceMask.get());
    made->width = width;
    made->height = height;
    made->radius = radius;
    // A copy is resized, since the resize works in place and the piece still needs its own mask.
    made->mask = SxImageRef<SxImageAlphaByte>::adopt (piece.pieceMask->clone());
    resizeAlphaImage (*made->mask, width, height, 4);
    const int mw = made->mask->getWidth(), mh = made->mask->getHeight();
    made->field = std::make_unique<FloatMap> (mw, mh);
    auto& f = *made->field;
    for (int y = 0; y < f.height; ++y)
    {
        const juce::uint8* row = made->mask->getRow (y);
        float* out = f.getRow (y);
        for (int x = 0; x < f.width; ++x)
            out[x] = (float) row[x] / 255.0f;
    }
    // The blur is capped at the longer side, so a radius of 50 on a 40 by 20 field becomes 40. The
    // stored radius stays uncapped, as fits compares it with the one asked for.
    if (! f.isEmpty())
        blurFloatMap (f, f, nullptr, std::min (radius, (float) std::max (f.width, f.height)));
    return made;
}

bool PuzzleBevelField::fits (const PuzzlePiecesPlacement& piece, float fieldRadius) const
{
    // Sizes are truncated as in make, so 200.2 and 200.9 both match a width of 200. The mask is
    // compared by identity, not by its pixels.
    return source.get() == piece.pieceMask.get() && width == truncToInt (piece.scale.x) &&
           height == truncToInt (piece.scale.y) && radius == fieldRadius;
}

//==============================================================================
void PuzzleRenderScratch::prepare (int width, int height)
{
    // The four images are made together, so the size of coverage speaks for all of them.
    if (coverage == nullptr || coverage->getWidth() != width || coverage->getHeight() != height)
    {
        coverage = std::make_unique<SxImageAlphaByte> (width, height);
        unionMask = std::make_unique<SxImageAlphaByte> (width, height);
        heights = std::make_unique<FloatMap> (width, height);
        pieceBuffer = std::make_unique<SxImageRgbaBytes> (width, height);
        spare.reset();
    }
    else if (! clean)
    {
        const auto whole = PixelRect::wholeImage (width, height);
        coverage->fillRect (whole, 0);
        unionMask->fillRect (whole, 0);
        clearFloatMapRect (*heights, whole);
        pieceBuffer->clear();
    }
    // Until the render finishes: one that stops early leaves them to be cleared.
    clean = false;
}
