/*
 * Drives the puzzle layer's wizard and editing buttons by calling the layer's handlers directly,
 * with bare components whose names stand in for the real controls. A fake wizard factory installs
 * itself for the life of a test, hands the layer a plain component and records what the layer
 * passed in. Tests that open the wizard then preview, apply or close it through the delegate
 * methods, and read the outcome from the layer's tiles and flags and from the call counts kept by
 * the test host. The layout tool exists only after a first opening, so tests that use it open the
 * wizard beforehand.
 */
#include "../PhotoJoinerTestSupport.h"
#include "../TestLayers.h"
#include "PuzzleTestSupport.h"

#include "layers/PhotoJoinerWizardFactory.h"
#include "canvas/LayerToolMakers.h"

#include <gtest/gtest.h>

namespace
{
/** Opens a plain component with the puzzle wizard's named controls; the test plays the slide-in. */
struct FakePuzzleWizardFactory : public PhotoJoinerWizardFactory
{
    // Registers this object as the current factory and keeps the one it displaced; the destructor
    // puts that one back. Nested instances must therefore be destroyed in reverse order of
    // creation.
    FakePuzzleWizardFactory() : previous (setPhotoJoinerWizardFactory (this)) {}
    ~FakePuzzleWizardFactory() override { setPhotoJoinerWizardFactory (previous); }

    juce::Component* openTileWizard (PhotoJoinerGenerateTilesDelegate&, AutoTileData&,
                                     SxSlideInComponentCallback&) override
    {
        // The layer under test opens the puzzle wizard, so the tile wizard gives no component.
        return nullptr;
    }

    juce::Component* openPuzzleWizard (PuzzlePiecesWizardDelegate& d, PuzzleAutoTileData& s) override
    {
        // Counted and recorded before the refusal below, so a test with givesWizard off still
        // shows that the layer asked.
        ++wizardsOpened;
        delegate = &d;
        settings = &s;
        if (! givesWizard)
            return nullptr;
        // The assignment deletes an earlier wizard first, which only detaches its children; the
        // controls are deleted by the clear() that follows.
        wizard = std::make_unique<juce::Component> ("puzzleWizard");
        controls.clear();
        // addChildComponent leaves a control invisible, and the order of names matters: index 0 is
        // the button and index 1 the label.
        for (const char* name : { "inverseButton", "inverseLabel", "conformShapeImageList" })
            wizard->addChildComponent (controls.add (new juce::Component (name)));
        // Starts the pair in a mixed state, button shown and label hidden. Both checks below are
        // false for it, so a passing test proves that the layer set the two controls itself.
        controls[0]->setVisible (true);
        return wizard.get();
    }

    // Expects the very component returned by openPuzzleWizard and remembers which list was asked
    // for. The answer is whatever the test put in selectedConform, with -1 for no selection.
    int getSelectedListIndex (juce::Component& w, const juce::String& listName) override
    {
        EXPECT_EQ (&w, wizard.get());
        askedList = listName;
        return selectedConform;
    }

    std::unique_ptr<SxPlacementTool> createLayoutPlacementTool (SxPlacementToolCallback& callback) override
    {
        ++toolsMade;
        auto made = LayerToolMakers::makePlacementTool (LayerPlacementToolKind::layoutPlacement, "layoutPlacementTool",
                                                        callback);
        // Only an observing pointer: ownership moves to the caller with the return, so it is valid
        // as long as the layer keeps the tool.
        tool = made.get();
        return made;
    }

    // Not the opposite of the next method: each needs both controls in the same state, so one
    // shown and one hidden fails both.
    bool inverseControlsVisible() const { return controls[0]->isVisible() && controls[1]->isVisible(); }
    bool inverseControlsHidden() const { return ! controls[0]->isVisible() && ! controls[1]->isVisible(); }

