/*
 * Follows alerts and fade messages from construction to self-deletion. An alert adds itself to the
 * host's main component, slides in, and after a press reports to its callback and later deletes
 * itself, each stage driven by a numbered timer. Most tests call timerCallback by hand in that
 * order, so they need not wait; the real-time ones pump the message loop and measure the delays.
 * Since these components delete themselves, tests watch them through safe pointers, which turn
 * null when the component goes.
 */
#include "toolkit/SxAlert.h"

#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using juce::Component;
using tessaly::test::RecordingHost;

namespace
{
// Records each report with the moment it came and whether the window's controls were back then.
struct Reports : public SxControlChangedCallback
{
    explicit Reports (RecordingHost& h) : host (h) {}

    void controlChanged (Component* sender) override
    {
        senders.add (sender != nullptr ? sender->getName() : juce::String ("null"));
        controlsEnabledAtReport.add (host.areControlsEnabled());
        times.add (juce::Time::getMillisecondCounterHiRes());

        // The hook runs last, after everything about the report is stored, because it may delete
        // the sender or run a message loop in which the alert goes.
        if (onReport)
            onReport (sender);
    }

    RecordingHost& host;
    juce::StringArray senders;
    juce::Array<bool> controlsEnabledAtReport;
    juce::Array<double> times;
    std::function<void (Component*)> onReport;
};

class SxAlertTest : public testing::Test
{
protected:
    // Deletes only alerts a test left alive: the safe pointers of the others are null by now, and
    // deleting null does nothing. This runs before the fixture's members are destroyed, so the
    // host and the reports still exist for the alerts' destructors.
    void TearDown() override
    {
        for (auto& alert : alerts)
            delete alert.getComponent();
    }

    template <typename AlertType>
    AlertType* make (const juce::String& name, const juce::String& message = "Something happened.")
    {
        // The alert is not handed to a parent here, as its constructor puts it into the host's
        // main component. The name given is the one that later shows up in the recorded reports
        // and host calls.
        auto* alert = new AlertType (name, "Title", message, &reports);
        alerts.add (alert);
        return alert;
    }

    // Ends the slide-in as its own timer would see it.
    template <typename AlertType>
    void settle (AlertType* alert)
    {
        // Passing true moves the alert to its destination at once instead of leaving it midway.
        // Timer 1 then finds no animation running and ends the slide-in, after which presses are
        // accepted.
        alert->animator.cancelAllAnimations (true);
        alert->timerCallback (1);
    }

    // The host is declared before the reports because they keep a reference to it: members are
    // built in this order and destroyed in reverse.
    RecordingHost host;
    Reports reports { host };
    juce::Array<Component::SafePointer<Component>> alerts;
};
} // namespace

//==============================================================================
TEST_F (SxAlertTest, AlertStartsAboveTheTopEdgeAndSlidesToMinus25WhileModal)
{
    auto* alert = make<SxAlertComponent> ("NoLayerAlert");

    EXPECT_EQ (alert->getParentComponent(), host.getMainComponent());
    // The main component is 1000 wide, so a 600 wide alert is centred at x 200. At y -201 its
    // bottom edge is at -1, just out of sight. Once settled at -25, its top 25 pixels stay hidden
    // and 175 show.
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (200, -201, 600, 200));
    EXPECT_EQ (alert->animator.getComponentDestination (alert), juce::Rectangle<int> (200, -25, 600, 200));
    EXPECT_TRUE (alert->isTimerRunning (1));
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (host.calls, juce::StringArray ("beginModalPanel(NoLayerAlert, 1)"));
    EXPECT_FALSE (host.areControlsEnabled());

    auto* done = alert->getDoneButton();
    EXPECT_EQ (done->getName(), "sxAlertDoneButton");
    EXPECT_EQ (done->getBounds(), juce::Rectangle<int> (251, 149, 97, 31));
    ASSERT_EQ (done->getNumChildComponents(), 1);
    auto* caption = dynamic_cast<juce::Label*> (done->getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "OK");
    // Both flags start true so that a false can only come from the call. The caption lies on top
    // of the button and has to let clicks through to it.
    bool clicksSelf = true, clicksChildren = true;
    caption->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
}

