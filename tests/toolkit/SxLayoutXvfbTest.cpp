// A settings page in a real window: drag scrolling through the window's peer, and fades of shown rows.
// Also writes the page's snapshots.

#include "toolkit/SxLayoutComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/SettingsPage.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using juce::Component;
using juce::Point;

namespace
{
// Depth-first search: a child's own name is tested before its subtree is entered, and the page
// itself is not tested. The result is null when nothing carries the name, and also when the first
// match is not a button, since the cast then fails.
juce::Button* findButton (Component& page, const juce::String& name)
{
    std::function<Component*(Component&)> find = [&] (Component& c) -> Component*
    {
        for (auto* child : c.getChildren())
        {
            if (child->getName() == name)
                return child;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    return dynamic_cast<juce::Button*> (find (page));
}

class SxLayoutXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        page = tessaly::test::makeSettingsPage (50);
        main->addAndMakeVisible (page.get());
        page->setTopLeftPosition (20, 20);
        button = findButton (*page, "button3");
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use button
        // without checking it again.
        ASSERT_NE (button, nullptr);
        button->onClick = [this] { ++clicks; };
        tessaly::test::pumpFor (50);
    }

    void TearDown() override
    {
        // The parent holds the page as a plain child and does not own it. Deleting the page first
        // lets it detach itself before the base class tears down the host.
        page.reset();
        DesktopHostTest::TearDown();
    }

    SxScroller& scroller() { return *page->getScroller(); }

    std::unique_ptr<SxLayoutComponent> page;
    juce::Button* button = nullptr;
    int clicks = 0;
};

// Eight pixels is the largest movement that still counts as a click; the next test moves one pixel
// more and scrolls.
TEST_F (SxLayoutXvfb, ADragOfEightPixelsNeitherScrollsNorStopsTheClick)
{
    const Point<int> centre { 40, 10 };
    ui.press (*button, centre);
    ui.drag (*button, centre + Point<int> (0, -8));
    ui.release (*button, centre + Point<int> (0, -8));

    EXPECT_EQ (scroller().getViewPositionY(), 0);
    EXPECT_EQ (clicks, 1);
}

TEST_F (SxLayoutXvfb, NinePixelsScrollThroughANestedButtonAndSuppressItsClick)
{
    const Point<int> centre { 40, 10 };
    ui.press (*button, centre);
    // The view moves by the full nine pixels: the distance spent crossing the threshold is not
    // subtracted.
    ui.drag (*button, centre + Point<int> (0, -9));
    EXPECT_EQ (scroller().getViewPositionY(), 9) << "the drag reached the scroller from the nested button";
    tessaly::test::pumpFor (20);
    ui.release (*button, centre + Point<int> (0, -9));

    EXPECT_EQ (clicks, 0);
    EXPECT_TRUE (scroller().isTimerRunning (SxScroller::momentumTimer)) << "0.9 px/ms glides";
    bool self = false, children = false;
    scroller().getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children) << "takes clicks again after the release";
}

// Each step is longer than the nine pixels that scroll vertically, but y stays put, so neither the
// view nor the momentum timer may react.
TEST_F (SxLayoutXvfb, ADragAlongTheOtherAxisNeverScrolls)
{
    const Point<int> centre { 40, 10 };
    ui.press (*button, centre);
    for (int dx = 10; dx <= 60; dx += 10)
        ui.drag (*button, centre + Point<int> (dx, 0));
    ui.release (*button, centre + Point<int> (60, 0));

    EXPECT_EQ (scroller().getViewPosition(), Point<int>());
    EXPECT_FALSE (scroller().isTimerRunning (SxScroller::momentumTimer));
}

TEST_F (SxLayoutXvfb, AHidingRowFadesThroughItsProxy)
{
    auto* row = page->getController()->findComponentByName ("row2");
    auto* below = page->getController()->findComponentByName ("row3");
    ASSERT_NE (row, nullptr);
    // Read before the relayout, because the wait below detects the start of the movement by
    // comparing with it.
    const int belowY = below->getY();

    page->getController()->setRowVisible (row, false);
    page->relayoutAnimated (400, false);

    auto* task = page->getController()->getAnimator().findTaskFor (row);
    ASSERT_NE (task, nullptr);
    EXPECT_NE (task->proxy.getComponent(), nullptr);
    // The row itself is hidden at once; what remains visible during the fade is the task's proxy
    // component.
    EXPECT_FALSE (row->isVisible());

    // Waits for the first sign of movement and then a little longer, so that the snapshot shows
    // the rows between their two positions.
    tessaly::test::pumpUntil ([&] { return below->getY() < belowY; }, 2000);
    tessaly::test::pumpFor (60);
    tessaly::test::writeSnapshot (*page, "settings-page-hiding-row.png");

    // Positions are final once both animators, the controller's and the page's, are idle and no
    // request is queued; checking earlier could read a moving row.
    EXPECT_TRUE (tessaly::test::pumpUntil (
        [&]
        {
            return ! page->getController()->getAnimator().isAnimating() && ! page->getAnimator().isAnimating() &&
                   page->getController()->getNumPendingRequests() == 0;
        },
        3000));
    EXPECT_EQ (below->getY(), row->getY()) << "the next row took its place";
    // The full page is 1705 high, as the snapshot test checks, so losing 34 leaves 1671.
    EXPECT_EQ (page->getInnerComponent()->getHeight(), 1700 - 34 + 5) << "the page shrank by the row";
}

//==============================================================================
TEST (SxLayoutSnapshots, ASettingsPageAtRestMidGlideAndWithPairAndTripleRows)
{
    auto page = tessaly::test::makeSettingsPage (50);
    EXPECT_EQ (page->getInnerComponent()->getHeight(), 1705);
    tessaly::test::writeSnapshot (*page, "settings-page-rest.png");

    auto& scroller = *page->getScroller();
    scroller.speed = 1.5f;
    scroller.direction = 1;
    // The callback is called by hand below, so the glide advances without a message loop. The
    // timer is still started because the later check needs to see that twelve steps have not ended
    // the glide.
    scroller.startTimer (SxScroller::momentumTimer, 30);

    for (int i = 0; i < 12; ++i)
        scroller.timerCallback (SxScroller::momentumTimer);

    EXPECT_GT (scroller.getViewPositionY(), 200);
    EXPECT_TRUE (scroller.isTimerRunning (SxScroller::momentumTimer));
    tessaly::test::writeSnapshot (*page, "settings-page-mid-glide.png");
    scroller.stopTimer (SxScroller::momentumTimer);

    auto mixed = tessaly::test::makeSettingsPage (12, true);
    tessaly::test::writeSnapshot (*mixed, "settings-page-pair-triple.png");
}
} // namespace
