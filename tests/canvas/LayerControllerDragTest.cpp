// Reordering layers by dragging their rows, without a window: scroll or reorder, the grip dots, the
// drop slot, one row and blocks during the drag, the release, sub-rows, and drags the panel must
// drop (no working image, a rebuild or a render under way).

#include "LayerPanelTestSupport.h"

#include "harness/TestHarness.h"
#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxComboBox.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSliderBase.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
/** Effect layers named by letters, lowest first ('-' is the background layer), in a panel of the height. */
struct DragFixture : PanelFixture
{
    // The letters go from the bottom of the stack to the top, so the last one is the topmost row
    // on the screen. Rows are built later, in start(), which lets a test set its layers up first.
    explicit DragFixture (const juce::String& names, int panelHeight = 300)
    {
        for (auto c : names)
        {
            if (c == '-')
                add (new BackgroundLayer());
            else
                add (new PanelTestLayer())->name = juce::String::charToString (c);
        }
        panel->setSize (260, panelHeight);
    }

    /** Builds the rows and ends their first layout. */
    void start()
    {
        build();
        // true jumps each row to the end of its slide, so that tests find the rows in their slots.
        panel->animator.cancelAllAnimations (true);
    }

    static juce::String nameOf (Layer* layer) { return layer->isBackgroundLayer() ? "-" : layer->name; }

    juce::String stackNames()
    {
        juce::String s;
        // Starts at 1 because entry 0 of the manager's list has no row. Row i therefore belongs to
        // stack index i + 1, a shift that the numbers in the tests below rely on.
        for (size_t i = 1; i < manager.layers.size(); ++i)
            s << nameOf (manager.layers[i]);
        return s;
    }

    juce::String rowNames()
    {
        juce::String s;
        for (auto* r : panel->rows)
            s << nameOf (r->layer);
        return s;
    }

    LayerItem* rowNamed (const juce::String& name)
    {
        for (auto* r : panel->rows)
            if (nameOf (r->layer) == name)
                return r;
        return nullptr;
    }

    /** Presses the row at a point of its own, holds until armed, and drags by dy. */
    void armAndDrag (const juce::String& name, int dy, juce::Point<int> at = { 235, 20 })
    {
        // The handler called after the press stands for the 400 ms hold. The default point (235,
        // 20) lies off the grip dots, so without that call the drag would scroll the list.
        gesture.press (*rowNamed (name), at);
        panel->timerCallback (LayerController::armTimer);
        gesture.dragBy (0, dy);
    }

    /** Every row but the dragged one heads for its slot, topmost first, one pixel apart. */
    void expectOthersHeadForTheirSlots (LayerItem* dragged)
    {
        int y = 0;
        for (auto it = panel->rows.rbegin(); it != panel->rows.rend(); ++it)
        {
            if (*it != dragged)
            {
                // For a component that is not being animated the destination is where it stands,
                // so rows that had no need to move pass as well.
                EXPECT_EQ (panel->animator.getComponentDestination (*it),
                           juce::Rectangle<int> (0, y, (*it)->getWidth(), (*it)->getExpandedHeight()))
                    << nameOf ((*it)->layer);
            }
            // The dragged row's height is added too: its slot stays open between the others.
            y += (*it)->getExpandedHeight() + 1;
        }
    }

    PanelGesture gesture { *panel };
};
} // namespace

//==============================================================================
TEST (LayerControllerDrag, AQuickDragScrollsTheListAndTheHeldOneMovesTheRow)
{
    DragFixture f ("ABCD", 150); // 4 rows of 42 in a view of 119
    f.start();
    auto* scroller = f.panel->getScroller();
    auto* top = f.rowNamed ("D");

    // The press starts a hold timer. Moving before it fires scrolls the list; letting it fire
    // first arms the reorder.
    f.gesture.press (*top, { 235, 20 });
    EXPECT_TRUE (f.panel->isTimerRunning (LayerController::armTimer));
    EXPECT_EQ (f.panel->getTimerInterval (LayerController::armTimer), 400);
    f.gesture.dragBy (0, -30);
    EXPECT_EQ (scroller->getViewPositionY(), 30) << "the scroller took the drag";
    EXPECT_TRUE (top->dragging);
    f.gesture.release();
    EXPECT_TRUE (f.manager.getSelectedLayers().empty()) << "a scroll does not select";
    EXPECT_FALSE (top->dragging);
    EXPECT_EQ (f.stackNames(), "ABCD");

    scroller->setViewPosition (0, 0);
    f.gesture.press (*top, { 235, 20 });
    f.panel->timerCallback (LayerController::armTimer);
    // D goes from y 0 to 50, its centre to about 70. The slot centres from the top are near 20, 62
    // and 104, so 62 is nearest and D changes places with C.
    f.gesture.dragBy (0, 50);
    EXPECT_EQ (scroller->getViewPositionY(), 0) << "an armed drag does not scroll";
    EXPECT_EQ (top->getY(), 50);
    EXPECT_EQ (f.stackNames(), "ABDC") << "the stack follows during the drag";
    EXPECT_EQ (f.panel->getTimerInterval (LayerController::armTimer), 400);

    f.panel->stopTimer (LayerController::armTimer);
    f.gesture.dragBy (0, 1);
    EXPECT_TRUE (f.panel->isTimerRunning (LayerController::armTimer)) << "each processed step restarts the hold";
    f.gesture.release();
    EXPECT_TRUE (f.manager.getSelectedLayers().empty());
    EXPECT_EQ (f.rowNames(), "ABDC");
}

