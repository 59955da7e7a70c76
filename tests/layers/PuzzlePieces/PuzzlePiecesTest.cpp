/*
 * Checks the puzzle layer as an object: how it is made and registered, the values it starts with,
 * the random numbers it draws, and what it lets go of on a reset. Tests of random values seed the
 * shared generator first, so their results repeat. Reference counts and shared pointers show who
 * holds a mask or shape. The last test calls the checkbox message directly instead of posting it,
 * and follows the flag from the layer through an installed presenter to the control.
 */
#include "PuzzleTestSupport.h"

#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "toolkit/SxCheckbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

TEST (PuzzlePieces, EveryWayOfMakingOneGivesThePro)
{
    registerLayerTypes();
    registerLayerTypes(); // a second call registers nothing more

    // Only the background and puzzle prototypes are picked out, so other layer types can be
    // registered without breaking the test. Comparing the whole vector checks the order and also
    // shows that the second registration added no duplicates.
    auto& prototypes = getLayerPrototypes();
    std::vector<juce::String> ours;
    for (auto* prototype : prototypes)
        if (prototype->getClassName() == "BackgroundLayer" || prototype->getClassName().startsWith ("Puzzle"))
            ours.push_back (prototype->getClassName());
    EXPECT_EQ (ours, (std::vector<juce::String> { "BackgroundLayer", "PuzzlePiecesPro", "PuzzlePieces" }));

    // The plain class name is accepted as well, yet it yields a Pro layer that reports the Pro
    // name.
    for (const char* className : { "PuzzlePieces", "PuzzlePiecesPro" })
    {
        std::unique_ptr<Layer> made (createLayerFromClassName (className));
        ASSERT_NE (made, nullptr) << className;
        EXPECT_NE (dynamic_cast<PuzzlePiecesPro*> (made.get()), nullptr) << className;
        EXPECT_EQ (made->getClassName(), "PuzzlePiecesPro") << className;
    }

    // Asking a plain layer for a new instance gives a Pro layer too, so the plain type does not
    // survive duplication.
    PuzzlePieces plain;
    std::unique_ptr<Layer> fromPlain (plain.createNewInstance());
    EXPECT_NE (dynamic_cast<PuzzlePiecesPro*> (fromPlain.get()), nullptr);

    // Duplication: a new instance with the other's stored form.
    Puzzle puzzle (200, 100);
    puzzle.addPiece ({ 50.0f, 50.0f }, { 40.0f, 40.0f }, 8, 8);
    std::unique_ptr<Layer> copy (puzzle.layer.createNewInstance());
    copy->layerCallback = &puzzle.host;
    copy->copyFrom (&puzzle.layer);
    auto* pro = dynamic_cast<PuzzlePiecesPro*> (copy.get());
    ASSERT_NE (pro, nullptr);
    ASSERT_EQ (pro->tiles.size(), 1u);
    auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (pro->tiles[0]);
    ASSERT_NE (piece, nullptr);
    // The copy holds the very same mask object, not an equal one, so changing its bytes in place
    // would alter both layers.
    EXPECT_EQ (piece->pieceMask.get(), dynamic_cast<PuzzlePiecesPlacement*> (puzzle.layer.tiles[0])->pieceMask.get());
}

