// The filter plug-in with the real program under Xvfb: the test host loads the bundle and runs it over
// coffee.png as an RGB 16-bit document. An interactive session is applied with Ctrl+S as a user types
// it; the settings it recorded are then played back with no one at the keyboard.
#include "PluginsMainTestSupport.h"

#include "ShellProcessSupport.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessaly::plugintest;
using tessaly::test::captureRootWindow;
using tessaly::test::listWindows;

namespace
{
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    auto command = arguments;
    command.insert (0, "xdotool");

    if (! tool.start (command))
        return {};

    // Its few lines fit in the pipe: read once it has ended, so a stuck tool cannot hold the test.
    if (! tool.waitForProcessToFinish (10000))
    {
        tool.kill();
        ADD_FAILURE() << "xdotool " << arguments.joinIntoString (" ") << " did not end within 10 s";
    }
    return tool.readAllProcessOutput();
}

/** The program's main window: a "Tessaly" window other than the plug-in's progress window. */
constexpr const char* progressWindowName = "Tessaly Pro Plugin";

juce::String programWindow()
{
    for (const auto& id :
         juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "Tessaly" }).trim()))
        if (id.isNotEmpty() && xdotool ({ "getwindowname", id }).trim() != progressWindowName)
            return id;

    return {};
}

int countDifferent (const juce::Image& a, const juce::Image& b)
{
    int different = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++different;

    return different;
}

juce::File snapshotFile (const juce::String& name)
{
    const auto folder = tessaly::test::getOutputFolder().getSiblingFile ("snapshots").getChildFile ("plugin");
    folder.createDirectory();
    return folder.getChildFile (name);
}

struct PluginSessionXvfb : public testing::Test
{
    void SetUp() override
    {
        if (! tessaly::test::hasDisplay())
            GTEST_SKIP() << "no X display";

        // The real program in the staged tree, found beside the bundle as an installed one is.
        stage.prefix.program.deleteFile();
        ASSERT_EQ (::symlink (TESSALY_PROGRAM, stage.prefix.program.getFullPathName().toRawUTF8()), 0);
        coffee = tessaly::test::getPhoto ("coffee.png");
        environment = { { "DISPLAY", std::getenv ("DISPLAY") }, { "TESSALY_LOG_STDERR", "1" } };
    }

    PluginStage stage;
    juce::File coffee;
    std::map<std::string, std::string> environment;
};
} // namespace

