// The launcher with real children: the stand-in program copied into a staged install tree, started
// by posix_spawn, watched through its pidfd, cancelled with SIGTERM and SIGKILL. No window here.
#include "LauncherTestSupport.h"

#include "harness/TestHarness.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaly::plugintest;

namespace
{
double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** The system clock, except that it stands still from the child's start until the child has exited
    (at most five seconds): a sanitizer build under load can take longer than the 200 ms look to start
    and fail, which would make a child meant to fail at once look launched. */
struct ChildPacedClock final : SessionClock
{
    double now() override
    {
        const auto real = steady.now();

        if (held)
        {
            if (! childHasExited() && real - heldSince < 5.0)
                return heldSince - offset;

            held = false;
            offset += real - heldSince;
        }
        else if (! used && pid != nullptr && *pid != 0)
        {
            used = held = true;
            heldSince = real;
        }

        return real - offset;
    }

    bool childHasExited() const
    {
        siginfo_t info {};
        // WNOWAIT: looks without reaping, so the launcher still collects the status itself.
        const auto result = ::waitid (P_PID, (id_t) *pid, &info, WEXITED | WNOHANG | WNOWAIT);
        return result != 0 || info.si_pid != 0;
    }

    const int* pid = nullptr;
    SteadySessionClock steady;
    double offset = 0, heldSince = 0;
    bool held = false, used = false;
};

/** One session through the real loop; the observer sees every turn of it. */
struct RealSession
{
    explicit RealSession (const char* scenario, bool stageFiles = true)
    {
        environment.set ("TESSALY_FAKE_EDITOR_SCENARIO", scenario);
        environment.set ("TESSALY_FAKE_EDITOR_RECORDS", prefix.records.getFullPathName());

        clearExchangeFiles();

        if (stageFiles)
            stageExchangeFiles();
    }

    ~RealSession()
    {
        PluginsMainUIController::loopObserver() = nullptr;
        clearExchangeFiles();
    }

    /** Runs the session; the observer returns false to cancel it as a user would. */
    void run (std::function<void (PluginsMainUIController&, double elapsed)> observer = nullptr,
              double limitSeconds = 20.0)
    {
        PluginsMainUIController::Services services;
        services.useWindow = false;
        services.locatorInputs = [this] { return prefix.locatorInputs(); };
        if (pacedToChild)
        {
            pacedClock.pid = &pid;
            services.clock = &pacedClock;
        }
        controller = std::make_unique<PluginsMainUIController> (services);

        began = now();
        PluginsMainUIController::loopObserver() = [this, observer, limitSeconds] (PluginsMainUIController& c)
        {
            const auto elapsed = now() - began;

            if (auto* program = dynamic_cast<SpawnedProgram*> (c.getProgram()); program != nullptr && pid == 0)
                pid = program->getPid();

            if (observer != nullptr)
                observer (c, elapsed);

            if (elapsed > limitSeconds && ! c.shouldQuit)
            {
                ADD_FAILURE() << "the session did not end by itself";
                c.closeAndCancel();
            }
        };
        controller->init (false);
        ended = now();
    }

    /** The first of the answerer's alerts with this message, or null. */
    const RecordedAlert* alert (const std::string& message) const
    {
        for (const auto& recorded : answerer.alerts)
            if (recorded.message == message)
                return &recorded;
        return nullptr;
    }

    ScopedEnvironment environment;
    StagedPrefix prefix;
    RecordingAnswerer answerer;
    std::unique_ptr<PluginsMainUIController> controller;
    double began = 0, ended = 0;
    int pid = 0;
    /** For children that end at once: the session's time waits for them (see ChildPacedClock). */
    bool pacedToChild = false;
    ChildPacedClock pacedClock;
};

/** Starts a second instance of the stand-in program, as another user of the machine might. */
pid_t startBystander (const juce::File& program)
{
    const std::string path = program.getFullPathName().toStdString();
    std::string argument = "Photoshop" + getImagePathDirectory().toStdString();
    char* const arguments[] = { const_cast<char*> (path.c_str()), argument.data(), nullptr };
    pid_t pid = 0;
    EXPECT_EQ (::posix_spawn (&pid, path.c_str(), nullptr, nullptr, arguments, environ), 0);
    return pid;
}
} // namespace

