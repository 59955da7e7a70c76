#include "layers/PuzzlePieces/PuzzlePiecesMap.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxRegionLabelling.h"

PuzzlePiecesMap::PuzzlePiecesMap() = default;

PuzzlePiecesMap::~PuzzlePiecesMap() { masks.clear(); }

void PuzzlePiecesMap::extractRegions (const SxImageAlphaByte& sheet)
{
    std::vector<PixelRect> found;
    std::vector<QuadPoint> seeds;
    {
        RegionLabelMap labels (sheet.getWidth(), sheet.getHeight());
        labelRegions (sheet, &labels, found, seeds, 100, true, nullptr);
    }

    SxImageAlphaByte values (sheet.getWidth(), sheet.getHeight());
    for (size_t i = 0; i < found.size() && i < seeds.size(); ++i)
    {
        PixelRect extracted;
        extractRegionMask (sheet, values, 100, extracted, (int32_t) seeds[i].x, (int32_t) seeds[i].y);

        const PixelRect& box = found[i];
        auto* mask = new SxImageAlphaByte ((int) (box.right - box.left + 1.0f) + 2 * maskMargin,
                                           (int) (box.bottom - box.top + 1.0f) + 2 * maskMargin);
        PixelRect source = box;
        copyAlphaImageRegion (*mask, values, source, (float) maskMargin, (float) maskMargin);
        values.fillRect (extracted, 0);

        boxes.push_back (box);
        masks.add (mask);
    }
}

QuadPoint PuzzlePiecesMap::getPieceCentre (int i) const
{
    const PixelRect& b = boxes[(size_t) i];
    return { (float) (int) ((b.left + b.right + 1.0f) * 0.5f), (float) (int) ((b.top + b.bottom + 1.0f) * 0.5f) };
}

QuadPoint PuzzlePiecesMap::getPieceSize (int i) const
{
    const PixelRect& b = boxes[(size_t) i];
    return { (float) ((int) (b.right - b.left + 1.0f) + 2 * maskMargin),
             (float) ((int) (b.bottom - b.top + 1.0f) + 2 * maskMargin) };
}
