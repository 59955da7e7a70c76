// The layers panel over real stacks: its children, the row rebuild, adding, selecting, duplicating,
// resetting and removing layers, the add-layer list, the sub-layer effect picker and edits that wait
// for a render.

#include "LayerPanelTestSupport.h"

#include "harness/TestHarness.h"
#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxScroller.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
// Keeps each notified layer in order of arrival. Tests read heard.back() for the latest
// notification and compare heard.size() before and after a call to show that it stayed silent. The
// pointers are not owned.
struct RecordingListener : LayerSelectionListener
{
    void layerSelectionChanged (Layer* layer) override { heard.push_back (layer); }
    std::vector<Layer*> heard;
};

/** Background plus two puzzle layers, built. */
struct StackFixture : PanelFixture
{
    // Layers are added from the bottom up, so the background has stack index 1, lower 2 and upper
    // 3, with the photo at index 0. build() comes last because the rows are made from the stack as
    // it stands at that moment.
    explicit StackFixture (bool onDesktop = false) : PanelFixture (onDesktop)
    {
        background = add (new BackgroundLayer());
        lower = add (new PuzzlePiecesPro());
        upper = add (new PuzzlePiecesPro());
        build();
    }
    // Raw handles into the stack. Once a test removes one of these layers through the panel, its
    // pointer may be compared but no longer dereferenced.
    BackgroundLayer* background;
    PuzzlePiecesPro* lower;
    PuzzlePiecesPro* upper;
};

// Lists the layers in the order of rows, lowest first, which is the reverse of what the screen
// shows. That order lets the result be compared directly with stackLayers().
std::vector<Layer*> rowLayers (LayerController& panel)
{
    std::vector<Layer*> result;
    for (auto* row : panel.rows)
        result.push_back (row->layer);
    return result;
}

// Works on a copy and drops its first entry, the photo, which has no row in the panel. The manager
// must hold at least that one layer, since erasing begin() of an empty vector is undefined.
std::vector<Layer*> stackLayers (LayerManager& manager)
{
    auto layers = manager.getLayers();
    layers.erase (layers.begin());
    return layers;
}
} // namespace

TEST (LayerController, BuildsTheTitleBarButtonsAndScroller)
{
    StackFixture f;
    auto& panel = *f.panel;

    EXPECT_EQ (panel.getColorValue(), 0x414141ffu);
    EXPECT_TRUE (panel.isOpaque());
    EXPECT_EQ (panel.getMaxLayerCount(), 6);
    auto* titleBar = panel.findChildWithID ("titleBar");
    ASSERT_NE (titleBar, nullptr);
    EXPECT_EQ (titleBar->getBounds(), juce::Rectangle<int> (0, 0, 260, 30));
    EXPECT_EQ (panel.getIndexOfChildComponent (titleBar), 0);

    // Child order is part of what is tested: title bar 0, title 1, then the four buttons at 2 to
    // 5. A component inserted before them in the panel shifts the indices used here and in the
    // loop below.
    auto* title = dynamic_cast<SxLabel*> (panel.getChildComponent (1));
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getText(), "LAYERS");
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (4, 1, 91, 30));

    struct Expected
    {
        const char* name;
        int x;
        const char* tooltip;
    };
    const Expected buttons[] = {
        { "addSubLayerButton", 110, "Add an effect to the selected layer source" },
        { "addLayerButton", 145, "Add a layer using one of the included layer styles" },
        { "removeLayerButton", 180, "Delete the selected layer" },
        { "duplicateLayerButton", 215, "Duplicate the chosen layer or reset layers to default" },
    };
    // The + 2 skips the title bar and the title. The x values step by 35, the button width, so the
    // row runs without gaps from 110 to 250 inside the 260 wide panel.
    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (panel.getChildComponent ((int) i + 2));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), buttons[i].name);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (buttons[i].x, -6, 35, 44));
        EXPECT_EQ (button->getTooltip(), buttons[i].tooltip);
    }
    // Visibility follows the shared effect registry, so a test that fills the registry has to
    // empty it again or this expectation fails when it runs later.
    EXPECT_FALSE (panel.addSubLayerButton->isVisible()) << "no sub-layer effects registered";

    auto* body = panel.findChildWithID ("layerColorComponent");
    ASSERT_NE (body, nullptr);
    // One pixel is left free at the left and right, 260 - 2 = 258, and the body starts where the
    // 30 high title bar ends. The scroller below has the same bounds.
    EXPECT_EQ (body->getBounds(), juce::Rectangle<int> (1, 30, 258, 269));
    EXPECT_EQ (dynamic_cast<SxColorComponent*> (body)->getColorValue(), 0x4d4d4dffu);

    auto* scroller = panel.getScroller();
    EXPECT_EQ (scroller->getName(), "ImageListScroller");
    EXPECT_EQ (scroller->getComponentID(), "scrollerComponent");
    EXPECT_EQ (scroller->getBounds(), juce::Rectangle<int> (1, 30, 258, 269));
    EXPECT_EQ (scroller->getScrollBarThickness(), 10);
    EXPECT_TRUE (scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (scroller->isHorizontalScrollBarShown());
    EXPECT_EQ (scroller->getViewedComponent(), panel.getRowContainer());
    EXPECT_EQ (panel.getRowContainer()->getComponentID(), "layerContainer");
    EXPECT_EQ (panel.getRowContainer()->getName(), "layerContainer");
}

