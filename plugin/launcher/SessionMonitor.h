#pragma once

#include <functional>
#include <vector>

//==============================================================================
/** Seconds on some steady clock; the session's schedule reads time only through this. */
class SessionClock
{
public:
    virtual ~SessionClock() = default;
    virtual double now() = 0;
};

/** The monotonic clock of the system. */
class SteadySessionClock final : public SessionClock
{
public:
    double now() override;
};

//==============================================================================
/**
    The progress window's schedule: steps due at given times, run one after the other on the thread
    that polls, in time order (steps due at the same time in the order they were scheduled). A step
    scheduled while a step runs counts its delay from that step's due time, so a repeating check keeps
    its one-second grid however late the loop polls. Once stopped, nothing runs again.
*/
class SessionMonitor
{
public:
    enum class Step
    {
        launchFirstTime,
        checkFiles,
        launchCheck, // the 200 ms look at a child that has just been started
        triggerLaunchedBool,
        checkAppRunning
    };

    using Runner = std::function<void (Step)>;

    SessionMonitor (SessionClock& clock, Runner runner);

    /** Due delaySeconds from now, or from the running step's due time when called from a step. */
    void schedule (Step step, double delaySeconds);

    /** Runs every step that is due. */
    void poll();

    /** Drops every pending step; poll does nothing from now on. */
    void stop();
    bool isStopped() const noexcept { return stopped; }

    /** The time the monitor started (its construction). */
    double getStartTime() const noexcept { return startTime; }

    struct Pending
    {
        Step step;
        double due;
        long order;
    };
    const std::vector<Pending>& getPending() const noexcept { return pending; }

private:
    SessionClock& clock;
    Runner runner;
    std::vector<Pending> pending;
    double startTime = 0;
    double runningDue = -1; // due time of the step being run, -1 outside poll
    long nextOrder = 0;
    bool stopped = false;
};
