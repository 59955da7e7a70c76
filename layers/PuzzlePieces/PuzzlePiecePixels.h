#pragma once

#include "layers/PuzzlePieces/PieceCacheKeys.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PhotoJoiner;
class PuzzlePieceDrawMap;
class PuzzlePiecesPlacement;
class SxImageAlphaByte;
class SxImageRgbaBytes;
struct FloatMap;

/*  The pixel kernel of the puzzle render. A piece's pixel pass works out what each pixel of its walked
    rectangle (the piece's bounds grown by 5, clipped to the image) comes to, with the piece's own random
    draws, into the piece's own PiecePixels; it touches no shared buffer. layPiecePixels then lays pieces'
    pixels onto the render's buffers in drawing order, so every pixel takes the same steps in the same
    order as if the pieces were drawn one by one, whichever pieces' passes ran at once. */

/** What every piece's pixel pass of one render reads. */
struct PieceRenderWindow
{
    /** The layer's curl heights and paper fade. */
    const PhotoJoiner* look = nullptr;
    int width = 0, height = 0;
    /** The photo of pieces without a picture of their own. */
    const SxImageRgbaBytes* photo = nullptr;
    /** The three grain masks (a full-size render has only the first). */
    const SxImageAlphaByte* const* grains = nullptr;
    /** The tiles' background colour, packed. */
    std::uint32_t backdrop = 0;
    /** The photo's bytes and the grain masks' seeds, as imageSignature and the grain cache give them (a
        kept pass is known by them). */
    std::uint64_t photoSignature = 0;
    std::int32_t grainSeeds[3] { 0, 0, 0 };
    bool fullSize = false;
    /** A partial render keeps only its region: of first-pass pieces, pixels outside the needed area (the
        region grown by the shadows' reach) only take their random draws, and those outside the colour area
        (the kept region) only their alpha and heights. */
    bool clip = false;
    int neededLeft = 0, neededTop = 0, neededRight = 0, neededBottom = 0;
    int colourLeft = 0, colourTop = 0, colourRight = 0, colourBottom = 0;
};

/** One piece's pixel pass: the steps its pixels take on the shared buffers and what they take them with. */
struct PiecePixels
{
    /** The steps a pixel takes. */
    enum Step : std::uint8_t
    {
        colourOver = 1,  // the pixel's colour "over" the piece buffer
        alphaOver = 2,   // the alpha lane of "over" alone (the colours are not kept)
        blendHeight = 4, // the piece's rise blended into the heights (first pass)
        setHeight = 8    // the piece's rise replaces the height (second pass)
    };

    PuzzlePieces::PieceRenderTrace trace;
    /** The walked rectangle and its pixel range. */
    PixelRect walked;
    int left = 0, top = 0, right = -1, bottom = -1;
    /** Per pixel of the range: its steps, the coverage screened into the union mask (first pass), its colour
        (or alpha alone) and its rise. */
    std::vector<std::uint8_t> steps, cover;
    std::vector<std::uint32_t> colour;
    std::vector<float> rise;
    /** Some pixel of the piece fell off its photo. */
    bool leavesImage = false;
    /** False for a piece without a shape: it has no pixels. */
    bool hasShape = false;

    int columns() const noexcept { return right - left + 1; }
    size_t indexOf (int x, int y) const noexcept
    {
        return (size_t) (y - top) * (size_t) columns() + (size_t) (x - left);
    }
    bool isEmpty() const noexcept { return right < left || bottom < top; }
    size_t pixelCount() const noexcept { return isEmpty() ? 0 : (size_t) columns() * (size_t) (bottom - top + 1); }
    /** Frees the pixels once they are laid. */
    void release();
};

/** A 64-bit digest of the image's size and bytes, the same for any thread count. */
std::uint64_t imageSignature (const SxImageRgbaBytes& image);

/** Everything that a whole (unclipped) first-pass pixel pass of a working-size render reads: the piece's
    quads and look, its mask, custom image and bevel field, and the window. Passes with equal inputs give
    the same pixels. The buffers known by their addresses are held, so no other buffer takes one. */
struct PiecePassInputs
{
    std::vector<std::uint32_t> words;
    HeldReference mask, customImage, bevelMask;

    bool operator== (const PiecePassInputs& other) const noexcept
    {
        return words == other.words && mask.get() == other.mask.get() && customImage.get() == other.customImage.get() &&
               bevelMask.get() == other.bevelMask.get();
    }
};

/** The inputs of the piece's pass (the piece updated and walked, with its bevel field). */
PiecePassInputs piecePassInputs (const PieceRenderWindow& window, const PuzzlePiecesPlacement& piece,
                                 const PiecePixels& walked, const SxImageAlphaByte& bevelMask, float bevelRadius);

/** A working-size render's whole pass of one piece, kept for the partial renders after it: a drag's
    region lays the pixels of every piece it did not move from here instead of working them out again. */
struct KeptPiecePass
{
    PiecePassInputs inputs;
    PiecePixels pixels;
};

/** The walked rectangle of the piece (updated first) at the window's size, into out. */
void walkPiece (const PieceRenderWindow& window, PuzzlePiecesPlacement& piece, PiecePixels& out);

/** The pixel pass of a piece with a shape (its mask and bevel heights at the piece's size), walked first.
    A first-pass piece works its coverage out where it reads it; a second-pass piece fills coverage first
    (its lighting reads it afterwards) and reads it from there. map, when given, learns or gives which
    pixels have alpha, take the fade's draw and leave the photo. With bands above 1 the rows go in that many
    bands on the kept threads, each from its own jumped state of the generator, with the same pixels,
    draws and trace: the caller must not be inside another run of the kept threads. */
void drawPiecePixels (const PieceRenderWindow& window, PuzzlePiecesPlacement& piece, bool secondPass,
                      const SxImageAlphaByte& bevelMask, const FloatMap& bevelHeights, PuzzlePieceDrawMap* map,
                      SxImageAlphaByte* coverage, PiecePixels& out, int bands = 1);

/** Lays rows begin..end-1, columns left..right, of the pieces' pixels onto the piece buffer, the heights and
    (first pass) the union mask, pieces in the given order. */
void layPiecePixels (const PiecePixels* const* pieces, size_t count, int begin, int end, int left, int right,
                     SxImageRgbaBytes& pieceBuffer, FloatMap& heights, SxImageAlphaByte* unionMask);