TEST (LayerController, OnlyThePhotoGivesAnEmptyListAtTheTop)
{
    // No layer is added, so the stack holds just the photo. The photo must not get a row, and the
    // rebuild must cope with an empty list.
    PanelFixture f;
    f.build();
    EXPECT_TRUE (f.panel->rows.empty());
    EXPECT_EQ (f.panel->getScroller()->getViewPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (f.panel->getRowContainer()->getNumChildComponents(), 0);
}

TEST (LayerController, RebuildShowsTheTopmostFirstAndThePadlockLast)
{
    StackFixture f;
    auto& rows = f.panel->rows;

    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rowLayers (*f.panel), stackLayers (f.manager)) << "rows[0] is the lowest";
    EXPECT_EQ (rows[0]->getName(), "Layer0");
    EXPECT_EQ (rows[1]->getName(), "Layer1");
    EXPECT_EQ (rows[2]->getName(), "Layer2");
    // Each row takes 42 px, so with n rows rows[i] sits at (n - 1 - i) * 42. For rows[0] of three
    // that is 2 * 42 = 84.
    EXPECT_EQ (rows[2]->getY(), 0) << "topmost at the top";
    EXPECT_EQ (rows[1]->getY(), 42);
    EXPECT_EQ (rows[0]->getY(), 84);
    EXPECT_TRUE (rows[0]->isBackground);
    EXPECT_NE (PanelFixture::find (*rows[0], "backgroundLock"), nullptr);
    // Three rows need 126 px, less than the scroller's height, so the container is stretched to
    // the scroller instead of ending under the last row.
    EXPECT_EQ (f.panel->getRowContainer()->getBounds().getHeight(), f.panel->getScroller()->getHeight())
        << "a short list fills the scroller";

    // At a panel height of 100, at most 70 px remain under the title bar, less than the 126 px of
    // rows, so now the rows decide the container's height.
    f.panel->setSize (260, 100);
    f.build();
    EXPECT_EQ (f.panel->getRowContainer()->getHeight(), 3 * 42) << "a long list is as high as its rows";
}

TEST (LayerController, RemoveButtonRuleAfterARebuild)
{
    StackFixture f;
    struct Case
    {
        std::vector<Layer*> selected;
        bool enabled;
    };
    // The button is off in just one of these cases, when the background is the whole selection. An
    // empty selection leaves it on, and so does a background selected together with another layer.
    for (const auto& c : { Case { {}, true }, Case { { f.background }, false }, Case { { f.lower }, true },
                           Case { { f.background, f.upper }, true } })
    {
        // An exclusive select of null clears what the previous case left behind. The calls after
        // it pass false to add to the selection. All of this bypasses the panel, so build() has to
        // work out the button state from the manager.
        f.manager.selectLayer (nullptr, true);
        for (auto* layer : c.selected)
            f.manager.selectLayer (layer, false);
        f.build();
        EXPECT_EQ (f.panel->removeLayerButton->isEnabled(), c.enabled) << c.selected.size();
    }
}

TEST (LayerController, ScrollToSelectedItemBringsTheRowIntoView)
{
    PanelFixture f;
    for (int i = 0; i < 6; ++i)
        f.add (new PuzzlePiecesPro());
    f.panel->setSize (260, 130); // a 100 high view over 252 px of rows
    f.build();
    auto* scroller = f.panel->getScroller();
    // The view height is read from the scroller instead of assumed, so the expected positions
    // below hold even if the view is not exactly 100 high.
    const int h = scroller->getViewHeight();

    // Row 0 of six starts at 5 * 42 = 210 and is 41 high, so it ends at 251. Scrolling goes just
    // far enough to put that end at the bottom of the view: with h = 100 the position is 151.
    f.manager.selectLayer (f.row (0)->layer, true); // the lowest row, 210..251
    f.panel->scrollToSelectedItem();
    EXPECT_EQ (scroller->getViewPositionY(), std::max (0, 251 - h));

    // Row 5 starts at y 0. Coming from below, the view moves up until the row's top edge is at the
    // top of the view.
    f.manager.selectLayer (f.row (5)->layer, true); // the topmost, above the view
    f.panel->scrollToSelectedItem();
    EXPECT_EQ (scroller->getViewPositionY(), 0);

    scroller->setViewPosition (0, 30);
    f.manager.selectLayer (f.row (4)->layer, true); // 42..83, inside 30..30+h
    f.panel->scrollToSelectedItem();
    EXPECT_EQ (scroller->getViewPositionY(), 30) << "a visible row moves nothing";
}

