// The launcher inside a plug-in module, loaded by the test host in a child process of its own: the
// program found beside the bundle through the module's real path, the session without a display,
// two sessions in one host process, and the test entry's recorded alerts.
#include "LauncherTestSupport.h"

#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaly::plugintest;

namespace
{
struct HostRun
{
    int status = -1;
    juce::String errors;
    juce::var record;
};

/** Runs tessaly-filter-host with these arguments and environment changes (an empty value unsets). */
HostRun runHost (const juce::File& work, const juce::StringArray& arguments,
                 const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        if (changes.count (text.substr (0, text.find ('='))) == 0)
            environment.push_back (text);
    }
    for (const auto& [name, value] : changes)
        if (! value.empty())
            environment.push_back (name + "=" + value);

    const auto picture = work.getChildFile ("in.png");
    {
        juce::Image image (juce::Image::ARGB, 4, 3, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    const auto recordFile = work.getChildFile ("run.json");
    const auto errorFile = work.getChildFile ("stderr.txt");

    std::vector<std::string> argv { TESSALY_FILTER_HOST,
                                    "--image",
                                    picture.getFullPathName().toStdString(),
                                    "--out",
                                    work.getChildFile ("out.png").getFullPathName().toStdString(),
                                    "--record",
                                    recordFile.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        argv.push_back (argument.toStdString());

    std::vector<char*> argvPointers, envPointers;
    for (auto& a : argv)
        argvPointers.push_back (a.data());
    argvPointers.push_back (nullptr);
    for (auto& e : environment)
        envPointers.push_back (e.data());
    envPointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, errorFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    HostRun run;
    const int spawned =
        ::posix_spawn (&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy (&actions);
    EXPECT_EQ (spawned, 0);

    int status = 0;
    if (spawned == 0 && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status))
        run.status = WEXITSTATUS (status);
    run.errors = errorFile.loadFileAsString();
    run.record = juce::JSON::parse (recordFile);
    return run;
}

/** The probe's bundle copied into the staged install tree, and a link to its module from elsewhere. */
juce::File stageProbe (const StagedPrefix& prefix)
{
    const juce::File built (TESSALY_LAUNCH_PROBE);
    const auto bundleModule =
        prefix.root.getChildFile ("lib/tessaly-pro/plugins/LaunchProbe.plugin/Contents/Linux/LaunchProbe.so");
    bundleModule.getParentDirectory().createDirectory();
    EXPECT_TRUE (built.copyFileTo (bundleModule));

    // The host loads it through a link in a folder of its own: only the real path leads to bin/.
    const auto link = prefix.root.getChildFile ("host plug-ins/LaunchProbe.so");
    link.getParentDirectory().createDirectory();
    EXPECT_EQ (::symlink (bundleModule.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    return link;
}

juce::var alertsOf (const HostRun& run, int index)
{
    const auto* runs = run.record["runs"].getArray();
    return runs != nullptr && index < runs->size() ? (*runs)[index]["alerts"] : juce::var();
}
} // namespace

TEST (LauncherHost, TwoSessionsWithoutADisplayFindTheProgramBesideTheBundleAndLaunchOnceEach)
{
    StagedPrefix prefix;
    const auto link = stageProbe (prefix);
    stageExchangeFiles();

    // A display nobody answers: no window, the monitor runs alone and nothing crashes.
    const auto run = runHost (prefix.root, { "--plugin", link.getFullPathName(), "--runs", "2" },
                              { { "DISPLAY", ":987" },
                                { "TESSALY_FAKE_EDITOR_SCENARIO", "apply" },
                                { "TESSALY_FAKE_EDITOR_RECORDS", prefix.records.getFullPathName().toStdString() },
                                { "PATH", "/usr/bin:/bin" } });

    EXPECT_EQ (run.status, 0) << run.errors;
    auto lines = juce::StringArray::fromLines (run.errors.trim());
    lines.removeString (juce::SystemStats::getJUCEVersion()); // printed at start by Debug builds
    EXPECT_EQ (lines,
               juce::StringArray ({ "failed to create the progress window", "probe: launches 1, result flag 1",
                                    "failed to create the progress window", "probe: launches 1, result flag 1" }))
        << run.errors;

    const auto records = prefix.readRecords();
    ASSERT_EQ (records.size(), 2);
    for (const auto& record : records)
        EXPECT_EQ (record["argv"][0].toString(), prefix.program.getFullPathName());
    EXPECT_NE ((int) records[0]["pid"], (int) records[1]["pid"]);
    clearExchangeFiles();
}

TEST (LauncherHost, AlertsGoToTheTestEntryOrToStandardErrorAndAFailedLaunchEndsTheSession)
{
    // No program anywhere: the failure comes before any child, so no start-up speed decides the run.
    StagedPrefix prefix;
    const auto link = stageProbe (prefix);
    ASSERT_TRUE (prefix.program.deleteFile());
    clearExchangeFiles();
    const std::map<std::string, std::string> environment {
        { "DISPLAY", ":987" },
        { "PATH", "/usr/bin:/bin" },
        { "TESSALY_FAKE_EDITOR_RECORDS", prefix.records.getFullPathName().toStdString() },
    };

    const auto answered =
        runHost (prefix.root, { "--plugin", link.getFullPathName(), "--answer-alerts", "OK" }, environment);
    EXPECT_EQ (answered.status, 0) << answered.errors;
    const auto alerts = alertsOf (answered, 0);
    ASSERT_EQ (alerts.size(), 1) << answered.errors;
    EXPECT_EQ (alerts[0]["message"].toString(), "Failed to Launch");
    EXPECT_EQ (alerts[0]["informativeText"].toString(), "Korvalab Plugin Application not found");
    EXPECT_EQ (alerts[0]["pressed"].toString(), "OK");
    EXPECT_FALSE (answered.errors.contains ("Failed to Launch")) << answered.errors;

    const auto unanswered = runHost (prefix.root, { "--plugin", link.getFullPathName() }, environment);
    EXPECT_EQ (unanswered.status, 0) << unanswered.errors;
    EXPECT_TRUE (unanswered.errors.contains ("Failed to Launch: Korvalab Plugin Application not found\n"))
        << unanswered.errors;
    EXPECT_EQ (alertsOf (unanswered, 0).size(), 0);
    EXPECT_TRUE (prefix.readRecords().isEmpty());
}
