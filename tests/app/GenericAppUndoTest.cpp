// The document's undo history on a real opened photo: stepping back and forth, the five slots, the
// freshness count, the partial reload and what a snapshot holds.

#include "OpenTestSupport.h"

#include "app/SxUndo.h"

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
// Every test starts from an opened coffee.png and compares the stack's stored text, so one string
// comparison covers all that the stack stores.
struct UndoFixture : public OpenTest
{
    void SetUp() override
    {
        OpenTest::SetUp();
        start();
        ASSERT_TRUE (openAndSettle (getPhoto ("coffee.png")));
        opened = storedStack();
    }

    /** One edit of the puzzle layer, reported as finished; returns the stack's stored text after it. */
    juce::String edit (int seed)
    {
        // The tests take layer 2 to be the puzzle; changing only its seed gives each edit its own
        // stored text.
        auto* puzzle = puzzleOf (stack().layers[2]);
        EXPECT_NE (puzzle, nullptr);
        puzzle->settings->seed = (float) seed;
        // The push follows the change, so a slot holds the state after an edit and the opened
        // state needs a slot of its own.
        controller->pushUndoState();
        return storedStack();
    }

    void undo()
    {
        controller->undo();
        // Settling is part of the step, so callers can read the stack straight after it.
        settle();
    }

    void redo()
    {
        controller->redo();
        settle();
    }

    juce::String opened;
};
} // namespace

using GenericAppUndo = UndoFixture;

TEST_F (GenericAppUndo, StepsBackToTheOpenedStateAndForwardToTheLastEdit)
{
    // A braced list is evaluated from left to right, so states[i] is the text belonging to history
    // index i.
    const std::vector<juce::String> states { opened, edit (11), edit (12), edit (13) };
    // If an edit left the text unchanged, the comparisons below would prove nothing.
    ASSERT_NE (states[1], states[0]);

    for (int step = 2; step >= 0; --step)
    {
        undo();
        EXPECT_EQ (storedStack(), states[(size_t) step]) << "undo to state " << step;
    }

    // The index is already 0 here, so this extra undo has to leave both text and index alone.
    undo();
    EXPECT_EQ (storedStack(), opened) << "nothing before the opened state";
    EXPECT_EQ (controller->undoHistory.getIndex(), 0);

    for (int step = 1; step <= 3; ++step)
    {
        redo();
        EXPECT_EQ (storedStack(), states[(size_t) step]) << "redo to state " << step;
    }

    redo();
    EXPECT_EQ (storedStack(), states[3]);
    EXPECT_EQ (controller->undoHistory.getIndex(), 3);
    EXPECT_EQ (controller->undoHistory.getTop(), 3);
}

TEST_F (GenericAppUndo, FiveSlotsKeepOnlyTheLastFourEditsUndoable)
{
    std::vector<juce::String> states;
    // The opened state and six edits make seven snapshots for five slots. The opened state and the
    // first edit drop out, leaving states[1] to states[5].
    for (int seed = 1; seed <= 6; ++seed)
        states.push_back (edit (seed));

    EXPECT_EQ (controller->undoHistory.getIndex(), SxUndo::slotCount - 1);

    int changes = 0;
    // Eight undos run past the oldest slot; only those that alter the text count, here the four
    // from states[5] down to states[1].
    for (int i = 0; i < 8; ++i)
    {
        const auto before = storedStack();
        undo();
        changes += storedStack() != before ? 1 : 0;
    }

    EXPECT_EQ (changes, 4);
    EXPECT_EQ (storedStack(), states[1]) << "the oldest reachable state is the one after the second edit";
    EXPECT_NE (storedStack(), opened);
}

TEST_F (GenericAppUndo, NewEditAfterUndoLeavesNothingToRedo)
{
    edit (21);
    edit (22);
    edit (23);
    undo();
    undo();
    // Two undos take the index from 3 to 1, so this edit lands at 2 and has to cut off the states
    // of seeds 22 and 23.
    const auto latest = edit (99);

    redo();
    EXPECT_EQ (storedStack(), latest);
    EXPECT_EQ (controller->undoHistory.getIndex(), controller->undoHistory.getTop());
}

TEST_F (GenericAppUndo, SnapshotNamesTheOnlySelectedLayer)
{
    auto& history = controller->undoHistory;
    // The fallback text tells a missing entry from a stored one, and the index is read anew at
    // each call, so the latest snapshot is asked.
    const auto activeLayer = [&]
    { return history.getSnapshot (history.getIndex()).getValue ("ActiveUndoLayer", "absent"); };

    stack().selectLayer (stack().layers[1], true);
    controller->pushUndoState();
    EXPECT_EQ (activeLayer(), "1");

    // This adds to the selection instead of replacing it, so layers 1 and 2 are both selected at
    // the push.
    stack().layers[2]->setSelected (true);
    controller->pushUndoState();
    EXPECT_EQ (activeLayer(), "absent") << "two layers selected";
}

