/*
 * Splits a sheet of shapes into separate pieces. The sheet's regions are labelled in one pass,
 * then each is copied into a mask of its own. Boxes and masks are appended in step, so one index
 * serves both, and the centre and size queries work from the box alone.
 */
#include "layers/PuzzlePieces/PuzzlePiecesMap.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxRegionLabelling.h"

#include <algorithm>

PuzzlePiecesMap::PuzzlePiecesMap() = default;

PuzzlePiecesMap::~PuzzlePiecesMap() { masks.clear(); }

void PuzzlePiecesMap::extractRegions (const SxImageAlphaByte& sheet)
{
    std::vector<PixelRect> found;
    std::vector<QuadPoint> seeds;
    RegionLabelMap labels (sheet.getWidth(), sheet.getHeight());
    labelRegions (sheet, &labels, found, seeds, 100, true, nullptr);

    // Region i carries label i + 1; each is copied out of the label map on its own, side by side.
    const size_t count = std::min (found.size(), seeds.size());
    // Each worker writes only its own slot, so the appends below keep label order whichever copy
    // finishes first.
    std::vector<SxImageAlphaByte*> made (count, nullptr);
    forEachConcurrently ((int) count,
                         [&] (int i)
                         {
                             const PixelRect& box = found[(size_t) i];
                             // Box edges are inclusive, hence the + 1: a box from 10 to 19 is 10
                             // wide and gets a mask 30 wide.
                             auto* mask = new SxImageAlphaByte ((int) (box.right - box.left + 1.0f) + 2 * maskMargin,
                                                                (int) (box.bottom - box.top + 1.0f) + 2 * maskMargin);
                             copyLabelledRegion (sheet, labels, (int16_t) (i + 1), 100, box, *mask, maskMargin,
                                                 maskMargin);
                             made[(size_t) i] = mask;
                         });
    for (size_t i = 0; i < count; ++i)
    {
        boxes.push_back (found[i]);
        masks.add (made[i]);
    }
}

QuadPoint PuzzlePiecesMap::getPieceCentre (int i) const
{
    const PixelRect& b = boxes[(size_t) i];
    // Edges 10 and 20 give 15.5, cut to 15.
    return { (float) (int) ((b.left + b.right + 1.0f) * 0.5f), (float) (int) ((b.top + b.bottom + 1.0f) * 0.5f) };
}

QuadPoint PuzzlePiecesMap::getPieceSize (int i) const
{
    const PixelRect& b = boxes[(size_t) i];
    // Must match the mask size computed in extractRegions.
    return { (float) ((int) (b.right - b.left + 1.0f) + 2 * maskMargin),
             (float) ((int) (b.bottom - b.top + 1.0f) + 2 * maskMargin) };
}
