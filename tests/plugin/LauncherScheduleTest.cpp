// The session's schedule on a fake clock: when the launcher starts, looks and ends, with a scripted
// program in place of a child process.
#include "LauncherTestSupport.h"

#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessaly::plugintest;

namespace
{
/** A program whose life the test scripts by time. */
struct ScriptedProgram final : PluginProgram
{
    // Default values describe a child that starts, never exits by itself and dies when terminated,
    // so a test sets only what differs.
    struct Script
    {
        juce::String startError;
        juce::int64 exitAtMs = -1; // since the session began; -1 never
        int exitCode = 0;
        juce::String errorText;
        bool diesOnTerminate = true;
    };

    // begin is the session's start, not the program's: with a launch at 300 ms, an exitAtMs of 350
    // means a life of 50 ms.
    ScriptedProgram (const Script& s, FakeClock& c, juce::int64 begin) : script (s), clock (c), beganMs (begin) {}

    juce::String start (const juce::String& path, const juce::String& argument) override
    {
        startedPath = path;
        startedArgument = argument;
        // An empty text means the start succeeded; any other text is the error the launcher gets.
        return script.startError;
    }
    bool isRunning() override
    {
        // The count lets runSession() prove that nobody asks again once the loop has ended.
        ++runningQueries;
        return ! gone && ! (script.exitAtMs >= 0 && clock.ms - beganMs >= script.exitAtMs);
    }
    // -1 while running. After terminate() has taken effect it is 143, that is 128 + 15 for
    // SIGTERM, and this takes precedence over the scripted code.
    int getExitCode() const override { return isRunningConst() ? -1 : (gone ? 143 : script.exitCode); }
    void drainErrorOutput() override {}
    juce::String getErrorText() const override { return script.errorText; }
    bool terminate() override
    {
        ++terminations;
        // Asked before gone changes, so the caller learns whether there was still something to
        // stop. The call also adds one to runningQueries.
        const bool wasRunning = isRunning();
        gone = gone || script.diesOnTerminate;
        return wasRunning;
    }
    void finishTermination() override {}

    // The same test as isRunning() without the count, because getExitCode() is const and must not
    // disturb runningQueries. Keep the two conditions alike.
    bool isRunningConst() const { return ! gone && ! (script.exitAtMs >= 0 && clock.ms - beganMs >= script.exitAtMs); }

