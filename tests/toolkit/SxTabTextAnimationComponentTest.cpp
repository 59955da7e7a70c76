/*
 * Checks a text bubble that appears above a tab, stays for a while, fades and deletes itself. The
 * bubble is placed in the host's main component, and each test sets the message before positioning
 * because the width follows from the text. show starts the fade-out timer, that timer's callback
 * starts the delete timer, and the second callback destroys the object. The tests cover placement,
 * then the timeline stepped by hand, then the same timeline in real time.
 */
#include "toolkit/SxTabTextAnimationComponent.h"
#include "toolkit/SxLabel.h"

#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"

#include <gtest/gtest.h>

namespace
{
// A tab-sized target in the settings column, at x within the main component.
struct Target
{
    Target (tessaly::test::RecordingHost& host, int x)
    {
        host.getMainComponent()->addAndMakeVisible (tab);
        // The tab is 24 wide with its top at 300, so a tab at x has its centre at x + 12. The
        // expected bubble positions are worked out from these numbers.
        tab.setBounds (x, 300, 24, 24);
    }
    ~Target()
    {
        // The parent is looked up at the end, so nothing is done if the tab has already been
        // detached.
        if (auto* parent = tab.getParentComponent())
            parent->removeChildComponent (&tab);
    }
    juce::Component tab;
};
} // namespace

TEST (SxTabTextAnimationComponent, BubbleIsAsWideAsItsTextAndStaysInsideTheMainComponent)
{
    tessaly::test::RecordingHost host;
    auto* main = host.getMainComponent();
    const int children = main->getNumChildComponents();

    struct Case
    {
        const char* text;
        int tabX;
    };

    // x = 500 leaves room on both sides, 990 pushes the bubble against the right edge, and 0 would
    // put its left part outside. The empty text gives the smallest width.
    for (const auto& k : { Case { "", 500 }, Case { "Layer Settings", 500 }, Case { "Layer Settings", 990 },
                           Case { "Layer Settings", 0 } })
    {
        SCOPED_TRACE (juce::String (k.text) + " at " + juce::String (k.tabX));
        Target target (host, k.tabX);
        auto* bubble = new SxTabTextAnimationComponent();
        // Two children are added: the target tab and the bubble.
        ASSERT_EQ (main->getNumChildComponents(), children + 2);
        EXPECT_EQ (bubble->getBubble()->getParentComponent(), main);

        bubble->setMessage (k.text);
        bubble->positionAbove (&target.tab, -5);

        const auto b = bubble->getBubble()->getBounds();
        EXPECT_EQ (b.getWidth(), bubble->getLabel()->getTextWidth() + 30);
        EXPECT_EQ (b.getHeight(), 20);
        // The tab's top at 300, the offset of -5 passed to positionAbove and 4 more pixels put the
        // bottom at 291.
        EXPECT_EQ (b.getBottom(), 300 - 5 - 4);
        EXPECT_GE (b.getX(), 0);
        EXPECT_LE (b.getRight(), main->getWidth());
        if (juce::String (k.text).isEmpty())
        {
            EXPECT_EQ (b.getWidth(), 35) << "an empty text: the label's border and the 30";
        }
        if (k.tabX == 500)
        {
            EXPECT_EQ (b.getCentreX(), 512);
        }
        if (k.tabX == 990)
        {
            EXPECT_EQ (b.getRight(), main->getWidth()) << "pulled left to end at the edge";
        }
        if (k.tabX == 0)
        {
            EXPECT_EQ (b.getX(), 0);
        }
        // Halving whole pixel widths can lose half a pixel, so a difference of 1 is accepted.
        EXPECT_NEAR (bubble->getLabel()->getBounds().getCentreX(), b.getWidth() / 2, 1) << "label re-centred";

        // show was not called, so no timer is going to delete the object and the test has to.
        delete bubble;
        EXPECT_EQ (main->getNumChildComponents(), children + 1) << "the bubble goes with it";
    }
}

