#pragma once

#include "toolkit/SxActivityContainer.h"

#include <atomic>
#include <memory>

/** Runs a long job on a worker thread while a busy panel sits modal over the canvas. The caller
    creates the window on its stack, may set a status text, and calls runThread, which returns when
    the job has ended; messages, repaints and timers keep being dispatched meanwhile (a nested modal
    loop), and the host hears when the job starts and ends so it can refuse edits in between.

    Subclasses supply runJob, which runs on the worker and must not touch components; it should
    return soon after threadShouldExit() turns true. The window never kills its thread. */
class ThreadedActivityWindow : public juce::Thread, public juce::Timer
{
public:
    /** Shows the panel at once, modal, with the host's own busy overlay removed. */
    ThreadedActivityWindow (const juce::String& initialStatusText, int stopTimeoutMs);

    /** Asks a thread that still runs to stop and waits for it; then removes the panel. */
    ~ThreadedActivityWindow() override;

    /** The text under the spinner. Message thread. */
    void setStatusText (const juce::String& text);
    juce::String getStatusText() const;

    /** Starts the job and runs the modal loop until it has ended. True when the job finished normally;
        false when it could not start, threw, or the panel's modal state was ended from outside with
        result 0 (the thread is then asked to stop and waited for). */
    bool runThread (juce::Thread::Priority priority = juce::Thread::Priority::normal);

    virtual bool launchThread();
    virtual bool launchThreadWithPriority (juce::Thread::Priority priority);

    void timerCallback() override;

    SxActivityContainer* getContainer() const noexcept { return container.get(); }

    /** The time-out callers pass; the window waits for its thread without one (see the class note). */
    const int stopTimeoutMs;

protected:
    /** The job, on the worker thread. An exception ends it as a failure. */
    virtual void runJob() = 0;

private:
    void run() final;
    void waitForThreadToStop();
    void finishModalState();

    std::unique_ptr<SxActivityContainer> container;
    juce::String statusText;
    juce::CriticalSection statusLock;
    std::atomic<bool> jobFailed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedActivityWindow)
};