TEST (LayerControllerDrag, APressOnTheNameOrThePictureDragsItsRow)
{
    const std::function<juce::Component*(LayerItem&)> parts[] = {
        [] (LayerItem& row) -> juce::Component* { return row.centre; },
        [] (LayerItem& row) -> juce::Component* { return row.getNameLabel(); },
        [] (LayerItem& row) -> juce::Component* { return row.background; },
    };

    for (const auto& part : parts)
    {
        DragFixture f ("ABCD");
        f.start();
        auto* row = f.rowNamed ("D");
        auto* pressed = part (*row);
        // The pressed component is a child of the row, and the panel has to work out the row from
        // it.
        f.gesture.press (*pressed, pressed->getLocalBounds().getCentre());
        EXPECT_EQ (f.panel->draggedRow, row) << pressed->getName();
        f.panel->timerCallback (LayerController::armTimer);
        // One slot is 42 high, the row's 41 and a gap of 1, so 43 carries D just past C's place.
        f.gesture.dragBy (0, 43);
        EXPECT_EQ (f.stackNames(), "ABDC");
        f.gesture.release();
        EXPECT_TRUE (f.manager.getSelectedLayers().empty()) << "the centre item's own mouse-up saw the drag";
    }
}

TEST (LayerControllerDrag, ControlsAndTheBackgroundRowScrollButNeverReorder)
{
    struct Case
    {
        const char* what;
        std::function<juce::Component*(DragFixture&)> target;
        bool ownHandler;
    };
    const Case cases[] = {
        { "visibility button", [] (DragFixture& f) { return f.rowNamed ("C")->visibilityButton; }, false },
        { "slider", [] (DragFixture& f) { return f.rowNamed ("B")->opacitySlider; }, false },
        { "combo box",
          [] (DragFixture& f) { return dynamic_cast<CompositeModeLayerItem*> (f.rowNamed ("A"))->modeBox; }, false },
        { "background row", [] (DragFixture& f) { return f.rowNamed ("-"); }, true },
    };

    for (const auto& c : cases)
    {
        DragFixture f ("-ABC", 150);
        // Stack index 2 is A and 3 is B, as the background holds 1. The flags decide what the rows
        // are built with, so they are set before start().
        dynamic_cast<PanelTestLayer*> (f.manager.layers[2])->compositeRow = true;
        dynamic_cast<PanelTestLayer*> (f.manager.layers[3])->opacitySliderShown = true;
        f.start();
        auto* target = c.target (f);
        ASSERT_NE (target, nullptr) << c.what;

        f.gesture.press (*target, target->getLocalBounds().getCentre(), c.ownHandler);
        // Even with the hold elapsed these targets do not arm: the 30 and the 1 below both go to
        // the scroller.
        f.panel->timerCallback (LayerController::armTimer);
        f.gesture.dragBy (0, -30);
        f.gesture.dragBy (0, -1);

        EXPECT_EQ (f.panel->getScroller()->getViewPositionY(), 31) << c.what;
        EXPECT_FALSE (f.panel->dragActive) << c.what;
        EXPECT_EQ (f.panel->dragShadow, nullptr) << c.what;
        EXPECT_EQ (f.stackNames(), "-ABC") << c.what;
        f.gesture.release();
        EXPECT_EQ (f.stackNames(), "-ABC") << c.what;
        EXPECT_TRUE (f.manager.getSelectedLayers().empty()) << c.what;
        EXPECT_FALSE (f.panel->isTimerRunning (LayerController::rerenderTimer)) << c.what;
    }
}

