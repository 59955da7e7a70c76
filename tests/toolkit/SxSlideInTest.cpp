/*
 * Follows a slide-in panel from showPanel to its own deletion. Timer 50 starts the slide into the
 * column and timer 51 then ties the bounds to the parent; closing slides the panel out and starts
 * timer 201 for the button or 200 for a click outside, and that step reports, ends the modal state
 * and deletes the panel. Many tests call these steps by hand, one lets them run in real time, and
 * the last group uses real clicks. Reports and host calls can share one list, so their order can
 * be checked.
 */
#include "toolkit/SxSlideIn.h"

#include "toolkit/SxPanelComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <functional>

using juce::Component;
using tessaly::test::RecordingHost;

namespace
{
// Notes the kind and the time of a report. With a host it also writes into the host's call list,
// which places the report among the modal calls; without one that part is skipped.
struct SlideInReports : public SxSlideInComponentCallback
{
    explicit SlideInReports (RecordingHost* h = nullptr) : host (h) {}

    void slideInClosed (SxSlideInComponent* s) override { report ("closed", s); }
    void slideInDismissed (SxSlideInComponent* s) override { report ("dismissed", s); }

    void report (const juce::String& what, SxSlideInComponent* s)
    {
        if (host != nullptr)
            host->calls.add (what);

        events.add (what);
        times.add (juce::Time::getMillisecondCounterHiRes());

        // Runs last because the hook may delete the panel; nothing after it touches s.
        if (onReport)
            onReport (s);
    }

    RecordingHost* host;
    juce::StringArray events;
    juce::Array<double> times;
    std::function<void (SxSlideInComponent*)> onReport;
};

// Runs the slide-in to rest through its own timer steps.
void settle (SxSlideInComponent& s)
{
    s.timerCallback (50);
    // Passing true moves the panel to its final bounds at once, so step 51 binds a panel that has
    // already arrived.
    s.animator.cancelAllAnimations (true);
    s.timerCallback (51);
}
} // namespace

class SxSlideInTest : public testing::Test
{
protected:
    // The panel deletes itself once closed, and the SafePointer is then null, which makes this
    // delete do nothing. A panel that a test left open is freed here, while the host and the
    // reports still exist.
    void TearDown() override { delete slideIn.getComponent(); }

    SxSlideInComponent* show (bool inTab = false, juce::Component* content = nullptr)
    {
        auto* s = new SxSlideInComponent ("autoGenerate", &reports);
        slideIn = s;
        s->showPanel ("Auto Generate", content, "Apply", inTab);
        return s;
    }

    RecordingHost host;
    SlideInReports reports { &host };
    Component::SafePointer<SxSlideInComponent> slideIn;
};

TEST_F (SxSlideInTest, ShowPanelBuildsItJustRightOfTheColumnAndMakesItModalSilently)
{
    auto* content = new juce::Component ("content");
    auto* s = show (false, content);

    EXPECT_EQ (s->getParentComponent(), host.getEffectControlComponent());
    // The column is 256 wide, so x = 256 places the panel just out of sight beyond its right edge.
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (256, 0, 256, 700));
    EXPECT_EQ (host.calls, juce::StringArray ("beginModalPanel(autoGenerate, 0)"));
    EXPECT_TRUE (s->isCurrentlyModal());
    EXPECT_FALSE (host.isAlertSoundEnabled());

    EXPECT_EQ (s->getPanel()->getTitle(), "Auto Generate");
    EXPECT_EQ (s->getPanel()->getBounds(), s->getLocalBounds());
    EXPECT_EQ (s->getContentHolder()->getName(), "PanelInsideComponent");
    EXPECT_EQ (s->getContentHolder()->getBounds(), juce::Rectangle<int> (0, 33, 256, 700 - 33 - 33));
    EXPECT_EQ (content->getParentComponent(), s->getContentHolder());
    EXPECT_EQ (s->getCloseButton()->getName(), "closeButton");
    // Centred across the panel, (256 - 100) / 2 = 78, and 3 px below row 667, where the content
    // holder ends.
    EXPECT_EQ (s->getCloseButton()->getBounds(), juce::Rectangle<int> (78, 670, 100, 23));
    EXPECT_EQ (s->getTimerInterval (50), 100);
}

TEST_F (SxSlideInTest, InTheTabControllerItGoesToThePageHolder)
{
    auto* s = show (true);
    EXPECT_EQ (s->getParentComponent(), host.getTabPageHolder());
    // The page holder is 660 high, so the panel takes its height from its parent.
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (256, 0, 256, 660));
}

TEST_F (SxSlideInTest, TimersSlideItInThenBindItToTheColumnWidth)
{
    auto* s = show();
    s->timerCallback (50);
    EXPECT_EQ (s->animator.getComponentDestination (s), juce::Rectangle<int> (0, 0, 256, 700));
    EXPECT_EQ (s->getTimerInterval (51), 350);

    s->animator.cancelAllAnimations (true);
    s->timerCallback (51);
    EXPECT_EQ (s->getBoundsExpression(), "parent.width - 256, 0, left + parent.width, top+parent.height");

    // Resizing the parent alone must resize the panel, which proves that the expression is live
    // and not just stored.
    host.getEffectControlComponent()->setSize (256, 600);
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (0, 0, 256, 600));
    s->timerCallback (999); // unknown ids change nothing
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (0, 0, 256, 600));
}

