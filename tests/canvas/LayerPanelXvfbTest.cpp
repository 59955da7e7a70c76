// The layers panel in a real window: clicks on rows, renaming, Ctrl+click, the title buttons' tooltips
// and the real "Reset Layers?" box.

#include "LayerPanelTestSupport.h"

#include "harness/TestHarness.h"
#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLookAndFeel.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// Fixture for the tests below: SetUp puts a background layer and two puzzle layers into the panel
// of a desktop window, and each test then drives it with pointer and key input through ui and
// reads the outcome from the manager, the delegate and the rows.
class LayerPanelXvfb : public DesktopPanelTest
{
protected:
    void SetUp() override
    {
        DesktopPanelTest::SetUp();
        // After a failed start the three layer pointers stay null, so each test body repeats this
        // check before it touches them.
        if (! startedUp())
            return;

        background = f->add (new BackgroundLayer());
        lower = f->add (new PuzzlePiecesPro());
        upper = f->add (new PuzzlePiecesPro());
        f->panel->setBounds (20, 20, 260, 300);
        f->build();
        // Passing true moves the rows to their final places at once. Without it a click could be
        // aimed at a row that is still sliding.
        f->panel->animator.cancelAllAnimations (true);
        pumpFor (50);
    }

    /** A click with a modifier key held: the framework reads keys from its keyboard state, so that holds
        the key for the press and the release. */
    void clickHolding (juce::Component& target, juce::Point<int> at, juce::ModifierKeys::Flags key)
    {
        // The modifier state is global to JUCE, so the old value is put back at the end; otherwise
        // the held key would leak into later clicks.
        const auto before = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (key);
        ui.press (target, at, juce::ModifierKeys (key));
        ui.release (target, at);
        juce::ModifierKeys::currentModifiers = before;
        pumpFor (20);
    }

    /** A point on the row's name label, in the row's coordinates. */
    static juce::Point<int> onLabel (LayerItem& row) { return row.centre->getBounds().getCentre(); }

    BackgroundLayer* background = nullptr;
    PuzzlePiecesPro* lower = nullptr;
    PuzzlePiecesPro* upper = nullptr;
};
} // namespace

