// The news pop-over in a real window: its geometry, the viewed flags it writes, and what choosing or
// closing it reports.

#include "online/NewsTestSupport.h"

#include "online/SxNewsPopoverComboBox.h"

#include "imaging/SxPlistReader.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace juce;
using namespace tessaly::test;

namespace
{
// Fills a controller by a download from the loopback server, opens its pop-over at a button in a
// real window, and works it with clicks, drags and keys. The tests then compare component bounds,
// the recorder's calls and the stored viewed list. Each id has its own hue, id / 50 of the colour
// circle (7 gives 0.14, 42 gives 0.84), so a row's picture tells which item it shows; ids have to
// stay below 50 for that. Every test calls open first, and returns at once if the window did not
// start.
Colour colourOf (int id) { return Colour::fromHSV ((float) id / 50.0f, 0.6f, 0.9f, 1.0f); }

// Joins two fixtures that have to be set up and taken down by hand in nested order: the window
// first and last, the news sandbox in between.
class NewsPopoverXvfb : public DesktopHostTest, public NewsSandbox
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        // A plain return from SetUp does not keep GoogleTest from running the test body, which is
        // why each test asks startedUp again.
        if (! startedUp())
            return;
        setUpSandbox();

        button = std::make_unique<SxNotifyButton> ("newsButton", SxUiImages::get ("topbar.news"), "News");
        main->addAndMakeVisible (*button);
        // The centre is at x = 725 and the bottom at y = 31; the call-out is measured against
        // both.
        button->setBounds (700, 1, 50, 30);
    }

    void TearDown() override
    {
        // The controller goes before the button at which it opened its pop-over, and the button
        // goes before the window it sits in.
        controller.reset();
        button.reset();
        // TearDown also runs when SetUp returned early, and there may be no main component then.
        if (main != nullptr)
            main->removeAllChildren();
        tearDownSandbox();
        DesktopHostTest::TearDown();
    }

    /** A download of the items (ids in list order), then the pop-over opened at the button. */
    SxNewsPopoverComboBox& open (std::initializer_list<int> ids)
    {
        std::string list;
        for (int id : ids)
        {
            serveItem (id, {}, {}, colourOf (id));
            list += itemLine (id) + "\n";
        }
        serveList (list);

        controller = makeController();
        EXPECT_TRUE (runDownload (*controller));
        // Stands in for a press of the button: the controller is told directly which control
        // changed.
        controller->controlChanged (button.get());
        EXPECT_NE (controller->getPopover(), nullptr);
        pumpFor (50);
        return *controller->getPopover();
    }

    // Gives nullopt, and leaves root alone, when the file holds no readable XML.
    std::optional<SxPropertySet> viewedList (String& root) const
    {
        const auto xml = SxPlistReader::parse (newsFolder().getChildFile ("News.plist").loadFileAsString());
        if (xml == nullptr)
            return std::nullopt;
        root = xml->getTagName();
        SxPropertySet set;
        set.restoreFromPlistXml (*xml);
        return set;
    }

    std::unique_ptr<SxNotifyButton> button;
    std::unique_ptr<SxNewsController> controller;
};
} // namespace

