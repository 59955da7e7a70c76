/*
 * Checks what endProcess does before the process goes: settings saved, end steps run in order, the
 * asked status handed on. One half starts a helper program and judges it from outside by its exit
 * status, step log, settings file and marker file. The other half stays in this process, where the
 * exit policy throws ExitCalled, so that endAndCatch can return the status and the test goes on.
 * There the steps and the policy write to one Recorder, whose list of events shows their order.
 * Threads are used to check registration and two ends asked at the same time.
 */
#include "app/ProcessEnd.h"

#include "SettingsTestSupport.h"
#include "imaging/SxSettingsKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tessaly::test
{
namespace
{

    namespace keys = SxSettingsKeys;

    //==============================================================================
    // The real thing: a program of its own that ends through endProcess.

    struct HelperRun
    {
        // Stays -1 when the helper could not be started or was killed, which matches none of the
        // statuses the tests expect.
        int exitCode = -1;
        juce::String output;
        juce::StringArray log;
        // The caller deletes home once it has read the results, as the log and the marker lie
        // inside it.
        juce::File home, marker;
    };

    // Runs the helper to its end and gathers what it left behind. The mode arguments come first on
    // its command line, then the log path and the marker path.
    HelperRun runHelper (const juce::StringArray& modeArguments, const juce::String& caseName)
    {
        HelperRun run;
        // A folder not there before, so that a log, marker or settings file left by an earlier run
        // cannot be taken for this one's.
        run.home = getTemporaryHome().getChildFile ("process-end-" + caseName).getNonexistentSibling();
        const auto logFile = run.home.getChildFile ("steps.log");
        run.marker = run.home.getChildFile ("static-destructor.marker");

        // Going through env sets the variables for the helper alone; this process keeps its own
        // environment.
        juce::StringArray arguments { "/usr/bin/env" };

        // Each folder bears the name of its variable, which is how storedWindowState finds the
        // settings under XDG_CONFIG_HOME.
        for (const auto* folder : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
        {
            const auto path = run.home.getChildFile (folder);
            path.createDirectory();
            arguments.add (juce::String (folder) + "=" + path.getFullPathName());
        }

        arguments.add (TESSALY_PROCESS_END_HELPER);
        arguments.addArray (modeArguments);
        arguments.add (logFile.getFullPathName());
        arguments.add (run.marker.getFullPathName());

        juce::ChildProcess helper;

        if (! helper.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        // Read before waiting: a helper whose output filled the pipe would block on writing and
        // not come to its end.
        run.output = helper.readAllProcessOutput();

        if (! helper.waitForProcessToFinish (60000))
        {
            helper.kill();
            run.output << "\n(killed: it did not end within 60 s)";
            return run;
        }

        run.exitCode = static_cast<int> (helper.getExitCode());
        // A log file that was not written reads as empty text, so a run without steps gives an
        // empty list.
        run.log.addLines (logFile.loadFileAsString());
        run.log.removeEmptyStrings();
        return run;
    }

    /** The helper's app settings, read back through the framework's reader. */
    juce::String storedWindowState (const juce::File& home)
    {
        const auto file =
            home.getChildFile ("XDG_CONFIG_HOME").getChildFile ("Tessaly Pro").getChildFile ("Tessaly Pro.plist");

        // The two texts in brackets keep a file that was not written apart from a file without the
        // key when a check fails.
        if (! file.existsAsFile())
            return "(no settings file)";

        juce::PropertiesFile stored (file, SettingsFile::makeOptions ("Tessaly Pro"));
        return stored.getValue (keys::windowSavedState.name, "(no key)");
    }

    TEST (ProcessEndProgram, EndsWithTheAskedStatusAfterSavingAndRunningEveryStepInOrder)
    {
        // The third step throws nothing of its own but asks for another end, and the fifth is
        // registered while the steps are already running. Both must leave the sequence whole.
        const juce::StringArray expectedSteps { "first: settings already saved", "second: throws",
                                                "third: calls endProcess (99)", "fourth",
                                                "fifth: added by the fourth" };

        // Both values fit in the eight bits a POSIX exit status keeps, so the number asked for can
        // be read back unchanged.
        for (const int status : { 0, 174 })
        {
            SCOPED_TRACE ("endProcess (" + std::to_string (status) + ")");
            const auto run = runHelper ({ "end", juce::String (status) }, juce::String (status));

            // The step that called endProcess (99) did not change the status or start the steps over.
            EXPECT_EQ (run.exitCode, status) << run.output;
            EXPECT_EQ (run.log, expectedSteps) << run.log.joinIntoString (" | ") << "\n" << run.output;
            // Read when the helper has already gone, so only a value that reached the disk counts.
            EXPECT_EQ (storedWindowState (run.home), "changed 100 ms before the end");
            EXPECT_FALSE (run.marker.exists()) << "a static destructor ran after endProcess";
            EXPECT_TRUE (run.output.contains ("end step 2 threw (a failing end step)")) << run.output;

            run.home.deleteRecursively();
        }
    }

    TEST (ProcessEndProgram, TheMarkerIsWrittenWhenTheProgramReturnsFromMain)
    {
        // Shows the marker check above can fail: the same program, returning normally, writes it.
        const auto run = runHelper ({ "return" }, "return");

        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.marker.existsAsFile()) << run.output;
        // End steps belong to endProcess: returning from main must not run them.
        EXPECT_TRUE (run.log.isEmpty()) << "end steps ran without endProcess";

        run.home.deleteRecursively();
    }

    //==============================================================================
    // In this process, through the exit policy. Steps stay registered for the life of the process,
    // so each one holds its test's recorder weakly and does nothing once that test is over.

    struct ExitCalled
    {
        // Deliberately caught by its own type in endAndCatch; it does not derive from
        // std::exception.
        int status;
    };

    // The events of one test in the order they happened. The lock is needed because an end may run
    // on another thread than the test's; get returns a copy, so the caller reads it without the
    // lock.
    struct Recorder
    {
        std::mutex lock;
        std::vector<std::string> events;

        void add (std::string event)
        {
            const std::lock_guard<std::mutex> guard (lock);
            events.push_back (std::move (event));
        }

        std::vector<std::string> get()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return events;
        }
    };

    // Keeps the log lines in memory, under a lock for the same reason, so that a test can search
    // them for reports of failing steps.
    class CollectingLogger : public juce::Logger
    {
    public:
        void logMessage (const juce::String& message) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            lines.add (message);
        }

        juce::String getText()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return lines.joinIntoString ("\n");
        }

    private:
        std::mutex lock;
        juce::StringArray lines;
    };

    class ProcessEndTest : public SettingsTest
    {
    protected:
        void SetUp() override
        {
            SettingsTest::SetUp();
            juce::Logger::setCurrentLogger (&logger);
            // The policy takes the place of the real exit. It records the status and then throws,
            // so control leaves endProcess without ending the test program.
            setExitPolicyForTests (
                [weak = std::weak_ptr<Recorder> (recorder)] (int status)
                {
                    if (auto r = weak.lock())
                        r->add ("exit " + std::to_string (status));

                    throw ExitCalled { status };
                });
        }

        void TearDown() override
        {
            // The policy and the logger are taken out before the fixture goes: the logger is a
            // member, and JUCE keeps only a plain pointer to it.
            setExitPolicyForTests ({});
            juce::Logger::setCurrentLogger (nullptr);
            SettingsTest::TearDown();
        }

        /** Registers a step that runs action with this test's recorder while the test lasts. */
        void addStep (std::function<void (Recorder&)> action)
        {
            addEndStep (
                [weak = std::weak_ptr<Recorder> (recorder), action]
                {
                    if (auto r = weak.lock())
                        action (*r);
                });
        }

        /** Ends the process; the status the exit policy was given, or -1 when it was not called. */
        static int endAndCatch (int status)
        {
            // Only ExitCalled is caught here. Any other exception that got out of endProcess would
            // pass through and fail the test.
            try
            {
                endProcess (status);
            }
            catch (const ExitCalled& exit)
            {
                return exit.status;
            }

            return -1;
        }

        // The fixture holds the lasting strong reference; once it is destroyed, the weak pointers
        // in the steps and in the policy lock to null.
        std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
        CollectingLogger logger;
    };

    using Events = std::vector<std::string>;

    TEST_F (ProcessEndTest, SettingsAreSavedFirstAndAFailingStepStopsNeitherTheOthersNorTheExit)
    {
        auto app = SettingsFile::openAppSettings();
        keys::windowSavedState.write (*app, "changed before the end");
        const auto file = appSettingsFile();

        // Looks at the file from inside the first step, which shows whether the change was on disk
        // before any of this test's steps ran.
        addStep (
            [file] (Recorder& r)
            {
                const bool saved = file.loadFileAsString().contains ("changed before the end");
                r.add (saved ? "first: saved" : "first: not saved");
            });
        addStep (
            [] (Recorder& r)
            {
                r.add ("second");
                throw std::runtime_error ("a failing step");
            });
        // An int takes the path for exceptions that are not a std::exception; the step before it
        // takes the other one.
        addStep (
            [] (Recorder& r)
            {
                r.add ("third");
                throw 42;
            });
        addStep ([] (Recorder& r) { r.add ("fourth"); });

        EXPECT_EQ (endAndCatch (0), 0);
        EXPECT_EQ (recorder->get(), (Events { "first: saved", "second", "third", "fourth", "exit 0" }));

        const auto log = logger.getText();
        EXPECT_TRUE (log.contains ("threw (a failing step)")) << log;
        EXPECT_TRUE (log.contains ("threw (an exception that is not a std::exception)")) << log;

        // The end is over: a second one runs the steps again, with its own status.
        recorder->events.clear();
        EXPECT_EQ (endAndCatch (174), 174);
        // The steps are still registered, and the file still holds the text, so the first step
        // reports "saved" again.
        EXPECT_EQ (recorder->get(), (Events { "first: saved", "second", "third", "fourth", "exit 174" }));
    }

    TEST_F (ProcessEndTest, AStepThatEndsTheProcessCarriesOnTheRunningEnd)
    {
        addStep ([] (Recorder& r) { r.add ("first"); });
        addStep (
            [] (Recorder& r)
            {
                r.add ("second: calls endProcess (99)");
                endProcess (99);
            });
        addStep ([] (Recorder& r) { r.add ("third"); });

        // One exit, with the first status, and the steps after the nested call still run once.
        EXPECT_EQ (endAndCatch (7), 7);
        // A nested end that reached the policy would add "exit 99", and one that started the steps
        // over would show "first" twice.
        EXPECT_EQ (recorder->get(), (Events { "first", "second: calls endProcess (99)", "third", "exit 7" }));
        EXPECT_FALSE (logger.getText().contains ("threw"))
            << "the exit of the nested call was taken for a failing step";
    }

    //==============================================================================
    TEST_F (ProcessEndTest, StepsRegisteredFromManyThreadsAllRunInEachThreadsOrderThreads)
    {
        constexpr int threadCount = 8, stepsPerThread = 100;
        std::vector<std::thread> threads;

        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back (
                [this, t]
                {
                    for (int i = 0; i < stepsPerThread; ++i)
                        addStep ([t, i] (Recorder& r) { r.add (std::to_string (t) + ":" + std::to_string (i)); });
                });

        // Joined before the end is asked for, so all 800 registrations are complete by then.
        for (auto& thread : threads)
            thread.join();

        EXPECT_EQ (endAndCatch (3), 3);

        const auto events = recorder->get();
        // 8 threads with 100 steps each make 800 events, and the exit adds one: 801.
        ASSERT_EQ (events.size(), size_t (threadCount * stepsPerThread + 1));
        EXPECT_EQ (events.back(), "exit 3");

        // The index expected next from each thread. The event "2:5" passes only if thread 2 has
        // shown 0 to 4 already, so a lost, repeated or swapped step is caught, while the threads
        // may mix freely.
        std::vector<int> nextOfThread (threadCount, 0);

        // Stops before the last event, the exit, which has no colon to split at.
        for (size_t e = 0; e + 1 < events.size(); ++e)
        {
            const auto colon = events[e].find (':');
            const int t = std::stoi (events[e].substr (0, colon)), i = std::stoi (events[e].substr (colon + 1));
            ASSERT_EQ (i, nextOfThread[size_t (t)]) << "thread " << t << "'s steps out of order";
            ++nextOfThread[size_t (t)];
        }
    }

    TEST_F (ProcessEndTest, AnEndAskedFromAnotherThreadWaitsUntilTheRunningEndIsOverThreads)
    {
        std::thread other;
        int otherStatus = -1;
        int runs = 0;

        addStep (
            [&other, &otherStatus, &runs] (Recorder& r)
            {
                r.add ("step, end " + std::to_string (++runs));

                // The second end runs this same step again; only the first may start the thread,
                // or the ends would go on without a stop.
                if (runs == 1)
                {
                    other = std::thread ([&otherStatus] { otherStatus = endAndCatch (4); });
                    // Room for the other thread to barge in, if it did not wait.
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                    r.add ("first end goes on");
                }
            });

        EXPECT_EQ (endAndCatch (3), 3);
        // The join also makes otherStatus and the second end's events complete before they are
        // read.
        other.join();

        EXPECT_EQ (otherStatus, 4);
        // Had the other end not waited, "step, end 2" could have come within the 100 ms, ahead of
        // "first end goes on".
        EXPECT_EQ (recorder->get(), (Events { "step, end 1", "first end goes on", "exit 3", "step, end 2", "exit 4" }));
    }

} // namespace
} // namespace tessaly::test
