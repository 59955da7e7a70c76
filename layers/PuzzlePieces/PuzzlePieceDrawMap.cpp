#include "layers/PuzzlePieces/PuzzlePieceDrawMap.h"

#include <algorithm>
#include <cstring>

namespace
{
void unitMapFields (const SxTransform& quad, float* out)
{
    const float fields[9] { quad.mapOrigin.x, quad.mapOrigin.y,    quad.mapAxis[0],
                            quad.mapAxis[1],  quad.mapInvLength,   quad.mapInvCross,
                            quad.mapShear,    quad.mapCorrectionU, quad.mapCorrectionV };
    std::memcpy (out, fields, sizeof (fields));
}
} // namespace

bool PuzzlePieceDrawMap::Key::operator== (const Key& other) const noexcept
{
    // Bit for bit: the same bits map every pixel the same way.
    return std::memcmp (piece, other.piece, sizeof (piece)) == 0 &&
           std::memcmp (image, other.image, sizeof (image)) == 0 && mask == other.mask &&
           maskWidth == other.maskWidth && maskHeight == other.maskHeight && source == other.source &&
           sourceWidth == other.sourceWidth && sourceHeight == other.sourceHeight && imageWidth == other.imageWidth &&
           imageHeight == other.imageHeight && left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
}

PuzzlePieceDrawMap::Key PuzzlePieceDrawMap::makeKey (const SxTransform& piece, const SxTransform& imagePlacement,
                                                     const SxImageAlphaByte* mask, int maskWidth, int maskHeight,
                                                     const SxImageRgbaBytes* source, int imageWidth, int imageHeight,
                                                     int left, int top, int right, int bottom)
{
    Key key;
    unitMapFields (piece, key.piece);
    key.piece[9] = piece.scale.x;
    key.piece[10] = piece.scale.y;
    for (int i = 0; i < 4; ++i)
    {
        key.piece[11 + 2 * i] = piece.corners[i].x;
        key.piece[12 + 2 * i] = piece.corners[i].y;
    }
    unitMapFields (imagePlacement, key.image);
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

PuzzlePieceDrawMap::~PuzzlePieceDrawMap() { release(); }

void PuzzlePieceDrawMap::release() noexcept
{
    if (key.mask != nullptr)
        const_cast<SxImageAlphaByte*> (key.mask)->decRef();
    if (key.source != nullptr)
        const_cast<SxImageRgbaBytes*> (key.source)->decRef();
    key.mask = nullptr;
    key.source = nullptr;
}

void PuzzlePieceDrawMap::use (const Key& wanted)
{
    if (wanted == key)
        return;
    release();
    key = wanted;
    // The references keep the addresses from being reused for other masks or photos while they are held.
    if (key.mask != nullptr)
        const_cast<SxImageAlphaByte*> (key.mask)->incRef();
    if (key.source != nullptr)
        const_cast<SxImageRgbaBytes*> (key.source)->incRef();
    const int width = std::max (key.right - key.left + 1, 0), height = std::max (key.bottom - key.top + 1, 0);
    flags.assign ((size_t) width * (size_t) height, 0);
    known.assign ((size_t) height, 0);
}

bool PuzzlePieceDrawMap::rowsKnownTo (int y) const noexcept
{
    const int last = std::min (y, key.bottom);
    for (int row = key.top; row <= last; ++row)
        if (known[(size_t) (row - key.top)] == 0)
            return false;
    return true;
}