TEST (LayerControllerDrag, TheGripDotsOfAnyRowArmAtOnceWhenPressed)
{
    struct Case
    {
        const char* row;
        juce::Point<int> at;
        bool arms;
    };
    // The dots cover x 88 to 163 and y 2 to 10 of the row, borders included. The cases take two
    // opposite corners of that area and points one pixel outside each side.
    const Case cases[] = {
        { "C", { 100, 5 }, true },  { "B", { 100, 5 }, true },   { "A", { 88, 2 }, true },  { "B", { 163, 10 }, true },
        { "B", { 50, 5 }, false },  { "B", { 100, 20 }, false }, { "B", { 87, 5 }, false }, { "B", { 164, 5 }, false },
        { "B", { 100, 1 }, false }, { "B", { 100, 11 }, false },
    };

    for (const auto& c : cases)
    {
        DragFixture f ("ABC");
        f.start();
        auto* row = f.rowNamed (c.row);
        const int y = row->getY();
        f.gesture.press (*row, c.at);
        f.gesture.dragBy (0, 6); // within the 8 px that a plain press needs

        const juce::String what = juce::String (c.row) + " at " + c.at.toString();
        EXPECT_EQ (f.panel->dragActive, c.arms) << what;
        EXPECT_EQ (row->getY(), c.arms ? y + 6 : y) << what;
        EXPECT_EQ (f.panel->dragShadow != nullptr, c.arms) << what;
        f.gesture.release();
    }

    // A drag that starts below the dots and passes through them does not arm.
    DragFixture f ("ABC");
    f.start();
    auto* row = f.rowNamed ("B");
    // The position of the press decides. This one is at y 20, and the drag then brings the pointer
    // to y 5, in the middle of the dots, with no effect.
    f.gesture.press (*row, { 100, 20 });
    f.gesture.dragBy (0, -15);
    f.gesture.dragBy (0, 1);
    EXPECT_FALSE (f.panel->dragActive);
    EXPECT_FALSE (f.panel->dragArmed);
    f.gesture.release();
}

TEST (LayerControllerDrag, TheDropSlotIsTheNearestCentreAndTiesKeepTheHigherSlot)
{
    DragFixture f ("ABC");
    auto* expanded = f.manager.layers[3];
    // Three sub-rows of 26 raise the row from 41 to 119, which makes the slots uneven and shows
    // that centres are compared and not multiples of one height.
    for (int i = 0; i < 3; ++i)
        expanded->appendSubLayer (new PanelTestSubLayer (0));
    f.start();

    // Top-down: C (119 high, slot centre 60), B (centre 141), A (centre 183).
    auto* a = f.rowNamed ("A");
    auto* c = f.rowNamed ("C");
    ASSERT_EQ (c->getHeight(), 119);

    struct Case
    {
        LayerItem* row;
        int y, slot;
    };
    // A slot is a row index, so 0 is the bottom and 2 the top. For row A at y 100 the centre is
    // 120: 21 from B's 141 and 60 from C's 60, hence slot 1. Past either end the outermost slot is
    // given, as for -50 and 400.
    const Case cases[] = {
        { a, 142, 1 }, // centre 162: 21 from both B and A
        { a, 163, 0 }, { a, 40, 2 }, { a, 100, 1 }, { a, -50, 2 }, { a, 400, 0 }, { c, 82, 1 }, { c, 0, 2 },
    };

    for (const auto& k : cases)
    {
        const auto home = k.row->getPosition();
        k.row->setPositioner (nullptr); // as a drag does, or the row snaps back to its expression
        k.row->setTopLeftPosition (0, k.y);
        EXPECT_EQ (f.panel->getDropIndex (k.row), k.slot) << f.nameOf (k.row->layer) << " at " << k.y;
        k.row->setTopLeftPosition (home);
    }

    PanelTestLayer outside;
    auto stray = buildRow (outside);
    EXPECT_EQ (f.panel->getDropIndex (stray.get()), -1);
}

TEST (LayerControllerDrag, OneRowMovesItsLayerLiveAndTheOthersPart)
{
    struct Case
    {
        const char* row;
        int dy;
        const char* stack;
        int lowestChanged;
    };
    // lowestChanged is the lower of the two row indexes a move spans: D from 3 to 2 gives 2, B
    // from 1 to 2 gives 1, and A from 0 to the top gives 0. It later tells from which layer to
    // render again.
    const Case cases[] = {
        { "D", 43, "ABDC", 2 },
        { "D", 130, "DABC", 0 },
        { "A", -126, "BCDA", 0 }, // to the top: detached and appended
        { "B", -42, "ACBD", 1 },
    };

    for (const auto& c : cases)
    {
        DragFixture f ("ABCD");
        f.start();
        auto* row = f.rowNamed (c.row);
        const int y = row->getY();
        // The way is split in two, 43 into 21 and 22, so that a row that lagged behind or counted
        // an offset twice would be found after the first part or the second.
        f.armAndDrag (c.row, c.dy / 2);
        EXPECT_EQ (row->getY(), y + c.dy / 2) << c.row;
        f.gesture.dragBy (0, c.dy - c.dy / 2);

        EXPECT_EQ (row->getY(), y + c.dy) << c.row << ": follows the pointer step by step";
        EXPECT_EQ (f.stackNames(), c.stack) << c.row;
        EXPECT_EQ (f.rowNames(), c.stack) << c.row;
        EXPECT_EQ (f.panel->lowestChangedIndex, c.lowestChanged) << c.row;
        EXPECT_FALSE (f.panel->animator.isAnimating (row));
        f.expectOthersHeadForTheirSlots (row);

        auto* shadow = f.panel->dragShadow;
        ASSERT_NE (shadow, nullptr);
        EXPECT_EQ (shadow->getParentComponent(), f.panel->getRowContainer());
        // The shadow is 15 taller than the row, and that strip below the row's edge is where it
        // shows.
        EXPECT_EQ (shadow->getBounds(), row->getBounds().withHeight (row->getHeight() + 15));
        bool clicksSelf = true, clicksChildren = true;
        shadow->getInterceptsMouseClicks (clicksSelf, clicksChildren);
        EXPECT_FALSE (clicksSelf || clicksChildren);
        auto* strip = shadow->findChildWithID ("topBarShadow");
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, row->getHeight(), row->getWidth(), 15));
        auto* container = f.panel->getRowContainer();
        EXPECT_EQ (container->getIndexOfChildComponent (row), container->getNumChildComponents() - 1);
        EXPECT_EQ (container->getIndexOfChildComponent (shadow), container->getNumChildComponents() - 2)
            << "the shadow lies right under the dragged row";
        f.gesture.release();
    }

    DragFixture f ("ABCD");
    f.start();
    f.armAndDrag ("D", 43);
    auto* task = f.panel->animator.findTaskFor (f.rowNamed ("C"));
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->totalMs, 150);
}

