// The real program under Xvfb: it starts on a photo and renders it, hands later launches to the
// running window, ends on its close button and on SIGTERM, and runs from an installed tree.

#include "ShellProcessSupport.h"

#include "app/GlTextureSize.h"
#include "app/exchange/ExchangeSession.h"
#include "harness/TestHarness.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaly::test;

namespace
{
constexpr int startTimeoutMs = 60000;

juce::String storedValue (const juce::File& settings, const juce::String& key)
{
    if (auto xml = juce::parseXML (settings))
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return "(missing)";
}

/** Distinct colours in the rectangle, counted up to a small cap. */
int countColours (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
            if (colours.insert (image.getPixelAt (x, y).getARGB()).second && colours.size() >= 500)
                return (int) colours.size();

    return (int) colours.size();
}

struct ShellProcessXvfb : public testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        ASSERT_TRUE (juce::File (getProgramPath()).existsAsFile()) << getProgramPath();
    }

    /** Starts the program in the home with these arguments and waits until its window is up. */
    static bool startProgram (ShellProcess& process, const ShellHome& home, const juce::StringArray& arguments,
                              std::map<juce::String, std::optional<juce::String>> extra = {},
                              const juce::String& program = getProgramPath())
    {
        auto environment = home.environment();

        for (auto& [name, value] : extra)
            environment[name] = value;

        return process.start (program, arguments, environment);
    }
};
} // namespace

TEST_F (ShellProcessXvfb, RendersThePhotoItWasStartedWithAndEndsOnSigterm)
{
    ShellHome home ("run-building");
    ShellProcess program;
    ASSERT_TRUE (startProgram (program, home, { getPhoto ("building.jpg").getFullPathName() }));
    ASSERT_TRUE (program.waitForOutput ("Render Complete", startTimeoutMs)) << program.getOutput();
    ASSERT_TRUE (waitForWindowNamed ("building.jpg", 10000)) << listWindows();
    juce::Thread::sleep (1500); // the completed render reaches the screen

    // Where a context can be made the window paints through OpenGL, whose surface is its one child.
    EXPECT_EQ (countChildWindows ("building.jpg"), 1);

    const auto screen = captureRootWindow();
    ASSERT_TRUE (screen.isValid());
    const auto file = writeImageSnapshot (screen, "run-building.png", "app");
    EXPECT_TRUE (file.existsAsFile());

    // The window is centred: its middle third is the canvas with the puzzle, never one flat colour
    // (a black or empty window has one or two).
    const auto middle = screen.getBounds().reduced (screen.getWidth() / 3, screen.getHeight() / 3);
    EXPECT_GT (countColours (screen, middle), 100);

    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0)) << program.getOutput();
    // The end saved what the open photo wrote into the settings.
    EXPECT_EQ (storedValue (home.settingsFile(), "ImagePath"), getPhoto ("building.jpg").getFullPathName());
}

TEST_F (ShellProcessXvfb, PaintsWithoutOpenGLWhereNoContextCanBeMade)
{
    // A display of its own whose server has no GLX at all.
    const int number = 300 + (int) (::getpid() % 400);
    const auto display = ":" + juce::String (number);
    ShellProcess server;
    ASSERT_TRUE (server.start (
        "/usr/bin/Xvfb", { display, "-screen", "0", "1280x800x24", "-extension", "GLX", "-nolisten", "tcp" }, {}));
    const juce::File socket ("/tmp/.X11-unix/X" + juce::String (number));
    ASSERT_TRUE (pumpUntil ([&socket] { return socket.exists(); }, 10000)) << server.getOutput();
    juce::Thread::sleep (200);
    ASSERT_EQ (queryMaxTextureSize (display.toRawUTF8()), 0);

    ShellHome home ("no-opengl");
    ShellProcess program;
    ASSERT_TRUE (
        startProgram (program, home, { getPhoto ("building.jpg").getFullPathName() }, { { "DISPLAY", display } }));
    ASSERT_TRUE (program.waitForOutput ("Render Complete", startTimeoutMs)) << program.getOutput();
    juce::Thread::sleep (1500);

    EXPECT_EQ (countChildWindows ("building.jpg", display.toRawUTF8()), 0);
    const auto screen = captureRootWindow (display.toRawUTF8());
    ASSERT_TRUE (screen.isValid());
    writeImageSnapshot (screen, "run-building-without-opengl.png", "app");
    EXPECT_GT (countColours (screen, screen.getBounds().reduced (screen.getWidth() / 3, screen.getHeight() / 3)), 100);

    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0)) << program.getOutput();
    server.sendSignal (SIGTERM);
    server.waitForExit (10000);
}

