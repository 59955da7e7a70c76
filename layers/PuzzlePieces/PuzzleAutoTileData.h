#pragma once

#include "imaging/SxPlacement.h"
#include "layers/PhotoJoinerPlacement.h"

class SxImageAlphaByte;

/** The generator settings of a puzzle layer: tileRatio is the puzzle style (0..5), tileSize the puzzle
    size, and tileShape the conform item picked in the wizard. Owns one reference to its conform shape. */
struct PuzzleAutoTileData : public AutoTileData
{
    /** The tile record's construction values, tileShape "00_shape", no conform shape, and the conform
        placement at (0, 0), 1 x 1, orientation 0, not selected. */
    PuzzleAutoTileData();
    ~PuzzleAutoTileData() override;

    /** Hands the record a conform shape it takes one reference to (none releases it). */
    void setConformShape (SxImageAlphaByte* shape);

    SxImageRef<SxImageAlphaByte> conformShape;
    SxPlacement conformPlacement;

private:
    JUCE_DECLARE_NON_COPYABLE (PuzzleAutoTileData)
};