TEST (LayerControllerDrag, SelectedRowsMoveAsOneBlock)
{
    DragFixture f ("ABCDE");
    f.start();
    for (const auto* name : { "A", "C", "E" })
        f.panel->selectItem (f.rowNamed (name), true, true);
    // Copied to prove later that the block move lost and doubled no layer; entry 0 is left out as
    // it has no row.
    const std::vector<Layer*> layersBefore (f.manager.layers.begin() + 1, f.manager.layers.end());

    // C goes from y 84 to 94 and stays in the middle slot; E and A leave the outer slots and close
    // up to it, one slot above and one below.
    f.armAndDrag ("C", 10); // top-down E D C B A: the block E C A is gathered around C at y 94

    auto* c = f.rowNamed ("C");
    EXPECT_EQ (f.rowNames(), "BACED") << "top-down D, then the block, then B";
    EXPECT_EQ (f.stackNames(), "BACED");
    // The dragged row carries the ID that the block's other rows name in their bounds expressions.
    // Moving it moves them, without a separate step for each. A second row with that ID would make
    // the expressions ambiguous.
    EXPECT_EQ (c->getComponentID(), "draggingLayer");
    for (const auto* name : { "A", "B", "D", "E" })
        EXPECT_TRUE (f.rowNamed (name)->getComponentID().isEmpty()) << name;
    EXPECT_EQ (sx::getBoundsExpression (*f.rowNamed ("E")), "0, draggingLayer.top - 42, left + width, top + 41");
    EXPECT_EQ (sx::getBoundsExpression (*f.rowNamed ("A")), "0, draggingLayer.top + 42, left + width, top + 41");
    EXPECT_EQ (f.rowNamed ("E")->getY(), 52);
    EXPECT_EQ (f.rowNamed ("A")->getY(), 136);
    // The rows outside the block take what remains: D the top slot at 0 and B the bottom one at 4
    // * 42 = 168.
    EXPECT_EQ (f.panel->animator.getComponentDestination (f.rowNamed ("D")),
               juce::Rectangle<int> (0, 0, c->getWidth(), 41));
    EXPECT_EQ (f.panel->animator.getComponentDestination (f.rowNamed ("B")),
               juce::Rectangle<int> (0, 168, c->getWidth(), 41));
    EXPECT_EQ (f.panel->lowestChangedIndex, 0) << "the gathering changed the lowest rows";

    // Ten more pixels bring the block past B: top-down the order is now D, B, E, C, A, and the
    // block keeps its inner order.
    f.gesture.dragBy (0, 10);
    EXPECT_EQ (f.rowNamed ("E")->getY(), 62) << "the block follows the dragged row";
    EXPECT_EQ (f.rowNamed ("A")->getY(), 146);
    EXPECT_EQ (f.rowNames(), "ACEBD");
    EXPECT_EQ (f.stackNames(), "ACEBD");

    f.gesture.release();
    EXPECT_EQ (f.stackNames(), f.rowNames());
    std::vector<Layer*> layersAfter (f.manager.layers.begin() + 1, f.manager.layers.end());
    std::sort (layersAfter.begin(), layersAfter.end());
    auto sortedBefore = layersBefore;
    std::sort (sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ (layersAfter, sortedBefore) << "the same layers, none deleted";
    EXPECT_TRUE (f.panel->isTimerRunning (LayerController::rerenderTimer));
}

TEST (LayerControllerDrag, AnUnselectedRowDraggedWhileOthersAreSelectedMovesAlone)
{
    DragFixture f ("ABCDE");
    f.start();
    for (const auto* name : { "A", "C", "E" })
        f.panel->selectItem (f.rowNamed (name), true, true);

    // D goes up one slot, from y 42 to 0, and E makes room. D is not selected, so the block rule
    // does not apply and D gets no ID.
    f.armAndDrag ("D", -42);

    EXPECT_EQ (f.rowNames(), "ABCED");
    EXPECT_EQ (f.stackNames(), "ABCED");
    EXPECT_TRUE (f.rowNamed ("D")->getComponentID().isEmpty());
    EXPECT_EQ (f.rowNamed ("C")->getY(), 84) << "selected rows stay where they were";
    EXPECT_EQ (f.panel->animator.getComponentDestination (f.rowNamed ("E")),
               juce::Rectangle<int> (0, 42, f.rowNamed ("E")->getWidth(), 41));
    f.gesture.release();
    EXPECT_EQ (f.manager.getSelectedLayers().size(), 3u) << "the drag leaves the selection alone";
}

//==============================================================================
TEST (LayerControllerDrag, TheTopRowDroppedBelowTheBackgroundEndsAboveIt)
{
    DragFixture f ("-AB");
    f.start();

    f.armAndDrag ("B", 100);
    EXPECT_EQ (f.stackNames(), "B-A") << "during the drag the stack follows the rows";
    const int undos = f.host.pushUndoStateCount;
    // The release puts the background back at the bottom. Until then the stack may hold it in
    // another place, as the check above shows.
    f.gesture.release();

    EXPECT_EQ (f.stackNames(), "-BA");
    EXPECT_EQ (f.rowNames(), "-BA");
    EXPECT_EQ (f.manager.layers[2]->name, "B");
    // The background is at row 0 again, so the change now starts at row 1, which is stack index 2.
    EXPECT_EQ (f.panel->lowestChangedIndex, 1);
    EXPECT_TRUE (f.panel->isTimerRunning (LayerController::rerenderTimer));
    // 160 ms is just longer than the 150 ms in which the rows slide to their slots.
    EXPECT_EQ (f.panel->getTimerInterval (LayerController::rerenderTimer), 160);
    EXPECT_EQ (f.host.pushUndoStateCount, undos) << "the undo state waits for the re-render";

    f.manager.calls.clear();
    f.panel->timerCallback (LayerController::rerenderTimer);
    ASSERT_FALSE (f.manager.calls.isEmpty());
    // The number after @ is the count of undo states at the time of the call. It still equals
    // undos here, so the render was asked for before the state was pushed.
    EXPECT_EQ (f.manager.calls[0], "invalidateFrom 2 render @" + juce::String (undos)) << "before the undo state";
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    EXPECT_FALSE (f.panel->isTimerRunning (LayerController::rerenderTimer));
}

TEST (LayerControllerDrag, TheStoredStackTakesTheNewOrder)
{
    PanelFixture f;
    f.add (new BackgroundLayer());
    f.add (new PuzzlePiecesPro())->name = "A";
    f.add (new PuzzlePiecesPro())->name = "B";
    f.build();
    f.panel->animator.cancelAllAnimations (true);

    PanelGesture gesture (*f.panel);
    gesture.press (*f.panel->rows.back(), { 235, 20 });
    f.panel->timerCallback (LayerController::armTimer);
    gesture.dragBy (0, 42);
    gesture.release();

    SxPropertySet stored;
    LayerSaveOptions options;
    options.inMemory = 1;
    f.manager.saveLayers (stored, options);
    EXPECT_EQ (stored.getValue ("ClassName1", {}), "BackgroundLayer");
    EXPECT_EQ (stored.getChildSet ("EffectDictionary2").getValue ("layerName", {}), "B");
    EXPECT_EQ (stored.getChildSet ("EffectDictionary3").getValue ("layerName", {}), "A");
}

TEST (LayerControllerDrag, ADragThatNeverChangedTheSlotNeitherRendersNorRecords)
{
    struct Case
    {
        const char* names;
        const char* after;
        bool rerenders;
    };
    // In the second case the background starts between A and B. The drag itself changes no slot,
    // yet the release moves the background down, and that alone calls for a render.
    const Case cases[] = {
        { "ABC", "ABC", false }, { "A-B", "-AB", true }, // the background had to go back to the bottom
    };

    for (const auto& c : cases)
    {
        DragFixture f (c.names);
        f.start();
        const int undos = f.host.pushUndoStateCount;
        f.armAndDrag ("B", 10);
        f.gesture.release();
        f.manager.calls.clear();

        EXPECT_EQ (f.stackNames(), c.after) << c.names;
        EXPECT_EQ (f.panel->isTimerRunning (LayerController::rerenderTimer), c.rerenders) << c.names;
        // 1000 is what the index holds when no row has changed.
        EXPECT_EQ (f.panel->lowestChangedIndex, c.rerenders ? 1 : 1000) << c.names;
        // Longer than the 160 ms of the re-render timer, so a render that was due has happened.
        pumpFor (250);
        EXPECT_EQ (f.host.pushUndoStateCount, undos + (c.rerenders ? 1 : 0)) << c.names;
        EXPECT_EQ (f.manager.calls.isEmpty(), ! c.rerenders) << c.names;
    }
}

TEST (LayerControllerDrag, TheRerenderFallsBackToEverythingWhenItsLayerIsGone)
{
    DragFixture f ("ABCD");
    f.start();
    f.armAndDrag ("D", 130); // to the bottom: from row 0
    f.gesture.release();
    EXPECT_EQ (f.panel->rerenderIndex, 0);
    f.manager.calls.clear();
    f.panel->timerCallback (LayerController::rerenderTimer);
    EXPECT_EQ (f.manager.calls, juce::StringArray ({ "invalidateAll @0", "requestRender @0" }));

    // Row 2 is re-rendered from stack index 3; with the stack cut down under the timer, that is gone.
    f.panel->rerenderIndex = 2;
    // Five entries shrink to two, the last at index 1, and index 3 must not be used to reach into
    // the list.
    for (int i = 0; i < 3; ++i)
        f.manager.removeLayer (f.manager.layers.back());
    f.panel->updateFromModel();
    f.manager.calls.clear();
    f.panel->timerCallback (LayerController::rerenderTimer);
    EXPECT_EQ (f.manager.calls, juce::StringArray ({ "invalidateAll @1", "requestRender @1" }));
    EXPECT_EQ (f.host.pushUndoStateCount, 2);
}

TEST (LayerControllerDrag, AReleaseOnASubRowsPictureSelectsTheSubRow)
{
    DragFixture f ("A");
    auto* sub = new PanelTestSubLayer (0, "Blur");
    f.manager.layers[1]->appendSubLayer (sub);
    f.start();
    auto* subRow = f.rowNamed ("A")->subRows.at (0);

    f.panel->clearSelection();
    // Built by hand: one click at (5, 5) on the sub-row's picture, with the flag for a dragged
    // mouse false. The panel has to find the sub-row from its child component.
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, subRow->background, subRow->background, juce::Time (1000),
                                     { 5.0f, 5.0f }, juce::Time (1000), 1, false);
    f.panel->mouseUp (e);
    EXPECT_TRUE (sub->isSelected());
}