    PhotoJoinerWizardFactory* previous;
    bool givesWizard = true;
    std::unique_ptr<juce::Component> wizard;
    // Owns the controls, since a JUCE parent does not delete its children. Declared after the
    // wizard, they are destroyed before it and take themselves out of it.
    juce::OwnedArray<juce::Component> controls;
    PuzzlePiecesWizardDelegate* delegate = nullptr;
    PuzzleAutoTileData* settings = nullptr;
    int wizardsOpened = 0, toolsMade = 0, selectedConform = -1;
    juce::String askedList;
    SxPlacementTool* tool = nullptr;
};

// Components cannot be copied; returning the temporary directly builds it in the caller's
// variable.
juce::Component named (const char* name) { return juce::Component (name); }


// The index must exist, or at() throws, and the tile there must be a puzzle piece, because the
// cast result is dereferenced unchecked.
PuzzlePiecesPlacement& pieceAt (Puzzle& puzzle, size_t i)
{
    return *dynamic_cast<PuzzlePiecesPlacement*> (puzzle.layer.tiles.at (i));
}

/** A puzzle with the placement tool and a wizard factory. */
struct WizardPuzzle : public Puzzle
{
    // The base is built before the members, so only the address of the placement tool is taken
    // here; the tool itself is constructed afterwards.
    WizardPuzzle() : Puzzle (200, 100) { layer.placementTool = &placement; }

    void open()
    {
        auto button = named ("autoGenerateButton");
        layer.controlChanged (&button);
    }

    // Call open() first: the layer gets this tool from the factory while opening the wizard.
    SxPlacementTool* layoutTool() { return layer.layoutPlacementTool.get(); }

    FakePuzzleWizardFactory factory;
    SxPlacementTool placement { "placementTool", {}, {}, {} };
};
} // namespace

TEST (PuzzlePiecesWizard, OpeningSelectsTheShapesAndMakesTheLayoutToolActive)
{
    struct Case
    {
        int cutouts;
        bool conform;
        bool conformSelected, firstSelected, controlsVisible;
    };
    // The first cutout wins the selection, then the conform shape if there are no cutouts. With
    // neither, nothing is selected and the invert controls are hidden.
    for (const Case& c : { Case { 0, true, true, false, true }, Case { 0, false, false, false, false },
                           Case { 2, true, false, true, true }, Case { 2, false, false, true, true } })
    {
        SCOPED_TRACE (juce::String (c.cutouts) + (c.conform ? " with conform" : ""));
        WizardPuzzle p;
        // Starts with the second cutout selected, so the checks see the selection move to the
        // first.
        for (int i = 0; i < c.cutouts; ++i)
            p.addCutout ({ 50.0f, 50.0f }, { 20.0f, 20.0f })->isSelected = i == 1;
        if (c.conform)
            p.setConformShape (10, 10);
        // Set to the opposite of the expected result wherever a conform shape or cutout exists:
        // off when it should become selected, on when a cutout should take over.
        p.layer.getPuzzleSettings().conformPlacement.isSelected = c.cutouts > 0;
        p.layer.dirty = false;

        p.open();
        EXPECT_EQ (p.layer.getPuzzleSettings().conformPlacement.isSelected, c.conformSelected);
        if (c.cutouts > 0)
        {
            EXPECT_EQ (p.layer.layoutTiles[0]->isSelected, c.firstSelected);
            EXPECT_FALSE (p.layer.layoutTiles[1]->isSelected);
        }
        EXPECT_EQ (p.factory.settings, &p.layer.getPuzzleSettings()) << "the wizard edits the layer's record";
        EXPECT_EQ (p.factory.delegate, static_cast<PuzzlePiecesWizardDelegate*> (&p.layer));
        EXPECT_TRUE (c.controlsVisible ? p.factory.inverseControlsVisible() : p.factory.inverseControlsHidden());
        // Stops here on null, since two null pointers would satisfy the comparisons that follow.
        ASSERT_NE (p.factory.tool, nullptr);
        EXPECT_EQ (p.layer.layoutPlacementTool.get(), p.factory.tool);
        EXPECT_EQ (p.host.currentTool, p.factory.tool);
        EXPECT_TRUE (p.layer.wizardPreviewActive);
        EXPECT_TRUE (p.layer.needsOverlayPass());
        EXPECT_TRUE (p.layer.dirty);

        // The layout tool is kept for later runs.
        p.layer.puzzleWizardClosed();
        // The second run must open a new wizard but reuse the tool, hence two wizards and one
        // tool.
        p.open();
        EXPECT_EQ (p.factory.toolsMade, 1);
        EXPECT_EQ (p.factory.wizardsOpened, 2);
    }
}