TEST (LayerController, AddLayerItemPlacesSelectsAndRecords)
{
    StackFixture f;
    RecordingListener listener;
    f.panel->addSelectionListener (&listener);
    f.panel->addSelectionListener (&listener); // registered once
    // Gives the insertion a known anchor. Selecting notifies the listener too, so the record is
    // cleared afterwards and the undo count is read only then.
    f.panel->selectItem (f.panel->findItemForLayer (f.lower), false, false);
    listener.heard.clear();
    const int undos = f.host.pushUndoStateCount;

    // Index -1 means directly above the selected layer. The selected layer is second in the list,
    // so the new one becomes third and upper moves to fourth.
    auto* added = new PuzzlePiecesPro();
    auto* row = f.panel->addLayerItem (added, -1);

    ASSERT_NE (row, nullptr);
    EXPECT_EQ (stackLayers (f.manager), (std::vector<Layer*> { f.background, f.lower, added, f.upper }));
    EXPECT_EQ (rowLayers (*f.panel), stackLayers (f.manager));
    EXPECT_TRUE (added->isSelected());
    EXPECT_FALSE (f.lower->isSelected());
    EXPECT_EQ (listener.heard.back(), added);
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    EXPECT_EQ (f.delegate.shown.back(), added);
    EXPECT_EQ (row->getAlpha(), 0.0f) << "fades in after the layout";
    // The row is still moving, so its target is read from the animator and not from its bounds. It
    // is rows[2] of four: (4 - 1 - 2) * 42 = 42.
    EXPECT_EQ (f.panel->animator.getComponentDestination (row).getY(), 42);

    f.manager.selectLayer (nullptr, true);
    auto* onTop = new PuzzlePiecesPro();
    f.panel->addLayerItem (onTop, -1);
    EXPECT_EQ (stackLayers (f.manager).back(), onTop) << "nothing selected: on top";

    // With the background selected, -1 would insert at the second place. Index 3 ignores the
    // selection and is not taken as a position either: the layer goes on top. It is the sixth row,
    // which reaches the limit and switches the add button off.
    f.manager.selectLayer (f.background, true);
    auto* appended = new PuzzlePiecesPro();
    f.panel->addLayerItem (appended, 3);
    EXPECT_EQ (stackLayers (f.manager).back(), appended) << "any other index appends";
    EXPECT_EQ (f.panel->rows.back()->layer, appended);
    EXPECT_FALSE (f.panel->addLayerButton->isEnabled()) << "6 rows";

    auto* seventh = new PuzzlePiecesPro();
    const auto stack = stackLayers (f.manager);
    // A refusal returns null and leaves the stack as it was. The panel takes no ownership in that
    // case, so the test deletes the layer itself.
    EXPECT_EQ (f.panel->addLayerItem (seventh, -1), nullptr) << "at the limit: refused";
    EXPECT_EQ (stackLayers (f.manager), stack);
    EXPECT_EQ (seventh->layerManager, nullptr) << "the caller keeps it";
    delete seventh;

    f.panel->selectItem (f.panel->findItemForLayer (appended), false, false);
    f.press ("removeLayerButton");
    EXPECT_TRUE (f.panel->addLayerButton->isEnabled()) << "on again after a delete";
    // The listener is declared after the fixture and is therefore destroyed before it. Without
    // this call the panel would outlive a listener it still points to.
    f.panel->removeSelectionListener (&listener);
}

TEST (LayerController, SelectItemTable)
{
    // The steps below build on each other: each one starts from the selection the previous one
    // left, so they cannot be reordered on their own.
    StackFixture f;
    RecordingListener listener;
    f.panel->addSelectionListener (&listener);
    auto* lowerRow = f.panel->findItemForLayer (f.lower);
    auto* upperRow = f.panel->findItemForLayer (f.upper);
    auto* backgroundRow = f.panel->findItemForLayer (f.background);

    // An exclusive click on another row shows its controls; remove enabled unless background.
    f.panel->selectItem (backgroundRow, false, false);
    EXPECT_TRUE (f.background->isSelected());
    EXPECT_EQ (f.delegate.shown.back(), f.background);
    EXPECT_FALSE (f.panel->removeLayerButton->isEnabled());
    f.panel->selectItem (lowerRow, false, false);
    EXPECT_EQ (f.manager.getSelectedLayers(), std::vector<Layer*> { f.lower });
    EXPECT_TRUE (f.panel->removeLayerButton->isEnabled());
    EXPECT_EQ (listener.heard.back(), f.lower);
    // Compares image content, not identity, to show that the row has really switched to its
    // selected look.
    EXPECT_TRUE (samePixels (lowerRow->background->getImage(), SxUiImages::get ("layers.row.selected")));

    // On the selected row: nothing.
    const auto shownBefore = f.delegate.shown.size();
    const auto heardBefore = listener.heard.size();
    // A plain click on the row that is already the sole selection must not reload its controls or
    // notify anyone. Both record sizes have to stay the same.
    f.panel->selectItem (lowerRow, false, false);
    EXPECT_EQ (f.delegate.shown.size(), shownBefore);
    EXPECT_EQ (listener.heard.size(), heardBefore);

    // Ctrl adds, controls only with exactly one selected; Ctrl on a selected row removes it.
    f.panel->selectItem (upperRow, true, false);
    EXPECT_EQ (f.manager.getSelectedLayers().size(), 2u);
    // With two layers selected there is no single set of controls to show, so the delegate is
    // given null.
    EXPECT_EQ (f.delegate.shown.back(), nullptr);
    f.panel->selectItem (lowerRow, true, false);
    EXPECT_EQ (f.manager.getSelectedLayers(), std::vector<Layer*> { f.upper });
    EXPECT_EQ (f.delegate.shown.back(), f.upper);
    // The listener hears the layer that was toggled, even though the toggle deselected it. It does
    // not hear the layer that remains selected.
    EXPECT_EQ (listener.heard.back(), f.lower);
    // The selection goes from upper to upper plus background, and then to the background alone.
    // That last step has to switch the remove button off, although the clicked row was not the
    // background's.
    f.panel->selectItem (backgroundRow, true, false);
    f.panel->selectItem (upperRow, true, false);
    EXPECT_EQ (f.manager.getSelectedLayers(), std::vector<Layer*> { f.background });
    EXPECT_FALSE (f.panel->removeLayerButton->isEnabled()) << "the toggle updates the remove button";

    // Null clears without telling the listeners.
    const auto heard = listener.heard.size();
    f.panel->selectItem (nullptr, false, false);
    EXPECT_TRUE (f.manager.getSelectedLayers().empty());
    // The delegate is still told to show nothing. The selection listeners are the ones left out.
    EXPECT_EQ (f.delegate.shown.back(), nullptr);
    EXPECT_EQ (listener.heard.size(), heard);
    f.panel->removeSelectionListener (&listener);
}