TEST_F (NewsPopoverXvfb, OpeningListsThePicturesUnderTheButtonAndMarksThemSeen)
{
    if (! startedUp())
        return;

    // The list names 7 first, yet 42 is expected in the first row below: the order comes from the
    // ids, not from the list.
    auto& popover = open ({ 7, 42 });
    ASSERT_NE (popover.callOut, nullptr);
    EXPECT_TRUE (popover.callOut->isCurrentlyModal());
    EXPECT_TRUE (host->calls.contains ("beginModalPanel(newsPopoverBox, 0)"));
    EXPECT_EQ (popover.getName(), "newsPopoverBox");
    EXPECT_EQ (popover.listWidth, 375);
    EXPECT_EQ (popover.maxListHeight, 450);
    EXPECT_EQ (popover.rowHeight, 127);

    // Two rows of 127: the container, the scroller and its content all as high as the rows.
    EXPECT_EQ (popover.getContainer()->getBounds().withZeroOrigin(), Rectangle<int> (0, 0, 375, 254));
    EXPECT_EQ (popover.scroller->getName(), "SxPopoverComponentScroller");
    EXPECT_EQ (popover.scroller->getBounds(), Rectangle<int> (0, 0, 375, 254));
    EXPECT_EQ (popover.listContent->getName(), "SxLayoutComponentScrollerInsideComponent");
    EXPECT_EQ (popover.listContent->getBounds().withZeroOrigin(), Rectangle<int> (0, 0, 375, 254));

    // The images have twice the size they are drawn at, like the 750 pixel picture in a row 375
    // wide, so the separator takes up half its image's height.
    const auto separatorHeight = SxUiImages::get ("popover.separator").getHeight() / 2;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        auto* row = popover.getRowButton (i);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->getBounds(), Rectangle<int> (0, i * 127, 375, 127));
        EXPECT_EQ (row->getNormalImage().getWidth(), 750) << "the item's picture";
        ASSERT_EQ (row->getNumChildComponents(), 1);
        EXPECT_EQ (row->getChildComponent (0)->getName(), "popovercomboBoxLabel" + String (i));
        bool found = false;
        for (auto* child : popover.listContent->getChildren())
            if (child->getName() == "newsSeparator" + String (i))
            {
                found = true;
                // One below the row's bottom edge and 3 in from each side: for row 0 that is y =
                // 128 and a width of 375 - 6 = 369.
                EXPECT_EQ (child->getBounds(), Rectangle<int> (3, (i + 1) * 127 + 1, 369, separatorHeight));
            }
        EXPECT_TRUE (found);
    }
    for (auto [row, id] : { std::pair { 0, 42 }, { 1, 7 } })
    {
        const auto pixel = popover.getRowButton (row)->getNormalImage().getPixelAt (100, 60);
        EXPECT_NEAR (pixel.getRed(), colourOf (id).getRed(), 4) << "largest id first: row " << row;
        EXPECT_NEAR (pixel.getGreen(), colourOf (id).getGreen(), 4) << "row " << row;
    }

    // The call-out hangs under the button, its arrow towards it.
    const auto boxArea = main->getLocalArea (popover.callOut, popover.callOut->getLocalBounds());
    // Both areas are turned into coordinates of main, as the button's bounds are given in those.
    const auto listArea = main->getLocalArea (popover.getContainer(), popover.getContainer()->getLocalBounds());
    // The list has to start at y = 31 or lower, and the box has to span x = 725, the middle of the
    // button.
    EXPECT_GE (listArea.getY(), button->getBottom());
    EXPECT_LE (boxArea.getX(), button->getBounds().getCentreX());
    EXPECT_GE (boxArea.getRight(), button->getBounds().getCentreX());

    String root;
    const auto viewed = viewedList (root);
    ASSERT_TRUE (viewed.has_value());
    EXPECT_EQ (root, "KorvaNotificationMaster");
    // The key is the id followed by "Viewed". Both flags are already stored while the list is
    // still open.
    EXPECT_EQ (viewed->getValue ("42Viewed"), "1");
    EXPECT_EQ (viewed->getValue ("7Viewed"), "1");
    EXPECT_EQ (recorder.calls, StringArray ({ "count 2/2" })) << "the badge stays until the list closes";

    writeSnapshot (*popover.callOut, "news-popover-list.png", "online");

    // The next start counts them as seen.
    recorder.calls.clear();
    // Both items are still shown, but their stored flags leave none of them unseen.
    ASSERT_TRUE (runStart());
    EXPECT_EQ (recorder.calls, StringArray ({ "count 2/0" }));
}

TEST_F (NewsPopoverXvfb, ChoosingARowOpensItsPageAndClosingReportsNoneUnseen)
{
    if (! startedUp())
        return;

    // Sorted, the rows are 42, 19 and 7. Row 1 is therefore item 19, although 42 is second in the
    // list.
    auto& popover = open ({ 7, 42, 19 });
    ASSERT_NE (popover.callOut, nullptr);
    recorder.calls.clear();
    ui.click (*popover.getRowButton (1), { 180, 60 });
    ASSERT_TRUE (pumpUntil ([&] { return recorder.calls.size() >= 2; }, 2000));
    // The order is part of the check: the page is opened first, then the count is reported with
    // none unseen.
    EXPECT_EQ (recorder.calls, StringArray ({ "open https://example.org/19", "count 3/0" }));
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);

    // Opened again and dismissed with Escape: no page, none unseen.
    recorder.calls.clear();
    // The same controller opens its list a second time without another download.
    controller->controlChanged (button.get());
    auto* again = controller->getPopover();
    ASSERT_NE (again, nullptr);
    ASSERT_NE (again->callOut, nullptr);
    pumpFor (50);
    ui.key (*again->callOut, KeyPress (KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&] { return ! recorder.calls.isEmpty(); }, 2000));
    EXPECT_EQ (recorder.calls, StringArray ({ "count 3/0" }));
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (NewsPopoverXvfb, ManyItemsScrollInAListOfAtMost450)
{
    if (! startedUp())
        return;

    // Five rows need 5 * 127 = 635, more than the 450 allowed, so the scroller stops at 450 while
    // its content keeps the full height.
    auto& popover = open ({ 1, 2, 3, 4, 5 });
    ASSERT_NE (popover.callOut, nullptr);
    EXPECT_EQ (popover.scroller->getHeight(), 450);
    EXPECT_EQ (popover.listContent->getHeight(), 5 * 127);

    // Moves up by 90 and lets go at y = 10, still inside the 127 high row. Judged by where it
    // starts and ends, this would pass for a click, so only the distance makes it a drag.
    ui.pressDragRelease (*popover.getRowButton (1), { 180, 100 }, { 180, 10 });
    // Leaves time for the scrolling to take effect, and for a row chosen by mistake to be reported
    // before the calls are checked.
    pumpFor (600);
    EXPECT_GT (popover.scroller->getViewPositionY(), 0) << "a drag scrolls";
    EXPECT_EQ (recorder.calls, StringArray ({ "count 5/5" })) << "and chooses nothing";
}