TEST (PuzzlePiecesWizard, WithoutAWizardNothingOpens)
{
    {
        // A plain Puzzle installs no fake factory, so this covers the button with none set by the
        // test; the second half covers a factory that refuses.
        Puzzle p (200, 100);
        auto button = named ("autoGenerateButton");
        p.layer.controlChanged (&button);
        EXPECT_FALSE (p.layer.wizardPreviewActive);
        EXPECT_EQ (p.host.pushUndoStateCount, 0);
    }
    WizardPuzzle p;
    p.factory.givesWizard = false;
    p.open();
    EXPECT_FALSE (p.layer.wizardPreviewActive) << "no preview that nothing could close";
    EXPECT_EQ (p.host.currentTool, nullptr);
}

TEST (PuzzlePiecesWizard, PreviewTakesTheConformPickOnlyWhileOpen)
{
    ShapePack pack ({ { "00_shape", makeQuarterShape() }, { "Heart", makeQuarterShape() } }, "Puzzle_Conform");
    WizardPuzzle p;
    p.addPiece ({ 50.0f, 50.0f }, { 40.0f, 40.0f });
    // Index 1 of the pack's group is "Heart"; index 0 is "00_shape", the value expected while the
    // preview is off.
    p.factory.selectedConform = 1;

    p.layer.generateFromWizard (false);
    EXPECT_EQ (p.layer.settings->tileShape, "00_shape") << "the preview is off";

    p.open();
    p.layer.dirty = false;
    // The argument tells the two uses apart: false previews the current pick, true applies and
    // ends the wizard.
    p.layer.generateFromWizard (false);
    EXPECT_EQ (p.factory.askedList, "conformShapeImageList");
    EXPECT_EQ (p.layer.settings->tileShape, "Heart");
    EXPECT_TRUE (p.layer.dirty);
    EXPECT_EQ (p.layer.tiles.size(), 1u) << "a preview keeps the pieces";
    EXPECT_EQ (p.host.pushUndoStateCount, 0);

    // Nothing selected in the list: the shape already chosen stays.
    for (int index : { -1, 2 })
    {
        // The pack holds two shapes, so 2 is one past the last valid index and -1 is no selection.
        p.factory.selectedConform = index;
        p.layer.generateFromWizard (false);
        EXPECT_EQ (p.layer.settings->tileShape, "Heart") << index;
    }
}

TEST (PuzzlePiecesWizard, ApplyRegeneratesAndClosingKeeps)
{
    for (const bool apply : { true, false })
    {
        SCOPED_TRACE (apply ? "apply" : "close");
        WizardPuzzle p;
        for (int i = 0; i < 3; ++i)
            p.addPiece ({ 30.0f + 40.0f * (float) i, 50.0f }, { 40.0f, 40.0f });
        // Both flags are cleared so that a true value further down can only come from applying.
        p.layer.generateTilesPending = false;
        p.layer.selectFirstTilePending = false;
        p.open();
        // Confirms that the layout tool was active, so finding the placement tool current
        // afterwards shows a real switch back.
        ASSERT_EQ (p.host.currentTool, p.factory.tool);
        p.layer.dirty = false;

        if (apply)
            p.layer.generateFromWizard (true);
        else
            p.layer.puzzleWizardClosed();

        EXPECT_FALSE (p.layer.wizardPreviewActive);
        EXPECT_EQ (p.host.currentTool, &p.placement);
        EXPECT_TRUE (p.layer.dirty);
        // Applying empties the list and leaves generation pending, so new pieces come later;
        // closing keeps all three pieces and sets neither flag.
        EXPECT_EQ (p.layer.tiles.empty(), apply);
        EXPECT_EQ (p.layer.generateTilesPending, apply);
        EXPECT_EQ (p.layer.selectFirstTilePending, apply);
        // Only applying asks the host to end the wizard and pushes an undo state.
        EXPECT_EQ (p.host.endWizardCalls.size(), apply ? 1u : 0u);
        EXPECT_EQ (p.host.pushUndoStateCount, apply ? 1 : 0);
    }
}

