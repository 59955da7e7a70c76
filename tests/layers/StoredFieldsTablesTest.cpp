/*
 * Runs one shared check, expectTableHoldsOnANew, over the stored field tables of the tile, piece,
 * settings and layer classes. The class goes in as template argument, with a label for the table,
 * so a further class needs a call of its own here.
 */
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
    expectTableHoldsOnANew<PhotoJoinerPlacement> ("tile", PhotoJoinerPlacement::storedFields());
    expectTableHoldsOnANew<PuzzlePiecesPlacement> ("piece", PuzzlePiecesPlacement::storedFields());
    expectTableHoldsOnANew<LayoutPuzzlePiecesPlacement> ("cut-out", LayoutPuzzlePiecesPlacement::storedFields());
    expectTableHoldsOnANew<AutoTileData> ("tile settings", AutoTileData::storedFields());
    // PuzzleAutoTileData is checked with the table of AutoTileData, so an entry added to that
    // table has to hold for both classes.
    expectTableHoldsOnANew<PuzzleAutoTileData> ("puzzle settings", AutoTileData::storedFields());
}

TEST (StoredFieldsTables, EveryLayerTableHolds)
{
    // The two background classes share one table template and differ in its read mode, asStored
    // here and finite for PhotoJoiner.
    expectTableHoldsOnANew<BackgroundLayer> ("background layer",
                                             backgroundStoredFields<BackgroundLayer, SxStoredRead::asStored>());
    expectTableHoldsOnANew<PhotoJoiner> ("collage background",
                                         backgroundStoredFields<PhotoJoiner, SxStoredRead::finite>());
    // A stored puzzle without "bevelSize" loads 1 although a new one starts with 0.5.
    expectTableHoldsOnANew<PuzzlePieces> ("puzzle", PuzzlePieces::storedFields());
}
