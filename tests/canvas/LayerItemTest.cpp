// The layers panel's rows over real layers: geometry, sizes, pictures, the visibility toggle, the name,
// the disclosure arrow, the sub-rows and the dormant controls.

#include "LayerPanelTestSupport.h"

#include "harness/TestHarness.h"
#include "layers/LayerUIFactory.h"

#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxComboBox.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxSliderBase.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
juce::Image img (const char* role) { return SxUiImages::get (role); }

// The JUCE call fills two flags, one for the component and one for its children. Just the first is
// returned, so a component that passes clicks on but has clickable children still counts as not
// intercepting.
bool interceptsClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

// Normal and hover must show the same picture and the pressed state the other one. The comparison
// is by pixels, not by image handle, and a null pointer or a button that is no ImageButton gives
// false rather than a crash.
bool showsImages (juce::Button* b, const char* normalAndOver, const char* down)
{
    auto* button = dynamic_cast<juce::ImageButton*> (b);
    return button != nullptr && samePixels (button->getNormalImage(), img (normalAndOver)) &&
           samePixels (button->getOverImage(), img (normalAndOver)) && samePixels (button->getDownImage(), img (down));
}

/** A parent layer with n sub-layers of stage 0, then m of stage 1, and its row. */
struct SubRowFixture
{
    // The sub-layers go in before the row is built, so the row is constructed over the finished
    // list. SubRowFixture (2, 1) gives B0, B1, A0 at indices 0, 1 and 2.
    explicit SubRowFixture (int before, int after = 0)
    {
        for (int i = 0; i < before; ++i)
            parent.appendSubLayer (new PanelTestSubLayer (0, "B" + juce::String (i)));
        for (int i = 0; i < after; ++i)
            parent.appendSubLayer (new PanelTestSubLayer (1, "A" + juce::String (i)));
        row = buildRow (parent);
    }
    // Declared before the row on purpose: members are destroyed in reverse order, so the row goes
    // while the layer it was built from still exists.
    PanelTestLayer parent;
    std::unique_ptr<LayerItem> row;
};
} // namespace

// Pins the plain row of a layer with no sub-layers. The sub-row tests below build on its 41 pixel
// height.
TEST (LayerItem, BuildsItsChildrenAtTheirPlaces)
{
    PuzzlePiecesPro puzzle;
    auto row = buildRow (puzzle);

    EXPECT_EQ (row->getHeight(), 41);
    EXPECT_EQ (row->background->getBounds(), juce::Rectangle<int> (0, 0, 260, 41));
    EXPECT_EQ (row->getIndexOfChildComponent (row->background), 0) << "the picture is at the back";
    EXPECT_FALSE (interceptsClicks (*row->background));
    EXPECT_EQ (row->centre->getBounds(), juce::Rectangle<int> (80, 12, 100, 20));
    EXPECT_EQ (row->centre->row, row.get());
    EXPECT_EQ (row->getNameLabel()->getText(), "Puzzle Pieces");
    EXPECT_EQ (row->visibilityButton->getName(), "layerVisibleCheckbox");
    EXPECT_EQ (sx::getBoundsExpression (*row->visibilityButton), "6, 11, left + 20, top + 20");
    EXPECT_EQ (row->visibilityButton->getBounds(), juce::Rectangle<int> (6, 11, 20, 20));
    EXPECT_EQ (row->disclosureButton->getBounds(), juce::Rectangle<int> (44, 12, 14, 18));
    EXPECT_FALSE (row->disclosureButton->isVisible()) << "no sub-layers, no arrow";
    EXPECT_EQ (row->subRowContainer->getName(), "ItemLayerContainer");
    // The container starts at y 40, one pixel inside the 41 pixel row, and has no height while
    // there are no sub-rows. With n sub-rows it becomes 26 * n high.
    EXPECT_EQ (row->subRowContainer->getBoundsExpression(), "0, 40, left + parent.width, top + 0");
    EXPECT_FALSE (row->subRowContainer->isVisible());
    // The padlock, the source image button and the opacity slider are optional. A row whose layer
    // does not ask for them must not contain them at all, not merely hide them.
    EXPECT_EQ (PanelFixture::find (*row, "backgroundLock"), nullptr);
    EXPECT_EQ (PanelFixture::find (*row, "srcImageButton"), nullptr);
    EXPECT_EQ (PanelFixture::find (*row, "layerOpacitySlider"), nullptr);
    EXPECT_TRUE (samePixels (row->background->getImage(), img ("layers.row.plain")));
}