//==============================================================================
TEST (LauncherProcess, StartsTheChildWithExactlyTwoArgumentsTheHostsHomeAndNoInheritedDescriptors)
{
    // A home with a space and a non-ASCII letter, and the program in such a folder too.
    ScopedEnvironment home;
    const auto oddHome = tessaly::test::getTemporaryHome().getChildFile (juce::String::fromUTF8 ("Ho me \xc3\xa9"));
    oddHome.createDirectory();
    home.set ("HOME", oddHome.getFullPathName());
    home.unset ("XDG_DATA_HOME");

    // A descriptor the host left inheritable must not reach the child.
    const int leaked = ::open ("/dev/zero", O_RDONLY);
    ASSERT_GE (leaked, 3);

    // Its result comes after the first file check, so the check that follows must end the loop.
    RealSession session ("slow-start");
    double flagSeenAt = 0;
    session.run (
        [&] (PluginsMainUIController& c, double elapsed)
        {
            if (flagSeenAt == 0 && juce::File (c.getResultFlagPath()).exists())
                flagSeenAt = elapsed;
        });
    ::close (leaked);

    const auto records = session.prefix.readRecords();
    ASSERT_EQ (records.size(), 1);
    const auto& record = records[0];
    const auto* argv = record["argv"].getArray();
    ASSERT_NE (argv, nullptr);
    ASSERT_EQ (argv->size(), 2);
    EXPECT_EQ ((*argv)[0].toString(), session.prefix.program.getFullPathName());
    EXPECT_EQ ((*argv)[1].toString(), "Photoshop" + oddHome.getFullPathName() + "/.local/share/KorvaLabCommon/");
    EXPECT_EQ (record["home"].toString(), oddHome.getFullPathName());
    EXPECT_EQ ((int) record["pid"], session.pid);

    std::map<int, juce::String> descriptors;
    for (const auto& fd : *record["fds"].getArray())
        descriptors[(int) fd["fd"]] = fd["target"].toString();
    ASSERT_EQ (descriptors.size(), 3u) << juce::JSON::toString (record["fds"]);
    EXPECT_EQ (descriptors[0], "/dev/null");
    EXPECT_EQ (descriptors[1], "/dev/null");
    EXPECT_TRUE (descriptors[2].startsWith ("pipe:")) << descriptors[2];

    // "apply" ends the loop at the file check after its flag: within about a second.
    ASSERT_GT (flagSeenAt, 2.0);
    EXPECT_LT (session.ended - session.began - flagSeenAt, 1.2);
    EXPECT_TRUE (session.answerer.alerts.empty());
    EXPECT_TRUE (session.controller->launchSuccessful);
}

TEST (LauncherProcess, StaleResultFlagIsDeletedWhenTheSessionOpensAndQuitEndsAtTheProcessCheck)
{
    RealSession session ("quit");
    const juce::File flag (getImagePathDirectory() + ".KorvaData.dat");
    ASSERT_TRUE (flag.replaceWithText ("stale"));

    bool flagAtFirstTurn = true;
    bool first = true;
    session.run (
        [&] (PluginsMainUIController&, double)
        {
            if (std::exchange (first, false))
                flagAtFirstTurn = flag.exists();
        });

    EXPECT_FALSE (flagAtFirstTurn);
    // Launched at 0.3 s, first process check 5 s later; a stale flag would have ended it at 2 s.
    const auto lasted = session.ended - session.began;
    EXPECT_GT (lasted, 5.2);
    EXPECT_LT (lasted, 6.5);
    EXPECT_TRUE (session.answerer.alerts.empty());
    EXPECT_TRUE (processIsGone (session.pid));
}

