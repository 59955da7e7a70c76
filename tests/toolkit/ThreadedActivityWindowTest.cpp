/*
 * Tests an activity panel that is modal over the canvas while a job runs on its own thread.
 * runThread starts the worker, keeps the message loop going and returns true once the job has
 * ended by itself; ending the modal state early, a failed start or an exception makes it return
 * false. A recording host notes the calls it receives and whether its controls are enabled.
 * Callbacks queued with callAsync before runThread are delivered inside its loop, which is how the
 * tests look into a running window or interrupt it.
 */
#include "toolkit/ThreadedActivityWindow.h"

#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

using tessaly::test::RecordingHost;

namespace
{
// A window whose job is a function; it records what the worker saw.
class Job : public ThreadedActivityWindow
{
public:
    explicit Job (std::function<void (Job&)> work, const juce::String& text = "Rendering...", int timeoutMs = 10000)
        : ThreadedActivityWindow (text, timeoutMs), job (std::move (work))
    {
    }

    // The worker calls this class's runJob and uses its members, so the thread has to be over
    // before they are destroyed; a wait in the base destructor would come too late. The -1 waits
    // without a limit.
    ~Job() override { waitForThreadToExit (-1); }

    // Lets a test make the start fail without the system having to refuse a thread.
    bool launchThreadWithPriority (juce::Thread::Priority priority) override
    {
        return refuseToStart ? false : ThreadedActivityWindow::launchThreadWithPriority (priority);
    }

    std::function<void (Job&)> job;
    // Written by the worker and read by the test. onMessageThread starts as true and priority as
    // highest, unlike the values the tests expect, so a worker that never wrote them would be
    // noticed.
    std::atomic<bool> onMessageThread { true }, finished { false }, sawExitRequest { false };
    juce::String threadName;
    juce::Thread::Priority priority = juce::Thread::Priority::highest;
    bool refuseToStart = false;

protected:
    void runJob() override
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        priority = getPriority();

        // A Job made with nullptr holds an empty function, which must not be called; such a job
        // ends at once.
        if (job)
            job (*this);

        finished = true;
    }
};

void waitForExitRequest (Job& job)
{
    // Looks every 2 ms whether the thread was asked to stop, and does not return until it was.
    while (! job.threadShouldExit())
        juce::Thread::sleep (2);

    job.sawExitRequest = true;
}

// Captures the framework's log for the duration of a test.
struct LogCapture : public juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    // Passing null stops the framework from logging to an object that is about to disappear.
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        // Messages can come from the worker as well as from the message thread, so adding and
        // reading lines take the same lock.
        const juce::ScopedLock lock (mutex);
        lines.add (message);
    }
    juce::String text()
    {
        const juce::ScopedLock lock (mutex);
        return lines.joinIntoString ("\n");
    }
    juce::CriticalSection mutex;
    juce::StringArray lines;
};
} // namespace

class ThreadedActivityWindowThreads : public testing::Test
{
protected:
    RecordingHost host;
};

TEST_F (ThreadedActivityWindowThreads, ConstructionShowsThePanelModalOverTheCanvas)
{
    Job window (nullptr);
    auto* container = window.getContainer();
    auto* canvas = host.getCanvasComponent();

    // The whole list is compared, so the order counts and an additional call would fail the test.
    EXPECT_EQ (host.calls, juce::StringArray ({ "hideActivityOverlay()", "beginModalPanel(unnamed, 1)" }));
    EXPECT_EQ (container->getParentComponent(), canvas);
    EXPECT_EQ (container->getBounds().getCentre(), canvas->getLocalBounds().getCentre());
    EXPECT_TRUE (container->isVisible());
    EXPECT_TRUE (container->isCurrentlyModal());
    // The last child of a component is drawn in front of the others.
    EXPECT_EQ (canvas->getIndexOfChildComponent (container), canvas->getNumChildComponents() - 1);
    EXPECT_EQ (container->getStatusLabel()->getText(), "Rendering...");
    EXPECT_FALSE (host.areControlsEnabled());
    EXPECT_EQ (window.getThreadName(), "Activity Window");
}

TEST_F (ThreadedActivityWindowThreads, AnInstantJobShowsThePanelUntilTheFirstTickAndSucceeds)
{
    Job window (nullptr);
    window.setStatusText ("Saving...");
    bool visibleDuringLoop = false;
    juce::MessageManager::callAsync ([&] { visibleDuringLoop = window.getContainer()->isVisible(); });

    const double start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (window.runThread());
    const double took = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_TRUE (visibleDuringLoop);
    EXPECT_FALSE (window.getContainer()->isVisible());
    EXPECT_EQ (window.getContainer()->getStatusLabel()->getText(), "Saving...");
    // The job's end is noticed on a timer tick of about 50 ms, so even a job that does nothing
    // takes that long; the two bounds accept 40 to 100 ms.
    EXPECT_GE (took, 40.0) << "the end is seen at the first tick";
    EXPECT_LE (took, 50.0 + 30.0 + 20.0);
    EXPECT_TRUE (window.finished);
    EXPECT_FALSE (window.onMessageThread);
    EXPECT_EQ (window.threadName, "Activity Window");
    EXPECT_EQ (window.priority, juce::Thread::Priority::normal);
    EXPECT_TRUE (host.areControlsEnabled());
    EXPECT_EQ (host.countCalls ("backgroundJobStarted()"), 1);
    EXPECT_EQ (host.countCalls ("backgroundJobEnded()"), 1);
    EXPECT_LT (host.calls.indexOf ("backgroundJobStarted()"), host.calls.indexOf ("backgroundJobEnded()"));
}