//==============================================================================
TEST (LayerControllerDrag, SubRowsMoveWithinTheirStage)
{
    DragFixture f ("P");
    auto* parent = f.manager.layers[1];
    // The number is the stage, 0 for BEFORE and 1 for AFTER. The list runs from the bottom up, so
    // B0 has the lowest slot, at y 105, and A2 the top one, at y 1.
    for (const auto* name : { "B0", "B1" })
        parent->appendSubLayer (new PanelTestSubLayer (0, name));
    for (const auto* name : { "A0", "A1", "A2" })
        parent->appendSubLayer (new PanelTestSubLayer (1, name));
    f.start();
    auto* row = f.rowNamed ("P");
    row->animator.cancelAllAnimations (true);

    // Each call also checks that the rows and the sub-layers are in the same order, so the steps
    // below test both.
    const auto order = [&]
    {
        juce::StringArray names, listed;
        for (auto* s : row->subRows)
            names.add (s->layer->getDefaultName());
        for (auto* s : parent->subLayers)
            listed.add (s->getDefaultName());
        EXPECT_EQ (names, listed) << "rows and the sub-layer list agree";
        return names.joinIntoString (" ");
    };
    ASSERT_EQ (order(), "B0 B1 A0 A1 A2");
    auto* a0 = row->subRows[2];
    ASSERT_EQ (a0->getY(), 53); // slots from the top: 1, 27, 53, 79, 105

    // The AFTER stage spans y 1 to 53.
    struct Step
    {
        int dy, y;
        const char* order;
    };
    // dy counts from the press, not from the step before. -3 is too little to start a drag. -30
    // gives y 23, nearest to A1's slot at 27. -200 and 200 would leave the stage and are held at
    // its ends, 1 and 53.
    const Step steps[] = {
        { -3, 53, "B0 B1 A0 A1 A2" },
        { -30, 23, "B0 B1 A1 A0 A2" },
        { -200, 1, "B0 B1 A1 A2 A0" },
        { 200, 53, "B0 B1 A0 A1 A2" }, // back where it started
    };

    f.gesture.press (*a0, { 150, 13 });
    EXPECT_TRUE (a0->layer->isSelected());
    const auto pressedAt = f.gesture.pointer();
    for (const auto& s : steps)
    {
        f.gesture.dragTo (pressedAt + juce::Point<int> (0, s.dy));
        EXPECT_EQ (a0->getY(), s.y) << s.dy;
        EXPECT_EQ (order(), s.order) << s.dy;
        EXPECT_EQ (a0->dragging, s.dy != -3) << s.dy;
    }

    const int undos = f.host.pushUndoStateCount;
    f.manager.calls.clear();
    f.gesture.release();
    EXPECT_FALSE (a0->dragging);
    EXPECT_EQ (f.host.pushUndoStateCount, undos) << "back at its index: nothing to record";
    EXPECT_TRUE (f.manager.calls.isEmpty());

    f.gesture.press (*a0, { 150, 13 });
    // This time the row is let go in another slot: one undo state, a render from the parent at
    // stack index 1, asked for before the state was pushed, and a slide from y 23 to the slot at
    // 27.
    f.gesture.dragBy (0, -30);
    f.gesture.release();
    EXPECT_EQ (order(), "B0 B1 A1 A0 A2");
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    EXPECT_TRUE (f.manager.calls.contains ("invalidateFrom 1 render @" + juce::String (undos)));
    EXPECT_EQ (row->animator.getComponentDestination (a0), juce::Rectangle<int> (0, 27, a0->getWidth(), 26));

    // A BEFORE row never passes into the AFTER stage.
    auto* b1 = row->subRows[1];
    f.gesture.press (*b1, { 150, 13 });
    // The BEFORE stage spans y 79 to 105 and B1 is already at its top, so the pull of 100 is held
    // at 79.
    f.gesture.dragBy (0, -100);
    EXPECT_EQ (b1->getY(), 79);
    EXPECT_EQ (order(), "B0 B1 A1 A0 A2");
    f.gesture.release();
}