    Script script;
    // A reference, so the clock must outlive the program. In runSession() the clock is declared
    // before the controller and is therefore destroyed after it.
    FakeClock& clock;
    juce::int64 beganMs;
    juce::String startedPath, startedArgument;
    int runningQueries = 0, terminations = 0;
    bool gone = false;
};

ScriptedProgram::Script exitsAt (juce::int64 ms, int code, const juce::String& errorText = {})
{
    ScriptedProgram::Script script;
    script.exitAtMs = ms;
    script.exitCode = code;
    script.errorText = errorText;
    return script;
}

// exitAtMs stays at -1, so isRunning() would still say true: only the text returned by start()
// tells of the failure.
ScriptedProgram::Script failsToStart (const juce::String& error)
{
    ScriptedProgram::Script script;
    script.startError = error;
    return script;
}

/** What happens at a time of the session (ms since it began). */
struct Event
{
    // Must be a positive multiple of 10: runSession() compares it for equality after each 10 ms
    // step, so an event at 0 or 2505 would never happen.
    juce::int64 atMs;
    enum Kind
    {
        resultFlag,
        closeAnswerYes,
        closeAnswerNo
    } kind;
};

struct Outcome
{
    // Stays at -1 when the loop was still running at the limit.
    juce::int64 endedAtMs = -1; // when the loop stopped, since the session began
    std::vector<RecordedAlert> alerts;
    // starts counts the programs made, so a spawn failure counts as one too; terminations counts
    // calls of terminate(), even on a program that has already exited.
    int starts = 0, terminations = 0;
    juce::int64 startedAtMs = -1;
    juce::String program, argument;
};

/** Runs one session in 10 ms steps on the fake clock, without a window. */
Outcome runSession (const ScriptedProgram::Script& script, std::vector<Event> events, bool programThere = true,
                    juce::int64 limitMs = 20000)
{
    StagedPrefix prefix;
    FakeClock clock;
    RecordingAnswerer answerer;
    const auto began = clock.ms;
    // Not owned: the controller gets the program. It stays null when no program is made, and it is
    // read after endSession(), so the controller has to keep the program until then.
    ScriptedProgram* made = nullptr;
    Outcome outcome;

    PluginsMainUIController::Services services;
    services.clock = &clock;
    services.useWindow = false;
    // With empty inputs the locator has nothing to go by, which stands for a machine without the
    // program.
    services.locatorInputs = [&] { return programThere ? prefix.locatorInputs() : ProgramLocatorInputs(); };
    services.makeProgram = [&]() -> std::unique_ptr<PluginProgram>
    {
        auto program = std::make_unique<ScriptedProgram> (script, clock, began);
        made = program.get();
        ++outcome.starts;
        outcome.startedAtMs = clock.ms - began;
        return program;
    };

    PluginsMainUIController controller (services);
    juce::File (controller.getResultFlagPath()).deleteFile();
    controller.beginSession (false);

    while (controller.isSessionLoopRunning() && clock.ms - began < limitMs)
    {
        // The order is time, then events, then the poll. A flag created at 4000 ms is therefore
        // already there for the file check due at 4000 ms, and the session ends at 4000 and not at
        // 5000.
        clock.advance (10);

        for (const auto& event : events)
            if (event.atMs == clock.ms - began)
            {
                if (event.kind == Event::resultFlag)
                    juce::File (controller.getResultFlagPath()).create();
                else
                {
                    // The answer must be planned before windowShouldClose() is called, since the
                    // question is asked inside that call.
                    answerer.answer ("Are You Sure You Want To Quit?",
                                     { event.kind == Event::closeAnswerYes ? "Yes" : "No" });
                    // False for "Yes" as well as for "No": the window is never closed by this
                    // call, and a "Yes" shows only when a later poll ends the loop.
                    EXPECT_FALSE (controller.windowShouldClose());
                }
            }

        controller.pollSession();
    }

    outcome.endedAtMs = controller.isSessionLoopRunning() ? -1 : clock.ms - began;

    // Nothing runs once the loop has ended, however long the host waits.
    if (outcome.endedAtMs >= 0)
    {
        // Both counts are taken before the clock jumps 30 s ahead. A step left pending would fall
        // due in that jump and change one of them.
        const auto queries = made != nullptr ? made->runningQueries : 0;
        const auto alertsAtEnd = answerer.alerts.size();
        clock.advance (30000);
        controller.pollSession();
        EXPECT_EQ (made != nullptr ? made->runningQueries : 0, queries);
        EXPECT_EQ (answerer.alerts.size(), alertsAtEnd);
    }

    controller.endSession();

    outcome.alerts = answerer.alerts;
    if (made != nullptr)
    {
        // Read after endSession(), so that a stop made there is counted as well.
        outcome.terminations = made->terminations;
        outcome.program = made->startedPath;
        outcome.argument = made->startedArgument;
    }

    // A resultFlag event creates a real file on disk, which would otherwise outlast this session.
    juce::File (controller.getResultFlagPath()).deleteFile();
    return outcome;
}

// Keeps the order in which the alerts appeared, so comparing with an expected list checks their
// order and number too.
std::vector<std::string> messages (const Outcome& outcome)
{
    std::vector<std::string> all;
    for (const auto& alert : outcome.alerts)
        all.push_back (alert.message);
    return all;
}
} // namespace

