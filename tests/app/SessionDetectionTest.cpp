// Which host started the program: the launch arguments, the parent process and the running
// sandboxed hosts, over one table, with a fake inspector and through the real /proc one.

#include "ControllerTestSupport.h"
#include "ShellProcessSupport.h"

#include "app/HostTable.h"
#include "app/ProcessEnd.h"

#include <unistd.h>

using namespace tessaly::test;

namespace
{
// Feeds made-up processes to the host detection, so that its answer depends on the test's data and
// not on what runs on the machine. HostTable::detect weighs the classified launch arguments, the
// parent and the running processes against a global table, and gives a host type and the remaining
// command line. The table tests fill that global for their own duration. The last test leaves the
// fakes behind and goes through /proc with a real child process.
struct FakeInspector : public ProcessInspector
{
    std::optional<Process> parent;
    std::vector<Process> running;

    std::optional<Process> getParent() const override { return parent; }
    std::vector<Process> getRunningProcesses() const override { return running; }
};

// The fakes all share one pid, so they can be told apart only by executable and command line.
ProcessInspector::Process process (const juce::String& executable, const juce::String& commandLine = {})
{
    return { 4242, executable, commandLine };
}

/** The table while it lives: a library host and two sandboxed hosts whose containers are test folders. */
struct ScopedHostTable
{
    explicit ScopedHostTable (const juce::File& root)
    {
        // The table is global and is appended to here. The order counts, because a test below
        // reaches the first sandboxed host as entries[1].
        auto& table = HostTable::get().entries;
        table.push_back ({ HostTable::Entry::Kind::libraryHost, "lightroom", "com.adobe.lightroom", {} });
        table.push_back (
            { HostTable::Entry::Kind::sandboxedHost, "Affinity", "affinity-photo-1", root.getChildFile ("affinity1") });
        table.push_back ({ HostTable::Entry::Kind::sandboxedHost, "Affinity2", "affinity-photo-2",
                           root.getChildFile ("affinity2") });
    }
    // Empties the whole table, not just these three entries, so two of these objects must not
    // overlap.
    ~ScopedHostTable() { HostTable::get().entries.clear(); }
};

// Leaves the image file, and the flag file only when both is set, so that an incomplete pair can
// be tested.
void leaveExchangeFiles (const juce::File& folder, bool both)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (".KorvaImg.dat").replaceWithText ("x"));
    if (both)
    {
        ASSERT_TRUE (folder.getChildFile (".KorvaFlag.dat").replaceWithText ("x"));
    }
}

LaunchArguments launchWith (const juce::StringArray& arguments, bool flagFileExists)
{
    // The flag file's presence is passed as a callback, so no real file is looked up.
    return LaunchArguments::classify (arguments, [flagFileExists] { return flagFileExists; });
}
} // namespace

using SessionDetection = ControllerTest;

TEST_F (SessionDetection, HostTypeFromArgumentsParentAndRunningHosts)
{
    const ScopedHostTable table (home);
    // Both containers hold a full pair of files, so in the cases below only the running processes
    // decide which sandboxed host is found.
    leaveExchangeFiles (home.getChildFile ("affinity1"), true);
    leaveExchangeFiles (home.getChildFile ("affinity2"), true);
    leaveExchangeFiles (home.getChildFile ("unused"), false);

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool flagFile;
        std::optional<ProcessInspector::Process> parent;
        std::vector<ProcessInspector::Process> running;
        int hostType;
        // What remains after a recognised keyword is taken off, with the blank that followed it.
        // Without the flag file "Photoshop" is not recognised, so "Photoshop /tmp/f" stays whole.
        juce::String commandLine;
    };

    // The table's "com.adobe.lightroom" must be found inside a longer word and in other letter
    // case.
    const auto lightroom = process ("/opt/host/bin/editor", "/opt/host/bin/editor --id com.adobe.Lightroom6");
    const auto affinity1 = process ("/opt/affinity-photo-1/bin/photo");
    // Here only the command line names the host, whereas affinity1 is known by its executable path
    // alone.
    const auto affinity2 = process ("/usr/bin/run", "/usr/bin/run affinity-photo-2 --sandbox");

    // The rows also fix the precedence: a session launch gives 2 even with a library host as
    // parent or a sandboxed host running, and the same processes without the keyword give 4 and
    // 10.
    const Case cases[] = {
        { "session keyword and folder",
          { "Photoshop", "/tmp/x y/KorvaLabCommon" },
          true,
          {},
          {},
          2,
          " /tmp/x y/KorvaLabCommon" },
        { "keyword without the flag file", { "Photoshop", "/tmp/f" }, false, {}, {}, 0, "Photoshop /tmp/f" },
        { "library host parent", {}, false, lightroom, {}, 4, "" },
        { "library host parent of a session", { "Photoshop", "/f" }, true, lightroom, {}, 2, " /f" },
        { "sandboxed host with both files", {}, false, {}, { affinity1 }, 10, "" },
        { "second sandboxed host", {}, false, {}, { affinity2 }, 11, "" },
        { "sandboxed host, session launch", { "Photoshop", "/f" }, true, {}, { affinity1 }, 2, " /f" },
        { "sandboxed host not running", {}, false, {}, { process ("/bin/sh") }, 0, "" },
        { "Photos launch", { "PHOTOS", "/p/a.jpg" }, false, {}, {}, 0, " /p/a.jpg" },
        { "photo path naming the keyword", { "/home/u/Photoshop/a.jpg" }, true, {}, {}, 0, "/home/u/Photoshop/a.jpg" },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        FakeInspector inspector;
        inspector.parent = k.parent;
        inspector.running = k.running;

        const auto found = HostTable::get().detect (launchWith (k.arguments, k.flagFile), inspector);
        EXPECT_EQ (found.hostType, k.hostType);
        EXPECT_EQ (found.commandLine, k.commandLine);
    }

    // One file of the pair is not enough, even with the host running.
    HostTable::get().entries[1].containerFolder = home.getChildFile ("unused");
    FakeInspector inspector;
    inspector.running = { affinity1 };
    EXPECT_EQ (HostTable::get().detect (launchWith ({}, false), inspector).hostType, 0);
}