TEST (LauncherProcess, AChildThatFailsAtOnceShowsFailedToLaunchWithItsStandardError)
{
    struct Case
    {
        const char* scenario;
        bool stageFiles;
        std::function<void (const juce::String&)> check;
    };
    const Case cases[] = {
        { "apply", false, [] (const juce::String& text) { EXPECT_TRUE (text.contains ("do not open")) << text; } },
        { "exit174", true,
          [] (const juce::String& text)
          { EXPECT_EQ (text, "tessaly-pro: the exchange files of the plug-in session do not open"); } },
        { "abort", true,
          [] (const juce::String& text) { EXPECT_TRUE (text.contains ("aborting on purpose")) << text; } },
        { "close-stderr", true,
          [] (const juce::String& text)
          {
#if JUCE_DEBUG
              // A Debug framework writes its version line before the child closes the pipe: all it said.
              EXPECT_EQ (text, "");
#else
              EXPECT_EQ (text, "tessaly-pro exited with status 3");
#endif
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scenario);
        RealSession session (c.scenario, c.stageFiles);
        session.pacedToChild = true;
        session.answerer.answer ("Are You Sure You Want To Quit?", { "Yes" });
        bool cancelled = false;

        // The failure leaves the window up; the user then cancels.
        session.run (
            [&] (PluginsMainUIController& controller, double)
            {
                if (! cancelled && session.alert ("Failed to Launch") != nullptr)
                    cancelled = ! controller.windowShouldClose();
            });

        const auto* failure = session.alert ("Failed to Launch");
        ASSERT_NE (failure, nullptr);
        c.check (withoutFrameworkBanner (juce::String::fromUTF8 (failure->informativeText.c_str())));
        EXPECT_EQ (session.alert ("KorvaLab Plugin Application Failed"), nullptr);
        EXPECT_FALSE (session.controller->launchSuccessful);
        EXPECT_TRUE (processIsGone (session.pid));
    }
}

TEST (LauncherProcess, MegabytesOnStandardErrorAreDrainedAndOnlyTheFirstBytesKept)
{
    // A pipe nobody drained would hold the child in write() forever, and the session would not end.
    RealSession session ("flood-stderr");
    session.pacedToChild = true;
    session.answerer.answer ("Are You Sure You Want To Quit?", { "Yes" });
    session.run (
        [&] (PluginsMainUIController& controller, double)
        {
            if (! controller.shouldQuit && session.alert ("Failed to Launch") != nullptr)
                controller.windowShouldClose();
        });

    auto* program = session.controller->getProgram();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getExitCode(), 3);
    const auto kept = program->getErrorText();
    EXPECT_EQ (kept.getNumBytesAsUTF8(), 300u);
    EXPECT_TRUE (withoutFrameworkBanner (kept).containsOnly ("x")) << kept;

    const auto* failure = session.alert ("Failed to Launch");
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (juce::String (failure->informativeText), kept);
    EXPECT_TRUE (processIsGone (session.pid));
}

TEST (LauncherProcess, AProgramThatCannotBeExecutedIsASpawnFailure)
{
    RealSession session ("apply");
    session.prefix.program.replaceWithText ("not a program, no interpreter line\n");
    ::chmod (session.prefix.program.getFullPathName().toRawUTF8(), 0755);
    session.answerer.answer ("Are You Sure You Want To Quit?", { "Yes" });
    bool cancelled = false;
    session.run (
        [&] (PluginsMainUIController& controller, double)
        {
            if (! cancelled && session.alert ("Failed to Launch") != nullptr)
                cancelled = ! controller.windowShouldClose();
        });

    const auto* failure = session.alert ("Failed to Launch");
    ASSERT_NE (failure, nullptr);
    EXPECT_TRUE (juce::String (failure->informativeText).startsWith (session.prefix.program.getFullPathName() + ": "))
        << failure->informativeText;
    EXPECT_EQ (session.pid, 0);
}

