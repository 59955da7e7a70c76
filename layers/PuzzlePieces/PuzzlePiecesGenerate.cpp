// The piece generator of the puzzle layer: the shape sheet, with the cut-outs made pieces of their own
// and trimmed by the conform shape, cut into one piece per light region.

#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSharedRandom.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "layers/PuzzlePieces/PuzzlePiecesMap.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"

void PuzzlePieces::prepareStyleTile()
{
    const auto& a = getPuzzleSettings();
    styleTiles.scaledTile (PuzzleShapeSheet::getStyle (a.tileRatio, a.tileSize));
}

void PuzzlePieces::makePendingPieces()
{
    // As the render does, which sizes its work image by the working image.
    const QuadPoint work = getWorkingSize();
    if (tiles.empty() && generateTilesPending && work.x >= 1.0f && work.y >= 1.0f)
    {
        createPuzzleMasks();
        generateTilesPending = false;
    }
}

void PuzzlePieces::createPuzzleMasks()
{
    // The flag belongs to the message thread, which saves and shows it; a render thread hands it over.
    if (juce::MessageManager::existsAndIsCurrentThread())
        moveImageChecked = true;
    else
        juce::MessageManager::callAsync (
            [layer = getWeakReference()]
            {
                if (auto* puzzle = dynamic_cast<PuzzlePieces*> (layer.get()))
                    puzzle->moveImageChecked = true;
            });
    (new PuzzlePiecesAdjustMoveImageCheckboxCallback (getWeakReference()))->post();

    deleteAllTiles();
    lastGenerationProblem = {};

    auto& a = getPuzzleSettings();
    seedSharedRandom (seedFromFloat (a.seed * 1000.0f));

    const auto sheet = SxImageRef<SxImageAlphaByte>::adopt (buildShapeSheet());
    if (sheet == nullptr)
        lastGenerationProblem = "the puzzle style's tile is not in the resource pack; no pieces were made";

    if (sheet != nullptr && sheet->getWidth() > 0 && sheet->getHeight() > 0)
    {
        const int sw = sheet->getWidth(), sh = sheet->getHeight();
        const QuadPoint work = workImage != nullptr
                                   ? QuadPoint ((float) workImage->getWidth(), (float) workImage->getHeight())
                                   : getWorkingSize();
        const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (sw, sh);
        const SxPlacement footprint =
            PuzzleSheetPasses::makeFootprint (PuzzleSheetPasses::getFootprintRect (sw, sh, (int) work.x, (int) work.y));

        // The passes work on updated copies: the render thread leaves the layer's cut-outs alone. A cut-out
        // without a mask (a stored one may lack it) takes part in neither pass.
        for (auto* cutout : layoutTiles)
            if (cutout->shapeMask != nullptr)
                PuzzleSheetPasses::mergeCutout (*sheet, *cutout, *cutout->shapeMask, footprint, frame);
        for (auto* cutout : layoutTiles)
            if (cutout->shapeMask != nullptr)
                PuzzleSheetPasses::carveCutoutOutline (*sheet, *cutout, *cutout->shapeMask, footprint, frame);

        if (a.conformShape != nullptr)
            PuzzleSheetPasses::applyConformShape (*sheet, a.conformPlacement, *a.conformShape, footprint, frame);

        PuzzlePiecesMap map;
        map.extractRegions (*sheet);

        for (int i = 0; i < map.size(); ++i)
        {
            auto* piece = createPiecesFromRegions (i, map.getPieceCentre (i), map.getPieceSize (i));
            piece->pieceMask = SxImageRef<SxImageAlphaByte>::adopt (map.masks[i]);
        }
        // The pieces took the masks over.
        map.masks.clear (false);

        for (auto* tile : tiles)
        {
            auto* piece = static_cast<PuzzlePiecesPlacement*> (tile);
            piece->moveWithReference (footprint, frame);
            piece->originalCenter = piece->center;
            piece->originalScale = piece->scale;
            piece->originalOrientation = (float) piece->orientation;
            piece->update();
        }
    }

    // The shuffle continues from the last piece's draws, so the order repeats with the seed.
    selectFirstAndShuffleTiles();
    selectFirstTilePending = true;
}
