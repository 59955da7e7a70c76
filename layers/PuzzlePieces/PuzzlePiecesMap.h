#pragma once

#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"

#include <juce_core/juce_core.h>

#include <vector>

class SxImageAlphaByte;

/** The regions of one shape sheet: a box and a cropped mask per region, in labelling order. The masks
    belong to the map until a caller takes them out. */
class PuzzlePiecesMap
{
public:
    /** Every piece mask has this many empty pixels on each side. */
    static constexpr int maskMargin = 10;

    PuzzlePiecesMap();
    virtual ~PuzzlePiecesMap();

    /** Labels the sheet's regions at 100 or more (at most 1000) and extracts each into a mask of its box
        plus the margin, graded values 1..255 inside, 0 elsewhere. Earlier entries are kept. */
    void extractRegions (const SxImageAlphaByte& sheet);

    int size() const noexcept { return (int) boxes.size(); }

    /** The piece centre of entry i in sheet coordinates: the box's middle, truncated. */
    QuadPoint getPieceCentre (int i) const;

    /** The piece size of entry i: the box's whole size plus twice the margin. */
    QuadPoint getPieceSize (int i) const;

    juce::String name { "Puzzle_1" };
    std::vector<PixelRect> boxes;
    juce::StringArray names;
    juce::OwnedArray<SxImageAlphaByte> masks;

private:
    JUCE_DECLARE_NON_COPYABLE (PuzzlePiecesMap)
};
