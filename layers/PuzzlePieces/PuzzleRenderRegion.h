#pragma once

#include "imaging/PixelRect.h"

#include <cstdint>
#include <vector>

class PhotoJoinerPlacement;
class PieceOverlapCache;
class SxImageAlphaByte;
class SxTransform;

/** Whether a render region and a piece's rectangle share a pixel. The unset region and the all-zero
    region meet nothing; either rectangle inverted meets nothing; touching edges meet (the pixels are
    compared after truncation). */
bool intersectRect (const PixelRect& region, const PixelRect& rect);

/** The piece's stored seed times 100 as the piece renderer seeds with it. Sheet-sized seeds overflow
    a signed product, so it wraps in two's complement as the unsigned product does. */
std::int32_t pieceRenderSeed (std::int32_t seed);

/** Whether a piece lies on a lower one: some pixel of the image where the two quads meet is at least
    200 in both masks, each read at the pixel's mask point (unit coordinates times mask size,
    truncated; points outside a mask do not count). Pieces whose bounds are apart are refused before
    the polygon test, and the pixel walk covers only the quads' common bounds. A piece without a mask
    overlaps nothing. */
bool piecesOverlapThroughMasks (const SxTransform& piece, const SxImageAlphaByte* pieceMask, const SxTransform& lower,
                                const SxImageAlphaByte* lowerMask, int imageWidth, int imageHeight);

/** The bounds refusal of piecesOverlapThroughMasks: quads whose bounds (getBounds) lie this far apart never
    overlap. */
bool pieceBoundsApart (const PixelRect& a, const PixelRect& b);

/** The tile's piece mask; none for a tile that is not a puzzle piece. */
const SxImageAlphaByte* pieceMaskOf (const PhotoJoinerPlacement& tile);

/** Whether the piece lies on any piece before it in the list (pieces that are not puzzle pieces have
    no mask and count as apart); false for a piece that is not in the list. With a cache, the pairs
    that pass the bounds check are answered through it. */
bool pieceOverlapsLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles, const PhotoJoinerPlacement& piece,
                               int imageWidth, int imageHeight, PieceOverlapCache* cache = nullptr);
