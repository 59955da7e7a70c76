#pragma once

#include <functional>

//==============================================================================
/*
    The one way the program ends.

    Every end of the process (the user's quit, the batch step's quit, a session file that cannot be
    written) goes through endProcess: the settings are saved, the registered end steps run, stdio is
    flushed, and the process leaves with _exit, so no static destructor and no framework shutdown
    runs after the steps. Never exit(), a return from main or the framework's quit.

    Thread-safe: steps may be registered from any thread, also while the end runs (a step added
    by a running step still runs).
*/

/** Registers a step that endProcess runs, after saveAllSettingsNow, in registration order.
    A step that throws is logged and the next one runs; a step cannot stop the end. Steps
    stay registered for the life of the process. An empty function is ignored. */
void addEndStep (std::function<void()> step);

/** Ends the process with this status: saveAllSettingsNow, every end step in registration order,
    stdio flushed, then _exit (status).

    Called again while the end runs:
      - from inside an end step (the same thread): the call carries on with the steps not yet
        started and then ends the process with the status of the first call; it never starts the
        steps over, so a step that calls endProcess cannot recurse.
      - from another thread: that thread waits; the process ends under it. So a step must not
        wait for a thread that may itself call endProcess.

    With an exit policy installed (tests), the policy is called in place of _exit. A policy that
    throws lets the exception leave endProcess (the end is then over and a later call starts a
    new one); a policy that returns is followed by _exit after all. */
[[noreturn]] void endProcess (int status);

/** Tests: a function called with the status in place of _exit; it may throw to get back to the
    test. An empty function restores _exit. */
void setExitPolicyForTests (std::function<void (int)> policy);