TEST (LayerController, SelectingASubRowExpandsItsParent)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    auto* sub = new PanelTestSubLayer (0);
    parent->appendSubLayer (sub);
    // Collapsed before build(), so the row starts at its bare height of 41 with the sub-row
    // hidden.
    parent->subLayersShown = false;
    f.build();
    auto* row = f.row (0);
    EXPECT_EQ (row->getHeight(), 41);

    f.panel->selectLayer (sub, false);

    EXPECT_TRUE (parent->subLayersShown);
    EXPECT_TRUE (sub->isSelected());
    EXPECT_FALSE (parent->isSelected());
    EXPECT_EQ (f.delegate.shown.back(), sub);
    EXPECT_EQ (f.panel->getSelectedItem(), row->subRows[0]);
    // The expansion is animated, so the target height is read, not the current one. One sub-row
    // adds 67 - 41 = 26 px.
    EXPECT_EQ (f.panel->animator.getComponentDestination (row).getHeight(), 67);
}

TEST (LayerController, TheDuplicateMenuHasThreeEntriesAndItsRules)
{
    StackFixture f;
    struct Case
    {
        Layer* selected;
        int extraRows;
        bool duplicate, savePreset;
    };
    // The cases share one stack, so rows added by a case stay for the next. The one with extra
    // rows therefore comes last: 3 + 3 = 6 rows reaches the limit, which blocks duplicating but
    // not saving a preset.
    for (const auto& c : { Case { nullptr, 0, false, false }, Case { f.background, 0, false, false },
                           Case { f.lower, 0, true, true }, Case { f.lower, 3, false, true } })
    {
        for (int i = 0; i < c.extraRows; ++i)
            f.add (new PuzzlePiecesPro());
        f.manager.selectLayer (c.selected, true);
        f.build();
        f.press ("duplicateLayerButton");

        auto* popover = f.lastPopover();
        ASSERT_NE (popover, nullptr);
        EXPECT_EQ (popover->getName(), "duplicateLayerPopoverBox");
        EXPECT_EQ (popover->listWidth, 150);
        EXPECT_EQ (popover->maxListHeight, 150);
        EXPECT_FALSE (popover->verticalOnly);
        ASSERT_EQ (popover->getNumItems(), 3);
        EXPECT_EQ (popover->getItemText (0), "Duplicate Layer");
        EXPECT_EQ (popover->getItemText (1), "Reset Layers");
        EXPECT_EQ (popover->getItemText (2), "Save Layer Preset");
        ASSERT_NE (popover->scroller, nullptr);
        EXPECT_EQ (popover->scroller->getHeight(), 105);
        EXPECT_EQ (popover->getRowButton (0)->isEnabled(), c.duplicate);
        EXPECT_TRUE (popover->getRowButton (1)->isEnabled());
        EXPECT_EQ (popover->getRowButton (2)->isEnabled(), c.savePreset);
        // Handing the popover its own call-out stands for closing the list without a choice. The
        // panel then deletes the popover, so the pointer must not be used after this line, and the
        // pump waits until the list of open popovers is empty before the next case.
        popover->controlChanged (popover->callOut); // dismissed
        pumpUntil ([&] { return f.panel->openPopovers.empty(); }, 1000);
        EXPECT_TRUE (f.panel->openPopovers.empty()) << "the panel deletes what it made";
    }
}