TEST (LayerItem, TheBackgroundRowShowsItsPadlockAndLetsClicksThrough)
{
    BackgroundLayer background;
    auto row = buildRow (background);
    auto* lock = dynamic_cast<SxImageComponent*> (PanelFixture::find (*row, "backgroundLock"));

    ASSERT_NE (lock, nullptr);
    EXPECT_TRUE (row->isBackground);
    EXPECT_EQ (lock->getBounds(), juce::Rectangle<int> (190, 10, 20, 20));
    EXPECT_FALSE (interceptsClicks (*lock));
    // JUCE components start invisible, and getComponentAt finds nothing in an invisible one, so
    // the row has to be shown before the hit test.
    row->setVisible (true);
    // The point (200, 20) lies inside the padlock, which spans x 190 to 210 and y 10 to 30, so
    // getting the row back shows that the picture passes the press on.
    EXPECT_EQ (row->getComponentAt (200, 20), row.get()) << "a press on the padlock reaches the row";
}

TEST (LayerItem, CreateLayerItemPicksTheRowClassAndHidesAnAlwaysRenderedToggle)
{
    // createLayerItem gets its row from the installed factory, so one must be in place before rows
    // are built. The end of this test shows the null result without it.
    installLayerItemFactory();
    struct Case
    {
        bool composite, alwaysRendered;
        int height;
    };
    // A composite row is 20 pixels taller than a plain one, 61 against 41. Being always rendered
    // changes no height, it just hides the toggle.
    for (const auto c : { Case { false, false, 41 }, Case { true, false, 61 }, Case { false, true, 41 } })
    {
        PanelTestLayer layer;
        layer.compositeRow = c.composite;
        layer.alwaysRendered = c.alwaysRendered;
        auto row = buildRow (layer);

        EXPECT_EQ (dynamic_cast<CompositeModeLayerItem*> (row.get()) != nullptr, c.composite);
        EXPECT_EQ (row->getRowHeight(), c.height);
        EXPECT_EQ (row->getHeight(), c.height);
        EXPECT_EQ (row->visibilityButton->isVisible(), ! c.alwaysRendered);
    }

    // The factory is global state. The old one is kept and put back, and the check in between is
    // an EXPECT so that a failure still reaches the restoring call.
    auto* previous = setLayerUIFactory (nullptr);
    PanelTestLayer orphan;
    EXPECT_EQ (orphan.createLayerItem(), nullptr) << "no factory, no row";
    setLayerUIFactory (previous);
}