TEST_F (GenericAppUndo, FirstEditMakesTheDocumentUnsaved)
{
    EXPECT_TRUE (keys::freshProject.read (settings()));
    EXPECT_EQ (keys::freshProjectUndoCount.read (settings()), 1) << "the opened state's own snapshot";

    // The second snapshot ends the freshness: the count goes from 1 to 2.
    edit (5);
    EXPECT_FALSE (keys::freshProject.read (settings()));
    EXPECT_EQ (keys::freshProjectUndoCount.read (settings()), 2);

    // A new photo is fresh again.
    ASSERT_TRUE (openAndSettle (getPhoto ("rocket.jpg")));
    EXPECT_TRUE (keys::freshProject.read (settings()));
    EXPECT_EQ (keys::freshProjectUndoCount.read (settings()), 1);
}

TEST_F (GenericAppUndo, WithoutADocumentNothingHappens)
{
    // Starting again leaves the photo opened by SetUp behind, so the history is empty and both its
    // indices are -1.
    auto& c = start();
    const auto countBefore = settings().getValue ("freshProjectUndoCount");
    c.pushUndoState();
    c.undo();
    c.redo();
    EXPECT_EQ (c.undoHistory.getIndex(), -1);
    EXPECT_EQ (c.undoHistory.getTop(), -1);
    EXPECT_EQ (settings().getValue ("freshProjectUndoCount"), countBefore);
    EXPECT_TRUE (stack().layers.empty());
}

TEST_F (GenericAppUndo, UndoOfAPuzzleEditReloadsOnlyThePuzzle)
{
    // Rendering first gives the background a buffer. Its address, and that of the layer, later
    // show that the undo did not rebuild them.
    stack().renderLayers (nullptr, false, false);
    auto* background = stack().layers[1];
    auto* backgroundBuffer = background->renderBuffer;
    ASSERT_NE (backgroundBuffer, nullptr);

    // With the puzzle alone selected, the snapshots name it as the active layer.
    stack().selectLayer (stack().layers[2], true);
    edit (77);
    const auto seedBefore = puzzleOf (stack().layers[2])->settings->seed;
    edit (78);

    undo();
    EXPECT_EQ (stack().layers[1], background);
    EXPECT_EQ (stack().layers[1]->renderBuffer, backgroundBuffer);
    EXPECT_EQ (puzzleOf (stack().layers[2])->settings->seed, seedBefore);
}

TEST_F (GenericAppUndo, SnapshotTextDoesNotGrowWithTheImages)
{
    const auto snapshotLength = [this] (int bound)
    {
        auto& c =
            start ([bound] (OpenTestController& t) { t.workingBounds = juce::Rectangle<int> (0, 0, bound, bound); });
        EXPECT_TRUE (openAndSettle (getPhoto ("astronaut.png")));
        // The bounds count their last pixel, so a bound of 349 gives a picture 350 pixels wide.
        EXPECT_EQ (c.workingImage->width, bound + 1);
        // Rendering makes the pieces and their masks, which the snapshot attaches as objects.
        stack().renderLayers (nullptr, false, false);
        c.pushUndoState();
        return c.undoHistory.getSnapshot (c.undoHistory.getIndex()).createPlistXml()->toString().length();
    };

    // The pictures are 350 and 1401 pixels wide, about sixteen times the pixels, yet the texts may
    // differ by less than a tenth.
    const int small = snapshotLength (349), large = snapshotLength (1400);
    EXPECT_LT (std::abs (large - small), small / 10) << small << " and " << large << " characters";
    // The limit is 1401 * 1401 / 16 = 122675 characters.
    EXPECT_LT (large, 1401 * 1401 / 16) << "far less than any picture of the working size";
}

TEST_F (GenericAppUndo, AttachedImagesComeBackAsTheyWereRecorded)
{
    auto* puzzle = puzzleOf (stack().layers[2]);
    ASSERT_NE (puzzle, nullptr);
    // Each shape has one value throughout, so a single pixel tells which of them a layer holds.
    const auto shapeOf = [] (juce::uint8 value)
    {
        auto* shape = new SxImageAlphaByte (40, 30);
        std::memset (shape->pixels, value, 40 * 30);
        return SxImageRef<SxImageAlphaByte>::adopt (shape);
    };

    const auto recorded = shapeOf (200);
    puzzle->getPuzzleSettings().setConformShape (recorded.get());
    stack().selectLayer (puzzle, true);
    controller->pushUndoState();

    // The snapshot holds the layer's own image object, not a copy of its pixels.
    const auto& snapshot = controller->undoHistory.getSnapshot (controller->undoHistory.getIndex());
    // The test and the layer account for two references, so a count above two needs another
    // holder.
    EXPECT_GT (recorded->getReferenceCount(), 2) << "held by the test, the layer and the snapshot";
    EXPECT_FALSE (snapshot.createPlistXml()->toString().contains ("_data"));

    // A second shape with its own snapshot gives the undo something to step back from.
    puzzle->getPuzzleSettings().setConformShape (shapeOf (7).get());
    controller->pushUndoState();
    undo();

    const auto& restored = puzzleOf (stack().layers[2])->getPuzzleSettings().conformShape;
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->pixels[0], 200);
    EXPECT_EQ (restored->pixels[40 * 30 - 1], 200);
}
