/*
 * Decides whether the pixel flags remembered for a piece still hold. A caller builds a key from
 * the current inputs and passes it to use(), which keeps the flags on an exact match and otherwise
 * clears them and takes references to the new mask and photo. use() has to come before any row is
 * read or marked, because the row offsets are computed from the key it stores.
 */
#include "layers/PuzzlePieces/PuzzlePieceDrawMap.h"

#include <algorithm>

bool PuzzlePieceDrawMap::Key::operator== (const Key& other) const noexcept
{
    // Bit for bit: the same bits map every pixel the same way.
    return piece == other.piece && image == other.image && mask == other.mask && maskWidth == other.maskWidth &&
           maskHeight == other.maskHeight && source == other.source && sourceWidth == other.sourceWidth &&
           sourceHeight == other.sourceHeight && imageWidth == other.imageWidth && imageHeight == other.imageHeight &&
           left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

PuzzlePieceDrawMap::Key PuzzlePieceDrawMap::makeKey (const SxTransform& piece, const SxTransform& imagePlacement,
                                                     const SxImageAlphaByte* mask, int maskWidth, int maskHeight,
                                                     const SxImageRgbaBytes* source, int imageWidth, int imageHeight,
                                                     int left, int top, int right, int bottom)
{
    Key key;
    key.piece = quadBitsOf (piece);
    key.image = quadBitsOf (imagePlacement);
    key.mask = mask;
    key.maskWidth = maskWidth;
    key.maskHeight = maskHeight;
    key.source = source;
    key.sourceWidth = source != nullptr ? source->getWidth() : 0;
    key.sourceHeight = source != nullptr ? source->getHeight() : 0;
    key.imageWidth = imageWidth;
    key.imageHeight = imageHeight;
    key.left = left;
    key.top = top;
    key.right = right;
    key.bottom = bottom;
    return key;
}

void PuzzlePieceDrawMap::use (const Key& wanted)
{
    if (wanted == key)
        return;
    key = wanted;
    heldMask = HeldReference (key.mask);
    heldSource = HeldReference (key.source);
    // Bounds are inclusive: left 10 and right 19 make 10 columns. The default right of -1 gives 0,
    // and the max keeps a negative extent from becoming a huge unsigned size.
    const int width = std::max (key.right - key.left + 1, 0), height = std::max (key.bottom - key.top + 1, 0);
    flags.assign ((size_t) width * (size_t) height, 0);
    known.assign ((size_t) height, 0);
}
