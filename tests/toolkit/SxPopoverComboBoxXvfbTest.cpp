// The pop-over list through the main window's peer: its size and scrolling, choosing, dismissal, headings,
// and owners that delete the list while it reports.

#include "toolkit/SxImageButton.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxScroller.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using tessaly::test::pumpFor;
using tessaly::test::pumpUntil;

namespace
{
// Owns the list and logs its reports in order. With deleteWhenTold set it destroys the list from
// inside the callback, so the list must not touch itself once the callback returns.
struct ListOwner : public SxPopoverComboBoxCallback
{
    void popoverItemChosen (SxPopoverComboBox* popover, int index) override
    {
        events.add ("chosen " + String (index));
        // Has to come before the reset below, after which there would be no list to compare with.
        if (popover != list.get())
            events.add ("from a stranger");
        if (deleteWhenTold)
            list.reset();
    }

    void popoverClosed (SxPopoverComboBox*) override
    {
        events.add ("closed");
        if (deleteWhenTold)
            list.reset();
    }

    StringArray events;
    bool deleteWhenTold = false;
    std::unique_ptr<SxPopoverComboBox> list;
};

struct Outside : public Component
{
};

class SxPopoverComboBoxXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        main->addAndMakeVisible (anchor);
        anchor.setBounds (300, 60, 80, 24);
        main->addAndMakeVisible (outside);
        outside.setBounds (20, 500, 150, 150);
        pumpFor (50);
    }

    // The list goes first, while the window its call-out lives in still exists. The anchor and the
    // outside area are members of this fixture, so main gives them up before it is torn down. It
    // is null when start-up failed.
    void TearDown() override
    {
        owner.list.reset();
        if (main != nullptr)
            main->removeAllChildren();
        DesktopHostTest::TearDown();
    }

    SxPopoverComboBox& make (const StringArray& rows, int maxHeight = 400, bool verticalOnly = true)
    {
        // Replacing the owner's list destroys the one before it, so a reference from an earlier
        // call is no longer valid.
        owner.list = std::make_unique<SxPopoverComboBox> ("list", 200, maxHeight, verticalOnly);
        owner.list->callback = &owner;
        for (auto& text : rows)
            owner.list->addItem (text, 15.0f, Colours::white);
        return *owner.list;
    }

    // The index must belong to an existing row, since the pointer is used unchecked.
    SxImageButton& row (int index) { return *owner.list->getRowButton (index); }

    Component anchor;
    Outside outside;
    ListOwner owner;
};
} // namespace

TEST_F (SxPopoverComboBoxXvfb, RowsAreNamedAndTheListIsAsHighAsItsRowsUpToTheMaximum)
{
    if (! startedUp())
        return;

    struct Case
    {
        int maxHeight, expectedHeight;
    };

    // Three rows of 35 need 105. A maximum of 400 leaves the list at 105, while 70 cuts the
    // visible part to 70. The content stays 105 high in both cases and scrolls.
    for (const auto& c : { Case { 400, 105 }, Case { 70, 70 } })
    {
        SCOPED_TRACE (c.maxHeight);
        auto& list = make ({ "Photo", "Texture", "Pattern" }, c.maxHeight);
        list.showPopover (&anchor);
        ASSERT_NE (list.callOut, nullptr);

        EXPECT_EQ (list.scroller->getName(), "SxPopoverComponentScroller");
        EXPECT_EQ (list.scroller->getHeight(), c.expectedHeight);
        EXPECT_EQ (list.scroller->getWidth(), 200);
        EXPECT_EQ (list.listContent->getName(), "SxLayoutComponentScrollerInsideComponent");
        EXPECT_EQ (list.listContent->getHeight(), 105);
        EXPECT_FALSE (list.scroller->isHorizontalScrollBarShown());
        EXPECT_EQ (list.scroller->getScrollBarThickness(), 10);
        EXPECT_TRUE (list.callOut->isCurrentlyModal());
        EXPECT_TRUE (host->calls.contains ("beginModalPanel(unnamed, 0)"));

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (row (i).getName(), String (i));
            // Rows are 32 high but start every 35, which leaves a gap of 3 below each. The last
            // gap counts towards the content height as well.
            EXPECT_EQ (row (i).getBounds(), Rectangle<int> (0, i * 35, 200, 32));
            ASSERT_EQ (row (i).getNumChildComponents(), 1);
            EXPECT_EQ (row (i).getChildComponent (0)->getName(), "popovercomboBoxLabel" + String (i));
        }
        EXPECT_EQ (list.getItemText (1), "Texture");

        owner.list.reset();
        EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0) << "deleting an open list ends its call-out";
    }
}