// The height is the 41 pixel row plus 26 for each shown sub-row: 41 + 3 * 26 = 119.
TEST (LayerItem, ThreeShownSubLayersMakeItOneHundredNineteenHighWithTheLastOnTop)
{
    SubRowFixture f (3);

    EXPECT_EQ (f.row->getExpandedHeight(), 119);
    EXPECT_TRUE (f.row->getBoundsExpression().endsWith ("top + 119"));
    EXPECT_EQ (f.row->getHeight(), 119);
    ASSERT_EQ (f.row->subRows.size(), 3u);
    // Passing true sends the sub-rows straight to their final places. Without it the positions
    // below would be read while the slide is still under way.
    f.row->animator.cancelAllAnimations (true);
    // Sub-rows are stacked in reverse, so the highest index is on top. Sub-row k of n sits at 1 +
    // 26 * (n - 1 - k), which for three gives 1, 27 and 53.
    EXPECT_EQ (f.row->subRows[2]->getY(), 1);
    EXPECT_EQ (f.row->subRows[1]->getY(), 27);
    EXPECT_EQ (f.row->subRows[0]->getY(), 53);
    EXPECT_EQ (f.row->subRows[0]->getHeight(), 26);
    EXPECT_EQ (f.row->subRows[2]->getName(), "SubLayer2");
    EXPECT_EQ (f.row->subRowContainer->getBoundsExpression(), "0, 40, left + parent.width, top + 78");
    EXPECT_TRUE (f.row->subRowContainer->isVisible());
    EXPECT_TRUE (f.row->disclosureButton->isVisible());
    EXPECT_TRUE (f.row->disclosureButton->getToggleState());
    EXPECT_EQ (f.row->disclosureButton->getTooltip(), "Collapse layer effects");

    // The flag alone is changed, with no new layout, which shows that getExpandedHeight works from
    // the model and not from the row's present bounds.
    f.parent.subLayersShown = false;
    EXPECT_EQ (f.row->getExpandedHeight(), 41);
}

TEST (LayerItem, VisibilityToggleTable)
{
    // (was visible, dirty, above needs render) -> busy overlay suppressed
    struct Case
    {
        bool wasVisible, dirty, aboveNeedsRender, suppressed;
    };
    // The overlay is suppressed when the layer above needs no render and the layer itself either
    // was visible or is clean. Showing a dirty hidden layer is therefore not suppressed, and a
    // dependent layer above rules it out in both directions.
    const Case cases[] = {
        { true, false, false, true },  { true, true, false, true },  { false, false, false, true },
        { false, true, false, false }, { true, false, true, false }, { false, false, true, false },
    };

    for (const auto& c : cases)
    {
        PanelFixture f;
        auto* layer = f.add (new PanelTestLayer());
        // Added second, so it lies above the layer being toggled. Its dirty flag is cleared below
        // so that dependsOnLowerLayers is the property that varies between cases.
        auto* above = f.add (new PanelTestLayer());
        f.build();
        layer->setVisible (c.wasVisible);
        layer->setDirty (c.dirty);
        above->setDirty (false);
        above->dependsOnLowerLayers = c.aboveNeedsRender;
        auto* row = f.panel->findItemForLayer (layer);
        // The visibility was set on the layer directly, so the row is brought in line with the
        // model before the toggle is pressed.
        row->updateFromModel();
        // Both counts are taken after the setup, so the differences checked later belong to the
        // toggle alone: one render and one undo state, whatever the case.
        const int renders = (int) f.host.startRenderCalls.size();
        const int undos = f.host.pushUndoStateCount;

        // Calls the handler directly with the button as the changed control, so no mouse event or
        // message loop is involved.
        row->controlChanged (row->visibilityButton);

        // The offset from the start of the array gives the case number. It relies on the loop
        // taking c by reference, since a copy would have an unrelated address.
        SCOPED_TRACE (juce::String ("case ") + juce::String ((int) (&c - cases)));
        EXPECT_EQ (layer->isVisible(), ! c.wasVisible);
        EXPECT_EQ (f.host.busyOverlaySuppressed, c.suppressed);
        EXPECT_EQ ((int) f.host.startRenderCalls.size() - renders, 1);
        EXPECT_EQ (f.host.pushUndoStateCount - undos, 1);
        // The resting picture shows the new state and the pressed picture the state another click
        // would lead to. A layer that was visible now rests on "off" and previews "on".
        EXPECT_TRUE (c.wasVisible ? showsImages (row->visibilityButton, "layers.visible.off", "layers.visible.on")
                                  : showsImages (row->visibilityButton, "layers.visible.on", "layers.visible.off"));
    }
}

