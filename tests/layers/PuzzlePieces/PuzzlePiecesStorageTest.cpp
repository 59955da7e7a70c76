/*
 * Checks how a puzzle layer is written to a property set and read back. fill() gives a layer
 * pieces, masks, a cut-out and a conform shape. It serves as the source of a save, or as a target
 * whose old contents must be replaced or, after a refusal, kept. Between save and load some tests
 * alter or remove single keys, which is how absent, oversized, out-of-range and undecodable values
 * reach loadProperties. Where a refusal or a warning matters, a LayerLoadReport goes along with
 * the load and is read afterwards.
 */
#include "PuzzleTestSupport.h"

#include "imaging/SxPropertySet.h"
#include "layers/LayerLoadReport.h"

#include <gtest/gtest.h>

namespace
{
// Cuts the stored key list so that it starts at first, which keeps whatever is written earlier out
// of the comparison. If first is absent, indexOf gives -1 and nothing is cut, so the failing
// comparison prints the full list.
juce::StringArray keysFrom (SxPropertySet& set, const juce::String& first)
{
    auto keys = set.getAllProperties().getAllKeys();
    keys.removeRange (0, keys.indexOf (first));
    return keys;
}

/** Four pieces (the last with a mask), one cut-out and a conform shape on a 200 x 100 photo. */
void fill (Puzzle& puzzle)
{
    // The centres lie 40 apart at x = 30, 70, 110 and 150, all at y = 50. The first three pieces
    // get a mask width of 0 and so no mask; piece 3 gets one of 9 x 7.
    for (int i = 0; i < 4; ++i)
        puzzle.addPiece ({ 30.0f + 40.0f * (float) i, 50.0f }, { 40.0f, 44.0f }, i == 3 ? 9 : 0, 7);
    // Piece 1 goes from its generated place (70, 50) to (70, 60), so the layer holds one piece
    // whose present centre differs from its original one.
    auto* moved = dynamic_cast<PuzzlePiecesPlacement*> (puzzle.layer.tiles[1]);
    moved->tileMoved = true;
    moved->center = { 70.0f, 60.0f };
    moved->update();
    puzzle.addCutout ({ 50.0f, 40.0f }, { 20.0f, 10.0f });
    puzzle.setConformShape (30, 20);
    // Texture, scale and bevel differ from a new layer's 0.25, 0.5 and 0.5, and style 4 differs
    // from the 0 loaded for a missing key. A field lost between save and load therefore shows up
    // in the comparisons.
    puzzle.layer.paperTexture = 0.3f;
    puzzle.layer.paperTextureScale = 0.7f;
    puzzle.layer.bevelSize = 0.2f;
    puzzle.layer.puzzleStyle = 4;
}

// Maps 1 to inMemory and 2 to forCopy; 0, like any other number, sets neither flag and stands for
// a stored file.
LayerSaveOptions optionsOf (int kind)
{
    LayerSaveOptions options;
    options.inMemory = kind == 1 ? 1 : 0;
    options.forCopy = kind == 2 ? 1 : 0;
    return options;
}

// The tile must be a PuzzlePiecesPlacement, because the cast result is dereferenced without a
// test. An index past the end throws from at(), so callers assert the number of tiles first where
// a load could have changed it.
PuzzlePiecesPlacement& pieceOf (Puzzle& puzzle, size_t i)
{
    return *dynamic_cast<PuzzlePiecesPlacement*> (puzzle.layer.tiles.at (i));
}
} // namespace