TEST (LayerControllerDrag, ASingleSubRowDoesNotMove)
{
    DragFixture f ("P");
    f.manager.layers[1]->appendSubLayer (new PanelTestSubLayer (1, "Only"));
    f.start();
    auto* row = f.rowNamed ("P");
    row->animator.cancelAllAnimations (true);
    auto* only = row->subRows.at (0);
    const auto bounds = only->getBounds();

    f.gesture.press (*only, { 150, 13 });
    f.gesture.dragBy (0, 30);
    EXPECT_EQ (only->getBounds(), bounds);
    EXPECT_FALSE (only->dragging);
    f.gesture.release();
}

//==============================================================================
TEST (LayerControllerDrag, WithoutAWorkingImageTheDragOnlyClearsItsState)
{
    DragFixture f ("ABC");
    f.start();
    auto* row = f.rowNamed ("C");

    f.host.photo = nullptr;
    // The press is on the grip dots, which would arm at once. Without a photo the panel does not
    // even note the row, so the drag and the release find nothing to act on.
    f.gesture.press (*row, { 100, 5 });
    EXPECT_EQ (f.panel->draggedRow, nullptr);
    EXPECT_FALSE (f.panel->isTimerRunning (LayerController::armTimer));
    f.gesture.dragBy (0, 60);
    f.gesture.release();
    EXPECT_EQ (row->getY(), 0);
    EXPECT_EQ (f.stackNames(), "ABC");

    // The image goes away in the middle of a drag.
    f.host.photo = f.photo.get();
    f.gesture.press (*row, { 100, 5 });
    f.gesture.dragBy (0, 3);
    ASSERT_TRUE (f.panel->dragActive);
    f.host.photo = nullptr;
    // The row stays at 3, where the last step with an image put it. The release still has to clear
    // the dragged row, the shadow and the flags, but it starts no render.
    f.gesture.dragBy (0, 60);
    EXPECT_EQ (row->getY(), 3);
    f.gesture.release();
    EXPECT_EQ (f.panel->draggedRow, nullptr);
    EXPECT_FALSE (f.panel->dragActive);
    EXPECT_EQ (f.panel->dragShadow, nullptr);
    EXPECT_FALSE (f.panel->isTimerRunning (LayerController::rerenderTimer));
    EXPECT_FALSE (row->dragging);
}

