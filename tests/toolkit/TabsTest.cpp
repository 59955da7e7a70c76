/*
 * Tests how a tab bar, a page holder and their pages work together. Bar and holder point at each
 * other, so a tab click changes the holder's page and a page change on the holder moves the bar's
 * selection; the choice goes on to a page memory when the caller asks for that. The pages belong
 * to an array outside both, so the tests also check who deletes what, and in which order. The last
 * test repeats the switching with real clicks in a shown window.
 */
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxTabPageMemory.h"
#include "toolkit/SxTabSegmentController.h"
#include "toolkit/SxTabTextAnimationComponent.h"
#include "toolkit/SxUiImages.h"

#include "PixelChecks.h"
#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
// Keeps the remembered page in a plain field. It starts at -1, with which layoutTabs opens page 0,
// and stores counts the writes so that a test can tell that none happened.
struct Memory : SxTabPageMemory
{
    int getRememberedPanelPage() const override { return remembered; }
    void setRememberedPanelPage (int index) override
    {
        remembered = index;
        ++stores;
    }
    int remembered = -1;
    int stores = 0;
};

// Counts the calls to selectTab before passing them on, which shows whether a page change went
// through the bar at all.
struct CountingBar : SxTabSegmentController
{
    void selectTab (int index, bool notify, bool remember) override
    {
        ++selections;
        SxTabSegmentController::selectTab (index, notify, remember);
    }
    int selections = 0;
};

// A layer's pages, a page holder and a tab bar linked both ways, as the controller links them.
struct Column
{
    explicit Column (int pageCount)
    {
        bar.setSize (256, 40);
        holder.setSize (256, 500);
        holder.tabBar = &bar;
        holder.pageMemory = &memory;
        bar.pageController = &holder;

        for (int i = 0; i < pageCount; ++i)
        {
            auto* page = pages.add (new SxMainTabComponent (1, true));
            // The page's index serves as its name, which turns up again as the name of its tab and
            // the text of its bubble.
            page->setName (juce::String (i));
            holder.addPage (page);
        }

        // Runs last, when the links, the sizes and the pages are in place; after it the bar holds
        // one tab per page and page 0 is selected.
        holder.layoutTabs();
    }

    // Takes the pages out of the holder before the members go. Those are destroyed in reverse
    // order of declaration, holder, bar, pages, memory, so the array outlives the two components
    // that work with its pages.
    ~Column() { holder.clearPages(); }

    Memory memory;
    juce::OwnedArray<SxMainTabComponent> pages; // the layer owns its pages
    CountingBar bar;
    SxMainTabController holder;
};
} // namespace

TEST (SxTabSegmentController, ThreeTabsLayOutWithTheirGapsAndMarkTheSelectedOne)
{
    Column column (3);
    auto& bar = column.bar;
    ASSERT_EQ (bar.getNumTabs(), 3);
    ASSERT_NE (bar.getStrip(), nullptr);
    // Three tabs of 24, two gaps of 14 and half a gap of 7 at either end make 72 + 28 + 14 = 114.
    // Centred in a bar 256 wide, the strip starts at 128 - 57 = 71.
    EXPECT_EQ (bar.getStrip()->getBounds(), Rectangle<int> (128 - 57, 0, 114, 40));
    EXPECT_TRUE (bar.getStrip()->isVisible());

    // The positions are relative to the strip: 7 for the first tab, then 24 + 14 = 38 further each
    // time. The y of 8 centres a tab of 24 in the height of 40.
    const int expectedX[] = { 7, 45, 83 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bar.getTab (i)->getBounds(), Rectangle<int> (expectedX[i], 8, 24, 24));
        EXPECT_EQ (bar.getTab (i)->getName(), juce::String (i));
        EXPECT_EQ (bar.getTab (i)->getParentComponent(), bar.getStrip());
    }

    EXPECT_EQ (bar.selectedTab, bar.getTab (0));
    EXPECT_EQ (column.holder.getCurrentPage(), 0);
    EXPECT_EQ (column.pages[0]->getAlpha(), 1.0f);
    EXPECT_EQ (column.pages[1]->getAlpha(), 0.0f);
    EXPECT_EQ (column.memory.stores, 0) << "laying out does not remember";

    // The dark block spans the selected tab and half a gap either side.
    const auto image = tessaly::test::paintAlone (bar);
    // The block is 24 + 7 + 7 = 38 wide, so it covers x 71 to 108; the pixels at 70 and 109 must
    // stay transparent.
    EXPECT_EQ (image.getPixelAt (71, 2), juce::Colour (52, 52, 52));
    EXPECT_EQ (image.getPixelAt (71 + 37, 39), juce::Colour (52, 52, 52));
    EXPECT_EQ (image.getPixelAt (71 + 38, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (70, 2).getAlpha(), 0);

    bool clicks = true, childClicks = true;
    bar.getTab (0)->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "the selected tab takes no clicks";
    bar.getTab (1)->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks);

    // Laying out again changes nothing.
    auto* strip = bar.getStrip();
    const int selections = bar.selections;
    bar.layoutTabs();
    // The same strip pointer and an unchanged count show that the second layout neither rebuilds
    // the strip nor selects a tab again.
    EXPECT_EQ (bar.getStrip(), strip);
    EXPECT_EQ (bar.selections, selections);
}