TEST (PuzzlePiecesStorage, GoldenKeyOrder)
{
    Puzzle puzzle (200, 100);
    fill (puzzle);

    SxPropertySet set;
    puzzle.layer.saveProperties (set, LayerSaveOptions());

    // The expected list is put together in writing order, since the order itself is under test:
    // the count, then one group for each tile, then the layer's own keys. That makes 45 keys for
    // this layer.
    juce::StringArray expected { "numOfTiles" };
    for (int i = 0; i < 4; ++i)
    {
        const juce::String tile = "tile" + juce::String (i);
        expected.add (tile);
        // The photo size is written once only, right after the first tile's own key and ahead of
        // that tile's fields.
        if (i == 0)
            expected.addArray ({ "origImageSize.x", "origImageSize.y" });
        for (const char* name : { "originalCenter.x", "originalCenter.y", "originalScale.x", "originalScale.y",
                                  "originalOrientation", "puzzlePieceFileName", "hasTileBeenMoved" })
            expected.add (tile + name);
    }
    // The mask key closes the group of piece 3, the only piece with a mask. It can stand at the
    // head of this list because piece 3 is also the last tile.
    expected.addArray ({ "tile3maskImage_data", "imageLocationCount", "paperTexture", "paperTextureScale", "bevelSize",
                         "conformShape_data", "conformPlacement", "puzzleStyle", "numLayoutTiles", "layoutTile0" });
    // Joining both lists into one string makes the order count and lets a failure print them
    // whole.
    EXPECT_EQ (keysFrom (set, "numOfTiles").joinIntoString (" "), expected.joinIntoString (" "));

    EXPECT_EQ (set.getValue ("origImageSize.x"), "200");
    EXPECT_EQ (set.getValue ("tile1hasTileBeenMoved"), "1");
    EXPECT_EQ (set.getValue ("tile2puzzlePieceFileName"), "puzzlePieceFileName2");
    EXPECT_EQ (set.getValue ("tile1originalCenter.x"), "70") << "the generated place, not the moved one";
    EXPECT_EQ (set.getValue ("puzzleStyle"), "4");

    // A cut-out is stored as a nested property set in XML under a single key, so it has to be
    // unpacked into a set of its own before its keys can be compared. The null check must stop the
    // test here, as the next step dereferences the XML.
    SxPropertySet cutout;
    auto xml = set.getXmlValue ("layoutTile0");
    ASSERT_NE (xml, nullptr);
    cutout.restoreFromPlistXml (*xml);
    EXPECT_EQ (cutout.getAllProperties().getAllKeys().joinIntoString (" "),
               "transform.center.x transform.center.y transform.scale.x transform.scale.y transform.orientation "
               "origImageSize.x origImageSize.y isSelected shapeMaskFileName shapeMask_data");
}

// Saves and loads with the same options on photos of equal size, so positions must come back
// exactly, without any shift or scaling.
TEST (PuzzlePiecesStorage, RoundTripUnderEachOption)
{
    for (int kind : { 0, 1, 2 })
    {
        SCOPED_TRACE (kind);
        Puzzle source (200, 100);
        fill (source);
        const auto options = optionsOf (kind);

        SxPropertySet set;
        source.layer.saveProperties (set, options);

        Puzzle target (200, 100);
        target.layer.loadProperties (set, options);

        ASSERT_EQ (target.layer.tiles.size(), 4u);
        // Pieces came from the set, so none may be waiting to be generated; a pending flag would
        // let the next render build new ones.
        EXPECT_FALSE (target.layer.generateTilesPending);
        for (size_t i = 0; i < 4; ++i)
        {
            auto& a = pieceOf (source, i);
            auto& b = pieceOf (target, i);
            EXPECT_EQ (b.originalCenter.x, a.originalCenter.x);
            EXPECT_EQ (b.originalCenter.y, a.originalCenter.y);
            EXPECT_EQ (b.originalScale.y, a.originalScale.y);
            EXPECT_EQ (b.center.x, a.center.x);
            EXPECT_EQ (b.tileMoved, a.tileMoved);
            EXPECT_EQ (b.puzzlePieceFileName, a.puzzlePieceFileName);
            // Compares only whether a mask exists: pieces 0 to 2 must stay without one and piece 3
            // must have one. The contents are compared below.
            EXPECT_EQ (b.pieceMask == nullptr, a.pieceMask == nullptr);
        }

        // Masks: the same objects in snapshots and copies, equal bytes from a stored file.
        const auto checkMask = [&] (const SxImageAlphaByte* loaded, const SxImageAlphaByte* saved)
        {
            // A failed ASSERT inside a lambda leaves only the lambda, so the null check protects
            // the dereference below while the test itself goes on.
            ASSERT_NE (loaded, nullptr);
            if (kind == 0)
                EXPECT_NE (loaded, saved);
            else
                EXPECT_EQ (loaded, saved);
            EXPECT_TRUE (sameBytes (*loaded, *saved));
        };
        checkMask (pieceOf (target, 3).pieceMask.get(), pieceOf (source, 3).pieceMask.get());
        // The count is asserted before the first cut-out is indexed, here and further down.
        ASSERT_EQ (target.layer.layoutTiles.size(), 1);
        checkMask (target.layer.layoutTiles[0]->shapeMask.get(), source.layer.layoutTiles[0]->shapeMask.get());
        checkMask (target.layer.getPuzzleSettings().conformShape.get(),
                   source.layer.getPuzzleSettings().conformShape.get());

        const auto* cutout = target.layer.layoutTiles[0];
        EXPECT_EQ (cutout->center.x, 50.0f);
        EXPECT_EQ (cutout->scale.y, 10.0f);
        const auto& placement = target.layer.getPuzzleSettings().conformPlacement;
        // The centre 100 is half the photo width of 200, and 30 is the width given to
        // setConformShape in fill().
        EXPECT_FLOAT_EQ (placement.center.x, 100.0f);
        EXPECT_FLOAT_EQ (placement.scale.x, 30.0f);
        EXPECT_EQ (target.layer.paperTexture, 0.3f);
        EXPECT_EQ (target.layer.paperTextureScale, 0.7f);
        EXPECT_EQ (target.layer.bevelSize, 0.2f);
        EXPECT_EQ (target.layer.puzzleStyle, 4);
    }
}