TEST_F (SxAlertTest, AnAnswerReportsAt300WithControlsBackAndDeletesAt600)
{
    auto* alert = make<SxAlertComponent> ("NoLayerAlert");
    Component::SafePointer<Component> watch (alert);

    alert->buttonClicked (alert->getDoneButton());
    EXPECT_FALSE (alert->isTimerRunning (2)) << "a press during the slide-in is ignored";

    settle (alert);
    // The second press comes while the answer to the first is still under way, and must not lead
    // to a second report.
    alert->buttonClicked (alert->getDoneButton());
    alert->buttonClicked (alert->getDoneButton());
    // The way out is 247 pixels up from the resting place, to y -272, which puts the bottom of the
    // 200 high alert at -72.
    EXPECT_EQ (alert->animator.getComponentDestination (alert).getY(), -25 - 247);
    ASSERT_TRUE (alert->isTimerRunning (2));
    ASSERT_TRUE (alert->isTimerRunning (3));
    EXPECT_TRUE (reports.senders.isEmpty());

    // Timer 2 ends the modal panel before it reports, so a callback finds the controls enabled and
    // can open something else. Entry 0 of the host's calls is beginModalPanel, so the end is entry
    // 1. The alert lives on until timer 3.
    alert->timerCallback (2);
    EXPECT_EQ (reports.senders, juce::StringArray ("NoLayerAlert"));
    EXPECT_EQ (reports.controlsEnabledAtReport, juce::Array<bool> (true));
    EXPECT_EQ (host.calls[1], "endModalPanel(NoLayerAlert)");
    EXPECT_NE (watch.getComponent(), nullptr);

    alert->timerCallback (3);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (reports.senders.size(), 1) << "two presses report once";
}

TEST_F (SxAlertTest, SettledAlertStaysCentredOnResizeButNotDuringTheSlide)
{
    auto* main = host.getMainComponent();
    auto* alert = make<SxAlertComponent> ("ExceededLayers");

    main->setSize (1200, 700);
    EXPECT_EQ (alert->getX(), 200) << "during the slide the bounds are plain numbers";

    // Only a settled alert follows its parent's width: (1200 - 600) / 2 gives x 300, and 800 wide
    // gives 100. Before that, x stays at the 200 worked out for a width of 1000.
    settle (alert);
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (300, -25, 600, 200));
    main->setSize (800, 700);
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (100, -25, 600, 200));
    main->setSize (1000, 700);
}

TEST_F (SxAlertTest, LongMessageStaysInsideItsBoxInAtMostEightLines)
{
    juce::String longText;

    // Sixty phrases are far more than eight lines can hold, and the single long word added at the
    // end has no space to wrap at.
    for (int i = 0; i < 60; ++i)
        longText << "Overlong words wrap here " << i << ' ';

    auto* alert = make<SxAlertComponent> ("Long", longText + "Supercalifragilisticexpialidociouslylong");
    auto* message = alert->getMessageComponent();
    EXPECT_EQ (message->getBounds(), juce::Rectangle<int> (150, 55, 435, 90));

    auto glyphs = message->createLayout();
    ASSERT_GT (glyphs.getNumGlyphs(), 0);
    // The box is measured over all glyphs, spaces included, and may pass the right and bottom
    // edges by half a pixel for rounding.
    const auto box = glyphs.getBoundingBox (0, -1, true);
    EXPECT_GE (box.getX(), 0.0f);
    EXPECT_LE (box.getRight(), 435.0f + 0.5f);
    EXPECT_LE (box.getBottom(), 90.0f + 0.5f);

    // Glyphs on one line share a baseline, so the number of different rounded baselines is the
    // number of lines. The lower limit of 2 shows that the text did wrap.
    std::set<int> baselines;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        baselines.insert (juce::roundToInt (glyphs.getGlyph (i).getBaselineY()));

    EXPECT_LE (baselines.size(), 8u);
    EXPECT_GE (baselines.size(), 2u);
}