TEST (LayerController, ASingleDuplicateCopiesThePuzzleAboveIt)
{
    StackFixture f;
    // Values set on the source alone, so that a copy left at its defaults would fail the
    // comparisons below.
    f.lower->settings->tileSize = 0.61f;
    f.lower->settings->seed = 0.25f;
    f.lower->name = "Pieces";
    f.panel->selectItem (f.panel->findItemForLayer (f.lower), false, false);
    const int undos = f.host.pushUndoStateCount;

    f.press ("duplicateLayerButton");
    f.choose (0);

    const auto stack = stackLayers (f.manager);
    ASSERT_EQ (stack.size(), 4u);
    // The source is at index 1, so the copy is expected at 2, with upper pushed to 3.
    auto* copy = dynamic_cast<PuzzlePiecesPro*> (stack[2]);
    ASSERT_NE (copy, nullptr) << "a PuzzlePiecesPro at k + 1";
    EXPECT_NE (copy, f.lower);
    EXPECT_EQ (copy->name, "Pieces copy");
    EXPECT_FLOAT_EQ (copy->settings->tileSize, 0.61f);
    EXPECT_FLOAT_EQ (copy->settings->seed, 0.25f);
    // The generator settings travel through the stored form (the shading's lights are the layer's own
    // business and are not compared here).
    SxPropertySet original, copied;
    // Both layers are written out in the form used for storing and compared key by key. The "?"
    // default makes a key that is present in only one of them show up as a difference.
    f.lower->saveProperties (original, {});
    copy->saveProperties (copied, {});
    for (const auto* key :
         { "autoTileData->tileRatio", "autoTileData->tileSize", "autoTileData->seed", "autoTileData->extraTiles",
           "autoTileData->grain", "autoTileData->paperFade", "autoTileData->tileShape", "visible", "compositeMode" })
        EXPECT_EQ (original.getValue (key, "?"), copied.getValue (key, "?")) << key;
    EXPECT_TRUE (copy->isSelected());
    EXPECT_FALSE (f.lower->isSelected());
    EXPECT_TRUE (copy->isDirty()) << "rendered again";
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    EXPECT_EQ (rowLayers (*f.panel), stack);
    // The copy must report to the same callback as its source, or its changes would not reach
    // whoever listens to the source.
    EXPECT_EQ (copy->layerCallback, f.lower->layerCallback);
}

TEST (LayerController, AMultipleDuplicateCopiesEachSelectedLayerOrRefusesPastTheLimit)
{
    StackFixture f;
    f.manager.selectLayer (f.background, true);
    f.manager.selectLayer (f.lower, false);
    f.manager.selectLayer (f.upper, false);
    f.build();

    f.press ("duplicateLayerButton");
    f.choose (0);

    auto stack = stackLayers (f.manager);
    // Three layers are selected but the background is skipped, so there are 3 + 2 = 5 layers,
    // still within the limit of 6.
    ASSERT_EQ (stack.size(), 5u) << "the background is not copied";
    // Each copy goes above the then-selected layer (the background, then the copy before it).
    EXPECT_EQ (stack[0], f.background);
    EXPECT_EQ (stack[1]->name, "Puzzle Pieces copy");
    EXPECT_EQ (stack[2]->name, "Puzzle Pieces copy");
    EXPECT_EQ (stack[3], f.lower);
    EXPECT_EQ (stack[4], f.upper);
    // The first copy lands above the background and becomes the selection, so the second lands
    // above the first. The last copy made is the one left selected.
    EXPECT_TRUE (stack[2]->isSelected());
    EXPECT_EQ (rowLayers (*f.panel), stack);
    EXPECT_EQ (f.host.tooManyLayersAlertCount, 0);

    // Two more copies would make 7 layers. The whole request is refused with one alert; the single
    // copy that would still fit is not made.
    f.manager.selectLayer (f.lower, true);
    f.manager.selectLayer (f.upper, false);
    f.build();
    f.press ("duplicateLayerButton");
    f.choose (0);
    EXPECT_EQ (stackLayers (f.manager), stack) << "5 + 2 passes 6: nothing changes";
    EXPECT_EQ (f.host.tooManyLayersAlertCount, 1);
}

TEST (LayerController, ASubRowDuplicateCopiesTheSubLayerAboveIt)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    auto* sub = new PanelTestSubLayer (0, "Glow");
    parent->appendSubLayer (sub);
    f.build();
    f.panel->selectLayer (sub, false);

    f.panel->duplicateSelection();

    ASSERT_EQ (parent->subLayers.size(), 2u);
    auto* copy = parent->subLayers[0];
    // The copy is inserted at index 0, where the source was, which pushes the source to index 1.
    EXPECT_EQ (parent->subLayers[1], sub) << "added at the sub-row's index";
    EXPECT_EQ (copy->name, "Glow copy");
    EXPECT_TRUE (copy->isSelected());
    EXPECT_EQ (f.panel->getSelectedItem()->layer, copy);

    // The sub-layer was made with 0, the kind governed by acceptsBefore. Acceptance is checked
    // again at the time of duplicating, so a sub-layer that is already in place cannot be copied
    // once its parent refuses that kind.
    parent->acceptsBefore = false;
    f.panel->duplicateSelection();
    EXPECT_EQ (parent->subLayers.size(), 2u) << "a parent that no longer accepts it: nothing";
}

TEST (LayerController, ResetLayersAsksAndOnlyOkResets)
{
    StackFixture f;
    // The refusal runs first because the host's record of calls builds up over both passes: empty
    // after false, one entry after true.
    for (const bool ok : { false, true })
    {
        int asked = 0;
        // Replaces the question to the user with an immediate answer, so the result can be checked
        // right after the choice.
        f.panel->confirmResetLayers = [&] (std::function<void (bool)> answer)
        {
            ++asked;
            answer (ok);
        };
        const auto stack = stackLayers (f.manager);
        f.press ("duplicateLayerButton");
        f.choose (1);
        EXPECT_EQ (asked, 1);
        // The stack stays the same even after OK: the panel does not clear layers itself but asks
        // the host to set up the working image again, and the host used here just records that
        // call.
        EXPECT_EQ (stackLayers (f.manager), stack);
        EXPECT_EQ (f.host.setupWorkingImageCalls, ok ? std::vector<bool> { true } : std::vector<bool> {});
    }
}