TEST (PuzzlePieces, NewLayerDefaults)
{
    // Gathers the styles drawn over 80 fixed seeds, to show that the whole range from 0 to 5 turns
    // up and not merely that no value leaves it.
    std::set<int> styles;
    for (int i = 0; i < 80; ++i)
    {
        // Seeding has to come before the constructor, because the layer draws its style and grain
        // while it is being made.
        seedSystemRandom (1000 + i);
        PuzzlePiecesPro layer;
        const auto& settings = layer.getPuzzleSettings();
        styles.insert (settings.tileRatio);
        EXPECT_GE (settings.tileRatio, 0);
        EXPECT_LE (settings.tileRatio, 5);
        EXPECT_GE (settings.grain, 0.0f);
        EXPECT_LT (settings.grain, 0.15f);
        EXPECT_EQ (settings.imageShift, 0.0f);
        // The values below do not depend on the seed, so checking them on the first layer is
        // enough.
        if (i > 0)
            continue;

        EXPECT_EQ (layer.paperTexture, 0.25f);
        EXPECT_EQ (layer.paperTextureScale, 0.5f);
        EXPECT_EQ (layer.bevelSize, 0.5f);
        EXPECT_EQ (settings.tileShape, "00_shape");
        EXPECT_EQ (settings.conformShape, nullptr);
        EXPECT_FALSE (settings.conformPlacement.isSelected);
        EXPECT_EQ (settings.conformPlacement.scale.x, 1.0f);
        EXPECT_TRUE (layer.layoutTiles.isEmpty());
        EXPECT_TRUE (layer.tiles.empty());
        EXPECT_TRUE (layer.generateTilesPending);
        EXPECT_FALSE (layer.wizardPreviewActive);
        EXPECT_FALSE (layer.needsOverlayPass());
        EXPECT_FALSE (layer.hasAddTileTool());
        EXPECT_FALSE (layer.usesOwnBackground());
        EXPECT_TRUE (layer.usesAlternatePanelLayout());
        EXPECT_EQ (layer.getPanelTabCount(), 0);
        EXPECT_EQ (layer.getDefaultName(), "Puzzle Pieces");
        // createPlacement hands over a new object that the caller has to delete, hence the
        // unique_ptr.
        std::unique_ptr<PhotoJoinerPlacement> made (layer.createPlacement());
        EXPECT_NE (dynamic_cast<PuzzlePiecesPlacement*> (made.get()), nullptr);
    }
    EXPECT_EQ (styles.size(), 6u) << "every style is drawn";
}

// Pins the number and order of draws, because one draw more or less would change every later
// random value for a given seed. The tile layer takes draws 0 to 15, grain takes 16 and style
// takes 17, which leaves 18 for whoever comes next.
TEST (PuzzlePieces, RandomizeDrawsTwiceAfterTheTileLayersSixteen)
{
    PuzzlePiecesPro layer;
    // Seeded after construction, since the constructor draws from the same generator.
    seedSystemRandom (77);
    layer.randomize();
    // One more draw after randomize() shows where it left the generator; it must equal draws[18]
    // below.
    const float next = systemRandomFloat();

    seedSystemRandom (77);
    std::vector<float> draws;
    for (int i = 0; i < 19; ++i)
        draws.push_back (systemRandomFloat());

    const auto& settings = layer.getPuzzleSettings();
    EXPECT_EQ (settings.grain, draws[16] * 0.15f);
    // Scaling by 6 and truncating gives 0 to 5: a draw of 0.5 gives 3 and one of 0.99 gives 5.
    EXPECT_EQ (settings.tileRatio, truncToInt (draws[17] * 6.0f));
    EXPECT_EQ (settings.imageShift, 0.0f);
    EXPECT_EQ (settings.tileSize, draws[1]) << "the tile layer's own draws come first";
    EXPECT_EQ (next, draws[18]);
}

TEST (PuzzlePieces, InitDefaultsReleasesTheConformShapeOfTheRecordItReplaces)
{
    PuzzlePiecesPro layer;
    const auto shape = makeDistinctMask (4, 4);
    layer.getPuzzleSettings().setConformShape (shape.get());
    // One reference belongs to the test and one to the settings record.
    EXPECT_EQ (shape->getReferenceCount(), 2);
    layer.initDefaults();
    // Back to the test's own reference. Had the record been overwritten without releasing its
    // shape, the count would still be 2.
    EXPECT_EQ (shape->getReferenceCount(), 1);
    EXPECT_EQ (layer.getPuzzleSettings().conformShape, nullptr);
}