// Pieces and cut-outs follow different rules when the photo size changes. Pieces only shift by
// half the difference, (400 - 200) / 2 = 100 across and (300 - 100) / 2 = 100 down, while cut-outs
// are scaled to fit and then centred.
TEST (PuzzlePiecesStorage, LoadingAtAnotherSizeRecentresPiecesAndFitsCutouts)
{
    Puzzle source (200, 100);
    fill (source);
    SxPropertySet set;
    source.layer.saveProperties (set, LayerSaveOptions());

    Puzzle target (400, 300);
    target.layer.loadProperties (set, LayerSaveOptions());

    ASSERT_EQ (target.layer.tiles.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (pieceOf (target, i).originalCenter.x, pieceOf (source, i).originalCenter.x + 100.0f);
        EXPECT_EQ (pieceOf (target, i).originalCenter.y, pieceOf (source, i).originalCenter.y + 100.0f);
    }

    // The smaller ratio (2), centred: the spare 100 rows split above and below.
    const auto* cutout = target.layer.layoutTiles[0];
    // The ratios are 400 / 200 = 2 and 300 / 100 = 3, so 2 is used and the 20 x 10 cut-out becomes
    // 40 x 20. Its centre (50, 40) goes to x = 100 and y = 80 + 50 = 130, where 50 is half of the
    // 300 - 200 rows left over.
    EXPECT_FLOAT_EQ (cutout->scale.x, 40.0f);
    EXPECT_FLOAT_EQ (cutout->scale.y, 20.0f);
    EXPECT_FLOAT_EQ (cutout->center.x, 100.0f);
    EXPECT_FLOAT_EQ (cutout->center.y, 130.0f);

    // The conform placement follows the smaller ratio too (mode 3).
    const auto& placement = target.layer.getPuzzleSettings().conformPlacement;
    // The 30 x 20 shape is doubled to 60 x 40.
    EXPECT_FLOAT_EQ (placement.scale.x, 60.0f);
    EXPECT_FLOAT_EQ (placement.scale.y, 40.0f);

    // A stored size of 0 loads the generated places as they stand.
    set.setFloatValue ("origImageSize.x", 0.0f);
    // With no usable stored size there is nothing to measure a shift against, so piece 0 must stay
    // at (30, 50) although this photo is larger.
    Puzzle unsized (400, 300);
    unsized.layer.loadProperties (set, LayerSaveOptions());
    EXPECT_EQ (pieceOf (unsized, 0).originalCenter.x, pieceOf (source, 0).originalCenter.x);
    EXPECT_EQ (pieceOf (unsized, 0).originalCenter.y, pieceOf (source, 0).originalCenter.y);
}