TEST (PuzzlePiecesWizard, LayoutToolEditsTheConformShapeThenTheCutouts)
{
    WizardPuzzle p;
    auto* a = p.addPiece ({ 50.0f, 50.0f }, { 40.0f, 40.0f });
    auto* first = p.addCutout ({ 50.0f, 50.0f }, { 20.0f, 20.0f });
    auto* second = p.addCutout ({ 80.0f, 50.0f }, { 20.0f, 20.0f });
    p.open();

    // Without a conform shape the tool gets just the cutouts in list order; once one exists it
    // comes first.
    EXPECT_EQ (p.layer.getPlacementsForTool (p.layoutTool()), (std::vector<SxPlacement*> { first, second }));
    p.setConformShape (10, 10);
    auto* conform = &p.layer.getPuzzleSettings().conformPlacement;
    EXPECT_EQ (p.layer.getPlacementsForTool (p.layoutTool()), (std::vector<SxPlacement*> { conform, first, second }));
    EXPECT_EQ (p.layer.getPlacementsForTool (&p.placement), (std::vector<SxPlacement*> { a }));

    // The invert controls follow the layout selection while the wizard is open.
    p.layer.deselectAllShapes();
    // Opening had selected the first cutout, so the selection is cleared before the layer is told
    // that nothing is selected.
    p.layer.tileSelectionChanged (p.layoutTool(), nullptr);
    EXPECT_TRUE (p.factory.inverseControlsHidden());
    second->isSelected = true;
    p.layer.tileSelectionChanged (p.layoutTool(), second);
    EXPECT_TRUE (p.factory.inverseControlsVisible());
    second->isSelected = false;
    conform->isSelected = true;
    p.layer.tileSelectionChanged (p.layoutTool(), conform);
    EXPECT_TRUE (p.factory.inverseControlsVisible());

    // Other tools leave them alone.
    conform->isSelected = false;
    // Nothing in the layout is selected now, so the same call from the layout tool would hide the
    // controls. Their staying visible shows that the tool is checked.
    p.layer.tileSelectionChanged (&p.placement, nullptr);
    EXPECT_TRUE (p.factory.inverseControlsVisible());

    // Once the slide-in deleted the wizard, nothing is looked up.
    p.factory.wizard.reset();
    p.layer.tileSelectionChanged (p.layoutTool(), nullptr);
}

TEST (PuzzlePiecesEditing, FinishedDragPutsTheSelectedPiecesOnTopInTheirOrder)
{
    struct Case
    {
        const char* what;
        bool layoutTool, finished;
        bool reordered;
    };
    for (const Case& c :
         { Case { "placement tool, finished", false, true, true },
           Case { "placement tool, dragging", false, false, false }, Case { "layout tool", true, true, false } })
    {
        SCOPED_TRACE (c.what);
        WizardPuzzle p;
        std::vector<PhotoJoinerPlacement*> pieces;
        for (int i = 0; i < 4; ++i)
            pieces.push_back (p.addPiece ({ 30.0f + 40.0f * (float) i, 50.0f }, { 40.0f, 40.0f }));
        // Two pieces that are not neighbours, so the test can tell keeping their relative order
        // from merely moving one to the end.
        pieces[0]->isSelected = pieces[2]->isSelected = true;
        // Opening and closing once creates the layout tool needed by the last case and leaves no
        // preview running.
        p.open();
        p.layer.puzzleWizardClosed();

        // A copy of the unmoved piece: no position differs, so the outcome depends on the tool and
        // the finished flag alone.
        const SxPlacement before (*pieces[2]);
        p.layer.placementChanged (c.layoutTool ? p.layoutTool() : &p.placement, pieces[2], before, c.finished);

        // The end of the list is the top. With 0 and 2 selected, the order 0, 1, 2, 3 becomes 1,
        // 3, 0, 2.
        const auto expected = c.reordered ? std::vector { pieces[1], pieces[3], pieces[0], pieces[2] } : pieces;
        EXPECT_EQ (p.layer.tiles, expected);
        // After reordering, positions 2 and 3 hold the selected pieces. The check asks that at
        // least one is marked moved, and in the other cases that neither is.
        EXPECT_EQ (pieceAt (p, 2).tileMoved || pieceAt (p, 3).tileMoved, c.reordered);
        EXPECT_FALSE (dynamic_cast<PuzzlePiecesPlacement*> (pieces[1])->tileMoved);
        EXPECT_EQ (p.host.pushUndoStateCount, c.finished && ! c.layoutTool ? 1 : 0);
    }
}