TEST (LayerItem, SubRowDiscsFollowParentAndSubLayerVisibility)
{
    struct Case
    {
        bool parentVisible, subVisible;
        const char *normal, *down;
    };
    // The pressed picture shows what toggling the sub-layer would give under the same parent. With
    // a hidden parent, switching a hidden sub-layer on leads to "parenthidden" and not to "on".
    const Case cases[] = {
        { true, true, "layers.visible.on", "layers.visible.off" },
        { true, false, "layers.visible.off", "layers.visible.on" },
        { false, true, "layers.visible.parenthidden", "layers.visible.off" },
        { false, false, "layers.visible.off", "layers.visible.parenthidden" },
    };

    for (const auto& c : cases)
    {
        SubRowFixture f (1);
        f.parent.setVisible (c.parentVisible);
        f.parent.subLayers[0]->setVisible (c.subVisible);
        // Both visibilities were set on the layers themselves. Updating the parent row must
        // refresh the discs of its sub-rows as well.
        f.row->updateFromModel();
        EXPECT_TRUE (showsImages (f.row->subRows[0]->visibilityButton, c.normal, c.down))
            << c.parentVisible << c.subVisible;
    }
}

// Stage 0 is labelled BEFORE and stage 1 AFTER. The second half checks that a sub-row's toggle
// acts on its own sub-layer while the parent is what gets rendered again.
TEST (LayerItem, SubRowsShowTheirStageAndToggleTheirSubLayer)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    parent->appendSubLayer (new PanelTestSubLayer (0));
    parent->appendSubLayer (new PanelTestSubLayer (1));
    f.build();
    auto* row = f.panel->findItemForLayer (parent);
    auto* before = dynamic_cast<SubLayerItem*> (row->subRows[0]);
    auto* after = dynamic_cast<SubLayerItem*> (row->subRows[1]);

    EXPECT_EQ (before->stageLabel->getText(), "BEFORE");
    EXPECT_EQ (after->stageLabel->getText(), "AFTER");
    EXPECT_EQ (after->stageLabel->getTooltip(), "Applied after painting, before the parent opacity and mask. The top "
                                                "FX is applied last. Drag to reorder within AFTER.");
    EXPECT_EQ (
        before->stageLabel->getTooltip(),
        "Applied to the source before painting. The top BEFORE FX is applied last. Drag to reorder within BEFORE.");
    // The label lets presses through, so it does not block the row beneath it, which its tooltip
    // says can be dragged.
    EXPECT_FALSE (interceptsClicks (*before->stageLabel));
    EXPECT_EQ (before->visibilityButton->getTooltip(), "Click to hide or show the chosen layer");
    EXPECT_EQ (before->visibilityButton->getBounds(), juce::Rectangle<int> (43, 3, 20, 20));
    EXPECT_EQ (before->centre->getBounds(), juce::Rectangle<int> (80, 4, 100, 20));
    EXPECT_EQ (before->getNameLabel()->findColour (juce::Label::textColourId), juce::Colour (52, 52, 52));

    const int undos = f.host.pushUndoStateCount;
    // Cleared first, so that a dirty parent afterwards can be put down to the toggle and not to
    // the setup.
    parent->setDirty (false);
    before->controlChanged (before->visibilityButton);
    EXPECT_FALSE (before->subLayer->isVisible());
    EXPECT_TRUE (parent->isDirty()) << "the parent renders again";
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    EXPECT_TRUE (showsImages (before->visibilityButton, "layers.visible.off", "layers.visible.on"));

    // The selection is made through the manager, not through the panel, so the sub-row is updated
    // by hand before its picture is compared.
    f.manager.selectLayer (before->subLayer, true);
    before->updateFromModel();
    EXPECT_TRUE (samePixels (before->background->getImage(), img ("layers.subrow.selected")));
}