// The source has no pieces, cut-outs or conform shape while the target is filled, so this also
// proves that loading replaces old contents instead of adding to them.
TEST (PuzzlePiecesStorage, MissingKeysLoadTheirDefaultsAndClearWhatWasThere)
{
    Puzzle source (200, 100);
    source.layer.bevelSize = 0.2f;
    SxPropertySet set;
    source.layer.saveProperties (set, LayerSaveOptions());
    set.removeValue ("bevelSize");
    set.removeValue ("paperTexture");
    set.removeValue ("puzzleStyle");
    // Confirms what the set looks like before the load: an empty cut-out list is still written as
    // a count of 0, whereas an absent conform shape leaves no key at all.
    ASSERT_EQ (set.getValue ("numLayoutTiles"), "0");
    ASSERT_FALSE (set.containsKey ("conformShape_data"));

    Puzzle target (200, 100);
    fill (target);
    // Cleared by hand so that the true expected at the end can only come from the load.
    target.layer.generateTilesPending = false;
    target.layer.loadProperties (set, LayerSaveOptions());

    EXPECT_EQ (target.layer.bevelSize, 1.0f) << "a stored layer without the key, unlike a new one";
    EXPECT_EQ (target.layer.paperTexture, 0.25f);
    EXPECT_EQ (target.layer.puzzleStyle, 0);
    EXPECT_TRUE (target.layer.layoutTiles.isEmpty());
    EXPECT_EQ (target.layer.getPuzzleSettings().conformShape, nullptr);
    EXPECT_TRUE (target.layer.tiles.empty());
    EXPECT_TRUE (target.layer.generateTilesPending) << "no pieces: the next render builds them";
}

// Both counts must be checked before the target is touched, even though the cut-out count is
// written after the pieces. The source holds default values, so a partial load would show as an
// emptied list or as a bevel of 0.5 instead of 0.2.
TEST (PuzzlePiecesStorage, RefusedRecordsChangeNothing)
{
    struct Case
    {
        const char* key;
        int value;
    };
    for (const Case& c : { Case { "numLayoutTiles", 1001 }, Case { "numOfTiles", 100001 } })
    {
        SCOPED_TRACE (c.key);
        Puzzle source (200, 100);
        SxPropertySet set;
        source.layer.saveProperties (set, LayerSaveOptions());
        set.setIntValue (c.key, c.value);

        Puzzle target (200, 100);
        fill (target);
        LayerLoadReport report;
        target.layer.loadProperties (set, LayerSaveOptions(), &report);
        EXPECT_TRUE (report.wasRefused());
        EXPECT_EQ (target.layer.layoutTiles.size(), 1);
        EXPECT_EQ (target.layer.tiles.size(), 4u);
        EXPECT_NE (target.layer.getPuzzleSettings().conformShape, nullptr);
        EXPECT_EQ (target.layer.bevelSize, 0.2f);
    }
}

TEST (PuzzlePiecesStorage, StylesOutsideTheTableAreHeldIntoItAndReported)
{
    // Styles run from 0 to 5: 9 is held to 5, -2 to 0, and 3 passes unchanged. A warning is
    // expected only where the value had to change.
    for (const auto& [stored, loaded] : { std::pair { 9, 5 }, std::pair { -2, 0 }, std::pair { 3, 3 } })
    {
        Puzzle source (200, 100);
        SxPropertySet set;
        source.layer.saveProperties (set, LayerSaveOptions());
        // Overwrites the stored style, which would otherwise be the random one the source drew
        // when it was made.
        set.setIntValue ("autoTileData->tileRatio", stored);

        Puzzle target (200, 100);
        LayerLoadReport report;
        target.layer.loadProperties (set, LayerSaveOptions(), &report);
        EXPECT_EQ (target.layer.getPuzzleSettings().tileRatio, loaded) << stored;
        EXPECT_EQ (report.getWarnings().size(), stored == loaded ? 0 : 1) << stored;
    }
}

// A mask that cannot be decoded costs the piece its mask but not its place in the list, and the
// load counts as done with a warning, not as refused.
TEST (PuzzlePiecesStorage, CorruptMaskGivesAPieceWithoutOne)
{
    Puzzle source (200, 100);
    fill (source);
    SxPropertySet set;
    source.layer.saveProperties (set, LayerSaveOptions());
    set.setStringValue ("tile3maskImage_data", "not a stored image");
    set.setStringValue ("conformShape_data", "");

    Puzzle target (200, 100);
    LayerLoadReport report;
    target.layer.loadProperties (set, LayerSaveOptions(), &report);
    ASSERT_EQ (target.layer.tiles.size(), 4u);
    EXPECT_EQ (pieceOf (target, 3).pieceMask, nullptr);
    EXPECT_EQ (target.layer.getPuzzleSettings().conformShape, nullptr);
    EXPECT_FALSE (report.wasRefused());
    // The warning has to name the damaged entry, so that it can be traced to piece 3.
    EXPECT_TRUE (report.getWarnings().joinIntoString ("\n").contains ("tile3maskImage"));
}
