#include "layers/BackgroundLayer.h"
#include "layers/BackgroundStoredFields.h"
#include "layers/PhotoJoiner.h"
#include "layers/PhotoJoinerPlacement.h"
#include "layers/PuzzlePieces/LayoutPuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleAutoTileData.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "tests/imaging/StoredFieldsTestUtil.h"

#include <gtest/gtest.h>

using namespace stored_fields_test;

TEST (StoredFieldsTables, EveryTileAndPieceTableHolds)
{
    {
        SCOPED_TRACE ("tile");
        PhotoJoinerPlacement tile;
        expectTableHolds (tile, PhotoJoinerPlacement::storedFields());
    }
    {
        SCOPED_TRACE ("piece");
        PuzzlePiecesPlacement piece;
        expectTableHolds (piece, PuzzlePiecesPlacement::storedFields());
    }
    {
        SCOPED_TRACE ("cut-out");
        LayoutPuzzlePiecesPlacement cutout;
        expectTableHolds (cutout, LayoutPuzzlePiecesPlacement::storedFields());
    }
    {
        SCOPED_TRACE ("tile settings");
        AutoTileData settings;
        expectTableHolds (settings, AutoTileData::storedFields());
        PuzzleAutoTileData puzzleSettings;
        expectTableHolds<AutoTileData> (puzzleSettings, AutoTileData::storedFields());
    }
}

TEST (StoredFieldsTables, EveryLayerTableHolds)
{
    {
        SCOPED_TRACE ("background layer");
        BackgroundLayer layer;
        expectTableHolds (layer, backgroundStoredFields<BackgroundLayer, SxStoredRead::asStored>());
    }
    {
        SCOPED_TRACE ("collage background");
        PhotoJoiner layer;
        expectTableHolds (layer, backgroundStoredFields<PhotoJoiner, SxStoredRead::finite>());
    }
    {
        // A stored puzzle without "bevelSize" loads 1 although a new one starts with 0.5.
        SCOPED_TRACE ("puzzle");
        PuzzlePieces layer;
        expectTableHolds (layer, PuzzlePieces::storedFields());
    }
}