TEST (PuzzlePiecesEditing, GridButtonPutsPiecesBackAndCoversTheirBoxWithThePhoto)
{
    Puzzle p (400, 200);
    auto* a = p.addPiece ({ 75.0f, 75.0f }, { 150.0f, 150.0f });
    auto* b = p.addPiece ({ 225.0f, 225.0f }, { 150.0f, 150.0f });
    auto* c = p.addPiece ({ 150.0f, 150.0f }, { 100.0f, 100.0f });
    // Gives one piece a 1:1 picture of its own, so its fit must follow that picture and not the
    // 2:1 photo.
    auto square = makeSxImage<SxImageRgbaBytes> (100, 100);
    c->setCustomImage (square.get());
    square.reset();
    for (auto* piece : { a, b, c })
    {
        // Shifts and turns every piece away from its original place, so the button has something
        // to undo.
        piece->center = QuadPoint (piece->center.x + 7.0f, piece->center.y - 3.0f);
        piece->orientation = 0.2;
        piece->update();
        piece->tileMoved = true;
    }
    // The box spans all pieces once they are back; the moved b is not selected, so it is back only by hand.
    b->center = b->originalCenter;
    b->orientation = 0.0;
    b->update();
    // b stays unselected with its moved flag still set, which shows that it counts towards the box
    // but is not itself changed.
    a->isSelected = c->isSelected = true;

    auto button = named ("gridButton");
    p.layer.controlChanged (&button);

    for (auto* piece : { a, c })
    {
        EXPECT_EQ (piece->center.x, piece->originalCenter.x);
        EXPECT_EQ (piece->center.y, piece->originalCenter.y);
        EXPECT_EQ (piece->orientation, 0.0);
        EXPECT_FALSE (piece->tileMoved);
    }
    EXPECT_TRUE (b->tileMoved) << "unselected pieces stay as they are";

    // Box (0, 0, 299, 299): the 2:1 photo is 600 x 300 centred on it; the square one 300 x 300.
    EXPECT_FLOAT_EQ (a->imagePlacement.scale.x, 600.0f);
    EXPECT_FLOAT_EQ (a->imagePlacement.scale.y, 300.0f);
    // The box runs from 0 to 299, so its middle is 149.5, while its size counts both end pixels
    // and is 300.
    EXPECT_FLOAT_EQ (a->imagePlacement.center.x, 149.5f);
    EXPECT_FLOAT_EQ (a->imagePlacement.center.y, 149.5f);
    EXPECT_EQ (a->imagePlacement.orientation, 0.0);
    EXPECT_FLOAT_EQ (c->imagePlacement.scale.x, 300.0f);
    EXPECT_FLOAT_EQ (c->imagePlacement.scale.y, 300.0f);
    EXPECT_EQ (p.host.pushUndoStateCount, 1) << "then the tile layer's handling";
}

