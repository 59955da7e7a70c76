// Framework widgets still work with our framework changes applied: menus, sliders, text and combo
// boxes, driven through the X server where the widget polls the real pointer.

#include "toolkit/SxComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using juce::Component;
using juce::PopupMenu;
using tessaly::test::pumpUntil;

namespace
{
// Opens a three-item menu on mouse down and keeps the id of the picked item. The menu is
// asynchronous, so mouseDown returns at once and the tests pump messages until chosen changes. It
// starts at -1 because JUCE reports 0 for a menu dismissed without a pick.
struct MenuOpener : public Component
{
    MenuOpener() : Component ("menuOpener") {}
    void mouseDown (const juce::MouseEvent&) override
    {
        PopupMenu menu;
        menu.addItem (1, "First");
        menu.addItem (2, "Second");
        menu.addItem (3, "Third");
        menu.showMenuAsync (PopupMenu::Options().withTargetComponent (this).withMinimumWidth (150),
                            [this] (int result) { chosen = result; });
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgrey); }
    int chosen = -1;
};

class StockWidgetsXvfb : public tessaly::test::DesktopHostTest
{
protected:
    // Brings the main component to the front and gives messages 100 ms to settle, since real
    // pointer events go to whatever lies on top at that spot. If the base set-up did not start,
    // main may be unset and is left alone, which is also why TearDown checks it for null.
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        main->toFront (true);
        tessaly::test::pumpFor (100);
    }

    void TearDown() override
    {
        // Menus are desktop windows of their own, not children of main, so they are dismissed
        // separately, and the short pump lets them close before the host is torn down.
        // removeAllChildren only detaches components and deletes nothing.
        PopupMenu::dismissAllActiveMenus();
        tessaly::test::pumpFor (50);
        if (main != nullptr)
            main->removeAllChildren();
        DesktopHostTest::TearDown();
    }

    // The item's centre on screen, found from the open menu window.
    static juce::Point<int> itemOnScreen (int index)
    {
        // The index counts the menu window's child components from 0, while item ids start at 1:
        // index 1 is the item with id 2. A menu with too few children is passed over. Without a
        // match the result is the origin, which callers can test for.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        {
            auto* c = juce::Desktop::getInstance().getComponent (i);

            if (c != nullptr && c->isShowing() && c->getName() == "menu" && c->getNumChildComponents() > index)
                return c->getChildComponent (index)->getScreenBounds().getCentre();
        }

        return {};
    }

    // JUCE runs an open popup menu as a modal component named "menu", so the current modal
    // component tells whether one is up. The function is static so that it can be handed to
    // pumpUntil as it is.
    static bool menuIsOpen()
    {
        auto* modal = Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
    }
};

TEST_F (StockWidgetsXvfb, PopupMenuPickByPressDragRelease)
{
    MenuOpener opener;
    main->addAndMakeVisible (opener);
    opener.setBounds (20, 20, 150, 30);
    tessaly::test::pumpFor (50);

    // The button stays down from here until realButton (false), so the menu opens under a held
    // press and the release over an item makes the pick.
    ui.realPress (opener, { 20, 15 });
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300); // the menu ignores releases in its first 250 ms
    const auto second = itemOnScreen (1);
    ASSERT_NE (second, juce::Point<int>());
    // Two moves, the first ending two pixels above the centre, give the menu pointer motion near
    // the item before the button changes.
    ui.realMoveTo (second + juce::Point<int> (0, -2));
    ui.realMoveTo (second);
    ui.realButton (false);

    EXPECT_TRUE (pumpUntil ([&] { return opener.chosen == 2; }, 3000)) << "chosen " << opener.chosen;
}