TEST (LayerController, SaveLayerPresetGoesToTheDelegate)
{
    StackFixture f;
    // The preset entry is enabled only with a suitable selection. With nothing or just the
    // background selected, entry 2 could not be chosen.
    f.panel->selectItem (f.panel->findItemForLayer (f.upper), false, false);
    f.press ("duplicateLayerButton");
    f.choose (2);
    EXPECT_EQ (f.delegate.savePresetCount, 1);
}

TEST (LayerController, RemovalTable)
{
    struct Case
    {
        const char* what;
        std::vector<int> selectedRows; // indices of the three effect rows over the background: 1, 2, 3
        std::vector<int> remaining;    // row indices of the original rows that stay
        int selectedAfter;             // original row index selected afterwards, -1 none
    };
    // In the cases that remove something, the new selection is the nearest surviving row below the
    // highest removed one. For { 1, 3 } the highest is 3 and row 2 survives below it, so 2 is
    // selected. The background is never removed and keeps its selection.
    const Case cases[] = {
        { "the lowest row", { 0 }, { 0, 1, 2, 3 }, 0 }, // only background: nothing
        { "the lowest effect row", { 1 }, { 0, 2, 3 }, 0 },
        { "a middle row", { 2 }, { 0, 1, 3 }, 1 },
        { "the top row", { 3 }, { 0, 1, 2 }, 2 },
        { "two rows", { 1, 3 }, { 0, 2 }, 2 },
        { "nothing", {}, { 0, 1, 2, 3 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f;
        std::vector<Layer*> original { f.add (new BackgroundLayer()) };
        std::vector<PanelTestLayer*> effects;
        for (int i = 0; i < 3; ++i)
        {
            effects.push_back (f.add (new PanelTestLayer()));
            original.push_back (effects.back());
        }
        f.build();
        for (auto index : c.selectedRows)
            f.manager.selectLayer (original[(size_t) index], false);
        // Built a second time because the selection was made through the manager, and the panel
        // has to pick it up.
        f.build();
        int released = 0;
        const int undos = f.host.pushUndoStateCount;

        std::vector<Layer*> expected;
        for (auto index : c.remaining)
            expected.push_back (original[(size_t) index]);
        // Counts the selected rows that can really go. Index 0 is the background and does not
        // count, so the first case expects no undo state.
        for (auto index : c.selectedRows)
            if (index > 0)
                released += 1;

        // Calls the handler directly, since the button is disabled when only the background is
        // selected. The handler has to protect the background on its own, without relying on the
        // button state.
        f.panel->controlChanged (PanelFixture::find (*f.panel, "removeLayerButton"));

        // The removed layers no longer exist here, so original is used for comparing addresses and
        // nothing in it is dereferenced.
        EXPECT_EQ (stackLayers (f.manager), expected);
        EXPECT_EQ (rowLayers (*f.panel), expected);
        if (c.selectedAfter >= 0)
            EXPECT_EQ (f.manager.getSelectedLayers(), std::vector<Layer*> { original[(size_t) c.selectedAfter] });
        else
            EXPECT_TRUE (f.manager.getSelectedLayers().empty());
        // Removing two rows is one user action and records one undo state, not two.
        EXPECT_EQ (f.host.pushUndoStateCount - undos, released > 0 ? 1 : 0) << "undo only after a change";
    }
}

TEST (LayerController, RemovingASubRowSelectsItsNeighbourOrTheParent)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    int destroyed = 0;
    // Counts destructor calls, to show that removing a sub-row also deletes its sub-layer. The
    // counter is declared after the fixture and goes out of scope first, so both sub-layers must
    // be gone before the test ends.
    struct CountedSub : PanelTestSubLayer
    {
        explicit CountedSub (int* counter) : count (counter) {}
        ~CountedSub() override { ++*count; }
        int* count;
    };
    parent->appendSubLayer (new CountedSub (&destroyed));
    parent->appendSubLayer (new CountedSub (&destroyed));
    f.build();
    f.panel->selectLayer (parent->subLayers[1], false);

    // The removed index is 1 and the last index is then 0, so min (1, 0) = 0 is selected.
    f.press ("removeLayerButton");
    EXPECT_EQ (destroyed, 1);
    ASSERT_EQ (parent->subLayers.size(), 1u);
    EXPECT_TRUE (parent->subLayers[0]->isSelected()) << "the sub-row at min(old index, new last)";
    EXPECT_EQ (f.delegate.shown.back(), parent->subLayers[0]);

    f.press ("removeLayerButton");
    EXPECT_EQ (destroyed, 2);
    EXPECT_TRUE (parent->subLayers.empty());
    EXPECT_TRUE (parent->isSelected()) << "no sub-rows left: the parent";
    // With no sub-rows left, the parent's row returns to its bare height.
    EXPECT_EQ (f.row (0)->getHeight(), 41);
}

TEST (LayerController, ReleaseUIRunsBeforeTheLayerGoes)
{
    PanelFixture f;
    // Notes in releaseUI() whether the layer still has its manager, and reports it from the
    // destructor. If releaseUI() ran after the layer had left the stack, or not at all, the log
    // would read "release-outside,".
    struct Watched : PanelTestLayer
    {
        ~Watched() override { *log += managedAtRelease ? "release-in-stack," : "release-outside,"; }
        void releaseUI() override
        {
            managedAtRelease = layerManager != nullptr;
            PanelTestLayer::releaseUI();
        }
        bool managedAtRelease = false;
        juce::String* log = nullptr;
    };
    juce::String log;
    auto* layer = f.add (new Watched());
    // Must be set before the layer is removed, because the destructor writes through this pointer
    // without checking it.
    layer->log = &log;
    f.build();
    f.panel->selectItem (f.row (0), false, false);
    f.press ("removeLayerButton");
    // The exact match also shows that the layer was destroyed, and destroyed once.
    EXPECT_EQ (log, "release-in-stack,");
}

TEST (LayerController, TheAddLayerListIsFilledByTheDelegateAndReportsTheChoice)
{
    StackFixture f;
    f.press ("addLayerButton");
    auto* popover = f.lastPopover();
    ASSERT_NE (popover, nullptr);
    EXPECT_EQ (popover->getName(), "addLayerButtonComboBox");
    EXPECT_EQ (popover->listWidth, 125);
    EXPECT_EQ (popover->maxListHeight, 500);
    EXPECT_TRUE (popover->verticalOnly);
    EXPECT_EQ (f.delegate.fillCount, 1);

    f.choose (0);
    // The panel reports the index and the delegate adds the layer, which takes the stack from 3 to
    // 4.
    EXPECT_EQ (f.delegate.chosen, std::vector<int> { 0 });
    EXPECT_EQ (stackLayers (f.manager).size(), 4u);
    EXPECT_TRUE (f.panel->openPopovers.empty());

    // A list the delegate opened reports here too, but only the panel's own are deleted here.
    SxPopoverComboBox foreign ("addLayerButtonComboBox", 125, 500, true);
    foreign.addItem ("x", 14.0f, juce::Colours::white);
    f.panel->popoverItemChosen (&foreign, 0);
    EXPECT_EQ (f.delegate.chosen.size(), 2u);
}

TEST (LayerController, NoWorkingImageIgnoresEveryControl)
{
    StackFixture f;
    // Takes the working image away after the rows are built, so the controls have a full stack and
    // a selected layer to act on and must still do nothing.
    f.host.photo = nullptr;
    f.panel->selectItem (f.panel->findItemForLayer (f.upper), false, false);
    for (const auto* name : { "addLayerButton", "duplicateLayerButton", "removeLayerButton", "addSubLayerButton" })
        f.press (name);
    EXPECT_TRUE (f.panel->openPopovers.empty());
    EXPECT_EQ (stackLayers (f.manager).size(), 3u);
}

TEST (LayerController, TheSubLayerPickerOffersTheRegistry)
{
    StackFixture f;
    auto* parent = f.add (new PanelTestLayer());
    parent->acceptsAfter = false;
    // The registry holds plain pointers to these two locals, so it must be cleared before the test
    // returns.
    PanelTestSubLayer before (0, "Sharpen"), after (1, "Vignette");
    auto& registry = getSubLayerEffectRegistry();
    registry = { &before, &after };
    f.build();

    EXPECT_TRUE (f.panel->addSubLayerButton->isVisible());
    EXPECT_FALSE (f.panel->addSubLayerButton->isEnabled()) << "nothing selected";
    f.panel->selectItem (f.panel->findItemForLayer (parent), false, false);
    EXPECT_TRUE (f.panel->addSubLayerButton->isEnabled());

    f.press ("addSubLayerButton");
    auto* picker = f.panel->subLayerPickerPanel;
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getWidth(), 230);
    // Two entries at 35 px each give 70, above the minimum of 50.
    EXPECT_EQ (picker->getHeight(), 70);
    auto* first = dynamic_cast<juce::Button*> (PanelFixture::find (*picker, "gSubLayerEffectRegistry0"));
    auto* second = dynamic_cast<juce::Button*> (PanelFixture::find (*picker, "gSubLayerEffectRegistry1"));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Entry 1 starts at 35 + 2 = 37 and ends at 69, inside the 70 px panel.
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 37, 230, 32));
    EXPECT_TRUE (first->isEnabled());
    EXPECT_FALSE (second->isEnabled()) << "the parent takes no AFTER effects";
    auto* label = dynamic_cast<juce::Label*> (PanelFixture::find (*picker, "gSubLayerEffectRegistryLabel0"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Sharpen");
    EXPECT_EQ (f.toolkit.countCalls ("beginModalPanel"), 1);
    // Read after the picker has opened, so the difference below covers the choice alone.
    const int undos = f.host.pushUndoStateCount;

    f.panel->controlChanged (first);

    // The picker is closed by the choice, so first, second and label must not be used from here
    // on.
    EXPECT_EQ (f.panel->subLayerPickerPanel, nullptr);
    EXPECT_EQ (f.toolkit.countCalls ("endModalPanel"), 1);
    ASSERT_EQ (parent->subLayers.size(), 1u);
    EXPECT_EQ (parent->subLayers[0]->getDefaultName(), "Sharpen");
    EXPECT_TRUE (parent->subLayers[0]->isSelected());
    EXPECT_TRUE (parent->isDirty());
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);

    registry = { &before };
    f.build();
    f.press ("addSubLayerButton");
    // One entry would need 35 px, so the minimum of 50 applies.
    EXPECT_EQ (f.panel->subLayerPickerPanel->getHeight(), 50) << "max(35 n, 50)";
    registry.clear();
    f.build();
    EXPECT_FALSE (f.panel->addSubLayerButton->isVisible());
}

