#pragma once

#include "imaging/PixelRect.h"
#include "layers/PuzzlePieces/PieceCacheKeys.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class PhotoJoinerPlacement;
class SxImageAlphaByte;
class SxTransform;

/** The answers of the mask overlap test (piecesOverlapThroughMasks) for pairs of pieces, kept between
    renders: a drag moves one piece or a few, and the pairs of the pieces that stayed need no polygon
    clip or pixel walk again.

    An answer is reused only when everything the test reads is bit for bit what it was: both quads
    (centre, scale, orientation, corners and the unit-map cache), both masks and their sizes, and the
    image size. Masks are never changed in place, so a mask is known by its address; every entry holds a
    reference to its masks so that no other mask can take that address while the entry lives. Pieces
    locate entries but are no part of the key, so a piece made at the address of one deleted gets no
    answer it would not have got anyway.

    Entries of each image size are kept apart: a full-size render neither reads nor displaces the
    working-size answers. The cache prunes itself when it grows past a bound set by the number of
    pieces. */
class PieceOverlapCache
{
public:
    PieceOverlapCache();
    ~PieceOverlapCache();

    /** As pieceOverlapsLowerPieces, with the answers of unchanged pairs taken from the cache. */
    bool overlapsLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles, const PhotoJoinerPlacement& piece,
                              int imageWidth, int imageHeight);

    /** overlapsLowerPieces of each of pieces (each in tiles), in that order. The pieces are tested side by
        side on the kept threads; the pair tests that no stored answer fits are kept afterwards. */
    std::vector<bool> overlapsLowerPiecesOfEach (const std::vector<PhotoJoinerPlacement*>& tiles,
                                                 const std::vector<const PhotoJoinerPlacement*>& pieces, int imageWidth,
                                                 int imageHeight);

    /** As piecesOverlapThroughMasks for the two pieces, with those masks. */
    bool pairOverlaps (const PhotoJoinerPlacement& piece, const SxImageAlphaByte* pieceMask,
                       const PhotoJoinerPlacement& lower, const SxImageAlphaByte* lowerMask, int imageWidth,
                       int imageHeight);

    /** Drops the entries of pieces not in tiles and those that can no longer match: a piece's quad or mask
        is no longer the one stored. */
    void prune (const std::vector<PhotoJoinerPlacement*>& tiles);
    void clear();

    size_t size() const { return entries.size(); }
    /** How many pair tests ran because no stored answer fitted (read by tests). */
    std::int64_t getPairTestsRun() const { return pairTestsRun; }

private:
    struct Slot
    {
        const PhotoJoinerPlacement* piece;
        const PhotoJoinerPlacement* lower;
        int imageWidth, imageHeight;
        bool operator== (const Slot& other) const;
    };
    struct SlotHash
    {
        size_t operator() (const Slot& slot) const;
    };
    struct Entry
    {
        QuadBits pieceQuad {}, lowerQuad {};
        HeldReference pieceMask, lowerMask;
        int pieceMaskWidth = 0, pieceMaskHeight = 0, lowerMaskWidth = 0, lowerMaskHeight = 0;
        bool overlaps = false;
    };

    /** A pair test's answer as the cache holds it: a miss when it holds none that fits. */
    enum class Answer
    {
        miss,
        apart,
        overlapping
    };
    Answer find (const Slot& slot, const QuadBits& pieceQuad, const QuadBits& lowerQuad,
                 const SxImageAlphaByte* pieceMask, const SxImageAlphaByte* lowerMask) const;
    void keep (const Slot& slot, const QuadBits& pieceQuad, const QuadBits& lowerQuad,
               const SxImageAlphaByte* pieceMask, const SxImageAlphaByte* lowerMask, bool overlaps);
    void pruneIfOverBound (const std::vector<PhotoJoinerPlacement*>& tiles);

    /** A pair test that ran because no stored answer fitted. */
    struct TestedPair
    {
        const PhotoJoinerPlacement* lower;
        QuadBits pieceQuad, lowerQuad;
        bool overlaps;
    };
    /** The answer of pieceOverlapsLowerPieces from the stored answers and the tests that none fits; it only
        reads the entries, listing the tests it ran. tileBounds, when given, holds each tile's getBounds. */
    bool walkLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles, const std::vector<PixelRect>* tileBounds,
                          const PhotoJoinerPlacement& piece, int imageWidth, int imageHeight,
                          std::vector<TestedPair>& tested) const;
    void keepTested (const PhotoJoinerPlacement& piece, const std::vector<TestedPair>& tested, int imageWidth,
                     int imageHeight);

    std::unordered_map<Slot, Entry, SlotHash> entries;
    std::int64_t pairTestsRun = 0;

    JUCE_DECLARE_NON_COPYABLE (PieceOverlapCache)
};
