#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"

PuzzlePiecesPlacement::~PuzzlePiecesPlacement() { setPieceMask (nullptr); }

void PuzzlePiecesPlacement::update()
{
    PhotoJoinerPlacement::update();
    curlDepth = curl * 0.75f * 7.0f;
}

void PuzzlePiecesPlacement::copyFrom (const PhotoJoinerPlacement& other)
{
    PhotoJoinerPlacement::copyFrom (other);

    if (auto* piece = dynamic_cast<const PuzzlePiecesPlacement*> (&other))
    {
        originalCenter = piece->originalCenter;
        originalScale = piece->originalScale;
        originalOrientation = piece->originalOrientation;
        tileMoved = piece->tileMoved;
        setPieceMask (piece->pieceMask);
        puzzlePieceFileName = piece->puzzlePieceFileName;
    }
}

void PuzzlePiecesPlacement::setPieceMask (SxImageAlphaByte* mask)
{
    if (mask == pieceMask)
        return;
    if (mask != nullptr)
        mask->incRef();
    if (pieceMask != nullptr)
        pieceMask->decRef();
    pieceMask = mask;
}
