/*
 * Tells whether a piece overlaps a piece below it, running the mask test for a pair when no stored
 * answer fits. The two tile queries first prune an oversized table, then walk the tiles up to the
 * piece itself and collect the tests they had to run; those are stored once the walking is over.
 * That split lets several walks read the table at once. An entry is found by the two piece
 * addresses and the image size, but its answer counts only if quads, masks and mask sizes agree
 * too.
 */
#include "layers/PuzzlePieces/PieceOverlapCache.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxTransform.h"
#include "layers/PhotoJoinerPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include <functional>
#include <unordered_set>

PieceOverlapCache::PieceOverlapCache() = default;
PieceOverlapCache::~PieceOverlapCache() = default;

bool PieceOverlapCache::Slot::operator== (const Slot& other) const
{
    return piece == other.piece && lower == other.lower && imageWidth == other.imageWidth &&
           imageHeight == other.imageHeight;
}

size_t PieceOverlapCache::SlotHash::operator() (const Slot& slot) const
{
    // Only places the entry: a match is decided by the fields stored in it.
    size_t h = std::hash<const void*>() (slot.piece);
    // Multiplying between the fields makes their order count, so (a, b) and (b, a) normally hash
    // differently. Overflow just wraps, as the type is unsigned.
    h = h * 31u + std::hash<const void*>() (slot.lower);
    h = h * 31u + (size_t) (std::uint32_t) slot.imageWidth;
    return h * 31u + (size_t) (std::uint32_t) slot.imageHeight;
}

//==============================================================================
PieceOverlapCache::Answer PieceOverlapCache::find (const Slot& slot, const QuadBits& pieceQuad,
                                                   const QuadBits& lowerQuad, const SxImageAlphaByte* pieceMask,
                                                   const SxImageAlphaByte* lowerMask) const
{
    const auto found = entries.find (slot);
    if (found == entries.end())
        return Answer::miss;
    const auto& e = found->second;
    // The masks passed in must not be null, since their sizes are read here; both callers deal
    // with a missing mask before looking up. The quads, 23 words each, are compared last, after
    // the cheaper fields.
    if (e.pieceMask.get() == pieceMask && e.lowerMask.get() == lowerMask && e.pieceMaskWidth == pieceMask->getWidth() &&
        e.pieceMaskHeight == pieceMask->getHeight() && e.lowerMaskWidth == lowerMask->getWidth() &&
        e.lowerMaskHeight == lowerMask->getHeight() && e.pieceQuad == pieceQuad && e.lowerQuad == lowerQuad)
        return e.overlaps ? Answer::overlapping : Answer::apart;
    return Answer::miss;
}

void PieceOverlapCache::keep (const Slot& slot, const QuadBits& pieceQuad, const QuadBits& lowerQuad,
                              const SxImageAlphaByte* pieceMask, const SxImageAlphaByte* lowerMask, bool overlaps)
{
    // Creates the entry or overwrites the one for the same pair and image size, so a dragged piece
    // replaces its outdated answers instead of piling them up. Assigning the held masks drops the
    // references to the earlier ones.
    auto& e = entries[slot];
    e.pieceQuad = pieceQuad;
    e.lowerQuad = lowerQuad;
    e.pieceMask = HeldReference (pieceMask);
    e.lowerMask = HeldReference (lowerMask);
    e.pieceMaskWidth = pieceMask->getWidth();
    e.pieceMaskHeight = pieceMask->getHeight();
    e.lowerMaskWidth = lowerMask->getWidth();
    e.lowerMaskHeight = lowerMask->getHeight();
    e.overlaps = overlaps;
}

bool PieceOverlapCache::pairOverlaps (const PhotoJoinerPlacement& piece, const SxImageAlphaByte* pieceMask,
                                      const PhotoJoinerPlacement& lower, const SxImageAlphaByte* lowerMask,
                                      int imageWidth, int imageHeight)
{
    // Without both masks the test refuses at once; nothing to keep.
    if (pieceMask == nullptr || lowerMask == nullptr)
        return piecesOverlapThroughMasks (piece, pieceMask, lower, lowerMask, imageWidth, imageHeight);

    const Slot slot { &piece, &lower, imageWidth, imageHeight };
    const auto pieceQuad = quadBitsOf (piece), lowerQuad = quadBitsOf (lower);
    const auto answer = find (slot, pieceQuad, lowerQuad, pieceMask, lowerMask);
    if (answer != Answer::miss)
        return answer == Answer::overlapping;

    ++pairTestsRun;
    const bool result = piecesOverlapThroughMasks (piece, pieceMask, lower, lowerMask, imageWidth, imageHeight);
    // Stored at once, unlike in the tile walks, so this method must not run while
    // overlapsLowerPiecesOfEach has walks reading the entries.
    keep (slot, pieceQuad, lowerQuad, pieceMask, lowerMask, result);
    return result;
}

void PieceOverlapCache::pruneIfOverBound (const std::vector<PhotoJoinerPlacement*>& tiles)
{
    // A sheet's pieces each meet a handful of neighbours; the bound leaves room for several sizes and a
    // long drag's worth of stale pairs before they are swept out.
    const size_t bound = 16 * tiles.size() + 1024;
    // With 100 tiles the bound is 16 * 100 + 1024 = 2624, so the sweep runs from 2625 entries on.
    // If more than 1312 survive it, everything is dropped; otherwise a table left just under the
    // bound would soon be swept again, at the cost of comparing every entry.
    if (entries.size() > bound)
    {
        prune (tiles);
        if (entries.size() > bound / 2)
            clear();
    }
}