TEST_F (SxAlertTest, NullCallbackAndAnOwnerThatDeletesTheAlertInTheReport)
{
    // Not made through make, which passes the reports as callback. With a null callback the same
    // timers must run through to the deletion, with nobody to tell.
    auto* silent = new SxAlertComponent ("Silent", "T", "M", nullptr);
    Component::SafePointer<Component> watchSilent (silent);
    settle (silent);
    silent->buttonClicked (silent->getDoneButton());
    silent->timerCallback (2);
    silent->timerCallback (3);
    EXPECT_EQ (watchSilent.getComponent(), nullptr);

    auto* alert = make<SxAlertComponent> ("Deleted");
    Component::SafePointer<Component> watch (alert);
    // The sender is the alert itself, so it is destroyed while its own timerCallback (2) is still
    // running. That method must not touch its members once the report returns. Timer 3 is not
    // called here, as there is no alert left.
    reports.onReport = [] (Component* sender) { delete sender; };
    settle (alert);
    alert->buttonClicked (alert->getDoneButton());
    alert->timerCallback (2);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_TRUE (host.areControlsEnabled());
}

TEST_F (SxAlertTest, RealTimeAnswerReportsThenDeletes)
{
    auto* alert = make<SxAlertComponent> ("Timed");
    Component::SafePointer<Component> watch (alert);
    // The slide has to end first, and then timer 1 has to notice it and stop. A press before that
    // would be ignored.
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return ! alert->animator.isAnimating (alert); }, 2000));
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return ! alert->isTimerRunning (1); }, 1000));
    EXPECT_EQ (alert->getY(), -25);

    const double pressed = juce::Time::getMillisecondCounterHiRes();
    alert->buttonClicked (alert->getDoneButton());
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return watch == nullptr; }, 2000));
    const double gone = juce::Time::getMillisecondCounterHiRes();

    ASSERT_EQ (reports.times.size(), 1);
    const double reportAfter = reports.times[0] - pressed, goneAfter = gone - pressed;
    // The report is due 300 ms after the press and the deletion 600 ms after it. Each may come 30
    // ms early or 60 ms late, which gives windows of 270 to 360 and 570 to 660.
    EXPECT_GE (reportAfter, 300.0 - 30.0) << reportAfter;
    EXPECT_LE (reportAfter, 300.0 + 10.0 + 30.0 + 20.0);
    EXPECT_GE (goneAfter, 600.0 - 30.0) << goneAfter;
    EXPECT_LE (goneAfter, 600.0 + 10.0 + 30.0 + 20.0);
}

//==============================================================================
TEST_F (SxAlertTest, PluginAlertButtonsSitOnTheirRow)
{
    auto* alert = make<SxPluginAlertComponent> ("pluginQuitAlert");

    // The buttons are 97 wide on one row: quit ends at 463, ten pixels before apply at 473, and
    // cancel stands apart, ending at 291.
    EXPECT_EQ (alert->applyButton->getBounds(), juce::Rectangle<int> (473, 135, 97, 31));
    EXPECT_EQ (alert->quitButton->getBounds(), juce::Rectangle<int> (366, 135, 97, 31));
    EXPECT_EQ (alert->cancelButton->getBounds(), juce::Rectangle<int> (194, 135, 97, 31));
    EXPECT_EQ (alert->applyButton->getName(), "pluginQuitAlertApplyButton");
    EXPECT_EQ (alert->quitButton->getName(), "pluginQuitAlertQuitButton");
    EXPECT_EQ (alert->cancelButton->getName(), "pluginQuitAlertCancelButton");
    EXPECT_EQ (host.calls, juce::StringArray ("beginModalPanel(pluginQuitAlert, 1)"));
}