TEST_F (LayerPanelXvfb, AClickOnTheLabelSelectsThenEditsAndReturnRenames)
{
    if (! startedUp())
        return;

    auto* row = f->panel->findItemForLayer (lower);
    ui.click (*row, onLabel (*row));
    pumpFor (30);
    EXPECT_EQ (f->manager.getSelectedLayers(), std::vector<Layer*> { lower });
    EXPECT_FALSE (row->getNameLabel()->isBeingEdited()) << "the first click selects only";

    // The row is selected now, so the same click opens the editor. It need not open at once, hence
    // the wait of up to two seconds.
    ui.click (*row, onLabel (*row));
    ASSERT_TRUE (pumpUntil ([&] { return row->getNameLabel()->isBeingEdited(); }, 2000));
    auto* editor = row->getNameLabel()->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // With all the text selected, typing replaces the old name instead of adding to it.
    editor->selectAll();
    ui.type (*row, "Sky");
    ui.key (*row, juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (30);

    EXPECT_FALSE (row->getNameLabel()->isBeingEdited());
    EXPECT_EQ (lower->name, "Sky");
    EXPECT_EQ (row->getNameLabel()->getText(), "Sky");
}

TEST_F (LayerPanelXvfb, AnEditOpenWhileTheRowsAreRebuiltRenamesNothing)
{
    if (! startedUp())
        return;

    auto* row = f->panel->findItemForLayer (upper);
    // Selecting the row through the panel first means that a single click on the label is enough
    // to open the editor.
    f->panel->selectItem (row, false, false);
    ui.click (*row, onLabel (*row));
    ASSERT_TRUE (pumpUntil ([&] { return row->getNameLabel()->isBeingEdited(); }, 2000));
    ui.type (*row, "Lost");

    f->build(); // the row and its label go; the open edit with them
    pumpFor (50);

    EXPECT_TRUE (upper->name.isEmpty());
    // The old row pointer must not be used after the rebuild, so the row is looked up again by its
    // layer.
    auto* rebuilt = f->panel->findItemForLayer (upper);
    ASSERT_NE (rebuilt, nullptr);
    // A layer with an empty name shows this default text, which proves that the typed "Lost"
    // reached neither the layer nor the new label.
    EXPECT_EQ (rebuilt->getNameLabel()->getText(), "Puzzle Pieces");
}

TEST_F (LayerPanelXvfb, CtrlClickTogglesARowInTheSelection)
{
    if (! startedUp())
        return;

    auto* lowerRow = f->panel->findItemForLayer (lower);
    auto* upperRow = f->panel->findItemForLayer (upper);
    // Clicks here avoid the label's centre, because a click on the label of a selected row would
    // start an edit.
    const juce::Point<int> free (235, 30);
    ui.click (*lowerRow, free);
    pumpFor (20);
    EXPECT_EQ (f->manager.getSelectedLayers(), std::vector<Layer*> { lower });

    clickHolding (*upperRow, free, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (f->manager.getSelectedLayers(), (std::vector<Layer*> { lower, upper }));
    // With two layers selected there is no single layer to show, so the delegate is handed null.
    EXPECT_EQ (f->delegate.shown.back(), nullptr);

    clickHolding (*lowerRow, free, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (f->manager.getSelectedLayers(), std::vector<Layer*> { upper });
    EXPECT_EQ (f->delegate.shown.back(), upper);

    // Upper alone is selected before this click. A toggle or a range would keep it in the
    // selection, while a plain click replaces it.
    clickHolding (*lowerRow, free, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (f->manager.getSelectedLayers(), std::vector<Layer*> { lower }) << "shift is a plain click";
}

TEST_F (LayerPanelXvfb, TheTitleButtonsShowTheirTooltips)
{
    if (! startedUp())
        return;

    // Declared before the tooltip window, so it is destroyed after the window that uses it, even
    // when an ASSERT leaves the test early.
    SxMainLookAndFeel lf;
    auto tooltips = std::make_unique<juce::TooltipWindow> (nullptr, 100);
    tooltips->setLookAndFeel (&lf);
    f->toolkit.getMainComponent()->getTopLevelComponent()->toFront (true);

    for (const auto* name : { "addLayerButton", "removeLayerButton", "duplicateLayerButton" })
    {
        auto* button = f->buttonNamed (name);
        ASSERT_NE (button, nullptr);
        // Hiding the tip and parking the pointer in the corner keeps the previous button's tip
        // from satisfying the wait below.
        tooltips->hideTip();
        ui.realMoveTo ({ 0, 0 });
        pumpFor (150);
        // Two moves, both ending inside the button, give it real motion rather than one jump from
        // the corner.
        ui.realMoveTo (button->getScreenBounds().getCentre() + juce::Point<int> (-2, 4));
        ui.realMoveTo (button->getScreenBounds().getCentre() + juce::Point<int> (0, 4));
        ASSERT_TRUE (pumpUntil ([&] { return tooltips->isVisible(); }, 4000)) << name;
        // The expected size is computed from this button's own text, so a tip laid out for a text
        // of another size fails.
        const auto expected = SxMainLookAndFeel::getTooltipSize (button->getTooltip());
        EXPECT_EQ (tooltips->getWidth(), expected.x) << name;
        EXPECT_EQ (tooltips->getHeight(), expected.y) << name;
    }

    tooltips->setLookAndFeel (nullptr);
}

TEST_F (LayerPanelXvfb, TheRealResetBoxOpensAndCancelChangesNothing)
{
    if (! startedUp())
        return;

    f->panel->selectItem (f->panel->findItemForLayer (upper), false, false);
    ui.click (*f->buttonNamed ("duplicateLayerButton"), { 17, 22 });
    // The popover object can exist before its call-out does, so both are awaited before a row is
    // asked for.
    ASSERT_TRUE (pumpUntil ([&] { return f->lastPopover() != nullptr && f->lastPopover()->callOut != nullptr; }, 2000));
    auto* resetRow = f->lastPopover()->getRowButton (1);
    ASSERT_TRUE (pumpUntil ([&] { return resetRow->isShowing(); }, 2000));
    ui.click (*resetRow, resetRow->getLocalBounds().getCentre());

    juce::AlertWindow* box = nullptr;
    // The box opens modally some time after the click. Other modal components may be open too, so
    // the cast picks out the alert window.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
                if (auto* w = dynamic_cast<juce::AlertWindow*> (
                        juce::ModalComponentManager::getInstance()->getModalComponent (i)))
                    box = w;
            return box != nullptr;
        },
        3000));
    EXPECT_EQ (box->getName(), "Reset Layers?");

    // This is a copy, so a change to the manager's list after the click would show in the last
    // comparison.
    const auto stack = f->manager.getLayers();
    juce::Button* cancel = nullptr;
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "Cancel")
            cancel = b;
    ASSERT_NE (cancel, nullptr);
    ui.click (*cancel, cancel->getLocalBounds().getCentre());
    juce::Component::SafePointer<juce::Component> safeBox (box);
    ASSERT_TRUE (pumpUntil ([&] { return safeBox == nullptr || ! safeBox->isShowing(); }, 3000));
    pumpFor (50);

    EXPECT_TRUE (f->host.setupWorkingImageCalls.empty());
    EXPECT_EQ (f->manager.getLayers(), stack);
}