//==============================================================================
TEST (LauncherSchedule, MonitorRunsStepsInTimeOrderOnTheirGridAndNothingAfterStop)
{
    FakeClock clock;
    std::vector<std::pair<SessionMonitor::Step, juce::int64>> ran;
    // The callback has to schedule on the monitor it belongs to, so it goes through this pointer,
    // which must be set before the first poll.
    SessionMonitor* self = nullptr;
    SessionMonitor monitor (clock,
                            [&] (SessionMonitor::Step step)
                            {
                                ran.emplace_back (step, clock.ms);

                                // ran already holds the current step here. The bound keeps the
                                // repeats finite: a checkFiles that came sixth would not schedule
                                // another.
                                if (step == SessionMonitor::Step::checkFiles && ran.size() < 6)
                                    self->schedule (SessionMonitor::Step::checkFiles, 1.0);
                            });
    self = &monitor;

    // Scheduled out of time order on purpose: launchFirstTime comes second but is due first, and
    // the two steps due at 2 s must keep the order in which they were scheduled.
    monitor.schedule (SessionMonitor::Step::checkFiles, 2.0);
    monitor.schedule (SessionMonitor::Step::launchFirstTime, 0.3);
    monitor.schedule (SessionMonitor::Step::triggerLaunchedBool, 2.0); // same time: after checkFiles

    // One late poll runs every step that fell due, in order, each repeat on the one-second grid.
    clock.advance (4500);
    monitor.poll();

    using S = SessionMonitor::Step;
    // Due at 0.3, 2, 2, 3 and 4 s. The next checkFiles is due at 5 s, after the 4.5 s now on the
    // clock, and stays pending.
    const std::vector<S> expected { S::launchFirstTime, S::checkFiles, S::triggerLaunchedBool, S::checkFiles,
                                    S::checkFiles };
    ASSERT_EQ (ran.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (ran[i].first, expected[i]) << i;
    ASSERT_EQ (monitor.getPending().size(), 1u);
    // The repeat counts from the due time of the step before it, 4 + 1 = 5 s. Counted from the
    // late poll it would be 5.5 s and the schedule would drift.
    EXPECT_NEAR (monitor.getPending()[0].due - monitor.getStartTime(), 5.0, 1e-9);

    monitor.stop();
    clock.advance (10000);
    monitor.poll();
    // stop() is final: neither the step pending at 5 s nor a new one due at once may run.
    monitor.schedule (SessionMonitor::Step::checkFiles, 0.0);
    monitor.poll();
    EXPECT_EQ (ran.size(), expected.size());
}

TEST (LauncherSchedule, LaunchAtPointThreeSecondsWithTheWordAndFolderAsOneArgument)
{
    // The flag only serves to end the session, at the file check at 3000 ms.
    const auto outcome = runSession ({}, { { 2500, Event::resultFlag } });

    EXPECT_EQ (outcome.starts, 1);
    EXPECT_TRUE (outcome.program.endsWith ("/bin/tessaly-pro")) << outcome.program;
    // Word and folder are joined without a separator.
    EXPECT_EQ (outcome.argument, "Photoshop" + getImagePathDirectory());
}

struct EndCase
{
    const char* name;
    ScriptedProgram::Script script;
    std::vector<Event> events;
    juce::int64 endsAtMs; // -1: still running at the limit
    std::vector<std::string> alerts;
    int terminations;
};

// Each row pairs a cause with the check that notices it. A flag at 2500 or a "Yes" at 3200 waits
// for the next file check, at 3000 or 4000; an exit at 6000 waits for the process check at 6300.
// Moving a check in the launcher therefore moves several of these numbers.
TEST (LauncherSchedule, EachWayASessionEndsAtTheRightCheck)
{
    const std::string failed = "KorvaLab Plugin Application Failed";
    const std::string quit = "Are You Sure You Want To Quit?";
    const std::string launch = "Failed to Launch";

    // The child is seen at 300 ms: triggerLaunchedBool at 2300, checkAppRunning at 5300, 6300, ...;
    // checkFiles at 2000, 3000, ...
    const std::vector<EndCase> cases {
        { "result flag ends at the next file check", {}, { { 2500, Event::resultFlag } }, 3000, {}, 0 },
        { "a flag before the first check ends at 2 s", {}, { { 100, Event::resultFlag } }, 2000, {}, 0 },
        { "a flag on the check itself", {}, { { 4000, Event::resultFlag } }, 4000, {}, 0 },
        { "child gone early: the first process check", exitsAt (1000, 0), {}, 5300, {}, 0 },
        { "child gone later: the next process check", exitsAt (6000, 0), {}, 6300, {}, 0 },
        { "exit 0 within 200 ms is no failure", exitsAt (350, 0), {}, 5300, {}, 0 },
        { "Yes before the 2-s mark: ended, and the failure shown",
          {},
          { { 1000, Event::closeAnswerYes } },
          2000,
          { quit, failed },
          1 },
        { "Yes after the 2-s mark", {}, { { 3200, Event::closeAnswerYes } }, 4000, { quit }, 1 },
        { "No keeps the session",
          {},
          { { 3200, Event::closeAnswerNo }, { 6500, Event::resultFlag } },
          7000,
          { quit },
          0 },
        { "no result and no cancel: runs on", {}, {}, -1, {}, 0 },
        // Without a window nobody could cancel: a failed launch ends the session at the next file check.
        { "a child that fails at once: the alert, then the next file check",
          exitsAt (400, 174, "tessaly-pro: the exchange files do not open"),
          {},
          2000,
          { launch },
          0 },
        { "a spawn failure", failsToStart ("tessaly-pro: Exec format error"), {}, 2000, { launch }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The limit of 12 s lies well past the latest expected end, 7000 ms, so only the row that
        // expects -1 reaches it.
        const auto outcome = runSession (c.script, c.events, true, 12000);
        EXPECT_EQ (outcome.endedAtMs, c.endsAtMs);
        EXPECT_EQ (messages (outcome), c.alerts);
        EXPECT_EQ (outcome.terminations, c.terminations);
        EXPECT_EQ (outcome.starts, 1);
        EXPECT_EQ (outcome.startedAtMs, 300);

        if (! c.alerts.empty() && c.alerts[0] == launch)
        {
            const auto& text = outcome.alerts[0].informativeText;
            // A program that never started is explained by the error of start(); one that started
            // and died, here 100 ms after its launch at 300 ms, by what it wrote to standard
            // error.
            EXPECT_EQ (text, c.script.startError.isNotEmpty() ? c.script.startError.toStdString()
                                                              : c.script.errorText.toStdString());
        }
    }
}

TEST (LauncherSchedule, QuitQuestionAndFailureAlertsCarryTheirTexts)
{
    // "Yes" at 1000 ms comes before triggerLaunchedBool at 2300 ms, so one run yields both the
    // question and the failure alert.
    const auto outcome = runSession ({}, { { 1000, Event::closeAnswerYes } });

    ASSERT_EQ (outcome.alerts.size(), 2u);
    EXPECT_EQ (outcome.alerts[0].informativeText, "This will cancel the plugin and close the plugin application.");
    EXPECT_EQ (outcome.alerts[0].buttons, (std::vector<std::string> { "Yes", "No" }));
    EXPECT_EQ (outcome.alerts[1].informativeText, "KorvaLab Plugin Application failed to run");
    EXPECT_EQ (outcome.alerts[1].buttons, (std::vector<std::string> { "OK" }));
}

TEST (LauncherSchedule, NoProgramFoundShowsTheAlertAndStartsNothing)
{
    const auto outcome = runSession ({}, {}, false);

    // Zero means that makeProgram was not even called. The session still lasts until its first
    // file check at 2000 ms.
    EXPECT_EQ (outcome.starts, 0);
    ASSERT_FALSE (outcome.alerts.empty());
    EXPECT_EQ (outcome.alerts[0].message, "Failed to Launch");
    EXPECT_EQ (outcome.alerts[0].informativeText, "Korvalab Plugin Application not found");
    EXPECT_EQ (outcome.endedAtMs, 2000);
}
