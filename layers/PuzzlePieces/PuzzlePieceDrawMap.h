#pragma once

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"
#include "layers/PuzzlePieces/PieceCacheKeys.h"

#include <cstdint>
#include <vector>

/** What each pixel of a piece's pixel pass came to in an earlier working-size render: whether it has any
    alpha, takes the fade's random draw, or falls off its photo. These depend only on the piece's and its
    photo placement's geometry, its mask and the photo's size, so while those stay the same a partial
    render learns them here for the pixels whose colours it never keeps, instead of working them out. */
class PuzzlePieceDrawMap
{
public:
    enum Flag : std::uint8_t
    {
        hasAlpha = 1,
        takesDraw = 2,
        leavesImage = 4
    };

    /** Everything the flags were worked out from. The quads are compared bit for bit; the mask and the photo
        are known by address, a reference held while the map keeps them. */
    struct Key
    {
        QuadBits piece {}, image {};
        const SxImageAlphaByte* mask = nullptr;
        int maskWidth = 0, maskHeight = 0;
        const SxImageRgbaBytes* source = nullptr;
        int sourceWidth = 0, sourceHeight = 0;
        int imageWidth = 0, imageHeight = 0;
        int left = 0, top = 0, right = -1, bottom = -1;

        bool operator== (const Key& other) const noexcept;
    };

    static Key makeKey (const SxTransform& piece, const SxTransform& imagePlacement, const SxImageAlphaByte* mask,
                        int maskWidth, int maskHeight, const SxImageRgbaBytes* source, int imageWidth, int imageHeight,
                        int left, int top, int right, int bottom);

    PuzzlePieceDrawMap() = default;

    /** Starts over for that key when it differs from the one held (every row unknown again). */
    void use (const Key& key);

    bool isRowKnown (int y) const noexcept { return known[(size_t) (y - key.top)] != 0; }
    void setRowKnown (int y) noexcept { known[(size_t) (y - key.top)] = 1; }
    /** The flags of row y, indexed by x - left. */
    std::uint8_t* row (int y) noexcept
    {
        return flags.data() + (size_t) (y - key.top) * (size_t) (key.right - key.left + 1);
    }

    const Key& getKey() const noexcept { return key; }

private:
    Key key;
    HeldReference heldMask, heldSource;
    std::vector<std::uint8_t> flags, known;

    PuzzlePieceDrawMap (const PuzzlePieceDrawMap&) = delete;
    PuzzlePieceDrawMap& operator= (const PuzzlePieceDrawMap&) = delete;
};