TEST (LayerItem, TheNameIsEditableOnlyWhileSelectedAndARenameKeepsToText)
{
    PanelFixture f;
    auto* layer = f.add (new PuzzlePiecesPro());
    f.build();
    auto* row = f.row (0);
    auto* label = row->getNameLabel();

    EXPECT_FALSE (label->isEditableOnSingleClick());
    // Selecting the row is what switches single-click editing on. Double-click editing stays off,
    // and losing focus keeps the typed text.
    f.panel->selectItem (row, false, false);
    EXPECT_TRUE (label->isEditableOnSingleClick());
    EXPECT_FALSE (label->isEditableOnDoubleClick());
    EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());

    // Counted after the selection, so that anything selecting does to the host is not mistaken for
    // an effect of renaming.
    const int renders = (int) f.host.startRenderCalls.size(), undos = f.host.pushUndoStateCount;
    // A tab, a line break, path characters and a very long text must all arrive unchanged: the
    // name is stored as typed, with no trimming, cleaning or length limit at these sizes.
    for (const auto& name :
         { juce::String ("Sky"), juce::String ("a\tb\nc/../x"), juce::String::repeatedString ("n", 10000) })
    {
        // The synchronous notification runs the label's listeners before setText returns, so the
        // layer can be checked on the next line without pumping messages.
        label->setText (name, juce::sendNotificationSync);
        EXPECT_EQ (layer->name, name);
        EXPECT_EQ (layer->getDisplayName(), name);
    }
    // A rename changes no pixels, so it must neither start a render nor push an undo state.
    EXPECT_EQ ((int) f.host.startRenderCalls.size(), renders);
    EXPECT_EQ (f.host.pushUndoStateCount, undos);

    label->setText ({}, juce::sendNotificationSync);
    EXPECT_EQ (layer->getDisplayName(), "Puzzle Pieces") << "an empty name shows the default";
}

TEST (LayerItem, CollapsingWithASelectedSubRowSelectsTheParentFirst)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    parent->appendSubLayer (new PanelTestSubLayer (0));
    f.build();
    auto* row = f.row (0);
    f.panel->selectItem (row->subRows[0], false, false);
    // The collapse takes the selection branch just when a sub-row is selected, so the test stops
    // here if that is not the case.
    ASSERT_TRUE (row->hasSelectedSubLayer());
    const int undos = f.host.pushUndoStateCount;

    row->controlChanged (row->disclosureButton);

    // The selection moves up to the parent, because the selected sub-row is about to be hidden
    // with its container.
    EXPECT_TRUE (parent->isSelected());
    EXPECT_FALSE (parent->subLayers[0]->isSelected());
    EXPECT_FALSE (parent->subLayersShown);
    EXPECT_FALSE (row->disclosureButton->getToggleState());
    EXPECT_EQ (row->disclosureButton->getTooltip(), "Expand layer effects");
    EXPECT_FALSE (row->subRowContainer->isVisible());
    // Moving the selection and collapsing together make one undo state, not two.
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    // The row is still moving towards its new size, so the target is read from the panel's
    // animator and not from the row's current height.
    EXPECT_EQ (f.panel->animator.getComponentDestination (row).getHeight(), 41) << "laid out animated";

    row->controlChanged (row->disclosureButton);
    EXPECT_TRUE (parent->subLayersShown);
    // One sub-row is shown again: 41 + 26 = 67.
    EXPECT_EQ (f.panel->animator.getComponentDestination (row).getHeight(), 67);
}

