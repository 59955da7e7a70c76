// The toolkit combo box's own menu, through the main window's peer: picks reach the selection rule,
// and the box opens again after a pick.

#include "toolkit/SxComboBox.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using tessaly::test::pumpUntil;

namespace
{
// Fixture that places the combo box in the host's main component and counts its change messages,
// so a test can check both the selected id and how often it was reported.
class SxComboBoxXvfb : public tessaly::test::DesktopHostTest, private ComboBox::Listener
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        // TearDown still runs after a failed start, so it has to cope with a missing main
        // component, and each test repeats this check before touching the box.
        if (! startedUp())
            return;

        // Ids count up from 1, so "DejaVu Sans" is id 2 and "Screen" is id 3, one more than the
        // zero-based index that itemOnScreen takes.
        box.addItemList ({ "Normal", "DejaVu Sans", "Screen" }, 1);
        box.addListener (this);
        main->addAndMakeVisible (box);
        box.setBounds (20, 200, 200, 28);
        main->toFront (true);
        tessaly::test::pumpFor (100);
    }

    void TearDown() override
    {
        // An open menu is dismissed and given time to close before the box leaves its parent. The
        // box is a member of the fixture, so it is detached before the base class shuts the host
        // down.
        PopupMenu::dismissAllActiveMenus();
        tessaly::test::pumpFor (50);
        box.removeListener (this);
        if (main != nullptr)
            main->removeChildComponent (&box);
        DesktopHostTest::TearDown();
    }

    void comboBoxChanged (ComboBox*) override { ++messages; }

    // Finds the menu among the desktop's top-level windows by name and returns the screen centre
    // of one of its children. With no such menu showing it returns the point 0, 0.
    static Point<int> itemOnScreen (int index)
    {
        for (int i = Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = Desktop::getInstance().getComponent (i))
                if (c->isShowing() && c->getName() == "menu" && c->getNumChildComponents() > index)
                    return c->getChildComponent (index)->getScreenBounds().getCentre();
        return {};
    }

    static bool menuIsOpen()
    {
        auto* modal = Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
    }

    SxComboBox box { "blend" };
    int messages = 0;
};

TEST_F (SxComboBoxXvfb, APressDragReleasePickTellsAndTheNextClickOpensAgain)
{
    if (! startedUp())
        return;

    // The button stays down while the menu opens and is let go over the second item, so one press,
    // drag and release makes the whole pick.
    ui.realPress (box, { 50, 14 });
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300);
    const auto second = itemOnScreen (1);
    ui.realMoveTo (second + Point<int> (0, -2));
    ui.realMoveTo (second);
    ui.realButton (false);

    // The user's first pick from nothing is reported, and the label takes the item's typeface.
    ASSERT_TRUE (pumpUntil ([&] { return box.getSelectedId() == 2 && messages == 1; }, 3000))
        << box.getSelectedId() << " " << messages;
    EXPECT_EQ (box.getTextLabel()->getFont().getTypefaceName(), "DejaVu Sans");
    EXPECT_FALSE (box.isPopupActive());

    tessaly::test::pumpFor (100);
    // This time a full click leaves the menu open, and a separate press and release on the third
    // item makes the pick.
    ui.realClick (box, { 50, 14 });
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300);
    const auto third = itemOnScreen (2);
    ui.realMoveTo (third + Point<int> (0, -2));
    ui.realMoveTo (third);
    ui.realButton (true);
    ui.realButton (false);
    EXPECT_TRUE (pumpUntil ([&] { return box.getSelectedId() == 3 && messages == 2; }, 3000))
        << box.getSelectedId() << " " << messages;
}
TEST_F (SxComboBoxXvfb, OpenMenuSnapshot)
{
    if (! startedUp())
        return;

    box.setSelectedId (2, dontSendNotification);
    box.showPopup();
    ASSERT_TRUE (pumpUntil (menuIsOpen, 3000));
    tessaly::test::pumpFor (300);
    ui.realMoveTo (itemOnScreen (2));
    tessaly::test::pumpFor (200);

    auto* menu = Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    const auto image = tessaly::test::renderWithSoftwareRenderer (*menu);
    EXPECT_TRUE (tessaly::test::writeSnapshot (*menu, "combo-box-menu.png").existsAsFile());

    // Counts exact colour matches. Over a third of the image must match, which leaves room for
    // text, the highlighted row and edges.
    int plain = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            plain += image.getPixelAt (x, y) == Colour (65, 65, 65) ? 1 : 0;
    EXPECT_GT (plain, image.getWidth() * image.getHeight() / 3) << "the plain dark list background";
}
} // namespace
