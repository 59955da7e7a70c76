#include "layers/PuzzlePieces/PieceOverlapCache.h"

#include "imaging/SxImageRgbaBytes.h"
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
    h = h * 31u + std::hash<const void*>() (slot.lower);
    h = h * 31u + (size_t) (std::uint32_t) slot.imageWidth;
    return h * 31u + (size_t) (std::uint32_t) slot.imageHeight;
}

//==============================================================================
bool PieceOverlapCache::pairOverlaps (const PhotoJoinerPlacement& piece, const SxImageAlphaByte* pieceMask,
                                      const PhotoJoinerPlacement& lower, const SxImageAlphaByte* lowerMask,
                                      int imageWidth, int imageHeight)
{
    // Without both masks the test refuses at once; nothing to keep.
    if (pieceMask == nullptr || lowerMask == nullptr)
        return piecesOverlapThroughMasks (piece, pieceMask, lower, lowerMask, imageWidth, imageHeight);

    const Slot slot { &piece, &lower, imageWidth, imageHeight };
    const auto pieceQuad = quadBitsOf (piece), lowerQuad = quadBitsOf (lower);
    auto found = entries.find (slot);
    if (found != entries.end())
    {
        const auto& e = found->second;
        if (e.pieceMask.get() == pieceMask && e.lowerMask.get() == lowerMask &&
            e.pieceMaskWidth == pieceMask->getWidth() && e.pieceMaskHeight == pieceMask->getHeight() &&
            e.lowerMaskWidth == lowerMask->getWidth() && e.lowerMaskHeight == lowerMask->getHeight() &&
            e.pieceQuad == pieceQuad && e.lowerQuad == lowerQuad)
            return e.overlaps;
    }

    ++pairTestsRun;
    const bool result = piecesOverlapThroughMasks (piece, pieceMask, lower, lowerMask, imageWidth, imageHeight);

    auto& e = found != entries.end() ? found->second : entries[slot];
    e.pieceQuad = pieceQuad;
    e.lowerQuad = lowerQuad;
    e.pieceMask = HeldReference (pieceMask);
    e.lowerMask = HeldReference (lowerMask);
    e.pieceMaskWidth = pieceMask->getWidth();
    e.pieceMaskHeight = pieceMask->getHeight();
    e.lowerMaskWidth = lowerMask->getWidth();
    e.lowerMaskHeight = lowerMask->getHeight();
    e.overlaps = result;
    return result;
}

bool PieceOverlapCache::overlapsLowerPieces (const std::vector<PhotoJoinerPlacement*>& tiles,
                                             const PhotoJoinerPlacement& piece, int imageWidth, int imageHeight)
{
    // A sheet's pieces each meet a handful of neighbours; the bound leaves room for several sizes and a
    // long drag's worth of stale pairs before they are swept out.
    const size_t bound = 16 * tiles.size() + 1024;
    if (entries.size() > bound)
    {
        prune (tiles);
        if (entries.size() > bound / 2)
            clear();
    }
    return pieceOverlapsLowerPieces (tiles, piece, imageWidth, imageHeight, this);
}

void PieceOverlapCache::prune (const std::vector<PhotoJoinerPlacement*>& tiles)
{
    const std::unordered_set<const PhotoJoinerPlacement*> current (tiles.begin(), tiles.end());
    // Only pieces still in tiles are read: the others may be gone.
    const auto stillFits = [&] (const Slot& slot, const Entry& e)
    {
        return current.count (slot.piece) != 0 && current.count (slot.lower) != 0 &&
               pieceMaskOf (*slot.piece) == e.pieceMask.get() && pieceMaskOf (*slot.lower) == e.lowerMask.get() &&
               quadBitsOf (*slot.piece) == e.pieceQuad && quadBitsOf (*slot.lower) == e.lowerQuad;
    };
    for (auto it = entries.begin(); it != entries.end();)
        it = stillFits (it->first, it->second) ? std::next (it) : entries.erase (it);
}

void PieceOverlapCache::clear() { entries.clear(); }
