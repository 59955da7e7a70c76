// The progress window on a real X server: shown by the bridge, clicked through XTest, with the
// quit question answered by real clicks; snapshots under snapshots/plugin/ for a person to look at.
#include "LauncherTestSupport.h"

#include "harness/TestHarness.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace tessaly::plugintest;

namespace
{
// Returns seconds, not milliseconds, so the differences taken below compare directly with limits
// such as 0.8 or 25.0.
double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** Clicks through the X server, as a person would. */
class XClicker
{
public:
    // A null name takes the display from the environment. This is the clicker's own connection, so
    // its clicks reach the window as input events from the server, not as calls into the
    // component.
    XClicker() : display (::XOpenDisplay (nullptr)) {}
    ~XClicker()
    {
        if (display != nullptr)
            ::XCloseDisplay (display);
    }

    // The pointer is moved first because a button event carries no position of its own. Screen -1
    // means the screen the pointer is already on. Xlib buffers requests, so without the flush the
    // click could stay in this process.
    void click (juce::Point<int> at)
    {
        ::XTestFakeMotionEvent (display, -1, at.x, at.y, 0);
        ::XTestFakeButtonEvent (display, 1, True, 0);
        ::XTestFakeButtonEvent (display, 1, False, 0);
        ::XFlush (display);
    }

