#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

#include "imaging/SxImageRgbaBytes.h"

Layer* PuzzlePiecesPro::createNewInstance() { return new PuzzlePiecesPro(); }

bool PuzzlePiecesPro::usesOwnBackground() { return false; }

void PuzzlePiecesPro::updateBackgroundImage (LayerRenderContext& context)
{
    // During a full-size render workImage borrows the render buffer, which holds the running image.
    if (workImage == nullptr || workImage == renderBuffer)
        return;
    // A partial render keeps only its region of the image it draws (a drag renders many a second).
    const auto whole = PixelRect::wholeImage (workImage->getWidth(), workImage->getHeight());
    if (! context.fullSizeRender && ! isEmptyRect (context.region) && context.region != whole)
    {
        PixelRect region = context.region;
        workImage->fillRect (region, 0u);
    }
    else
    {
        workImage->clear();
    }
}