TEST_F (ThreadedActivityWindowThreads, TheEndOfALongerJobIsSeenWithinOneTick)
{
    Job window ([] (Job&) { juce::Thread::sleep (200); });
    const double start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (window.runThread());
    const double took = juce::Time::getMillisecondCounterHiRes() - start;
    // The job's 200 ms come first, then at most one tick and the same slack as above, 300 ms in
    // all.
    EXPECT_GE (took, 200.0);
    EXPECT_LE (took, 200.0 + 50.0 + 30.0 + 20.0);
}

TEST_F (ThreadedActivityWindowThreads, MessageThreadTimersKeepTickingThroughATwoSecondJob)
{
    struct Ticker : public juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;

    Job window ([] (Job&) { juce::Thread::sleep (2000); });
    ticker.startTimer (100);
    EXPECT_TRUE (window.runThread());
    ticker.stopTimer();
    // In 2000 ms a 100 ms timer can tick about 20 times; asking for 15 leaves room for a busy
    // machine.
    EXPECT_GE (ticker.ticks, 15);
}

TEST_F (ThreadedActivityWindowThreads, ControlsStayDisabledWhileAnotherPanelIsModal)
{
    juce::Component alert ("alert");
    host.getMainComponent()->addAndMakeVisible (alert);
    Job window ([] (Job&) { juce::Thread::sleep (150); });
    // alert becomes modal while the job runs and is still so when it ends. The end of the job must
    // therefore leave the controls disabled, and closing alert enables them.
    juce::MessageManager::callAsync ([&] { host.beginModalPanel (&alert, 1); });

    EXPECT_TRUE (window.runThread());
    EXPECT_FALSE (host.areControlsEnabled());
    EXPECT_TRUE (alert.isCurrentlyModal());

    host.endModalPanel (&alert);
    EXPECT_TRUE (host.areControlsEnabled());
}

TEST_F (ThreadedActivityWindowThreads, AnOutsideEndWithZeroAsksTheThreadToStopAndFails)
{
    Job window (waitForExitRequest);
    // Ending the modal state with 0 from inside the loop works as a cancel: the worker is asked to
    // exit, and it has finished by the time runThread returns false.
    juce::MessageManager::callAsync ([&] { window.getContainer()->exitModalState (0); });

    EXPECT_FALSE (window.runThread());
    EXPECT_TRUE (window.sawExitRequest);
    EXPECT_TRUE (window.finished);
    EXPECT_FALSE (window.isThreadRunning());
    EXPECT_FALSE (window.getContainer()->isVisible());
}

TEST_F (ThreadedActivityWindowThreads, AJobThatOutlastsTheTimeoutIsWaitedForNeverKilled)
{
    LogCapture log;
    Job window (
        [] (Job& self)
        {
            waitForExitRequest (self);
            // The job goes on for 300 ms after the request, three times the timeout of 100 ms
            // passed below.
            juce::Thread::sleep (300);
        },
        "Rendering...", 100);
    juce::MessageManager::callAsync ([&] { window.getContainer()->exitModalState (0); });

    EXPECT_FALSE (window.runThread());
    EXPECT_TRUE (window.finished) << "the job ran to its end";
    // JUCE logs this text when it ends a thread by force after a timeout, so the log would give
    // such an end away.
    EXPECT_FALSE (log.text().containsIgnoreCase ("killing thread by force")) << log.text();
}

TEST_F (ThreadedActivityWindowThreads, AThreadThatCannotStartOrAJobThatThrowsFails)
{
    {
        Job window (nullptr);
        window.refuseToStart = true;
        EXPECT_FALSE (window.runThread());
        EXPECT_FALSE (window.getContainer()->isVisible());
        EXPECT_FALSE (window.getContainer()->isCurrentlyModal());
        EXPECT_TRUE (host.areControlsEnabled());
        // The host is told of the end although the worker never ran, which keeps it from waiting
        // for a job that does not exist.
        EXPECT_EQ (host.countCalls ("backgroundJobEnded()"), 1);
    }
    {
        Job window ([] (Job&) { throw std::runtime_error ("disk full"); });
        EXPECT_FALSE (window.runThread());
        // The exception leaves runJob before finished is set, and has to turn into a false result
        // instead of escaping from the thread.
        EXPECT_FALSE (window.finished);
        EXPECT_TRUE (host.areControlsEnabled());
    }
}

TEST_F (ThreadedActivityWindowThreads, DestroyingTheWindowRemovesThePanel)
{
    auto* canvas = host.getCanvasComponent();
    const int before = canvas->getNumChildComponents();
    {
        Job window (nullptr);
        EXPECT_EQ (canvas->getNumChildComponents(), before + 1);
        // Running hides the panel; destroying the window afterwards must still bring the canvas
        // back to its old number of children.
        window.runThread();
    }
    EXPECT_EQ (canvas->getNumChildComponents(), before);
}

TEST_F (ThreadedActivityWindowThreads, SnapshotOverTheCanvas)
{
    Job window (nullptr, "Saving...");
    EXPECT_TRUE (tessaly::test::writeSnapshot (*host.getCanvasComponent(), "activity-window.png").existsAsFile());
    // runThread is not called here, so the test ends the modal state itself before the window is
    // destroyed.
    host.endModalPanel (window.getContainer());
}