TEST_F (SxSlideInTest, ButtonAndOutsideClickReportThenEndTheModalStateThenDelete)
{
    struct Case
    {
        bool byButton;
        const char* report;
        int timer;
    };

    // The two ways out differ in the timer they start and the report they send; the rest of the
    // sequence is the same.
    for (const auto& c : { Case { true, "closed", 201 }, Case { false, "dismissed", 200 } })
    {
        SCOPED_TRACE (c.report);
        host.calls.clear();
        auto* s = show();
        settle (*s);

        if (c.byButton)
            s->buttonClicked (s->getCloseButton());
        else
            s->modalClickOutside();

        // One pixel beyond the 256 px column, so nothing of the panel remains visible.
        EXPECT_EQ (s->animator.getComponentDestination (s).getX(), 257);
        ASSERT_TRUE (s->isTimerRunning (c.timer));
        EXPECT_EQ (s->getTimerInterval (c.timer), 550);
        // The report waits for the end of the slide-out; closing alone must not send it.
        EXPECT_EQ (host.countCalls ("closed") + host.countCalls ("dismissed"), 0);

        // This call deletes the panel. From here on s is dangling, and the checks go through the
        // SafePointer.
        s->timerCallback (c.timer);
        EXPECT_EQ (host.calls,
                   juce::StringArray ("beginModalPanel(autoGenerate, 0)", c.report, "endModalPanel(autoGenerate)"));
        EXPECT_EQ (slideIn.getComponent(), nullptr);
        EXPECT_TRUE (host.areControlsEnabled());
    }
}

TEST_F (SxSlideInTest, ASecondCloseDuringTheSlideOutRestartsItAndReportsOnce)
{
    auto* s = show();
    settle (*s);
    s->modalClickOutside();
    s->modalClickOutside();
    s->buttonClicked (s->getCloseButton());

    EXPECT_TRUE (s->isTimerRunning (200));
    // The first way of closing decides the outcome: the later button click does not start timer
    // 201, so the report stays "dismissed".
    EXPECT_FALSE (s->isTimerRunning (201));
    s->timerCallback (200);
    EXPECT_EQ (reports.events, juce::StringArray ("dismissed"));
    EXPECT_EQ (slideIn.getComponent(), nullptr);
}

TEST_F (SxSlideInTest, AnOwnerThatDeletesThePanelInTheReportIsSafe)
{
    auto* s = show();
    // Imitates an owner that deletes the panel from inside the report, while the panel's own timer
    // step is still on the call stack.
    reports.onReport = [] (SxSlideInComponent* panel) { delete panel; };
    settle (*s);
    s->closePanel();
    s->timerCallback (201);

    EXPECT_EQ (slideIn.getComponent(), nullptr);
    // The modal state must still be ended although the panel is gone, and so the host is given
    // null. Without that call its controls would stay disabled.
    EXPECT_EQ (host.calls.joinIntoString ("|"), "beginModalPanel(autoGenerate, 0)|closed|endModalPanel(null)");
    EXPECT_TRUE (host.areControlsEnabled());
}

TEST_F (SxSlideInTest, DocumentActiveVariantLetsOnlyTheCanvasThrough)
{
    SlideInReports silent;
    auto* s = new SxSlideInComponentDocumentActive ("puzzleWizard", &silent);
    slideIn = s;
    s->showPanel ("Wizard", nullptr, "Apply", false);

    EXPECT_TRUE (s->canModalEventBeSentToComponent (host.getCanvasComponent()));
    EXPECT_FALSE (s->canModalEventBeSentToComponent (host.getMainComponent()));
    // A null target counts as blocked, like a component other than the canvas.
    EXPECT_FALSE (s->canModalEventBeSentToComponent (nullptr));
}

