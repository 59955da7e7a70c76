/*
 * Holds steps with their due times and hands those that are due to the runner, earliest first,
 * whenever poll() is called. Nothing runs between polls.
 */
#include "plugin/launcher/SessionMonitor.h"

#include <algorithm>
#include <time.h>

double SteadySessionClock::now()
{
    timespec time {};
    ::clock_gettime (CLOCK_MONOTONIC, &time);
    return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
}

SessionMonitor::SessionMonitor (SessionClock& clockToUse, Runner runnerToUse)
    : clock (clockToUse), runner (std::move (runnerToUse)), startTime (clockToUse.now())
{
}

void SessionMonitor::schedule (Step step, double delaySeconds)
{
    if (stopped)
        return;

    // A step due at 5.0 but polled at 5.3 that schedules another with a delay of 1.0 gets 6.0, not
    // 6.3.
    const auto base = runningDue >= 0 ? runningDue : clock.now();
    pending.push_back ({ step, base + delaySeconds, nextOrder++ });
}

void SessionMonitor::poll()
{
    const auto now = clock.now();

    while (! stopped)
    {
        const auto next = std::min_element (pending.begin(), pending.end(),
                                            [] (const Pending& a, const Pending& b)
                                            { return a.due < b.due || (a.due == b.due && a.order < b.order); });

        // A nanosecond of slack: a due time summed from delays may round a hair above the same clock reading.
        if (next == pending.end() || next->due > now + 1.0e-9)
            return;

        const auto due = *next;
        // Erased before the runner is called: the step may call schedule() or stop(), which change
        // the vector and invalidate the iterator.
        pending.erase (next);
        runningDue = due.due;
        runner (due.step);
        runningDue = -1;
    }
}

void SessionMonitor::stop()
{
    stopped = true;
    pending.clear();
}