// The reset is given the same photo the puzzle already uses and must empty the layer all the same.
TEST (PuzzlePieces, ResetForNewSourceImageDropsCutoutsAndConformShape)
{
    Puzzle puzzle (120, 80);
    puzzle.addPiece ({ 30.0f, 30.0f }, { 20.0f, 20.0f });
    puzzle.addCutout ({ 40.0f, 40.0f }, { 10.0f, 10.0f });
    puzzle.setConformShape (8, 8);
    puzzle.layer.resetForNewSourceImage (puzzle.photo.get(), false);
    EXPECT_TRUE (puzzle.layer.tiles.empty());
    EXPECT_TRUE (puzzle.layer.layoutTiles.isEmpty());
    EXPECT_EQ (puzzle.layer.getPuzzleSettings().conformShape, nullptr);
}

TEST (PuzzlePiecesPro, BackgroundStepClearsTheWorkImageButNotABorrowedRenderBuffer)
{
    PuzzlePiecesPro layer;
    LayerRenderContext context;

    layer.workImage = new SxImageRgbaBytes (4, 3);
    // A non-zero fill makes the clearing visible; the first and the last pixel of the 4 x 3 image
    // are then read.
    layer.workImage->fill (0x80402010u);
    layer.updateBackgroundImage (context);
    EXPECT_EQ (layer.workImage->getPixel (0, 0), 0u);
    EXPECT_EQ (layer.workImage->getPixel (3, 2), 0u);

    // A full-size render draws straight into the render buffer, which holds the running image.
    layer.workImage->fill (0x80402010u);
    layer.renderBuffer = layer.workImage;
    // Both fields now point at one image, so the second takes a reference of its own. That shared
    // pointer is what marks the work image as borrowed.
    layer.renderBuffer->incRef();
    layer.updateBackgroundImage (context);
    EXPECT_EQ (layer.workImage->getPixel (2, 1), 0x80402010u);
}

TEST (PuzzlePieces, CheckboxMessageShowsTheFlagWithoutChangingIt)
{
    SxCheckbox checkbox ("moveImageCheckbox", "Move Image", nullptr);

    // Without a presenter the layer cannot show the state: nothing changes.
    {
        PuzzlePiecesPro layer;
        layer.moveImageCheckbox = &checkbox;
        layer.moveImageChecked = true;
        PuzzlePiecesAdjustMoveImageCheckboxCallback (layer.getWeakReference()).messageCallback();
        EXPECT_FALSE (checkbox.isChecked());
        layer.moveImageCheckbox = nullptr;
    }

    // The presenter the program installs shows it on the toolkit checkbox.
    std::vector<bool> shown;
    setCheckboxStatePresenter (
        [&] (juce::Component& control, bool checked)
        {
            shown.push_back (checked);
            if (auto* box = dynamic_cast<SxCheckbox*> (&control))
                box->setChecked (checked);
        });
    for (const bool checked : { true, false })
    {
        PuzzlePiecesPro layer;
        layer.moveImageCheckbox = &checkbox;
        layer.moveImageChecked = checked;
        // Starts the control in the opposite state, so the check below passes only if the message
        // really changed it.
        checkbox.setChecked (! checked);

        PuzzlePiecesAdjustMoveImageCheckboxCallback message (layer.getWeakReference());
        message.messageCallback();
        EXPECT_EQ (checkbox.isChecked(), checked);
        // The state travels one way, from the layer's flag to the control; the message must not
        // write back.
        EXPECT_EQ (layer.moveImageChecked, checked);

        // Without a checkbox nothing is shown.
        layer.moveImageCheckbox = nullptr;
        PuzzlePiecesAdjustMoveImageCheckboxCallback (layer.getWeakReference()).messageCallback();
    }
    // The presenter captures the local vector by reference and is installed program-wide, so it
    // has to be removed before the test ends. The two recorded calls then show that the messages
    // without a checkbox never reached it.
    setCheckboxStatePresenter ({});
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));

    // Posted from a render that outlived its layer: delivered to nobody.
    auto* layer = new PuzzlePiecesPro();
    layer->moveImageCheckbox = &checkbox;
    // The weak reference is taken while the layer is alive and outlives it, so the message must
    // notice that its layer is gone before it uses any field.
    auto* late = new PuzzlePiecesAdjustMoveImageCheckboxCallback (layer->getWeakReference());
    delete layer;
    late->messageCallback();
    delete late;
}