TEST (SxTabSegmentController, OnePageShowsNoStripAndNoBlock)
{
    Column column (1);
    ASSERT_NE (column.bar.getStrip(), nullptr);
    EXPECT_FALSE (column.bar.getStrip()->isVisible());
    EXPECT_EQ (column.pages[0]->getAlpha(), 1.0f);

    const auto image = tessaly::test::paintAlone (column.bar);
    // A sample every five pixels is dense enough to hit a block of the 38 pixels that a selected
    // tab gets.
    for (int x = 0; x < 256; x += 5)
        EXPECT_EQ (image.getPixelAt (x, 20).getAlpha(), 0);
}

TEST (SxMainTabController, SwitchingPagesByOpacityAndMemory)
{
    Column column (3);
    auto& holder = column.holder;

    const int selections = column.bar.selections;
    holder.setCurrentPage (0, true);
    EXPECT_EQ (column.bar.selections, selections) << "the current page: not even the bar is touched";

    holder.setCurrentPage (2, true);
    EXPECT_EQ (holder.getCurrentPage(), 2);
    EXPECT_EQ (column.pages[0]->getAlpha(), 0.0f);
    EXPECT_EQ (column.pages[2]->getAlpha(), 1.0f);
    EXPECT_TRUE (column.pages[0]->isVisible()) << "pages switch by opacity, never by visibility";
    EXPECT_EQ (column.memory.remembered, 2);
    EXPECT_EQ (column.bar.selectedTab, column.bar.getTab (2));

    // With false as the second argument the page changes but the memory keeps its 2.
    holder.setCurrentPage (1, false);
    EXPECT_EQ (column.memory.remembered, 2);

    // A page that was not added to the holder is ignored, while one of the holder's own pages is
    // switched to.
    SxMainTabComponent stranger (1, true);
    holder.showPage (&stranger);
    EXPECT_EQ (holder.getCurrentPage(), 1);
    holder.showPage (column.pages[0]);
    EXPECT_EQ (holder.getCurrentPage(), 0);

    // With three tabs the valid indices are 0 to 2, so 3 and -1 leave the page as it is.
    column.bar.selectTab (3, true, true);
    column.bar.selectTab (-1, true, true);
    EXPECT_EQ (holder.getCurrentPage(), 0);

    // The memory is optional: asking to remember without one still switches the page.
    holder.pageMemory = nullptr;
    holder.setCurrentPage (2, true);
    EXPECT_EQ (holder.getCurrentPage(), 2);
}

TEST (SxMainTabController, PagesBelongToTheirLayerAndTabsToTheBar)
{
    // Declared outside the inner block so that the pages outlive both components. Inside it,
    // holder is declared after bar and is therefore destroyed first.
    juce::OwnedArray<SxMainTabComponent> pages;
    {
        SxTabSegmentController bar;
        SxMainTabController holder;
        holder.tabBar = &bar;
        bar.pageController = &holder;
        bar.setSize (256, 40);

        for (int i = 0; i < 2; ++i)
            holder.addPage (pages.add (new SxMainTabComponent (1, true)));

        holder.layoutTabs();
        EXPECT_EQ (pages[0]->getParentComponent(), &holder);

        // A replaced tab that the bar holds is the bar's to delete.
        pages[1]->addHomeTabButton (SxUiImages::get ("tab.home.normal"), SxUiImages::get ("tab.home.pressed"),
                                    SxUiImages::get ("tab.home.pressed"));
        EXPECT_EQ (pages[1]->pageName, "");
    }

    // The holder went first and left the pages alone.
    EXPECT_EQ (pages[0]->getParentComponent(), nullptr);
    EXPECT_EQ (pages[0]->getHomeTabButton(), nullptr) << "the bar deleted the tab it held";
    // This tab replaced the old one after the layout, so the bar did not hold it and it survives
    // the bar.
    EXPECT_NE (pages[1]->getHomeTabButton(), nullptr);

    // Replacing a default tab that no bar holds deletes it (the leak detector would complain).
    SxMainTabComponent page (1, true);
    // A SafePointer turns null when its component is deleted, so it can prove the deletion without
    // touching freed memory.
    juce::Component::SafePointer<SxTabSegmentButton> first (page.getHomeTabButton());
    page.addHomeTabButton (SxUiImages::get ("tab.home.normal"), SxUiImages::get ("tab.home.pressed"),
                           SxUiImages::get ("tab.home.pressed"));
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (page.getHomeTabButton()->getWidth(), 24);
}