TEST_F (ShellProcessXvfb, TheRealTextureQueryGivesAtLeastTheFloor)
{
    // Asked in a child that leaves with _exit: the driver keeps allocations for the life of a
    // process, which a leak check at the end of this one would report.
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
        ::_exit (juce::jmin (255, queryMaxTextureSize (nullptr) / 1024));

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_GE (WEXITSTATUS (status) * 1024, 2048);
}

TEST_F (ShellProcessXvfb, ASecondLaunchHandsItsPhotoToTheRunningWindow)
{
    ShellHome home ("second-launch");
    ShellProcess first;
    ASSERT_TRUE (startProgram (first, home, {}));
    ASSERT_TRUE (waitForWindowNamed ("Tessaly Pro", startTimeoutMs)) << first.getOutput();

    ShellProcess second;
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (startProgram (second, home, { getPhoto ("coffee.png").getFullPathName() }));
    EXPECT_EQ (second.waitForExit (2000), std::optional<int> (0)) << second.getOutput();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_TRUE (waitForWindowNamed ("coffee.png", 20000)) << listWindows();
    EXPECT_TRUE (first.isRunning());

    // A session launch is never handed over: it runs as a process of its own beside the window.
    // Without a request it ends by itself with 174, where a hand-over would have ended with 0.
    ASSERT_TRUE (home.exchangeFolder().createDirectory());
    ::chmod (home.exchangeFolder().getFullPathName().toRawUTF8(), 0700);
    ASSERT_TRUE (writeExchangeFlag (ExchangeSessionFiles (home.exchangeFolder()).flag).wasOk());
    ShellProcess session;
    ASSERT_TRUE (startProgram (session, home, { "Photoshop " + home.exchangeFolder().getFullPathName() }));
    EXPECT_EQ (session.waitForExit (30000), std::optional<int> (174)) << session.getOutput();
    EXPECT_TRUE (session.getOutput().contains (".KorvaImg.dat")) << session.getOutput();
    EXPECT_TRUE (first.isRunning());
}

TEST_F (ShellProcessXvfb, AfterTheFirstIsKilledTheNextLaunchTakesOver)
{
    ShellHome home ("stale-socket");
    {
        ShellProcess first;
        ASSERT_TRUE (startProgram (first, home, {}));
        ASSERT_TRUE (waitForWindowNamed ("Tessaly Pro", startTimeoutMs)) << first.getOutput();
        first.sendSignal (SIGKILL);
        ASSERT_EQ (first.waitForExit (10000), std::optional<int> (128 + SIGKILL));
    }

    const auto socket = home.root.getChildFile ("runtime/tessaly-pro/instance.sock");
    ASSERT_TRUE (socket.exists()); // left behind by the killed one

    ShellProcess next;
    ASSERT_TRUE (startProgram (next, home, {}));
    ASSERT_TRUE (waitForWindowNamed ("Tessaly Pro", startTimeoutMs)) << next.getOutput();
    EXPECT_TRUE (next.isRunning());

    // It listens: a later launch hands over to it.
    ShellProcess later;
    ASSERT_TRUE (startProgram (later, home, { getPhoto ("coffee.png").getFullPathName() }));
    EXPECT_EQ (later.waitForExit (2000), std::optional<int> (0)) << later.getOutput();
    EXPECT_TRUE (waitForWindowNamed ("coffee.png", 20000)) << listWindows();
}

TEST_F (ShellProcessXvfb, WithoutARuntimeFolderTheUsersOwnTmpFolderIsUsed)
{
    const juce::File fallback ("/tmp/tessaly-pro-" + juce::String ((int) ::getuid()));
    struct stat before
    {
    };
    const bool existed = ::lstat (fallback.getFullPathName().toRawUTF8(), &before) == 0;

    ShellHome home ("no-runtime");
    ShellProcess program;
    ASSERT_TRUE (startProgram (program, home, {}, { { "XDG_RUNTIME_DIR", std::nullopt } }));
    ASSERT_TRUE (waitForWindowNamed ("Tessaly Pro", startTimeoutMs)) << program.getOutput();

    struct stat info
    {
    };
    ASSERT_EQ (::lstat (fallback.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_mode & 07777, 0700u);
    EXPECT_EQ (info.st_uid, ::getuid());
    EXPECT_TRUE (fallback.getChildFile ("instance.sock").exists());

    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0));

    if (! existed)
        fallback.deleteRecursively();
}

