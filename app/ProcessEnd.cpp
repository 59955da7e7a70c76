#include "app/ProcessEnd.h"

#include "app/SettingsFile.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

struct EndState
{
    std::mutex lock;
    std::condition_variable endIsOver;
    std::vector<std::function<void()>> steps;
    std::function<void (int)> exitPolicy;

    bool ending = false;
    std::thread::id endingThread;
    int status = 0;
    size_t nextStep = 0; // 0 is saveAllSettingsNow, n is steps[n - 1]
    unsigned generation = 0, finishedGeneration = 0;
};

// Never destroyed: a thread still registering or ending must not meet a destroyed mutex.
EndState& getState()
{
    static auto* state = new EndState();
    return *state;
}

void logFailedStep (size_t index, const std::exception_ptr& failure)
{
    const auto name = index == 0 ? juce::String ("saveAllSettingsNow")
                                 : "end step " + juce::String (static_cast<juce::int64> (index));
    juce::String reason ("an exception that is not a std::exception");

    try
    {
        std::rethrow_exception (failure);
    }
    catch (const std::exception& e)
    {
        reason = juce::String::fromUTF8 (e.what());
    }
    catch (...)
    {
    }

    juce::Logger::writeToLog ("endProcess: " + name + " threw (" + reason + "); the end goes on");
}

void flushStandardStreams()
{
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush (nullptr);
}

} // namespace

//==============================================================================
void addEndStep (std::function<void()> step)
{
    if (! step)
        return;

    auto& state = getState();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.steps.push_back (std::move (step));
}

void setExitPolicyForTests (std::function<void (int)> policy)
{
    auto& state = getState();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.exitPolicy = std::move (policy);
}

void endProcess (int status)
{
    auto& state = getState();
    std::unique_lock<std::mutex> guard (state.lock);
    const auto thisThread = std::this_thread::get_id();

    if (state.ending && state.endingThread != thisThread)
        state.endIsOver.wait (guard, [&state] { return ! state.ending; });

    // A call from inside a step finds the end running on its own thread and carries it on.
    if (! state.ending)
    {
        state.ending = true;
        state.endingThread = thisThread;
        state.status = status;
        state.nextStep = 0;
        ++state.generation;
    }

    const auto generation = state.generation;

    for (;;)
    {
        const auto index = state.nextStep;
        std::function<void()> step;

        if (index == 0)
            step = saveAllSettingsNow;
        else if (index - 1 < state.steps.size())
            step = state.steps[index - 1];
        else
            break;

        state.nextStep = index + 1;
        guard.unlock();

        try
        {
            step();
        }
        catch (...)
        {
            guard.lock();

            // A nested call that reached a throwing exit policy has ended this end too.
            if (state.finishedGeneration >= generation)
                throw;

            guard.unlock();
            logFailedStep (index, std::current_exception());
        }

        guard.lock();
    }

    const auto finalStatus = state.status;
    const auto policy = state.exitPolicy;
    guard.unlock();
    flushStandardStreams();

    if (policy)
    {
        // Only a policy lets the caller go on, so only then is the end over for the next caller, and
        // only once the policy has had this end's status (it returns or throws).
        struct EndIsOver
        {
            EndState& state;
            unsigned generation;

            ~EndIsOver()
            {
                {
                    const std::lock_guard<std::mutex> relock (state.lock);
                    state.ending = false;
                    state.finishedGeneration = generation;
                }
                state.endIsOver.notify_all();
            }
        } endIsOver { state, generation };

        policy (finalStatus);
    }

    ::_exit (finalStatus);
}
