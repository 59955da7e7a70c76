/*
 * Answers two questions about puzzle pieces: whether a rectangle meets the render region, and
 * whether a piece lies on one earlier in the list. The second goes from cheap to costly: bounds
 * first, then the polygon test, then a pixel walk that reads both masks. Given a cache,
 * pieceOverlapsLowerPieces asks it instead of running the last two steps directly. List order is
 * stacking order here, so reordering the tiles changes the answers.
 */
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"
#include "layers/PuzzlePieces/PieceOverlapCache.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include <algorithm>
#include <cmath>

bool intersectRect (const PixelRect& region, const PixelRect& rect)
{
    // An all-zero region is not inverted, so without this test it would meet any rectangle
    // covering pixel (0, 0).
    if (region == PixelRect::empty() || region == PixelRect (0.0f, 0.0f, 0.0f, 0.0f))
        return false;

    // NaN compares false and slips through this test; the finite check below refuses it, and
    // infinite edges too.
    if (region.left > region.right || region.top > region.bottom || rect.left > rect.right || rect.top > rect.bottom)
        return false;

    for (const float value :
         { region.left, region.top, region.right, region.bottom, rect.left, rect.top, rect.right, rect.bottom })
        if (! std::isfinite (value))
            return false;

    // Truncated in doubles: no float-to-integer conversion can overflow.
    const auto truncated = [] (float value) { return std::trunc ((double) value); };
    // Edges 10.7 and 10.2 both truncate to 10 and meet; 10.7 and 11.0 do not.
    return std::min (truncated (region.bottom), truncated (rect.bottom)) >=
               std::max (truncated (region.top), truncated (rect.top)) &&
           std::min (truncated (region.right), truncated (rect.right)) >=
               std::max (truncated (region.left), truncated (rect.left));
}

// Example: 30,000,000 becomes 3,000,000,000, which wraps to -1,294,967,296.
std::int32_t pieceRenderSeed (std::int32_t seed) { return (std::int32_t) ((std::uint32_t) seed * 100u); }

namespace
{
/** The mask byte at the pixel's mask point, or -1 outside the mask. */
int maskByteAt (const SxTransform& quad, const SxImageAlphaByte& mask, int x, int y)
{
    float u = (float) x, v = (float) y;
    quad.mapToUnit (u, v);
    const float mx = u * (float) mask.getWidth(), my = v * (float) mask.getHeight();
    // Written as a negation so that NaN is refused as well; it must stay ahead of the casts, which
    // then give valid row and column indices.
    if (! (mx >= 0.0f && my >= 0.0f && mx < (float) mask.getWidth() && my < (float) mask.getHeight()))
        return -1;
    return mask.getRow ((int) my)[(int) mx];
}
} // namespace

bool pieceBoundsApart (const PixelRect& a, const PixelRect& b)
{
    // The gap must exceed one pixel: edges at 10 and 11 still go on to the finer tests, 10 and
    // 11.5 do not.
    return a.right + 1.0f < b.left || b.right + 1.0f < a.left || a.bottom + 1.0f < b.top || b.bottom + 1.0f < a.top;
}

const SxImageAlphaByte* pieceMaskOf (const PhotoJoinerPlacement& tile)
{
    const auto* puzzlePiece = dynamic_cast<const PuzzlePiecesPlacement*> (&tile);
    return puzzlePiece != nullptr ? puzzlePiece->pieceMask.get() : nullptr;
}

bool piecesOverlapThroughMasks (const SxTransform& piece, const SxImageAlphaByte* pieceMask, const SxTransform& lower,
                                const SxImageAlphaByte* lowerMask, int imageWidth, int imageHeight)
{
    if (pieceMask == nullptr || lowerMask == nullptr || pieceMask->getWidth() <= 0 || pieceMask->getHeight() <= 0 ||
        lowerMask->getWidth() <= 0 || lowerMask->getHeight() <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return false;

    // Most pairs of a sheet are far apart: their bounds decide before the polygon clip runs.
    if (pieceBoundsApart (piece.getBounds(), lower.getBounds()))
        return false;

    if (! piece.overlaps (lower))
        return false;

    auto common = piece.getIntersectionBounds (lower);
    if (isEmptyRect (common))
        return false;
    clipRectToBounds (common, PixelRect::wholeImage (imageWidth, imageHeight));

    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (! pixelRange (common, imageWidth, imageHeight, x0, y0, x1, y1))
        return false;

    // One shared pixel settles it, so only pairs without one pay for the whole walk. The -1 for a
    // point outside a mask fails the 200 threshold by itself.
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x)
            if (maskByteAt (piece, *pieceMask, x, y) >= 200 && maskByteAt (lower, *lowerMask, x, y) >= 200)
                return true;

    return false;
}

bool pieceOverlapsLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles, const PhotoJoinerPlacement& piece,
                               int imageWidth, int imageHeight, PieceOverlapCache* cache)
{
    const auto* pieceMask = pieceMaskOf (piece);
    const auto bounds = piece.getBounds();
    for (const auto* lower : tiles)
    {
        // The piece is recognised by address, and reaching it ends the search, so pieces above it
        // are not compared.
        if (lower == &piece)
            return false;
        // The bounds check is what refuses most pairs, and it is cheaper than a look-up.
        if (lower == nullptr || pieceBoundsApart (bounds, lower->getBounds()))
            continue;
        const auto* lowerMask = pieceMaskOf (*lower);
        if (cache != nullptr ? cache->pairOverlaps (piece, pieceMask, *lower, lowerMask, imageWidth, imageHeight)
                             : piecesOverlapThroughMasks (piece, pieceMask, *lower, lowerMask, imageWidth, imageHeight))
            return true;
    }
    return false;
}
