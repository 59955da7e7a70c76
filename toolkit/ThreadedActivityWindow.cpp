/*
 * Runs a job on its own thread and keeps the caller inside a nested modal loop until it ends. A
 * timer on the message thread checks the worker every 50 ms, copies the status text to the panel
 * and, once the thread has stopped, ends the modal state, which lets runThread go on. The status
 * text is shared under statusLock, and the failure flag is atomic because the worker sets it.
 */
#include "toolkit/ThreadedActivityWindow.h"

#include "toolkit/SxToolkitHost.h"

ThreadedActivityWindow::ThreadedActivityWindow (const juce::String& initialStatusText, int stopTimeoutMsToUse)
    : juce::Thread ("Activity Window"), stopTimeoutMs (stopTimeoutMsToUse)
{
    container = std::make_unique<SxActivityContainer>();
    auto* host = SxToolkitHost::getInstance();

    if (host != nullptr)
    {
        host->hideActivityOverlay();

        if (auto* canvas = host->getCanvasComponent())
        {
            canvas->addAndMakeVisible (container.get(), -1);
            container->setCentreRelative (0.5f, 0.5f);
        }
    }

    setStatusText (initialStatusText);

    if (host != nullptr)
        host->beginModalPanel (container.get(), 1);
}

ThreadedActivityWindow::~ThreadedActivityWindow()
{
    // The timer stops first because its callback uses the container, which is released last.
    stopTimer();
    waitForThreadToStop();
    container.reset();
}

void ThreadedActivityWindow::setStatusText (const juce::String& text)
{
    {
        const juce::ScopedLock lock (statusLock);
        statusText = text;
    }

    container->setStatusText (text);
}

juce::String ThreadedActivityWindow::getStatusText() const
{
    const juce::ScopedLock lock (statusLock);
    return statusText;
}

bool ThreadedActivityWindow::launchThread() { return startThread(); }

bool ThreadedActivityWindow::launchThreadWithPriority (juce::Thread::Priority priority)
{
    return startThread (priority);
}

void ThreadedActivityWindow::run()
{
    try
    {
        runJob();
    }
    catch (...)
    {
        // The exception must not leave the thread, so only this flag carries the failure to
        // runThread.
        jobFailed = true;
    }
}

void ThreadedActivityWindow::waitForThreadToStop()
{
    // A thread killed by force leaves its locks held and its files half written: ask, then wait.
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        // -1 waits without limit, so the job has to look at threadShouldExit() for this to return
        // soon.
        waitForThreadToExit (-1);
    }
}

// After a normal finish this runs twice, from the timer and again after the loop, so each step has
// to bear repeating.
void ThreadedActivityWindow::finishModalState()
{
    container->stopIndicator();

    // Modal state ends before the panel hides: hiding a showing modal component cancels it with
    // result 0, which would turn a finished job into a failed one.
    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (container.get());
    else if (container->isCurrentlyModal (false))
        container->exitModalState (1);

    container->setVisible (false);
}

bool ThreadedActivityWindow::runThread (juce::Thread::Priority priority)
{
    auto* host = SxToolkitHost::getInstance();
    jobFailed = false;

    if (host != nullptr)
        host->backgroundJobStarted();

    if (! launchThreadWithPriority (priority))
    {
        // With a host, the constructor has already made the panel modal, so a failed start has to
        // undo that and pair the started call with an ended one.
        finishModalState();

        if (host != nullptr)
            host->backgroundJobEnded();

        return false;
    }

    startTimer (50);
    container->startIndicator();
    container->setStatusText (getStatusText());

    // Without a host nothing has made the panel modal yet, and the loop below runs for the current
    // modal component.
    if (juce::Component::getCurrentlyModalComponent() != container.get())
        container->enterModalState (true, nullptr, false);

    const int result = juce::ModalComponentManager::getInstance()->runEventLoopForCurrentComponent();

    stopTimer();
    waitForThreadToStop();
    finishModalState();

    if (host != nullptr)
        host->backgroundJobEnded();

    return result != 0 && ! jobFailed;
}

void ThreadedActivityWindow::timerCallback()
{
    if (isThreadRunning())
    {
        container->setStatusText (getStatusText());
        return;
    }

    stopTimer();
    finishModalState();
}