bool PieceOverlapCache::walkLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles,
                                         const std::vector<PixelRect>* tileBounds, const PhotoJoinerPlacement& piece,
                                         int imageWidth, int imageHeight, std::vector<TestedPair>& tested) const
{
    const auto* pieceMask = pieceMaskOf (piece);
    const auto bounds = piece.getBounds();
    const auto pieceQuad = quadBitsOf (piece);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const auto* lower = tiles[i];
        // Tiles are ordered from the lowest up, so reaching the piece means that none below it
        // overlapped. A piece that is not in the list is tested against all of them.
        if (lower == &piece)
            return false;
        // The bounds check is what refuses most pairs, and it is cheaper than a look-up.
        if (lower == nullptr ||
            pieceBoundsApart (bounds, tileBounds != nullptr ? (*tileBounds)[i] : lower->getBounds()))
            continue;
        const auto* lowerMask = pieceMaskOf (*lower);
        bool overlaps = false;
        if (pieceMask == nullptr || lowerMask == nullptr)
        {
            // Without both masks the test refuses at once; nothing to keep.
            overlaps = piecesOverlapThroughMasks (piece, pieceMask, *lower, lowerMask, imageWidth, imageHeight);
        }
        else
        {
            const auto lowerQuad = quadBitsOf (*lower);
            const auto answer =
                find ({ &piece, lower, imageWidth, imageHeight }, pieceQuad, lowerQuad, pieceMask, lowerMask);
            if (answer != Answer::miss)
                overlaps = answer == Answer::overlapping;
            else
            {
                overlaps = piecesOverlapThroughMasks (piece, pieceMask, *lower, lowerMask, imageWidth, imageHeight);
                // Listed rather than stored, because other threads may be reading the entries
                // during this walk. The quads go along so that keepTested need not work them out
                // again.
                tested.push_back ({ lower, pieceQuad, lowerQuad, overlaps });
            }
        }
        // The first overlap settles the answer. The tiles after it are not tested and get no entry
        // from this walk, but the deciding test is already in the list.
        if (overlaps)
            return true;
    }
    return false;
}

void PieceOverlapCache::keepTested (const PhotoJoinerPlacement& piece, const std::vector<TestedPair>& tested,
                                    int imageWidth, int imageHeight)
{
    // Runs on the calling thread after the walks. Listed pairs had both masks when they were
    // tested, and the masks are fetched again here, so no piece may change its mask in between.
    for (const auto& t : tested)
    {
        ++pairTestsRun;
        keep ({ &piece, t.lower, imageWidth, imageHeight }, t.pieceQuad, t.lowerQuad, pieceMaskOf (piece),
              pieceMaskOf (*t.lower), t.overlaps);
    }
}

bool PieceOverlapCache::overlapsLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles,
                                             const PhotoJoinerPlacement& piece, int imageWidth, int imageHeight)
{
    pruneIfOverBound (tiles);
    std::vector<TestedPair> tested;
    const bool overlaps = walkLowerPieces (tiles, nullptr, piece, imageWidth, imageHeight, tested);
    keepTested (piece, tested, imageWidth, imageHeight);
    return overlaps;
}

std::vector<bool> PieceOverlapCache::overlapsLowerPiecesOfEach (const std::vector<PhotoJoinerPlacement*>& tiles,
                                                                const std::vector<const PhotoJoinerPlacement*>& pieces,
                                                                int imageWidth, int imageHeight)
{
    pruneIfOverBound (tiles);
    // The entries are only read while the pieces are tested, and the new answers kept afterwards.
    std::vector<std::vector<TestedPair>> tested (pieces.size());
    // Chars rather than vector<bool>, which packs its elements into shared words: threads writing
    // neighbouring answers would then race. Here each index writes to its own element of answers
    // and of tested, so no lock is needed.
    std::vector<char> answers (pieces.size(), 0);
    // Each piece's walk checks the bounds of every piece below it: they are worked out once for all.
    std::vector<PixelRect> tileBounds (tiles.size(), PixelRect::empty());
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i] != nullptr)
            tileBounds[i] = tiles[i]->getBounds();
    forEachConcurrently ((int) pieces.size(),
                         [&] (int i)
                         {
                             answers[(size_t) i] = walkLowerPieces (tiles, &tileBounds, *pieces[(size_t) i], imageWidth,
                                                                    imageHeight, tested[(size_t) i]);
                         });
    // One piece at a time, now that no walk reads the entries any more.
    for (size_t i = 0; i < pieces.size(); ++i)
        keepTested (*pieces[i], tested[i], imageWidth, imageHeight);
    return std::vector<bool> (answers.begin(), answers.end());
}

void PieceOverlapCache::prune (const std::vector<PhotoJoinerPlacement*>& tiles)
{
    const std::unordered_set<const PhotoJoinerPlacement*> current (tiles.begin(), tiles.end());
    // Only pieces still in tiles are read: the others may be gone.
    const auto stillFits = [&] (const Slot& slot, const Entry& e)
    {
        // The image size is not compared, so answers for other sizes stay as long as both pieces
        // are unchanged. The two look-ups go first because they compare addresses without reading
        // the pieces.
        return current.count (slot.piece) != 0 && current.count (slot.lower) != 0 &&
               pieceMaskOf (*slot.piece) == e.pieceMask.get() && pieceMaskOf (*slot.lower) == e.lowerMask.get() &&
               quadBitsOf (*slot.piece) == e.pieceQuad && quadBitsOf (*slot.lower) == e.lowerQuad;
    };
    // Erasing returns the following iterator, and the erased one must not be advanced, so the loop
    // has no increment of its own.
    for (auto it = entries.begin(); it != entries.end();)
        it = stillFits (it->first, it->second) ? std::next (it) : entries.erase (it);
}

void PieceOverlapCache::clear() { entries.clear(); }
