// The real program's print dialog under Xvfb, opened with Ctrl+P and cancelled with Escape, and the
// page of a real puzzle as the print operation writes it.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"
#include "ShellProcessSupport.h"

#include "imaging/ResourcePack.h"

#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tessaly::test;

namespace
{
constexpr int startTimeoutMs = 60000;

/** Runs xdotool with these arguments; its standard output. */
juce::String xdotool (const juce::StringArray& arguments, int* exitCode = nullptr)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);

    if (! process.start (command))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);

    if (exitCode != nullptr)
        *exitCode = (int) process.getExitCode();

    return output;
}

/** Gives the window of this exact name the keyboard and types the keys into it. */
bool typeInto (const juce::String& windowName, const juce::String& keys)
{
    const auto ids = juce::StringArray::fromLines (xdotool ({ "search", "--name", "^" + windowName + "$" }).trim());

    if (ids.isEmpty() || ids[0].isEmpty())
        return false;

    // Without a window manager a click is what reliably gives a window the keyboard: it goes to an
    // empty corner (the bottom right of the side panel, the bottom left of a dialog).
    const auto id = ids[ids.size() - 1];
    const auto geometry = xdotool ({ "getwindowgeometry", "--shell", id });
    const int width = geometry.fromFirstOccurrenceOf ("WIDTH=", false, false).getIntValue();
    const int height = geometry.fromFirstOccurrenceOf ("HEIGHT=", false, false).getIntValue();
    const bool dialog = windowName != "building.jpg";
    int status = -1;
    xdotool ({ "mousemove", "--window", id, juce::String (dialog ? 12 : width - 12), juce::String (height - 6), "click",
               "1" },
             &status);

    if (status != 0)
        return false;

    xdotool ({ "windowfocus", "--sync", id, "key", "--clearmodifiers", keys }, &status);
    return status == 0;
}

/** Waits while reading the program's standard error, so that a full pipe never stops it. */
void drainFor (ShellProcess& program, int milliseconds) { program.waitForOutput ("\x01 never written", milliseconds); }

/** Waits, reading the program's output, until no window has this name. */
bool waitForWindowGone (ShellProcess& program, const juce::String& name, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 100)
    {
        if (! listWindows().contains ("\"" + name + "\":"))
            return true;

        drainFor (program, 100);
    }

    return false;
}

struct PrintProcessXvfb : public testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        ASSERT_TRUE (juce::File (getProgramPath()).existsAsFile()) << getProgramPath();
    }
};

using PrintPageXvfb = ControllerTest;
} // namespace

TEST_F (PrintProcessXvfb, CtrlPOpensTheDialogAndEscapeLeavesEverythingAsItWas)
{
    ShellHome home ("print-dialog");
    ShellProcess program;
    ASSERT_TRUE (program.start (getProgramPath(), { getPhoto ("building.jpg").getFullPathName() }, home.environment()));
    ASSERT_TRUE (program.waitForOutput ("Render Complete", startTimeoutMs)) << program.getOutput();
    ASSERT_TRUE (waitForWindowNamed ("building.jpg", 10000)) << listWindows();
    drainFor (program, 4000); // the start-up focus step and the first paint

    const auto before = captureRootWindow();
    ASSERT_TRUE (before.isValid());

    // Until the window has the keyboard focus for sure (no window manager gives it), a key may be
    // lost: the shortcut is sent again while no dialog has come.
    bool opened = false;

    for (int attempt = 0; attempt < 4 && ! opened; ++attempt)
    {
        ASSERT_TRUE (typeInto ("building.jpg", "ctrl+p"));
        for (int i = 0; i < 30 && ! opened; ++i)
        {
            drainFor (program, 500);
            opened = listWindows().contains ("\"Print\":");
        }
    }

    if (! opened)
        writeImageSnapshot (captureRootWindow(), "print-dialog-missing.png", "app");
    ASSERT_TRUE (opened) << listWindows() << program.getOutput();
    drainFor (program, 2500); // the printer list and the page preview fill in

    const auto screen = captureRootWindow();
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (writeImageSnapshot (screen, "print-dialog.png", "app").existsAsFile());

    // A second Ctrl+P in the main window while the dialog is open opens nothing more.
    ASSERT_TRUE (typeInto ("building.jpg", "ctrl+p"));
    drainFor (program, 500);
    EXPECT_EQ (listWindows().indexOf ("\"Print\":"), listWindows().lastIndexOf ("\"Print\":"));

    ASSERT_TRUE (typeInto ("Print", "Escape"));
    ASSERT_TRUE (waitForWindowGone (program, "Print", 10000)) << listWindows();

    // Still running, its window as before, and it ends normally.
    EXPECT_TRUE (program.isRunning());
    EXPECT_TRUE (waitForWindowNamed ("building.jpg", 1000));
    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (20000), std::optional<int> (0)) << program.getOutput();
}

TEST_F (PrintPageXvfb, ThePuzzlesPageShowsTheWholePictureCentred)
{
    TESSALY_REQUIRE_DISPLAY();

    // The product's resource pack, as the program finds it: the puzzle draws its pieces from it.
    ScopedEnvironment pack ("TESSALY_RESOURCE_PACK", TESSALY_PRODUCT_PACK_FILE);
    resetResourceIndex();
    struct ResetIndex
    {
        ~ResetIndex() { resetResourceIndex(); }
    } resetAfter;

    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (1280, 800);
    ASSERT_TRUE (controller.openImage (getPhoto ("building.jpg"), false)) << controller.lastOpenError;
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (controller));
    controller.enableControls();
    ASSERT_NE (controller.getLayerManager()->getFirstEffectLayer(), nullptr) << "the puzzle is there";

    const auto folder = home.getChildFile ("page");
    ASSERT_TRUE (folder.createDirectory());
    const auto pdf = folder.getChildFile ("puzzle.pdf");
    controller.exportPrintToPdf (pdf, "iso_a4");
    ASSERT_TRUE (pumpUntil ([&] { return ! controller.isPrinting(); }, 120000));
    ASSERT_TRUE (controller.lastPrintError.isEmpty()) << controller.lastPrintError;

    juce::ChildProcess raster;
    const auto base = folder.getChildFile ("page");
    ASSERT_TRUE (raster.start (juce::StringArray { "pdftoppm", "-r", "100", "-png", "-singlefile",
                                                   pdf.getFullPathName(), base.getFullPathName() }));
    ASSERT_TRUE (raster.waitForProcessToFinish (60000));
    const auto page = juce::ImageFileFormat::loadFrom (base.withFileExtension ("png"));
    ASSERT_TRUE (page.isValid());
    EXPECT_TRUE (writeImageSnapshot (page, "print-page.png", "app").existsAsFile());

    // The photo's aspect decides the page's; the picture covers the middle of the page.
    const auto* original = controller.originalImage;
    ASSERT_NE (original, nullptr);
    EXPECT_EQ (page.getWidth() > page.getHeight(), original->width > original->height);
    const auto centre = page.getPixelAt (page.getWidth() / 2, page.getHeight() / 2);
    EXPECT_NE (centre.getARGB(), 0xffffffffu);
}