TEST (LayerItem, AddSubLayerItemRefusesAndClamps)
{
    SubRowFixture f (2, 1);
    // The same object is offered again after the refusals, so a refused call must neither delete
    // it nor keep hold of it. The accepted call puts it into the parent's list.
    auto* sub = new PanelTestSubLayer (0);

    EXPECT_EQ (f.row->addSubLayerItem (nullptr, 0), nullptr);
    // Refusal comes in two kinds: here the parent rejects this one stage, and further down it
    // supports no sub-layers at all. Both return null.
    f.parent.acceptsBefore = false;
    EXPECT_EQ (f.row->addSubLayerItem (sub, 0), nullptr);
    EXPECT_EQ (f.parent.subLayers.size(), 3u) << "refused: nothing changed";
    f.parent.acceptsBefore = true;
    f.parent.subLayerSupport = false;
    EXPECT_EQ (f.row->addSubLayerItem (sub, 0), nullptr);
    f.parent.subLayerSupport = true;

    // Collapsed beforehand to show that a successful add opens the list, so that the new sub-row
    // can be seen.
    f.parent.subLayersShown = false;
    auto* added = f.row->addSubLayerItem (sub, 99);
    ASSERT_NE (added, nullptr);
    EXPECT_TRUE (f.parent.subLayersShown);
    EXPECT_EQ (f.parent.subLayers[2], sub) << "index clamped to n - 1 = 2, after the BEFORE group";
    EXPECT_EQ (f.row->subRows[2], added);
    // The number in the name comes from how many sub-rows existed at the time, not from the
    // position: three were there, so the one inserted at index 2 is SubLayer3.
    EXPECT_EQ (added->getName(), "SubLayer3");
    EXPECT_EQ (f.row->getHeight(), 41 + 4 * 26);
    EXPECT_EQ (f.row->subRowContainer->getBoundsExpression(), "0, 40, left + parent.width, top + 104");
    // Rows and sub-layers are parallel lists. Index i must mean the same sub-layer in both after
    // an insertion in the middle, since rows and layers are both addressed by index.
    for (size_t i = 0; i < f.row->subRows.size(); ++i)
        EXPECT_EQ (f.row->subRows[i]->layer, f.parent.subLayers[i]);

    // An index of -1 means append. The new sub-layer is of stage 1, so the end of the list is
    // inside its own group.
    auto* appended = f.row->addSubLayerItem (new PanelTestSubLayer (1), -1);
    ASSERT_NE (appended, nullptr);
    EXPECT_EQ (f.row->subRows.back(), appended);
}

TEST (LayerItem, MoveSubLayerItemStaysInItsStageGroup)
{
    SubRowFixture f (2, 2); // B0 B1 A0 A1
    auto* b0 = f.row->subRows[0];
    auto* a0 = f.row->subRows[2];
    // Remembered before the move, so the layer list can be checked by identity along with the row
    // list.
    auto* b0Layer = f.parent.subLayers[0];

    // The wanted index 3 lies in the AFTER group, so it is limited to 1, the last BEFORE slot. The
    // order becomes B1, B0, A0, A1.
    f.row->moveSubLayerItem (3, b0);
    EXPECT_EQ (f.row->subRows[1], b0) << "BEFORE never among AFTER";
    EXPECT_EQ (f.parent.subLayers[1], b0Layer);

    f.row->moveSubLayerItem (0, a0);
    EXPECT_EQ (f.row->subRows[2], a0) << "already at its group's lowest slot: nothing";

    // Slot 3 is within the AFTER group, so this move goes through as asked and leaves B1, B0, A1,
    // A0.
    f.row->moveSubLayerItem (3, a0);
    EXPECT_EQ (f.row->subRows[3], a0);
    EXPECT_EQ (f.parent.subLayers[3], a0->layer);

    SubRowFixture other (1);
    // This is a copy of the list and not a reference to it, so any reordering by the next call
    // would show up in the comparison.
    const auto before = f.row->subRows;
    f.row->moveSubLayerItem (0, other.row->subRows[0]);
    EXPECT_EQ (f.row->subRows, before) << "a foreign sub-row does nothing";
}

TEST (LayerItem, SubLayerDropIndexKeepsTheEarlierSlotOnATie)
{
    SubRowFixture f (3);
    f.row->animator.cancelAllAnimations (true);
    auto* item = f.row->subRows[0]; // slots: k=2 at y 1, k=1 at 27, k=0 at 53

    // The slots are the layout's places, not where the rows are at the moment. Otherwise the
    // dragged item would be nearest to itself and give 0 here instead of 1.
    item->setTopLeftPosition (0, 27);
    EXPECT_EQ (f.row->getSubLayerDropIndex (item), 1);
    item->setTopLeftPosition (0, 1);
    EXPECT_EQ (f.row->getSubLayerDropIndex (item), 2);
    item->setTopLeftPosition (0, 14); // 13 from k=2 and k=1: the earlier slot (k=0 first, then 1) wins
    EXPECT_EQ (f.row->getSubLayerDropIndex (item), 1);
    // At y 40 the item is 13 from both slot 1 at 27 and slot 0 at 53, and the tie goes to index 0.
    item->setTopLeftPosition (0, 40);
    EXPECT_EQ (f.row->getSubLayerDropIndex (item), 0);
}

