/*
 * Checks that update() derives a piece's curl depth from its curl to the exact float, and that
 * copyFrom() carries a piece's own fields while sharing one reference-counted mask. The second
 * test follows that count as pieces take and drop the mask: 1, then 2, then 1 again.
 */
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

TEST (PuzzlePiecesPlacement, CurlDepthIsCurlTimesThreeQuartersTimesSeven)
{
    for (float curl : { 0.0f, 0.1f, 0.37f, 1.0f })
    {
        PuzzlePiecesPlacement piece;
        piece.scale = { 40.0f, 30.0f };
        piece.seed = 1234;
        piece.curl = curl;
        piece.update();
        // volatile makes the first product round to a stored float before the second multiply;
        // extra precision or a folded constant could differ in the last bit and fail the exact
        // comparison. A curl of 1 gives 0.75, then 5.25.
        volatile float threeQuarters = curl * 0.75f; // in that order, single precision
        EXPECT_EQ (piece.curlDepth, threeQuarters * 7.0f) << curl;
    }
}

TEST (PuzzlePiecesPlacement, CopiesShareTheMaskAndKeepTheirOriginals)
{
    auto held = makeSxImage<SxImageAlphaByte> (5, 4);
    // Owns nothing: valid only while held or a piece keeps a reference, so not to be read after
    // the inner scope.
    auto* mask = held.get();
    {
        PuzzlePiecesPlacement source;
        source.setPieceMask (mask);
        held.reset(); // the piece holds the only reference now
        source.originalCenter = { 10.0f, 20.0f };
        source.originalScale = { 30.0f, 40.0f };
        source.originalOrientation = 0.5f;
        source.tileMoved = true;
        source.puzzlePieceFileName = "puzzlePieceFileName3";
        source.center = { 11.0f, 21.0f };
        ASSERT_EQ (mask->getReferenceCount(), 1);

        PuzzlePiecesPlacement copy;
        copy.copyFrom (source);
        EXPECT_EQ (copy.pieceMask.get(), mask);
        EXPECT_EQ (mask->getReferenceCount(), 2);
        EXPECT_FLOAT_EQ (copy.originalCenter.y, 20.0f);
        EXPECT_FLOAT_EQ (copy.originalScale.x, 30.0f);
        EXPECT_FLOAT_EQ (copy.originalOrientation, 0.5f);
        EXPECT_TRUE (copy.hasTileBeenMoved());
        EXPECT_EQ (copy.puzzlePieceFileName, "puzzlePieceFileName3");
        EXPECT_FLOAT_EQ (copy.center.x, 11.0f);

        // Copying a plain tile over a piece keeps the piece's own fields.
        PhotoJoinerPlacement tile;
        copy.copyFrom (tile);
        EXPECT_EQ (copy.pieceMask.get(), mask);
        EXPECT_TRUE (copy.tileMoved);

        // Null gives up the copy's reference, leaving source as the sole holder.
        copy.setPieceMask (nullptr);
        EXPECT_EQ (mask->getReferenceCount(), 1);
    }
    // Both pieces are gone and released their references (ASan reports a leak otherwise).
}