TEST_F (PluginSessionXvfb, AnInteractiveApplyAndItsPlaybackReturnThePuzzleToTheHost)
{
    const auto original = juce::ImageFileFormat::loadFrom (coffee);
    ASSERT_TRUE (original.isValid());

    // The user's session: both windows up, then Apply through the keyboard.
    stage.timeoutSeconds = 180;
    PluginRun interactive;
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            interactive = stage.run (coffee, { "--mode", "rgb16", "--continue-limit", "120" }, "", environment);
            done = true;
        });

    const auto request = exchangeFolder().getChildFile (".KorvaImg.dat");
    const bool shown = tessaly::test::pumpUntil ([&] { return request.existsAsFile() || done; }, 30000) &&
                       tessaly::test::pumpUntil ([&] { return ! programWindow().isEmpty() || done; }, 60000);
    EXPECT_TRUE (shown);
    juce::Thread::sleep (5000); // the first render, so the snapshot shows the puzzle
    const auto desktop = captureRootWindow();
    EXPECT_TRUE (desktop.isValid());
    EXPECT_TRUE (tessaly::test::writePng (desktop, snapshotFile ("session-desktop.png")));
    EXPECT_NE (xdotool ({ "search", "--onlyvisible", "--name", progressWindowName }).trim(), "") << listWindows();

    // A bare X server without a window manager sometimes drops a key typed by xdotool: typed again. A
    // program window that takes no key at all (rarely, as in the program's own session tests) gets a
    // click on its "Apply to Photo" button, at the left of the top bar, as a user would give it.
    for (int attempt = 0; attempt < 5 && ! done; ++attempt)
    {
        if (const auto window = programWindow(); window.isNotEmpty())
        {
            if (attempt < 2)
            {
                xdotool ({ "windowfocus", window });
                juce::Thread::sleep (200);
                xdotool ({ "key", "ctrl+s" });
            }
            else
                xdotool ({ "mousemove", "--window", window, "79", "40", "click", "1" });
        }
        tessaly::test::pumpUntil ([&] { return done.load(); }, 10000);
    }
    // The host ends by itself now, or at its time-out with the program killed and the reason reported.
    host.join();

    EXPECT_EQ (interactive.status, 0) << interactive.errors;
    for (const auto* call : { "start", "continue", "finish" })
        EXPECT_EQ (interactive.result (call), 0) << call << "\n" << interactive.errors;
    const auto applied = juce::ImageFileFormat::loadFrom (interactive.out);
    ASSERT_TRUE (applied.isValid());
    EXPECT_GT (countDifferent (applied, original), 600 * 400 / 4);
    const auto recorded = interactive.run()["descriptorWritten"]["aeSA"].toString();
    ASSERT_TRUE (recorded.isNotEmpty()) << juce::JSON::toString (interactive.record);

    // The recorded puzzle stack, played back by a host that shows no dialog.
    SxPropertySet stack;
    ASSERT_TRUE (readActionDocument (recorded, stack));
    const auto effectName = stack.getValue ("EffectName", {});
    stack.removeValue ("EffectName");
    const auto document = makeActionDocument (stack, effectName);

    const auto documentFile = stage.work.getChildFile ("playback.xml");
    ASSERT_TRUE (documentFile.replaceWithText (document));
    const auto replay = stage.run (
        coffee, { "--mode", "rgb16", "--playback-file", documentFile.getFullPathName(), "--continue-limit", "120" }, "",
        environment);
    EXPECT_EQ (replay.status, 0) << replay.errors;
    for (const auto* call : { "start", "continue", "finish" })
        EXPECT_EQ (replay.result (call), 0) << call << "\n" << replay.errors;
    EXPECT_EQ (exchangeFolder().getChildFile (".KorvaActionData.dat").loadFileAsString(), document);
    // The program's own session lock stays where the program keeps it; of the plug-in's files only the action.
    auto left = replay.leftInExchangeFolder();
    left.removeString (".KorvaSession.lock");
    EXPECT_EQ (left, juce::StringArray (".KorvaActionData.dat")) << replay.leftInExchangeFolder().joinIntoString (", ");
    EXPECT_FALSE (replay.errors.contains ("Failed")) << replay.errors;

    const auto played = juce::ImageFileFormat::loadFrom (replay.out);
    ASSERT_TRUE (played.isValid());
    EXPECT_EQ (played.getBounds(), original.getBounds());
    EXPECT_GT (countDifferent (played, original), 600 * 400 / 4);
    const auto review = tessaly::test::getOutputFolder().getChildFile ("plugin/replay-result.png");
    review.getParentDirectory().createDirectory();
    EXPECT_TRUE (replay.out.copyFileTo (review));
}

// A host that is no X client itself unloads the module after the last run: two sessions with the
// progress window on screen, the framework started and shut down twice, and a host that ends cleanly
// (under LeakSanitizer, nothing of the window system stranded by the unload).
TEST (PluginHostWindowXvfb, TwoWindowedRunsInOneHostEndCleanlyAfterTheModuleIsUnloaded)
{
    if (! tessaly::test::hasDisplay())
        GTEST_SKIP() << "no X display";

    PluginStage stage;
    const auto picture = stage.writeImage ("picture.png", makeTestPicture (64, 48));
    const auto run =
        stage.run (picture, { "--mode", "rgb8", "--runs", "2" }, "apply", { { "DISPLAY", std::getenv ("DISPLAY") } });

    EXPECT_EQ (run.status, 0) << run.errors;
    EXPECT_FALSE (run.errors.contains ("failed to create the progress window")) << run.errors;
    EXPECT_FALSE (run.errors.contains ("LeakSanitizer")) << run.errors;
    for (int index = 0; index < 2; ++index)
        for (const auto* call : { "start", "continue", "finish" })
            EXPECT_EQ (run.result (call, index), 0) << call << " of run " << index << "\n" << run.errors;
}