TEST (LayerControllerDrag, ARebuildMidDragEndsTheDrag)
{
    DragFixture f ("ABCD");
    f.start();
    f.armAndDrag ("D", 43);
    f.gesture.release(); // timer 1000 now runs
    // The second drag starts while the first one's re-render is pending, so the rebuild has to end
    // both a live drag and a waiting timer.
    f.armAndDrag ("C", 20);
    ASSERT_NE (f.panel->dragShadow, nullptr);
    ASSERT_TRUE (f.panel->isTimerRunning (LayerController::rerenderTimer));
    const auto stack = f.stackNames();

    f.build();

    for (const int id : { LayerController::armTimer, LayerController::fadeTimer, LayerController::rerenderTimer })
        EXPECT_FALSE (f.panel->isTimerRunning (id)) << id;
    EXPECT_EQ (f.panel->dragShadow, nullptr);
    for (auto* child : f.panel->getRowContainer()->getChildren())
        EXPECT_NE (dynamic_cast<LayerItem*> (child), nullptr) << "only rows are left in the container";

    // The pressed row is gone; the events that still come do nothing.
    auto* rebuilt = f.rowNamed ("C");
    const auto bounds = rebuilt->getBounds();
    // The row that was pressed went with the rebuild; the gesture is pointed at its successor so
    // that the remaining events have a component that exists.
    f.gesture.retarget (*rebuilt);
    f.gesture.dragBy (0, 40);
    EXPECT_EQ (rebuilt->getBounds(), bounds);
    EXPECT_EQ (f.stackNames(), stack);
    f.gesture.release();
    EXPECT_EQ (f.stackNames(), stack);
    EXPECT_FALSE (f.panel->isTimerRunning (LayerController::rerenderTimer));
}