TEST_F (SxPopoverComboBoxXvfb, ADragScrollsTheListAndChoosesNothing)
{
    if (! startedUp())
        return;

    auto& list = make ({ "One", "Two", "Three" }, 70);
    list.showPopover (&anchor);
    ASSERT_NE (list.callOut, nullptr);
    pumpFor (50);

    // The drag moves up by 18 pixels and ends inside the same row, where a plain button would
    // count it as a click. The content is 105 high in a view of 70, so there are 35 pixels to
    // scroll.
    ui.pressDragRelease (row (1), { 100, 20 }, { 100, 2 });
    pumpFor (50);

    EXPECT_GT (list.scroller->getViewPositionY(), 0);
    EXPECT_TRUE (owner.events.isEmpty()) << owner.events.joinIntoString ("; ");
    EXPECT_NE (list.callOut, nullptr);
}

TEST_F (SxPopoverComboBoxXvfb, ChoosingReportsTheIndexAfterClosingAndADismissalOnlyCloses)
{
    if (! startedUp())
        return;

    // Both rounds run the same steps, once with an owner that keeps the list and once with one
    // that deletes it during the report.
    for (const bool deleteWhenTold : { false, true })
    {
        SCOPED_TRACE (deleteWhenTold ? "deleted when told" : "kept");

        auto& chosen = make ({ "One", "Two", "Three" });
        owner.deleteWhenTold = deleteWhenTold;
        // Cleared so that the single endModalPanel counted below belongs to this opening alone.
        host->calls.clear();
        chosen.showPopover (&anchor);
        pumpFor (30);
        ui.click (row (1), { 100, 16 });
        pumpFor (30);

        // A choice is reported by itself, with no "closed" event before or after it.
        EXPECT_EQ (owner.events, StringArray ("chosen 1"));
        EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
        EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
        // In the deleting round the owner no longer has a list, so there is nothing to look into.
        if (! deleteWhenTold)
        {
            EXPECT_EQ (owner.list->callOut, nullptr);
        }

        owner.events.clear();
        host->calls.clear();
        auto& dismissed = make ({ "One", "Two" });
        dismissed.showPopover (&anchor);
        pumpFor (30);
        // A click on another component only dismisses the list: one "closed" event, no index, and
        // the modal state ends once.
        ui.click (outside, { 20, 20 });
        pumpFor (30);

        EXPECT_EQ (owner.events, StringArray ("closed"));
        EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
        EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
        if (! deleteWhenTold)
        {
            EXPECT_EQ (owner.list->callOut, nullptr) << "the dismissed call-out is deleted too";
        }

        owner.events.clear();
        owner.list.reset();
    }
}