TEST (LayerItem, SubRowsAnimateThenFadeIn)
{
    SubRowFixture f (2);
    // The rows start fully transparent, so the fade has something to do and the final alpha proves
    // that it ran.
    for (auto* s : f.row->subRows)
        s->setAlpha (0.0f);
    // Starts the slide and the fade timer together. The fade waits for the timer, so the rows
    // become opaque after they have begun to move into place.
    f.row->layoutSubLayerItems();

    auto* task = f.row->animator.findTaskFor (f.row->subRows[0]);
    ASSERT_NE (task, nullptr);
    // With two sub-rows, index 0 is the lower one, at 1 + 26 = 27.
    EXPECT_EQ (f.row->animator.getComponentDestination (f.row->subRows[0]).getY(), 27);
    EXPECT_TRUE (f.row->isTimerRunning (LayerItem::fadeTimer));
    EXPECT_EQ (f.row->getTimerInterval (LayerItem::fadeTimer), 175);

    f.row->animator.cancelAllAnimations (true);
    // The callback is run by hand instead of waiting for the interval. It must stop its own timer,
    // since the fade is started once per layout.
    f.row->timerCallback (LayerItem::fadeTimer);
    EXPECT_FALSE (f.row->isTimerRunning (LayerItem::fadeTimer));
    // The fade itself runs in real time, so messages are pumped until it is done or the limit
    // passes. The check after it is what fails on a timeout.
    pumpUntil ([&] { return f.row->subRows[0]->getAlpha() > 0.99f; }, 2000);
    EXPECT_GT (f.row->subRows[0]->getAlpha(), 0.99f);
}

TEST (LayerItem, TheCompositeModeListWritesTheBlendMode)
{
    PanelTestLayer layer;
    layer.compositeRow = true;
    layer.compositeMode = compositeScreen;
    auto row = buildRow (layer);
    auto* box = dynamic_cast<SxComboBox*> (PanelFixture::find (*row, "paintComboBox"));

    ASSERT_NE (box, nullptr);
    const juce::StringArray names {
        "Normal",      "Darken",  "Multiply",   "Color Burn", "Lighten",     "Screen",
        "Color Dodge", "Overlay", "Soft Light", "Hard Light", "Vivid Light", "Linear Light"
    };
    // An ASSERT, because the loop below indexes both the box and the name list up to 11.
    ASSERT_EQ (box->getNumItems(), 12);
    for (int i = 0; i < 12; ++i)
    {
        // JUCE uses id 0 for "nothing selected", so ids start at 1 and the blend mode is the id
        // minus one. The last entry has id 12 and writes mode 11.
        EXPECT_EQ (box->getItemId (i), i + 1);
        EXPECT_EQ (box->getItemText (i), names[i]);
    }
    EXPECT_EQ (box->getSelectedId(), compositeScreen + 1);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (80, 38, 100, 17));
    EXPECT_EQ (box->getTooltip(), "Controls Layer Opacity");
    EXPECT_TRUE (samePixels (row->background->getImage(), img ("layers.row.composite.plain")));

    for (int id = 1; id <= 12; ++id)
    {
        // Set silently, so the handler runs just once per id, through the direct call. That keeps
        // the count of 12 forwarded changes exact.
        box->setSelectedId (id, juce::dontSendNotification);
        row->controlChanged (box);
        EXPECT_EQ (layer.compositeMode, id - 1);
    }
    EXPECT_EQ (layer.forwarded.size(), 12) << "then handled as any row control";
}

