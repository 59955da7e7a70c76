#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

#include "imaging/SxImageRgbaBytes.h"

Layer* PuzzlePiecesPro::createNewInstance() { return new PuzzlePiecesPro(); }

bool PuzzlePiecesPro::usesOwnBackground() { return false; }

void PuzzlePiecesPro::updateBackgroundImage (LayerRenderContext& context)
{
    juce::ignoreUnused (context);
    // During a full-size render workImage borrows the render buffer, which holds the running image.
    if (workImage != nullptr && workImage != renderBuffer)
        workImage->clear();
}