TEST_F (SessionDetection, HostTextsGiveTheirTypes)
{
    // The library host's word may stand inside a longer text, so "Adobe LIGHTROOM" gives 4. The
    // Affinity names must match as a whole, so "Affinity Photo" gives 0; letter case does not
    // matter in either.
    const std::pair<const char*, int> cases[] = {
        { "", 0 },          { "lightroom", 4 },  { "Adobe LIGHTROOM", 4 }, { "Photoshop", 2 }, { "paintshop", 9 },
        { "Affinity", 10 }, { "affinity2", 11 }, { "Affinity Photo", 0 },  { "PHOTOS", 0 },
    };

    for (const auto& [text, type] : cases)
        EXPECT_EQ (HostTable::hostTypeForText (text), type) << text;

    // Only the start of the text is stripped: the blank and the later "photo" stay. A text that is
    // nothing but the keyword becomes empty.
    EXPECT_EQ (HostTable::stripLeadingKeywordLetters ("Photoshop /a/photo", "Photoshop"), " /a/photo");
    EXPECT_EQ (HostTable::stripLeadingKeywordLetters ("PHOTOS", "PHOTOS"), "");
}

TEST_F (SessionDetection, TheStartupRecheckFindsALibraryHostParent)
{
    const ScopedHostTable table (home);
    TessalyAppComponent controller;
    auto inspector = std::make_unique<FakeInspector>();
    inspector->parent = process ("/opt/host/editor", "editor com.adobe.lightroom.helper");
    // The controller takes ownership, so the parent has to be set before this move.
    controller.processInspector = std::move (inspector);
    // Starting from the session type shows that the recheck replaces a type already set, here 2 by
    // 4.
    controller.hostType = 2;

    // A library host exchanges no files: the check passes without opening any.
    EXPECT_TRUE (controller.openSessionFiles());
    EXPECT_EQ (controller.hostType, 4);
}

TEST_F (SessionDetection, TheProcInspectorReadsTheRealParentOfAChild)
{
    const auto self = ProcProcessInspector::read (::getpid());
    ASSERT_TRUE (self.has_value());
    // The bare file name serves as the match text for the child's table below.
    const auto ownName = juce::File (self->executable).getFileName();
    ASSERT_TRUE (ownName.isNotEmpty());

    const auto running = ProcProcessInspector().getRunningProcesses();
    EXPECT_TRUE (std::any_of (running.begin(), running.end(), [] (const auto& p) { return p.pid == ::getpid(); }));

    // The child's parent is this test program: an entry naming it is found, another one is not.
    for (const auto& [match, type] : { std::pair<juce::String, int> { ownName, 4 }, { "no-such-host-here", 0 } })
    {
        ShellProcess child;
        ASSERT_TRUE (child.start (TESSALY_SESSION_PROBE_HELPER, { match }, {}));
        // Waiting for the exit first makes sure that the helper has printed its whole answer
        // before the text is searched.
        ASSERT_EQ (child.waitForExit (20000), std::optional<int> (0)) << child.getOutput();
        EXPECT_TRUE (child.getOutput().contains ("host type " + juce::String (type))) << match << child.getOutput();
    }
}