TEST (LayerItem, TheOpacitySliderWritesTheOpacityAndForwards)
{
    PanelTestLayer layer;
    layer.opacitySliderShown = true;
    // 0.25 is exact in both float and double, so the slider's value can be compared as a double.
    // The 0.7 written back later is not, hence the float comparison there.
    layer.opacity = 0.25f;
    auto row = buildRow (layer);
    auto* slider = dynamic_cast<SxSliderBase*> (PanelFixture::find (*row, "layerOpacitySlider"));

    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (192, 15, 33, 14));
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.25);
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (slider->getTextValueSuffix(), "%");
    // The value is a fraction, so a step of 0.01 is one percent.
    EXPECT_DOUBLE_EQ (slider->getInterval(), 0.01);

    // Silent again, so the forwarded list holds the single entry made by the direct handler call.
    slider->setValue (0.7, juce::dontSendNotification);
    row->controlChanged (slider);
    EXPECT_FLOAT_EQ (layer.opacity, 0.7f);
    EXPECT_EQ (layer.forwarded, juce::StringArray ("layerOpacitySlider"));
}

TEST (LayerItem, TheSourceImageButtonClearsTheToolAndOpensTheWizard)
{
    PanelFixture f;
    auto* layer = f.add (new PanelTestLayer());
    layer->sourceImageButtonShown = true;
    f.build();
    auto* row = f.row (0);
    auto* button = PanelFixture::find (*row, "srcImageButton");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (45, 11, 20, 20));

    juce::Component wizard;
    LayerItem* openedFor = nullptr;
    // The opener is a replaceable function shared by all rows. This one records the row it was
    // called for and returns a plain component, so no real wizard is opened.
    LayerItem::selectSourceWizardOpener() = [&] (LayerItem& r)
    {
        openedFor = &r;
        return &wizard;
    };
    const size_t toolCalls = f.host.setCurrentToolCalls.size();
    row->controlChanged (button);
    // The lambda refers to locals of this test, so it is removed before the first ASSERT, which
    // could otherwise return early and leave it installed.
    LayerItem::selectSourceWizardOpener() = nullptr;

    // One call is required before back() is read, and its null argument is what clears the current
    // tool.
    ASSERT_EQ (f.host.setCurrentToolCalls.size(), toolCalls + 1);
    EXPECT_EQ (f.host.setCurrentToolCalls.back(), nullptr);
    EXPECT_EQ (openedFor, row);
    EXPECT_EQ (row->sourceWizard, &wizard);
}

TEST (LayerItem, TheDisclosureArrowIsCyanAndDarkerUnderTheMouse)
{
    const juce::Colour base (81, 196, 212);
    // Hovering and pressing darken the arrow by the same amount, so either flag alone gives the
    // same colour.
    EXPECT_EQ (SubLayerDisclosureButton::getArrowColour (false, false), base);
    EXPECT_EQ (SubLayerDisclosureButton::getArrowColour (true, false), base.darker (0.15f));
    EXPECT_EQ (SubLayerDisclosureButton::getArrowColour (false, true), base.darker (0.15f));

    SubLayerDisclosureButton arrow ("a");
    arrow.setBounds (0, 0, 14, 18);
    for (const bool expanded : { true, false })
    {
        arrow.setToggleState (expanded, juce::dontSendNotification);
        // The image starts fully transparent, so a pixel the triangle does not cover has alpha 0.
        juce::Image image (juce::Image::ARGB, 14, 18, true);
        {
            // The graphics context is closed before the pixels are read, so all drawing has
            // reached the image.
            juce::Graphics g (image);
            arrow.paintButton (g, false, false);
        }
        // Centre (7, 9): both triangles cover it; only the down one reaches (4, 7), only the right one (6, 11).
        EXPECT_EQ (image.getPixelAt (7, 9).getAlpha(), 255);
        // Testing against half opacity leaves room for softened edges. Expanded draws the triangle
        // pointing down, collapsed the one pointing right, so exactly one of these two pixels is
        // filled each time.
        EXPECT_EQ (image.getPixelAt (4, 7).getAlpha() > 128, expanded);
        EXPECT_EQ (image.getPixelAt (6, 11).getAlpha() > 128, ! expanded);
    }
}