TEST (LauncherProcess, CancelStopsOnlyOurChildAndKillsOneThatIgnoresSigterm)
{
    struct Case
    {
        const char* scenario;
        double minimumStop, maximumStop; // seconds from "Yes" until the child was gone
    };
    const Case cases[] = { { "hang", 0.0, 1.5 }, { "ignore-term", 2.9, 4.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scenario);
        RealSession session (c.scenario);
        session.answerer.answer ("Are You Sure You Want To Quit?", { "No", "Yes" });
        const auto bystander = startBystander (session.prefix.program);
        int asked = 0;
        double yesAt = 0, loopEndedAt = 0;
        bool runningAfterNo = false;

        session.run (
            [&] (PluginsMainUIController& controller, double elapsed)
            {
                if (asked == 0 && elapsed > 2.6)
                    asked += controller.windowShouldClose() ? 0 : 1;
                if (asked == 1 && elapsed > 3.1)
                {
                    runningAfterNo = controller.applicationIsRunning() && ! controller.shouldQuit;
                    asked += controller.windowShouldClose() ? 0 : 1;
                }
                if (yesAt == 0 && controller.shouldQuit)
                    yesAt = elapsed;
                loopEndedAt = elapsed;
            });

        EXPECT_TRUE (runningAfterNo);
        ASSERT_GT (yesAt, 0.0);
        // The loop ends at the next file check after "Yes".
        EXPECT_LT (loopEndedAt - yesAt, 1.1);
        const auto stoppedAfter = session.ended - session.began - yesAt;
        EXPECT_GE (stoppedAfter, c.minimumStop);
        EXPECT_LE (stoppedAfter, c.maximumStop);
        EXPECT_TRUE (processIsGone (session.pid));
        EXPECT_EQ (session.controller->getProgram()->getExitCode(), 128 + (c.minimumStop > 0 ? SIGKILL : SIGTERM));

        // The other instance was never touched.
        EXPECT_EQ (::waitpid (bystander, nullptr, WNOHANG), 0);
        ::kill (bystander, SIGKILL);
        ::waitpid (bystander, nullptr, 0);
        EXPECT_EQ (session.alert ("KorvaLab Plugin Application Failed"), nullptr);
    }
}

TEST (LauncherProcess, AChildReapedByTheHostCountsAsExited)
{
    RealSession session ("quit");
    bool reapedByHost = false;
    session.run (
        [&] (PluginsMainUIController&, double)
        {
            // A host that collects every child of its process, behind the plug-in's back. It waits for
            // the child, so it collects it before any of the launcher's own looks, however slow the start.
            if (! reapedByHost && session.pid != 0)
                reapedByHost = ::waitpid (session.pid, nullptr, 0) == session.pid;
        });

    EXPECT_TRUE (reapedByHost);
    EXPECT_LT (session.ended - session.began, 6.5);
    EXPECT_FALSE (session.controller->applicationIsRunning());
    EXPECT_EQ (session.controller->getProgram()->getExitCode(), -1);
}

TEST (LauncherProcess, BridgeWithoutAControllerReportsIt)
{
    if (gpluginsMainUIController != nullptr)
        GTEST_SKIP() << "a session already ran in this process";

    EXPECT_EQ (closeCocoaUI(), kFilterErrNoController);
    EXPECT_EQ (uiIncreaseProgressBar(), kFilterErrNoController);
    EXPECT_EQ (CloseUI(), (uint8) (kFilterErrNoController & 0xff));
    EXPECT_FALSE (ApplicationIsRunning());
    EXPECT_FALSE (KillApplication());
}

namespace
{
std::vector<std::string> releasedSuites;
int32 recordRelease (const char* name, int32 version)
{
    releasedSuites.push_back (std::string (name) + "/" + std::to_string (version));
    return 0;
}
} // namespace

TEST (LauncherProcess, DoUIReleasesTheLentUIHooksSuiteOnceAfterTheSession)
{
    // No program anywhere and no window: the session ends at its first file check.
    PluginsMainUIController::bridgeServices().useWindow = false;
    PluginsMainUIController::bridgeServices().locatorInputs = [] { return ProgramLocatorInputs(); };
    RecordingAnswerer answerer;

    SPBasicSuite basic { sizeof (SPBasicSuite), kFilterBasicSuiteVersion, nullptr, recordRelease };
    static const int hooks = 0;
    gUIBasicSuite = &basic;
    gUIHooksSuite = { "UI Hooks Suite", 3, &hooks };
    releasedSuites.clear();

    EXPECT_EQ (DoUI (false), 0);
    EXPECT_EQ (releasedSuites, (std::vector<std::string> { "UI Hooks Suite/3" }));
    EXPECT_EQ (gUIHooksSuite.suite, nullptr);

    // Nothing lent: nothing released.
    EXPECT_EQ (DoUI (false), 0);
    EXPECT_EQ (releasedSuites.size(), 1u);

    ASSERT_EQ (answerer.alerts.size(), 2u);
    EXPECT_EQ (answerer.alerts[0].informativeText, "Korvalab Plugin Application not found");
    gUIBasicSuite = nullptr;
    PluginsMainUIController::bridgeServices() = {};
}