// A page switch reaches the page memory (the layer), which may tear the whole column down.
TEST (SxTabSegmentController, ABarDeletedDuringItsOwnTabClickIsNotTouchedAfterwards)
{
    struct Doom : SxTabPageMemory
    {
        int getRememberedPanelPage() const override { return -1; }
        // Empties the holder while the bar is still alive, then deletes the bar although its
        // buttonClicked is still on the call stack.
        void setRememberedPanelPage (int) override
        {
            holder->clearPages();
            delete bar;
            bar = nullptr;
        }
        SxTabSegmentController* bar = nullptr;
        SxMainTabController* holder = nullptr;
    } doom;

    juce::OwnedArray<SxMainTabComponent> pages;
    SxMainTabController holder;
    // Made with new because doom deletes it during the click.
    auto* bar = new SxTabSegmentController();
    bar->setSize (256, 40);
    holder.tabBar = bar;
    holder.pageMemory = &doom;
    bar->pageController = &holder;
    doom.bar = bar;
    doom.holder = &holder;

    for (int i = 0; i < 2; ++i)
        holder.addPage (pages.add (new SxMainTabComponent (1, true)));
    holder.layoutTabs();

    juce::Component::SafePointer<SxTabSegmentButton> tab (bar->getTab (1));
    // The call runs from the bar through the holder to doom, which deletes the bar and the clicked
    // tab with it, and then returns through both. The null in doom.bar proves that the callback
    // was reached.
    bar->buttonClicked (tab.getComponent());
    EXPECT_EQ (doom.bar, nullptr);
    EXPECT_EQ (tab.getComponent(), nullptr);
    // The bar is gone, so the holder must not keep its address when it is destroyed at the end of
    // the test.
    holder.tabBar = nullptr;

    // The bubble of that click still runs its course and deletes itself.
    tessaly::test::pumpFor (1800);
}

TEST (TabsXvfb, ClicksSwitchPagesShowTheBubbleAndReachOnlyTheCurrentPage)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());
    tessaly::test::UiDriver driver;

    Column column (3);
    auto* main = host.getMainComponent();
    main->addAndMakeVisible (column.bar);
    main->addAndMakeVisible (column.holder);
    // Low enough for the bubble to show above the tabs.
    column.bar.setTopLeftPosition (744, 100);
    column.holder.setTopLeftPosition (744, 140);

    // One button per page, all at the same place.
    struct Counting : juce::TextButton
    {
        void clicked() override { ++clicks; }
        int clicks = 0;
    };
    juce::OwnedArray<Counting> buttons;
    for (auto* page : column.pages)
    {
        auto* b = buttons.add (new Counting());
        page->addChildComponent (b);
        b->setVisible (true);
        b->setBounds (20, 100, 100, 30);
    }
    tessaly::test::pumpFor (50);
    // The bubbles become children of main, so a change from this count shows one appearing or
    // leaving.
    const int childrenBefore = main->getNumChildComponents();

    // The point (12, 12) is the middle of a 24 by 24 tab. Page 0 is already current, so this click
    // must not produce a bubble.
    driver.click (*column.bar.getTab (0), { 12, 12 });
    tessaly::test::pumpFor (50);
    EXPECT_EQ (main->getNumChildComponents(), childrenBefore) << "the selected tab takes no clicks";

    driver.click (*column.bar.getTab (1), { 12, 12 });
    tessaly::test::pumpFor (50);
    EXPECT_EQ (column.holder.getCurrentPage(), 1);
    EXPECT_EQ (column.memory.remembered, 1);
    ASSERT_EQ (main->getNumChildComponents(), childrenBefore + 1) << "the bubble";
    // The newest child is the last in the list, and its own first child is the label with the
    // page's name.
    auto* bubble = main->getChildComponent (main->getNumChildComponents() - 1);
    auto* label = dynamic_cast<juce::Label*> (bubble->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "1");
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return bubble->getAlpha() == 1.0f; }, 2000)) << "faded in";
    tessaly::test::writeSnapshot (*main, "tabs-three-with-bubble.png");

    // The three buttons lie on top of each other, so this click would reach another page's button
    // if a page with opacity 0 still took the mouse.
    driver.click (*buttons[1], { 50, 15 });
    tessaly::test::pumpFor (50);
    EXPECT_EQ (buttons[0]->clicks + buttons[2]->clicks, 0);
    EXPECT_EQ (buttons[1]->clicks, 1);

    // Every bubble deletes itself and its picture: nothing hidden stays behind.
    driver.click (*column.bar.getTab (2), { 12, 12 });
    driver.click (*column.bar.getTab (0), { 12, 12 });
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return main->getNumChildComponents() == childrenBefore; }, 4000));

    // The bar and the holder are members of column, so they leave main before column is destroyed.
    main->removeChildComponent (&column.bar);
    main->removeChildComponent (&column.holder);
}