TEST_F (ShellProcessXvfb, TheCloseButtonSavesAndEndsWithoutDestructors)
{
    ShellHome home ("close-button");
    const auto marker = home.root.getChildFile ("static-destructor.marker");
    const WindowManagerAtoms atoms;
    ShellProcess program;
    ASSERT_TRUE (startProgram (program, home, { getPhoto ("coffee.png").getFullPathName() },
                               { { "TESSALY_TEST_DESTRUCTOR_MARKER", marker.getFullPathName() } },
                               TESSALY_PROGRAM_TEST_BUILD));
    ASSERT_TRUE (program.waitForOutput ("Render Complete", startTimeoutMs)) << program.getOutput();
    ASSERT_TRUE (waitForWindowNamed ("coffee.png", 10000)) << listWindows();

    const auto swap = home.root.getChildFile ("data/Tessaly Pro/origBeforeEdit.tmp");
    EXPECT_TRUE (swap.existsAsFile());

    // As a person's click comes: not in the instant the window's OpenGL context starts, where the
    // framework may still be reading the connection's events for its own window.
    juce::Thread::sleep (1000);
    ASSERT_TRUE (sendCloseRequest ("coffee.png"));
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0)) << program.getOutput();
    EXPECT_EQ (storedValue (home.settingsFile(), "windowSavedStateFullScreen"), "0");
    EXPECT_EQ (storedValue (home.settingsFile(), "freshProject"), "1");
    EXPECT_FALSE (swap.exists());
    EXPECT_FALSE (marker.exists());
}

TEST_F (ShellProcessXvfb, TheInstalledProgramStartsFromItsPrefix)
{
    const auto prefix = getTemporaryHome().getChildFile ("install-prefix").getNonexistentSibling();
    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { TESSALY_CMAKE_COMMAND, "--install", TESSALY_BINARY_DIR, "--prefix",
                                                    prefix.getFullPathName() }));
    const auto log = install.readAllProcessOutput();
    ASSERT_TRUE (install.waitForProcessToFinish (120000));
    ASSERT_EQ (install.getExitCode(), 0u) << log;

    for (const auto* path : { "bin/tessaly-pro", "bin/tessaly-render", "share/tessaly-pro/Tessaly.bin",
                              "share/applications/tessaly-pro.desktop", "share/mime/packages/tessaly-pro.xml",
                              "share/icons/hicolor/1024x1024/apps/tessaly-pro.png" })
        EXPECT_TRUE (prefix.getChildFile (path).existsAsFile()) << path;

    const auto desktop = prefix.getChildFile ("share/applications/tessaly-pro.desktop");
    juce::ChildProcess validate;

    if (validate.start (juce::StringArray { "desktop-file-validate", desktop.getFullPathName() }))
    {
        const auto report = validate.readAllProcessOutput();
        EXPECT_TRUE (report.isEmpty()) << report;
        EXPECT_EQ (validate.getExitCode(), 0u);
    }
    else
    {
        ADD_FAILURE() << "desktop-file-validate is missing: run scripts/setup";
    }

    const auto entry = desktop.loadFileAsString();
    EXPECT_TRUE (entry.contains ("Exec=tessaly-pro %F"));

    for (const auto* type : { "image/jpeg", "image/png", "image/tiff", "application/x-tessaly-pro-project" })
        EXPECT_TRUE (entry.contains (type)) << type;

    const auto mime = juce::parseXML (prefix.getChildFile ("share/mime/packages/tessaly-pro.xml"));
    ASSERT_NE (mime, nullptr);
    juce::StringArray globs;

    for (auto* type : mime->getChildIterator())
        for (auto* glob : type->getChildWithTagNameIterator ("glob"))
            globs.add (glob->getStringAttribute ("pattern"));

    EXPECT_EQ (globs, juce::StringArray ({ "*.jhp", "*.jrp" }));

    // Outside the build tree the program finds its pack in share/tessaly-pro and renders.
    ShellHome home ("installed");
    ShellProcess program;
    ASSERT_TRUE (startProgram (program, home, { getPhoto ("coffee.png").getFullPathName() }, {},
                               prefix.getChildFile ("bin/tessaly-pro").getFullPathName()));
    EXPECT_TRUE (program.waitForOutput ("Render Complete", startTimeoutMs)) << program.getOutput();
    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0));
    prefix.deleteRecursively();
}