TEST_F (StockWidgetsXvfb, PopupMenuPickByClickThenClick)
{
    MenuOpener opener;
    main->addAndMakeVisible (opener);
    opener.setBounds (20, 20, 150, 30);
    tessaly::test::pumpFor (50);

    ui.realClick (opener, { 20, 15 });
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    // Waits out the same 250 ms as above, so that the second click's release counts as a pick.
    tessaly::test::pumpFor (300);
    EXPECT_TRUE (menuIsOpen()) << "a quick click leaves the menu open";
    const auto third = itemOnScreen (2);
    ui.realMoveTo (third + juce::Point<int> (0, -2));
    ui.realMoveTo (third);
    ui.realButton (true);
    ui.realButton (false);

    EXPECT_TRUE (pumpUntil ([&] { return opener.chosen == 3; }, 3000)) << "chosen " << opener.chosen;
}

TEST_F (StockWidgetsXvfb, MenuBarOpensAndPicks)
{
    // Ids are the menu's index times 10 plus the item's place, so a pick tells which menu it came
    // from: "Close" under "Edit", index 1, is 12, while under "File" it would be 2.
    struct Model : public juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override { return { "File", "Edit" }; }
        PopupMenu getMenuForIndex (int index, const juce::String&) override
        {
            PopupMenu m;
            m.addItem (index * 10 + 1, "Open");
            m.addItem (index * 10 + 2, "Close");
            return m;
        }
        void menuItemSelected (int id, int) override { picked = id; }
        int picked = 0;
    } model;

    juce::MenuBarComponent bar (&model);
    main->addAndMakeVisible (bar);
    bar.setBounds (0, 0, 400, 24);
    tessaly::test::pumpFor (50);

    ui.realClick (bar, { 60, 12 }); // "Edit" follows "File"
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300);
    const auto close = itemOnScreen (1);
    ui.realMoveTo (close + juce::Point<int> (0, -2));
    ui.realMoveTo (close);
    ui.realButton (true);
    ui.realButton (false);

    EXPECT_TRUE (pumpUntil ([&] { return model.picked == 12; }, 3000)) << "picked " << model.picked;
    bar.setModel (nullptr);
}

TEST_F (StockWidgetsXvfb, SliderFollowsADrag)
{
    // Without a text box the track can use the whole width, so x 150 of 300 is near the value 50.
    // The limits of 35 and 65 leave room for the margins the look puts at the track's ends.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0);
    slider.setValue (0.0);
    main->addAndMakeVisible (slider);
    slider.setBounds (20, 100, 300, 30);
    tessaly::test::pumpFor (50);

    ui.pressDragRelease (slider, { 12, 15 }, { 150, 15 });

    EXPECT_GT (slider.getValue(), 35.0);
    EXPECT_LT (slider.getValue(), 65.0);
}

TEST_F (StockWidgetsXvfb, TextEditorTakesTypedText)
{
    juce::TextEditor editor;
    main->addAndMakeVisible (editor);
    editor.setBounds (20, 150, 300, 30);
    tessaly::test::pumpFor (50);

    ui.click (editor, { 10, 10 });
    // Focus may arrive from the window system some time after the click, so typing waits for it.
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (false); }, 2000));
    ui.type (editor, "abc");

    EXPECT_EQ (editor.getText(), "abc");
}

TEST_F (StockWidgetsXvfb, ComboBoxOpensAndPicks)
{
    juce::ComboBox combo;
    combo.addItem ("One", 1);
    combo.addItem ("Two", 2);
    combo.addItem ("Three", 3);
    main->addAndMakeVisible (combo);
    combo.setBounds (20, 200, 200, 28);
    tessaly::test::pumpFor (50);

    ui.realClick (combo, { 50, 14 });
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300);
    // The list opens as a popup menu too, so the same helpers find it. Its second row is "Two",
    // with id 2.
    const auto two = itemOnScreen (1);
    ui.realMoveTo (two + juce::Point<int> (0, -2));
    ui.realMoveTo (two);
    ui.realButton (true);
    ui.realButton (false);

    EXPECT_TRUE (pumpUntil ([&] { return combo.getSelectedId() == 2; }, 3000)) << combo.getSelectedId();
}
} // namespace