TEST (LayerControllerDrag, LayersRemovedOutsideThePanelDuringADragAreNeverTouched)
{
    // Under the address sanitizer this catches any use of a freed row or layer.
    DragFixture f ("ABCD");
    f.start();
    f.armAndDrag ("C", 20);
    auto* stillThere = f.rowNamed ("A");
    ASSERT_NE (stillThere, nullptr);
    // The layer goes away behind the panel's back while its row is being dragged; updateFromModel
    // then has to drop the row and what the drag remembers of it.
    f.manager.removeLayer (f.manager.layers[3]); // C, the dragged row's layer
    f.panel->updateFromModel();

    auto* row = f.rowNamed ("B");
    f.gesture.retarget (*row);
    f.gesture.dragBy (0, 50);
    f.gesture.release();
    f.panel->timerCallback (LayerController::rerenderTimer);
    EXPECT_EQ (f.stackNames(), "ABD");
    EXPECT_EQ (f.rowNames(), "ABD");
}

TEST (LayerControllerDrag, NearTheScrollersEdgeTheDragScrollsTheList)
{
    DragFixture f ("ABCD", 150);
    f.start();
    auto* scroller = f.panel->getScroller();
    ASSERT_EQ (scroller->getViewPositionY(), 0);

    f.armAndDrag ("D", 20);
    EXPECT_EQ (scroller->getViewPositionY(), 0) << "away from the edges nothing scrolls";
    // Five pixels above the lower edge, mapped from the scroller to the panel, where the gesture
    // counts its points.
    const auto bottom = f.panel->getLocalPoint (scroller, juce::Point<int> (100, scroller->getHeight() - 5));
    f.gesture.dragTo (bottom);
    const int first = scroller->getViewPositionY();
    EXPECT_GT (first, 0);
    f.gesture.dragTo (bottom);
    EXPECT_GT (scroller->getViewPositionY(), first) << "held there, the repeated drag scrolls on";
    f.gesture.release();

    scroller->setViewPosition (0, 0);
    // The third argument is the width of the border in which scrolling sets in: 5 pixels from the
    // edge is within 15, and y 60 is in the middle of the 119 high view.
    EXPECT_TRUE (scroller->autoScroll (100, scroller->getHeight() - 5, 15, 30));
    EXPECT_GT (scroller->getViewPositionY(), 0);
    EXPECT_FALSE (scroller->autoScroll (100, 60, 15, 30));
}

//==============================================================================
TEST (LayerControllerDragThreads, ADragDuringARenderMovesRowsAndTheStackFollowsOnceAfter)
{
    DragFixture f ("ABC");
    // A layer that stops inside the render until it is told to go on, which keeps the manager busy
    // for as long as the test needs.
    auto* holding = new HoldingLayer();
    holding->name = "H";
    f.add (holding);
    f.start();

    holding->setDirty (true);
    std::thread worker ([&] { f.manager.renderLayers (nullptr, false, false); });
    // From here the worker is known to be inside the render; dragging earlier might find the
    // manager idle and change the stack at once.
    ASSERT_TRUE (holding->entered.wait (10000));

    f.armAndDrag ("H", 130); // the top row to the bottom
    EXPECT_EQ (f.rowNames(), "HABC");
    EXPECT_EQ (f.stackNames(), "ABCH") << "the stack is not touched while it renders";
    f.gesture.release();
    pumpFor (40);
    EXPECT_EQ (f.stackNames(), "ABCH") << "the rebuild waits for the render";
    EXPECT_FALSE (f.panel->isTimerRunning (LayerController::rerenderTimer));

    holding->release.signal();
    // Joined before pumping, so the render is over and the waiting change can go through.
    worker.join();
    ASSERT_TRUE (pumpUntil ([&] { return f.stackNames() == "HABC"; }, 2000));
    EXPECT_EQ (f.rowNames(), f.stackNames());
    f.manager.calls.clear();
    const int undos = f.host.pushUndoStateCount;
    // Well past the 160 ms timer, so that a second render or undo state would be counted too.
    pumpFor (400);
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1) << "one re-render and one undo state";
    // Two entries are one re-render of everything: the bottom row changed, which gives
    // invalidateAll and requestRender.
    EXPECT_EQ (f.manager.calls.size(), 2) << f.manager.calls.joinIntoString (", ");
    EXPECT_EQ (f.rowNames(), f.stackNames());
}