TEST (PuzzlePiecesEditing, InvertFlipsOnlySelectedShapesAndKeepsSnapshotsIntact)
{
    Puzzle p (200, 100);
    auto* selected = p.addCutout ({ 50.0f, 50.0f }, { 20.0f, 20.0f }, 6, 4);
    auto* unselected = p.addCutout ({ 90.0f, 50.0f }, { 20.0f, 20.0f }, 5, 3);
    // A selected cutout with a 0 x 0 mask: inverting must cope with having no pixels.
    auto* empty = p.layer.layoutTiles.add (new LayoutPuzzlePiecesPlacement());
    auto emptyMask = makeSxImage<SxImageAlphaByte> (0, 0);
    empty->setShapeMask (emptyMask.get());
    emptyMask.reset();
    p.setConformShape (8, 8);
    selected->isSelected = empty->isSelected = true;
    p.layer.getPuzzleSettings().conformPlacement.isSelected = true;

    // The same pattern the first cutout was given, checked before use. Its first byte is 51, which
    // inverts to 204.
    const auto expectedCutout = makeDistinctMask (6, 4, 51);
    ASSERT_TRUE (sameBytes (*selected->shapeMask, *expectedCutout));
    // 6 x 4 pixels make 24 bytes.
    for (int i = 0; i < 24; ++i)
        expectedCutout->pixels[i] = (juce::uint8) (255 - expectedCutout->pixels[i]);

    // An undo snapshot shares the masks.
    SxPropertySet snapshot;
    LayerSaveOptions inMemory;
    inMemory.inMemory = 1;
    p.layer.saveProperties (snapshot, inMemory);
    // Raw pointers suffice for the comparisons below, because the snapshot keeps the shared masks
    // alive after the layer switches to copies.
    auto* snapshotMask = selected->shapeMask.get();
    auto* untouched = unselected->shapeMask.get();
    auto* snapshotConform = p.layer.getPuzzleSettings().conformShape.get();
    // A separate copy of the bytes, since comparing the snapshot's mask with itself would prove
    // nothing.
    const std::unique_ptr<SxImageAlphaByte> before (snapshotMask->clone());

    auto button = named ("inverseButton");
    p.layer.controlChanged (&button);

    EXPECT_NE (selected->shapeMask.get(), snapshotMask) << "a shared mask is copied first";
    EXPECT_TRUE (sameBytes (*selected->shapeMask, *expectedCutout));
    EXPECT_TRUE (sameBytes (*snapshotMask, *before));
    EXPECT_EQ (unselected->shapeMask.get(), untouched);
    EXPECT_EQ (unselected->shapeMask->pixels[0], 52);
    auto* conform = p.layer.getPuzzleSettings().conformShape.get();
    EXPECT_NE (conform, snapshotConform);
    EXPECT_EQ (conform->pixels[0], 255 - 99);
    EXPECT_EQ (snapshotConform->pixels[0], 99);
    // Three shapes are selected, yet one press renders once.
    EXPECT_EQ (p.host.renderRegionCalls.size(), 1u);
    EXPECT_EQ (p.host.repaintDocumentCount, 1);
    EXPECT_EQ (p.host.pushUndoStateCount, 0) << "no undo state of its own";

    // A mask held by the layer alone is inverted where it is; nothing selected changes nothing but renders.
    auto* own = selected->shapeMask.get();
    // The first press left the layer with its own copy, so this one works in place and turns 204
    // back into 51.
    p.layer.controlChanged (&button);
    EXPECT_EQ (selected->shapeMask.get(), own);
    EXPECT_EQ (own->pixels[0], 51);
    p.layer.deselectAllShapes();
    p.layer.controlChanged (&button);
    EXPECT_EQ (own->pixels[0], 51);
    // One render for each of the three presses, the last with nothing selected included.
    EXPECT_EQ (p.host.renderRegionCalls.size(), 3u);
}

TEST (PuzzlePiecesEditing, ApplyButtonsMarkSelectedPiecesMovedAndOtherNamesReachTheTileLayer)
{
    for (const char* name : { "tileRotationSliderButton", "tileLocationSliderButton", "bringToFrontButton" })
    {
        SCOPED_TRACE (name);
        Puzzle p (200, 100);
        auto* a = p.addPiece ({ 50.0f, 50.0f }, { 40.0f, 40.0f });
        auto* b = p.addPiece ({ 90.0f, 50.0f }, { 40.0f, 40.0f });
        a->isSelected = true;
        auto control = named (name);
        p.layer.controlChanged (&control);

        // The two slider buttons mark the selected piece as moved; bringing to front changes only
        // the order.
        const bool shift = juce::String (name) != "bringToFrontButton";
        EXPECT_EQ (a->tileMoved, shift);
        EXPECT_FALSE (b->tileMoved);
        EXPECT_EQ (p.host.pushUndoStateCount, 1);
        // The selected first piece goes to the end of the list, so a, b becomes b, a.
        if (! shift)
            EXPECT_EQ (p.layer.tiles, (std::vector<PhotoJoinerPlacement*> { b, a }));
    }
}