    // A component at (100, 50) that is 20 by 20 on screen is clicked at (110, 60).
    void click (juce::Component& component) { click (component.getScreenBounds().getCentre()); }


private:
    ::Display* display;
};

// Looks at direct children only, and the text must match exactly. The first match wins, and
// nullptr means there is none.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

juce::File snapshotFile (const juce::String& name)
{
    const auto folder = juce::File (TESSALY_BINARY_DIR).getChildFile ("snapshots/plugin");
    folder.createDirectory();
    return folder.getChildFile (name);
}

/** The components as they lie on the screen, in one picture. */
void writeSnapshot (const juce::String& name, std::initializer_list<juce::Component*> components)
{
    // The first component sets the area and each later one widens it, so a question beside or over
    // the window still fits in the picture.
    juce::Rectangle<int> area;
    for (auto* component : components)
        area = area.isEmpty() ? component->getScreenBounds() : area.getUnion (component->getScreenBounds());

    // The extra 40 leaves a 20 pixel margin on each side: a window of 360 by 120 alone gives a
    // picture of 400 by 160.
    juce::Image picture (juce::Image::RGB, area.getWidth() + 40, area.getHeight() + 40, true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colour (0xff5a6b7c));

    for (auto* component : components)
    {
        // Screen positions become picture positions: the area's top-left corner lands at (20, 20),
        // inside the margin. Later components are drawn over earlier ones.
        const auto at = component->getScreenPosition() - area.getPosition() + juce::Point<int> (20, 20);
        g.drawImageAt (component->createComponentSnapshot (component->getLocalBounds()), at.x, at.y);
    }

    const auto file = snapshotFile (name);
    // FileOutputStream continues at the end of an existing file, so an earlier picture has to go
    // first or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}

// Stands for the handler a host installed before the plug-in ran. Only its address matters, as the
// test compares pointers to see who owns the handler.
int customXHandler (::Display*, ::XErrorEvent*) { return 0; }

/** A session through the bridge, with the program from a staged install tree. */
struct BridgeSession
{
    // The members exist before this body runs, so the records path is ready. The variables must be
    // set before DoUI starts the program, which inherits them at launch.
    explicit BridgeSession (const char* scenario)
    {
        environment.set ("TESSALY_FAKE_EDITOR_SCENARIO", scenario);
        environment.set ("TESSALY_FAKE_EDITOR_RECORDS", prefix.records.getFullPathName());
        stageExchangeFiles();
        PluginsMainUIController::bridgeServices().locatorInputs = [this] { return prefix.locatorInputs(); };
    }

    // The locator lambda holds this object, and the observer refers to locals of the test body, so
    // both are dropped here before they can be called with those gone.
    ~BridgeSession()
    {
        PluginsMainUIController::bridgeServices() = {};
        PluginsMainUIController::loopObserver() = nullptr;
        clearExchangeFiles();
    }

    ScopedEnvironment environment;
    StagedPrefix prefix;
};
} // namespace

TEST (LauncherWindowXvfb, ShowsWhatItWaitsForAndCancelsOnlyOnYes)
{
    TESSALY_REQUIRE_DISPLAY();
    BridgeSession session ("hang");
    XClicker clicker;

    // Puts the test's handler in place as the host's and keeps the one found, which goes back
    // after DoUI.
    const auto hostHandler = ::XSetErrorHandler (customXHandler);
    bool hostHandlerReplaced = false;

    enum Stage
    {
        // Each stage names what the observer waits for next, and a stage is left only by a click.
        // The final value therefore shows that both questions were really reached.
        waitForWindow,
        waitForQuestion,
        waitForNoToClose,
        waitForSecondQuestion,
        cancelled
    } stage = waitForWindow;

    // The first time limits the whole session; the second is reset at each stage and gives the
    // screen time to settle.
    double began = now(), stageSince = now();
    int pid = 0;
    juce::String title, line;
    juce::Rectangle<int> bounds, displayArea;
    // These start as the opposite of what is expected below, so a session that never reaches the
    // window fails the checks instead of passing by default.
    bool minimise = true, maximise = true, close = false;
    juce::StringArray questionButtons;
    juce::String questionTitle;
    bool windowUpAfterNo = false, childRunningAfterNo = false, closeEnabledAfterNo = false;

    // Runs inside DoUI and takes at most one step per call, so the session's own loop keeps
    // turning between a click and the check of its effect.
    PluginsMainUIController::loopObserver() = [&] (PluginsMainUIController& controller)
    {
        auto* window = controller.getWindow();

        const auto open = controller.getAlerts().getOpenWindows();
        const auto waited = now() - stageSince;
        auto advance = [&] (Stage next)
        {
            stage = next;
            stageSince = now();
        };

        // Ends a stuck session so that DoUI returns and the test fails with the stage number
        // rather than hanging. The shouldQuit check stops this from repeating while the session
        // closes.
        if (now() - began > 25.0 && ! controller.shouldQuit)
        {
            ADD_FAILURE() << "stuck at stage " << (int) stage;
            controller.closeAndCancel();
            return;
        }

        if (stage == waitForWindow && window != nullptr && window->isShowing() && waited > 0.8 &&
            controller.applicationIsRunning())
        {
            // Xlib has no call that only reads the handler. Setting one returns the previous one,
            // which is put back at once; if it isn't the test's own, the session has installed
            // another.
            const auto probe = ::XSetErrorHandler (customXHandler);
            ::XSetErrorHandler (probe);
            hostHandlerReplaced = probe != customXHandler;

            // The pid is taken while the program object is there, since the check that the process
            // is gone comes after the session has ended.
            pid = dynamic_cast<SpawnedProgram*> (controller.getProgram())->getPid();
            title = window->getName();
            line = window->getWaitingLine().getText();
            bounds = window->getScreenBounds();
            displayArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            minimise = window->getMinimiseButton() != nullptr;
            maximise = window->getMaximiseButton() != nullptr;
            close = window->getCloseButton() != nullptr;

            writeSnapshot ("progress-window.png", { window });
            clicker.click (*window->getCloseButton());
            advance (waitForQuestion);
        }
        else if (stage == waitForQuestion && open.size() == 1 && open[0]->isShowing() && waited > 0.5)
        {
            questionTitle = open[0]->getName();
            for (auto* child : open[0]->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    questionButtons.add (button->getButtonText());

            writeSnapshot ("quit-confirm.png", { window, open[0] });
            clicker.click (*findButton (*open[0], "No"));
            advance (waitForNoToClose);
        }
        else if (stage == waitForNoToClose && open.isEmpty() && waited > 0.5)
        {
            // "No" must leave everything as it was: window up, program running, no quit under way.
            // The second click then shows that the close button still asks.
            windowUpAfterNo = window != nullptr && window->isShowing();
            childRunningAfterNo = controller.applicationIsRunning() && ! controller.shouldQuit;
            closeEnabledAfterNo = window->getCloseButton()->isEnabled();
            clicker.click (*window->getCloseButton());
            advance (waitForSecondQuestion);
        }
        else if (stage == waitForSecondQuestion && open.size() == 1 && open[0]->isShowing() && waited > 0.5)
        {
            clicker.click (*findButton (*open[0], "Yes"));
            advance (cancelled);
        }
    };

    EXPECT_EQ (DoUI (false), 0);
    // Restoring the first handler also returns the one DoUI left in place, which must be the
    // test's own again.
    const auto restored = ::XSetErrorHandler (hostHandler);

    EXPECT_EQ (stage, cancelled);
    EXPECT_EQ (title, "Tessaly Pro Plugin");
    EXPECT_EQ (line, "Waiting for Tessaly Pro");
    EXPECT_NEAR (bounds.getWidth(), 360, 40);
    EXPECT_NEAR (bounds.getHeight(), 120, 30);
    // One pixel is allowed because a centre in whole pixels is rounded when a width or height is
    // odd.
    EXPECT_LE (bounds.getCentre().getDistanceFrom (displayArea.getCentre()), 1);
    EXPECT_FALSE (minimise);
    EXPECT_FALSE (maximise);
    EXPECT_TRUE (close);

    EXPECT_EQ (questionTitle, "Are You Sure You Want To Quit?");
    EXPECT_EQ (questionButtons, juce::StringArray ({ "Yes", "No" }));
    EXPECT_TRUE (windowUpAfterNo);
    EXPECT_TRUE (childRunningAfterNo);
    EXPECT_TRUE (closeEnabledAfterNo);

    // "Yes" stopped the child; the window is gone; the host's X error handler is back.
    ASSERT_NE (gpluginsMainUIController, nullptr);
    EXPECT_TRUE (gpluginsMainUIController->shouldQuit);
    EXPECT_EQ (gpluginsMainUIController->getWindow(), nullptr);
    EXPECT_TRUE (processIsGone (pid));
    EXPECT_FALSE (ApplicationIsRunning());
    EXPECT_TRUE (hostHandlerReplaced);
    EXPECT_EQ (restored, customXHandler);
}

TEST (LauncherWindowXvfb, TwoSessionsInOneProcessEachShowTheWindowAndLaunchOnce)
{
    TESSALY_REQUIRE_DISPLAY();
    BridgeSession session ("apply");
    std::vector<int> launches;
    std::vector<bool> shown;

    for (int run = 0; run < 2; ++run)
    {
        bool seen = false;
        // Once true, seen stays true, because the window is gone by the time DoUI returns. The
        // observer is set anew in each run, as it refers to that run's own variable.
        PluginsMainUIController::loopObserver() = [&] (PluginsMainUIController& controller)
        { seen = seen || (controller.getWindow() != nullptr && controller.getWindow()->isShowing()); };
        stageExchangeFiles();
        EXPECT_EQ (DoUI (true), 0);
        ASSERT_NE (gpluginsMainUIController, nullptr);
        // Read after each run: 1 both times means the count starts afresh with each session and
        // neither session launched twice.
        launches.push_back (gpluginsMainUIController->getLaunchCount());
        shown.push_back (seen);
        EXPECT_TRUE (juce::File (gpluginsMainUIController->getResultFlagPath()).exists());

        // The finish step's part: the program has quit or is stopped now.
        for (int i = 0; i < 100 && ApplicationIsRunning(); ++i)
            juce::Thread::sleep (20);
        EXPECT_FALSE (ApplicationIsRunning());
        EXPECT_EQ (CloseUI(), 0);
    }

    EXPECT_EQ (launches, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (shown, (std::vector<bool> { true, true }));

    const auto records = session.prefix.readRecords();
    ASSERT_EQ (records.size(), 2);
    // Two different pids show that the second session started a process of its own.
    EXPECT_NE ((int) records[0]["pid"], (int) records[1]["pid"]);
}

TEST (LauncherWindowXvfb, AFailedLaunchLeavesTheWindowUpUntilTheUserCancels)
{
    TESSALY_REQUIRE_DISPLAY();
    BridgeSession session ("exit174");
    RecordingAnswerer answerer;
    // Only the quit question has a planned answer. The launch failure alert gets the default, its
    // first button.
    answerer.answer ("Are You Sure You Want To Quit?", { "Yes" });
    double began = now(), cancelledAt = 0;

    PluginsMainUIController::loopObserver() = [&] (PluginsMainUIController& controller)
    {
        // Well past every check that could end the session by itself.
        if (cancelledAt == 0 && now() - began > 6.5)
        {
            EXPECT_TRUE (controller.getWindow() != nullptr && controller.getWindow()->isShowing());
            cancelledAt = now() - began;
            controller.windowShouldClose();
        }
    };

    EXPECT_EQ (DoUI (false), 0);
    const auto lasted = now() - began;

    // Stops the test here if an alert is missing, since the next lines index the first two.
    ASSERT_GE (answerer.alerts.size(), 2u);
    EXPECT_EQ (answerer.alerts[0].message, "Failed to Launch");
    EXPECT_EQ (answerer.alerts[1].message, "Are You Sure You Want To Quit?");
    EXPECT_GT (cancelledAt, 6.0);
    // DoUI has to return within 1.2 seconds of the cancel, with both times measured from the same
    // start.
    EXPECT_LT (lasted - cancelledAt, 1.2);
}