TEST_F (SxAlertTest, PluginAlertAnswersReportAndEveryAnswerDeletesAt600)
{
    // A reportTimer of 0 means that the report comes from inside buttonClicked; otherwise it names
    // the timer that delivers it. Cancel reports under the alert's own name, the other two under
    // the name of their button.
    struct Case
    {
        const char* button;
        int reportTimer;
        const char* sender;
    };

    for (const auto& c : { Case { "apply", 0, "pluginQuitAlertApplyButton" },
                           Case { "quit", 20, "pluginQuitAlertQuitButton" }, Case { "cancel", 2, "pluginQuitAlert" } })
    {
        SCOPED_TRACE (c.button);
        reports.senders.clear();
        reports.controlsEnabledAtReport.clear();
        // Starts true so that the check further down fails if no report comes.
        bool modalAtReport = true;
        auto* alert = make<SxPluginAlertComponent> ("pluginQuitAlert");
        Component::SafePointer<Component> watch (alert);
        // Set anew on each pass because it refers to that pass's own local variables.
        reports.onReport = [&] (Component*) { modalAtReport = watch != nullptr && watch->isCurrentlyModal(); };
        settle (alert);

        auto* button = juce::String (c.button) == "apply"  ? alert->applyButton
                       : juce::String (c.button) == "quit" ? alert->quitButton
                                                           : alert->cancelButton;
        alert->buttonClicked (button);
        alert->buttonClicked (button);

        if (c.reportTimer != 0)
        {
            EXPECT_TRUE (reports.senders.isEmpty());
            ASSERT_TRUE (alert->isTimerRunning (c.reportTimer));
            alert->timerCallback (c.reportTimer);
        }

        EXPECT_EQ (reports.senders, juce::StringArray (c.sender));
        EXPECT_FALSE (modalAtReport);
        EXPECT_EQ (reports.controlsEnabledAtReport, juce::Array<bool> (true));

        // Whichever button was pressed, timer 3 is what deletes the alert, so it must be running
        // after an immediate report too.
        ASSERT_TRUE (alert->isTimerRunning (3));
        alert->timerCallback (3);
        EXPECT_EQ (watch.getComponent(), nullptr);
    }
}

TEST_F (SxAlertTest, RealTimeQuitReportsAfterTheSlideThenTheAlertGoes)
{
    auto* alert = make<SxPluginAlertComponent> ("pluginQuitAlert");
    Component::SafePointer<Component> watch (alert);
    ASSERT_TRUE (tessaly::test::pumpUntil (
        [&] { return ! alert->isTimerRunning (1) && ! alert->animator.isAnimating (alert); }, 2000));

    const double pressed = juce::Time::getMillisecondCounterHiRes();
    alert->buttonClicked (alert->quitButton);
    EXPECT_FALSE (alert->isCurrentlyModal()) << "the modal state ends at the press";
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return watch == nullptr; }, 2000));
    const double gone = juce::Time::getMillisecondCounterHiRes() - pressed;

    ASSERT_EQ (reports.senders, juce::StringArray ("pluginQuitAlertQuitButton"));
    const double reportAfter = reports.times[0] - pressed;
    EXPECT_GE (reportAfter, 300.0 - 30.0) << reportAfter;
    EXPECT_LE (reportAfter, 300.0 + 10.0 + 30.0 + 20.0);
    EXPECT_GE (gone, 600.0 - 30.0) << gone;
    EXPECT_LE (gone, 600.0 + 10.0 + 30.0 + 20.0);
}

TEST_F (SxAlertTest, ApplyHandlerRunningANestedLoopOutlivesTheAlert)
{
    auto* alert = make<SxPluginAlertComponent> ("pluginQuitAlert");
    Component::SafePointer<Component> watch (alert);
    // The handler pumps messages for 1000 ms, well past the deletion due at 600, so timer 3
    // deletes the alert while its buttonClicked is still waiting for the handler. After the
    // report, buttonClicked may therefore use nothing of the alert.
    reports.onReport = [] (Component*) { tessaly::test::pumpFor (1000); };
    settle (alert);

    alert->buttonClicked (alert->applyButton);

    EXPECT_EQ (watch.getComponent(), nullptr) << "deleted during the handler's loop, touched by nobody after it";
    EXPECT_EQ (reports.senders, juce::StringArray ("pluginQuitAlertApplyButton"));
}