//==============================================================================
TEST (LayerControllerThreads, EditsDuringARenderWaitAndRunOnce)
{
    StackFixture f;
    auto* holding = f.add (new HoldingLayer());
    f.build();

    // Starts a render on another thread and returns once that thread is inside the holding layer,
    // so whatever the caller does next falls in the middle of a render. The caller has to signal
    // release and then join the returned thread.
    auto renderOnce = [&]
    {
        // The holding layer has to be dirty so that the render enters it; otherwise the wait below
        // would run into its timeout.
        holding->setDirty (true);
        std::thread worker ([&] { f.manager.renderLayers (nullptr, false, false); });
        EXPECT_TRUE (holding->entered.wait (10000));
        return worker;
    };

    // Add through the add-layer list.
    auto worker = renderOnce();
    f.press ("addLayerButton");
    f.choose (0);
    // Lets messages run while the render is still held. An edit that did not wait would show up in
    // the count on the next line.
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 4u) << "waits";
    // Must come before join(): the worker is blocked in the holding layer until this signal, so
    // joining first would hang the test.
    holding->release.signal();
    worker.join();
    pumpUntil ([&] { return stackLayers (f.manager).size() == 5u; }, 2000);
    // The wait above ends at the first change. Pumping a little longer gives a second, unwanted
    // run of the same edit time to appear in the count.
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 5u) << "then runs once";
    EXPECT_EQ (rowLayers (*f.panel), stackLayers (f.manager));

    // Duplicate.
    f.panel->selectItem (f.panel->findItemForLayer (f.upper), false, false);
    // The event is still signalled from the previous round. Without the reset the next render
    // would pass straight through and the edit would not have to wait.
    holding->release.reset();
    // Assigning to a std::thread that is still joinable terminates the program, so the join above
    // has to come first.
    worker = renderOnce();
    f.press ("duplicateLayerButton");
    f.choose (0);
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 5u);
    holding->release.signal();
    worker.join();
    pumpUntil ([&] { return stackLayers (f.manager).size() == 6u; }, 2000);
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 6u);
    EXPECT_EQ (rowLayers (*f.panel), stackLayers (f.manager));

    // Remove.
    f.panel->selectItem (f.panel->findItemForLayer (f.upper), false, false);
    holding->release.reset();
    worker = renderOnce();
    f.press ("removeLayerButton");
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 6u);
    holding->release.signal();
    worker.join();
    pumpUntil ([&] { return stackLayers (f.manager).size() == 5u; }, 2000);
    pumpFor (30);
    EXPECT_EQ (stackLayers (f.manager).size(), 5u);
    EXPECT_EQ (rowLayers (*f.panel), stackLayers (f.manager));
}