TEST_F (SxPopoverComboBoxXvfb, HeadingsLookLikeRowsButCannotBeChosen)
{
    if (! startedUp())
        return;

    auto& list = make ({ "Same", "Other", "Same" });
    list.addDisabledItem ("Heading", 15.0f, Colours::white);
    list.addItem ("Heading", 15.0f, Colours::white);
    // Items are addressed by their text, not by index, so both rows called "Same" change together
    // and "Other" is left alone.
    list.setItemEnabled ("Same", false);
    EXPECT_FALSE (row (0).isEnabled());
    EXPECT_TRUE (row (1).isEnabled());
    EXPECT_FALSE (row (2).isEnabled());
    list.setItemEnabled ("Same", true);
    EXPECT_TRUE (row (0).isEnabled() && row (2).isEnabled()) << "every row with that text";

    list.showPopover (&anchor);
    pumpFor (30);
    // Rows 3 and 4 have the same caption and style and differ only in being enabled, so their
    // pictures must match exactly.
    const auto heading = tessaly::test::renderWithSoftwareRenderer (row (3));
    const auto enabled = tessaly::test::renderWithSoftwareRenderer (row (4));
    ASSERT_EQ (heading.getBounds(), enabled.getBounds());

    int differing = 0, drawn = 0;
    for (int y = 0; y < heading.getHeight(); ++y)
        for (int x = 0; x < heading.getWidth(); ++x)
        {
            differing += heading.getPixelAt (x, y) != enabled.getPixelAt (x, y) ? 1 : 0;
            // Two blank pictures would match too, so the visible pixels are counted to show that
            // there is something to compare.
            drawn += heading.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (drawn, 20) << "the caption is drawn";

    // Row 3 starts at 3 * 35 = 105. Scrolling towards it makes sure that the click reaches the
    // heading.
    list.scroller->setViewPosition (0, 3 * 35);
    pumpFor (30);
    ui.click (row (3), { 100, 16 });
    pumpFor (30);
    EXPECT_TRUE (owner.events.isEmpty());
    // A click on a heading neither chooses nor dismisses, and the list remains open.
    EXPECT_NE (list.callOut, nullptr);
}

TEST_F (SxPopoverComboBoxXvfb, AnEmptyListOpensNothingAndReportsClosedLater)
{
    if (! startedUp())
        return;

    auto& list = make ({});
    list.showPopover (&anchor);
    EXPECT_EQ (list.callOut, nullptr);
    EXPECT_TRUE (owner.events.isEmpty()) << "not from inside showPopover";
    // The report comes through the message loop after showPopover has returned, so an owner that
    // deletes the list when told does not do so inside that call.
    EXPECT_TRUE (pumpUntil ([&] { return owner.events.size() == 1; }, 2000));
    EXPECT_EQ (owner.events, StringArray ("closed"));
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (SxPopoverComboBoxXvfb, VerticalOnlyOpensBelowAButtonAtTheRightEdge)
{
    if (! startedUp())
        return;

    // Beside the right edge a stock box would open to the left of the button (more room there).
    anchor.setBounds (main->getWidth() - 80, 300, 36, 24);
    // Nine rows of 35 make 315, exactly the maximum, so the list is tall but needs no scrolling.
    auto& list = make ({ "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine" }, 315, true);
    list.showPopover (&anchor);
    ASSERT_NE (list.callOut, nullptr);

    // The call-out's bounds are relative to the main window and the anchor's to main, so they are
    // converted before comparing.
    const auto box = main->getLocalArea (host->getMainWindow(), list.callOut->getBounds());
    // A box opened to the left would end before the button's centre.
    EXPECT_GE (box.getRight(), anchor.getBounds().getCentreX()) << box.toString();
    // The call-out's bounds include its border, so the box may start higher than the button's
    // bottom edge by that much.
    EXPECT_GE (box.getY(), anchor.getBottom() - list.callOut->getBorderSize()) << "below the button";
}

TEST_F (SxPopoverComboBoxXvfb, OpenListSnapshot)
{
    if (! startedUp())
        return;

    auto& list = make ({ "Photo Layer", "Texture Layer", "Pattern Layer", "Text Layer" });
    list.addDisabledItem ("Effects", 13.0f, Colour (180, 180, 180));
    list.addItem ("Puzzle", 15.0f, Colours::white);
    list.showPopover (&anchor);
    ASSERT_NE (list.callOut, nullptr);
    pumpFor (50);
    // Moves without pressing, which highlights the row and chooses nothing.
    ui.move (row (1), { 100, 16 });
    pumpFor (50);

    tessaly::test::writeSnapshot (*list.callOut, "popover-list.png");
    const auto image = tessaly::test::renderWithSoftwareRenderer (*list.callOut);
    // The same spot, (5, 5), is taken in the hovered row and in its idle neighbour, so that the
    // highlight is what sets the two pixels apart.
    const auto hovered = list.callOut->getLocalArea (&row (1), Rectangle<int> (5, 5, 1, 1)).getPosition();
    const auto idle = list.callOut->getLocalArea (&row (2), Rectangle<int> (5, 5, 1, 1)).getPosition();
    EXPECT_GT (image.getPixelAt (hovered.x, hovered.y).getBrightness(),
               image.getPixelAt (idle.x, idle.y).getBrightness())
        << "the hovered row is highlighted";
}