TEST (SxTabTextAnimationComponent, TimelineStepsAndDeletion)
{
    tessaly::test::RecordingHost host;
    auto* main = host.getMainComponent();
    const int children = main->getNumChildComponents();
    Target target (host, 400);

    // The object deletes itself, and a SafePointer turns null when that happens. A raw pointer
    // would dangle.
    juce::Component::SafePointer<SxTabTextAnimationComponent> bubble (new SxTabTextAnimationComponent());
    bubble->setMessage ("Lights");
    bubble->positionAbove (&target.tab, -5);
    bubble->show (300);

    EXPECT_TRUE (bubble->getBubble()->isVisible());
    EXPECT_TRUE (bubble->isTimerRunning (SxTabTextAnimationComponent::fadeOutTimer));
    // 300 for the fade-in and 1000 of standing time make 1300 milliseconds.
    EXPECT_EQ (bubble->getTimerInterval (SxTabTextAnimationComponent::fadeOutTimer), 300 + 1000);
    EXPECT_FALSE (bubble->isFadingOut);

    // Calling the callback directly steps the timeline without waiting. It has to stop its own
    // timer, or the fade would start again, and it starts the delete timer at 300 + 50 = 350.
    bubble->timerCallback (SxTabTextAnimationComponent::fadeOutTimer);
    EXPECT_TRUE (bubble->isFadingOut);
    EXPECT_FALSE (bubble->isTimerRunning (SxTabTextAnimationComponent::fadeOutTimer));
    EXPECT_EQ (bubble->getTimerInterval (SxTabTextAnimationComponent::deleteTimer), 300 + 50);
    EXPECT_FALSE (bubble->getBubble()->isVisible());

    // This call destroys the object, so from here on only the SafePointer may be used.
    bubble->timerCallback (SxTabTextAnimationComponent::deleteTimer);
    EXPECT_EQ (bubble.getComponent(), nullptr);
    tessaly::test::pumpFor (20);
    EXPECT_EQ (main->getNumChildComponents(), children + 1) << "only the target is left";
}

TEST (SxTabTextAnimationComponentXvfb, RealTimeTimelineRunsInOrderAndEndsDeleted)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());
    Target target (host, 400);
    auto* main = host.getMainComponent();
    // Counted with the target already in place, so the final check expects this same number, not
    // one more as in the stepped test.
    const int children = main->getNumChildComponents();

    juce::Component::SafePointer<SxTabTextAnimationComponent> bubble (new SxTabTextAnimationComponent());
    bubble->setMessage ("Lights");
    bubble->positionAbove (&target.tab, -5);
    const double start = juce::Time::getMillisecondCounterHiRes();
    bubble->show (300);

    // Zero means not seen yet, and each time is stored just once, at the first poll that finds its
    // condition true.
    double fadedIn = 0, fadingOut = 0, gone = 0;
    ASSERT_TRUE (tessaly::test::pumpUntil (
        [&]
        {
            const double now = juce::Time::getMillisecondCounterHiRes() - start;
            // The null test comes first because the checks below it use the bubble. It also ends
            // the wait; otherwise pumpUntil gives up after its limit of 5000.
            if (bubble == nullptr)
            {
                gone = now;
                return true;
            }
            if (fadedIn == 0 && bubble->getBubble()->getAlpha() == 1.0f)
                fadedIn = now;
            if (fadingOut == 0 && bubble->isFadingOut)
                fadingOut = now;
            return false;
        },
        5000));

    // Order, and the times within a tolerance: the framework's timer thread counts from its own last
    // wake-up, so a timer may fire a few tens of milliseconds early as well as late.
    EXPECT_GT (fadedIn, 200.0);
    EXPECT_LT (fadedIn, fadingOut);
    EXPECT_LT (fadingOut, gone);
    EXPECT_NEAR (fadingOut, 1300.0, 150.0);
    // 1300 until the fade-out plus 350 until the deletion gives 1650. Two timers in a row add up
    // their errors, so the tolerance is wider than for the first.
    EXPECT_NEAR (gone, 1650.0, 250.0);
    EXPECT_EQ (main->getNumChildComponents(), children);
}
