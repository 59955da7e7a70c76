/*
 * Starts a puzzle layer's generator settings with a neutral conform placement and swaps the
 * reference to its conform shape.
 */
#include "layers/PuzzlePieces/PuzzleAutoTileData.h"

#include "imaging/SxImageRgbaBytes.h"

PuzzleAutoTileData::PuzzleAutoTileData()
{
    tileShape = "00_shape";
    conformPlacement.center = QuadPoint (0.0f, 0.0f);
    conformPlacement.scale = QuadPoint (1.0f, 1.0f);
    conformPlacement.orientation = 0.0;
    conformPlacement.isSelected = false;
    // Last, since it works from the fields set above.
    conformPlacement.update();
}

PuzzleAutoTileData::~PuzzleAutoTileData() = default;

void PuzzleAutoTileData::setConformShape (SxImageAlphaByte* shape)
{
    conformShape = SxImageRef<SxImageAlphaByte>::retain (shape);
}