TEST (LayerController, ReleaseUIDropsTheLayersToolAndDeletesItsTabsChildrenFirst)
{
    // Both settings are run, because whether the host's current tool is dropped depends on the
    // tool tab bar, while the tabs are deleted either way.
    for (const bool toolTabBar : { true, false })
    {
        PanelFixture f;
        f.host.toolTabBar = toolTabBar;
        auto* layer = f.add (new PanelTestLayer());
        auto* sub = new PanelTestSubLayer (0);
        layer->appendSubLayer (sub);
        auto owned = std::make_unique<RecordingTool>();
        // The layer takes over the tool, so a plain pointer is kept for the comparison. It stays
        // valid after releaseUI() because the tools are not deleted there.
        auto* tool = owned.get();
        layer->addTool (std::move (owned), false);
        f.host.setCurrentTool (tool);
        ASSERT_EQ (f.host.currentTool, tool);

        auto* tab = new SxMainTabComponent (0, false);
        auto* child = new juce::Component();
        tab->addAndMakeVisible (child);
        // A JUCE component does not own its children, so deleting the tab alone would leave the
        // child alive. SafePointer becomes null when its component is deleted, which lets both be
        // checked afterwards.
        juce::Component::SafePointer<juce::Component> safeTab (tab), safeChild (child);
        layer->panelTabs.push_back (tab);

        layer->releaseUI();

        // Covers both passes in one comparison: with the tab bar the current tool must be null,
        // without it the tool must still be set.
        EXPECT_EQ (f.host.currentTool == nullptr, toolTabBar) << "cleared only with the tool tab bar";
        EXPECT_EQ (safeTab, nullptr);
        EXPECT_EQ (safeChild, nullptr);
        EXPECT_TRUE (layer->panelTabs.empty());
        EXPECT_EQ (layer->tools.size(), 1u) << "the tools stay the layer's";
        // Without the tool tab bar the host still points to the tool here. It is cleared before
        // the fixture goes down and takes the layer and its tool with it.
        f.host.setCurrentTool (nullptr);
    }
}