//==============================================================================
TEST_F (SxAlertTest, FadeMessageCoversItsParentAndRunsItsTimers)
{
    juce::Component parent;
    parent.setSize (500, 400);
    auto* fade = new SxAlertFadeMessage ("fade", "Saved", 200, &parent);
    Component::SafePointer<Component> watch (fade);

    EXPECT_EQ (fade->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (fade->getAlpha(), 0.0f);
    EXPECT_TRUE (fade->isTimerRunning (1));
    EXPECT_FALSE (fade->isCurrentlyModal());

    fade->timerCallback (1);
    EXPECT_TRUE (fade->isVisible());
    EXPECT_TRUE (fade->isTimerRunning (2));
    // The second timer covers the 200 ms fade-in and 1500 ms of full display, and the third covers
    // the 200 ms fade-out.
    EXPECT_EQ (fade->getTimerInterval (2), 1700);

    fade->timerCallback (2);
    EXPECT_EQ (fade->getTimerInterval (3), 200);
    fade->timerCallback (3);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_F (SxAlertTest, FadeMessageGoesToTheMainComponentAndDeletesItselfOnTime)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    // With no parent given, the message goes to the host's main component.
    auto* fade = new SxAlertFadeMessage ("fade", "Saved", 100, nullptr);
    Component::SafePointer<Component> watch (fade);
    EXPECT_EQ (fade->getParentComponent(), host.getMainComponent());

    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return watch == nullptr; }, 4000));
    const double after = juce::Time::getMillisecondCounterHiRes() - start;
    // Both 100 ms fades and the 1501 ms between come to 1701. The limits are 1696 and 1781, the
    // upper one leaving 10 ms for each of three timers and 50 ms more.
    EXPECT_GE (after, 2 * 100 + 1501 - 5);
    EXPECT_LE (after, 2 * 100 + 1501 + 3 * 10 + 30 + 20);
}

TEST_F (SxAlertTest, ClickOnTheFadeMessageRemovesItAtOnce)
{
    auto* fade = new SxAlertFadeMessage ("fade", "Saved", 100, nullptr);
    Component::SafePointer<Component> watch (fade);
    fade->timerCallback (1);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, fade, fade,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1,
                                  false);
    // The message deletes itself inside this call, so from here on the event holds pointers to a
    // component that is gone and is not used again.
    fade->mouseDown (event);
    EXPECT_EQ (watch.getComponent(), nullptr);
}

//==============================================================================
TEST_F (SxAlertTest, Snapshots)
{
    auto* alert = make<SxAlertComponent> ("Snap", "The selected layer cannot be changed while it is hidden. Show it "
                                                  "first, then try again.");
    settle (alert);
    EXPECT_TRUE (tessaly::test::writeSnapshot (*alert, "alert.png").existsAsFile());

    auto* plugin = make<SxPluginAlertComponent> ("pluginQuitAlert", "Apply the effect to the host's image before "
                                                                    "quitting?");
    settle (plugin);
    EXPECT_TRUE (tessaly::test::writeSnapshot (*plugin, "plugin-alert.png").existsAsFile());

    // Both alerts sit in the main component and would show up in its picture below. Deleting them
    // here is fine for TearDown, whose safe pointers become null.
    delete alert;
    delete plugin;
    auto* fade = new SxAlertFadeMessage ("fade", "Saved", 100, nullptr);
    alerts.add (fade);
    // The message starts at alpha 0, so without this the picture would not show it.
    fade->setAlpha (1.0f);
    EXPECT_TRUE (tessaly::test::writeSnapshot (*host.getMainComponent(), "fade-message.png").existsAsFile());
}