TEST_F (SxSlideInTest, RealTimeRunSlidesInBindsClosesAndReports)
{
    // Each one-shot timer starts the next, so each step is timed from the one before.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const double start = now();
    auto* s = show();
    // Building the panel can take a while under the sanitizers; the delay may not end before it started.
    const double shown = now();
    // An animation in progress is the visible sign that timer 50 has fired.
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return s->animator.isAnimating (s); }, 2000));
    const double slid = now();
    ASSERT_TRUE (
        tessaly::test::pumpUntil ([&] { return s->getBoundsExpression().startsWith ("parent.width - 256"); }, 2000));
    const double bound = now();

    // The lower limit counts from before showPanel and the upper one from after it. The timer
    // starts somewhere between, so the time spent building the panel cannot break either limit.
    // The accepted range is 70 to 160 ms, and 320 to 410 for the next step.
    EXPECT_GE (slid - start, 100.0 - 30.0) << slid - start;
    EXPECT_LE (slid - shown, 100.0 + 10.0 + 30.0 + 20.0) << slid - shown;
    EXPECT_GE (bound - slid, 350.0 - 30.0) << bound - slid;
    EXPECT_LE (bound - slid, 350.0 + 10.0 + 30.0 + 20.0);
    EXPECT_EQ (s->getX(), 0);

    const double closed = juce::Time::getMillisecondCounterHiRes();
    s->getCloseButton()->triggerClick();
    // The panel is deleted after it reports, so a null pointer means that the report has been
    // made.
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return slideIn == nullptr; }, 2000));
    ASSERT_EQ (reports.times.size(), 1);
    // Uses the time noted inside the report, not the moment the wait above returned, which could
    // be later.
    const double reportAfter = reports.times[0] - closed;
    EXPECT_GE (reportAfter, 550.0 - 30.0) << reportAfter;
    EXPECT_LE (reportAfter, 550.0 + 10.0 + 30.0 + 20.0);
    EXPECT_EQ (reports.events, juce::StringArray ("closed"));
}

TEST_F (SxSlideInTest, SnapshotAtRest)
{
    auto* content = new juce::Label ("content", "Tiles across: 12");
    content->setBounds (20, 20, 200, 24);
    auto* s = show (false, content);
    // Without this the panel would still be outside the column and missing from the picture.
    settle (*s);
    EXPECT_TRUE (tessaly::test::writeSnapshot (*host.getEffectControlComponent(), "slide-in.png").existsAsFile());
}

//==============================================================================
class SxSlideInXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void TearDown() override
    {
        // The panel is a child of a component of the host, so it goes before the base class takes
        // the host down.
        delete slideIn.getComponent();
        DesktopHostTest::TearDown();
    }

    // The panel type is a template parameter so that the document-active variant goes through the
    // same steps.
    template <typename SlideInType = SxSlideInComponent>
    SlideInType* showAtRest()
    {
        auto* s = new SlideInType ("autoGenerate", &reports);
        slideIn = s;
        s->showPanel ("Auto Generate", nullptr, "Apply", false);
        settle (*s);
        // Lets pending messages through before a test sends real clicks.
        tessaly::test::pumpFor (30);
        return s;
    }

    SlideInReports reports;
    Component::SafePointer<SxSlideInComponent> slideIn;
};

TEST_F (SxSlideInXvfb, ClicksInsideKeepItOpenAnOutsideReleaseDismissesIt)
{
    if (! startedUp())
        return;

    auto* s = showAtRest();
    ui.click (*s->getContentHolder(), { 50, 50 });
    // Row 5 lies in the 33 px title area above the content holder, so both parts of the panel are
    // tried.
    ui.click (*s->getPanel(), { 10, 5 });
    EXPECT_FALSE (s->isTimerRunning (200));
    EXPECT_FALSE (s->isTimerRunning (201));

    ui.click (*host->getCanvasComponent(), { 300, 300 });
    ASSERT_TRUE (s->isTimerRunning (200));
    // Called directly to avoid waiting out the 550 ms.
    s->timerCallback (200);
    EXPECT_EQ (reports.events, juce::StringArray ("dismissed"));
    EXPECT_EQ (slideIn.getComponent(), nullptr);
}

TEST_F (SxSlideInXvfb, TheButtonClosesIt)
{
    if (! startedUp())
        return;

    auto* s = showAtRest();
    ui.click (*s->getCloseButton(), { 50, 10 });
    ASSERT_TRUE (s->isTimerRunning (201));
    s->timerCallback (201);
    EXPECT_EQ (reports.events, juce::StringArray ("closed"));
}

TEST_F (SxSlideInXvfb, DocumentActiveLetsCanvasReleasesThroughAndStaysOpen)
{
    if (! startedUp())
        return;

    // Counts the releases that reach the canvas, which shows whether the modal panel let them
    // through.
    struct Ups : public juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        int ups = 0;
    } canvasUps;

    auto* canvas = host->getCanvasComponent();
    canvas->addMouseListener (&canvasUps, false);
    auto* s = showAtRest<SxSlideInComponentDocumentActive>();

    ui.click (*canvas, { 300, 300 });
    EXPECT_EQ (canvasUps.ups, 1);
    EXPECT_FALSE (s->isTimerRunning (200));

    // A target that is neither the panel nor the canvas. The click on it is blocked and dismisses
    // the panel, as with the plain variant.
    juce::Component elsewhere;
    host->getMainComponent()->addAndMakeVisible (elsewhere);
    elsewhere.setBounds (700, 0, 40, 40);
    ui.click (elsewhere, { 5, 5 });
    EXPECT_TRUE (s->isTimerRunning (200));
    // The listener is a local variable and the canvas outlives it, so it has to be unregistered
    // before the test returns.
    canvas->removeMouseListener (&canvasUps);
}
