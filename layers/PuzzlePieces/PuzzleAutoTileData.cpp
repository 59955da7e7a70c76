#include "layers/PuzzlePieces/PuzzleAutoTileData.h"

#include "imaging/SxImageRgbaBytes.h"

PuzzleAutoTileData::PuzzleAutoTileData()
{
    tileShape = "00_shape";
    conformPlacement.center = QuadPoint (0.0f, 0.0f);
    conformPlacement.scale = QuadPoint (1.0f, 1.0f);
    conformPlacement.orientation = 0.0;
    conformPlacement.isSelected = false;
    conformPlacement.update();
}

PuzzleAutoTileData::~PuzzleAutoTileData() { setConformShape (nullptr); }

void PuzzleAutoTileData::setConformShape (SxImageAlphaByte* shape)
{
    if (shape == conformShape)
        return;
    if (shape != nullptr)
        shape->incRef();
    if (conformShape != nullptr)
        conformShape->decRef();
    conformShape = shape;
}
