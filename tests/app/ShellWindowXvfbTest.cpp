// The main window in a real window: its size and bar, the placement it saves and restores, the
// paths handed to it, its title and the quit from its close button (OpenGL: the process tests).

#include "ControllerTestSupport.h"

#include "app/KorvaMainWindow.h"
#include "app/ProcessEnd.h"
#include "app/ProgramServices.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxAlert.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
/** The product's controller with the product pack, noting what the window asks of it. */
struct RecordingController : public TessalyAppComponent
{
    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        return std::make_unique<juce::FileInputStream> (juce::File (TESSALY_PRODUCT_PACK_FILE));
    }

    void openProjectAskingToSave (const juce::File& file) override { calls.add ("project " + file.getFullPathName()); }

    // The call is noted first, with " (system)" telling who asked. Only with opensImages set does
    // the base really open the image; otherwise false goes back to the window.
    bool openImage (const juce::File& file, bool fromSystem) override
    {
        calls.add ("image " + file.getFullPathName() + (fromSystem ? " (system)" : ""));
        return opensImages && TessalyAppComponent::openImage (file, fromSystem);
    }

    void openFiles (const juce::StringArray& paths) override { calls.add ("files " + paths.joinIntoString ("|")); }

    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID != commandNewProject)
            return TessalyAppComponent::perform (info);

        calls.add ("new project");
        return true;
    }

    juce::StringArray calls;
    bool opensImages = false;
};

// Thrown by the exit policy that SetUp installs, so code that would end the process unwinds into
// the test instead, carrying the exit status.
struct EndedProcess : public std::runtime_error
{
    explicit EndedProcess (int s) : std::runtime_error ("ended"), status (s) {}
    int status;
};

struct ShellWindowXvfb : public ControllerTest
{
    // Without a display the skip returns before the services and the exit policy are set, yet
    // gtest still runs TearDown, which therefore has to work with a null window.
    void SetUp() override
    {
        ControllerTest::SetUp();

        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        installProgramServices();
        setExitPolicyForTests ([] (int status) { throw EndedProcess (status); });
    }

    void TearDown() override
    {
        // The window goes first, while the services it was opened under are still installed; the
        // base cleans up last.
        window.reset();
        setExitPolicyForTests ({});
        uninstallProgramServices();
        ControllerTest::TearDown();
    }

    void openWindow()
    {
        // Assignment alone would build the new window before destroying the old one. The reset
        // makes sure the first is gone, so a second call behaves like a fresh start.
        window.reset();
        window = std::make_unique<KorvaMainWindow> (
            [this]
            {
                // The fixture only observes the controller and never deletes it; after another
                // openWindow the pointer names the new one.
                controller = new RecordingController();
                return controller;
            });
        ASSERT_TRUE (pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 5000));
        pumpFor (100);
    }

    juce::File settingsFile() const
    {
        return home.getChildFile ("CONFIG_HOME").getChildFile ("Tessaly Pro").getChildFile ("Tessaly Pro.plist");
    }

    // The width comes from the user areas of all displays together, the height from the primary
    // display alone, less the title bar and the menu bar.
    static juce::Point<int> expectedContentSize()
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const int available = displays.getPrimaryDisplay()->userArea.getHeight() - KorvaMainWindow::titleBarHeight -
                              SxMainWindowLookAndFeel().getDefaultMenuBarHeight();
        return KorvaMainWindow::computeContentSize (displays.getTotalBounds (true).getWidth(), available);
    }

    std::unique_ptr<KorvaMainWindow> window;
    RecordingController* controller = nullptr;
};
} // namespace

TEST_F (ShellWindowXvfb, TheWindowAroundTheController)
{
    openWindow();
    auto& w = *window;

    EXPECT_EQ (w.getName(), "KorvaMainWindow");
    EXPECT_EQ (w.getContentComponent(), controller);
    EXPECT_EQ (controller->getBounds().getWidth(), expectedContentSize().x);
    EXPECT_EQ (controller->getBounds().getHeight(), expectedContentSize().y);
    EXPECT_EQ (w.getBackgroundColour(), juce::Colour (0xffd3d3d3));
    EXPECT_TRUE (w.isUsingNativeTitleBar());
    // JUCE reports a title bar height of 0 while the native bar is in use, so the native bar goes
    // off for this one reading and back on before the checks that follow.
    w.setUsingNativeTitleBar (false); // the height the window keeps for a title bar of its own
    EXPECT_EQ (w.getTitleBarHeight(), 22);
    w.setUsingNativeTitleBar (true);
    EXPECT_TRUE (w.isResizable());
    EXPECT_EQ (w.getConstrainer()->getMinimumWidth(), 1024);
    EXPECT_EQ (w.getConstrainer()->getMinimumHeight(), 660);
    EXPECT_EQ (w.getConstrainer()->getMaximumWidth(), 15000);
    EXPECT_EQ (w.getConstrainer()->getMaximumHeight(), 15000);

    // JUCE's own menu bar, the controller its model, drawn with the window's dark look.
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (w.getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getModel(), controller);
    EXPECT_NE (dynamic_cast<SxMainWindowLookAndFeel*> (&bar->getLookAndFeel()), nullptr);
    EXPECT_GT (bar->getHeight(), 0);
    const auto barImage = bar->createComponentSnapshot (bar->getLocalBounds());
    EXPECT_EQ (barImage.getPixelAt (barImage.getWidth() / 2, barImage.getHeight() / 2), juce::Colour (40, 40, 40));

    // The window is centred on the display.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // One pixel is allowed because integer halves round down: a window 1101 wide in an area 1920
    // wide starts at 409, and its centre is 409 + 550 = 959, not 960.
    EXPECT_LE (std::abs (w.getBounds().getCentreX() - screen.getCentreX()), 1);
}

// Until something in the content takes the focus, the window itself holds it; a shortcut typed then
// must still reach the commands.
TEST_F (ShellWindowXvfb, AShortcutWorksWhileTheWindowItselfHasTheFocus)
{
    openWindow();

    for (auto* focusHolder :
         { static_cast<juce::Component*> (window.get()), static_cast<juce::Component*> (controller) })
    {
        focusHolder->grabKeyboardFocus();
        pumpFor (50);
        ASSERT_TRUE (window->hasKeyboardFocus (true));
        controller->calls.clear();
        ASSERT_NE (window->getPeer(), nullptr);
        // The key enters at the peer, where a real key press arrives, and so takes the whole route
        // through the focused component. Comparing with a one-entry list also fails if the command
        // ran twice.
        EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0)));
        pumpFor (50);
        EXPECT_EQ (controller->calls, juce::StringArray ({ "new project" })) << focusHolder->getName();
    }
}

TEST_F (ShellWindowXvfb, ThePlacementIsSavedWhenTheTimerFiresAndRestoredNextTime)
{
    openWindow();
    ASSERT_TRUE (isMainWindowReady());
    auto* settings = controller->getAppSettingsFile();
    ASSERT_NE (settings, nullptr);
    // Stored as false first, so the true read at the end can only come from the second start.
    keys::freshProject.write (*settings, false);
    settings->saveIfNeeded();

    // Two moves in a row and still nothing is stored: after 100 ms the timer is running, and
    // neither the settings object nor the file holds a state.
    window->setBounds (120, 90, 1100, 720);
    window->setTopLeftPosition (140, 100);
    pumpFor (100);
    EXPECT_TRUE (window->isSavePending());
    EXPECT_TRUE (window->isTimerRunning());
    EXPECT_EQ (keys::windowSavedState.read (*settings), "");
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("windowSavedState"));

    // Called directly instead of waiting for the timer. It has to write the state through to disk,
    // clear the pending mark and stop the timer.
    window->timerCallback();
    const auto saved = keys::windowSavedState.read (*settings);
    EXPECT_TRUE (saved.isNotEmpty());
    EXPECT_FALSE (window->isSavePending());
    EXPECT_FALSE (window->isTimerRunning());
    EXPECT_TRUE (settingsFile().loadFileAsString().contains (saved));
    // Taken before openWindow destroys this window. The settings pointer came from the old
    // controller too, so the last check asks the new one.
    const auto placed = window->getBounds();

    // The next start in the same home opens where the window was and marks a fresh project.
    openWindow();
    EXPECT_EQ (window->getBounds(), placed);
    EXPECT_TRUE (keys::freshProject.read (*controller->getAppSettingsFile()));
}

TEST_F (ShellWindowXvfb, AStateThatCannotBeUsedLeavesTheComputedSizeCentred)
{
    // Each state fails differently: the first is no rectangle, the second lies wholly off screen
    // with its right edge at -40000 + 1100 = -38900, and the third has no area.
    for (const auto* state : { "not a window state", "-40000 -40000 1100 700", "10 10 0 0" })
    {
        {
            auto stored = SettingsFile::openAppSettings();
            keys::windowSavedState.write (*stored, state);
            stored->saveIfNeeded();
        }

        openWindow();
        EXPECT_EQ (controller->getWidth(), expectedContentSize().x) << state;
        EXPECT_EQ (controller->getHeight(), expectedContentSize().y) << state;
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_LE (std::abs (window->getBounds().getCentreX() - screen.getCentreX()), 1) << state;
        EXPECT_LE (std::abs (window->getBounds().getCentreY() - screen.getCentreY()), 1) << state;
    }
}

TEST_F (ShellWindowXvfb, HandsCommandLinesToTheController)
{
    openWindow();
    const auto photo = getPhoto ("coffee.png").getFullPathName();
    const auto folder = getPhoto ("coffee.png").getParentDirectory().getFullPathName();

    struct Case
    {
        juce::String text, call;
    };

    // Quotes around the path and backslashes before it are dropped, and an unquoted line with a
    // space is still one path. Project endings match in upper or lower case and the test creates
    // no such files, whereas a missing photo, a folder, an empty line and a line of only quotes
    // and backslashes lead to no call.
    const std::vector<Case> cases {
        { "\"/a b/x.JHP\"", "project /a b/x.JHP" },
        { "\"\\\\/a b/x.jhp\"", "project /a b/x.jhp" },
        { "/a b/y.jrp", "project /a b/y.jrp" },
        { "\"" + photo + "\"", "image " + photo + " (system)" },
        { photo, "image " + photo + " (system)" },
        { folder, "" },
        { "/no/such/photo.jpg", "" },
        { "", "" },
        { "\"\\\"\\\"", "" },
    };

    for (const auto& c : cases)
    {
        controller->calls.clear();
        window->handleCommandLine (c.text);
        EXPECT_EQ (controller->calls.joinIntoString ("; "), c.call) << c.text;
    }

    // Two or more launch paths go to openFiles as a list and nothing else opens; one goes as a text.
    controller->calls.clear();
    window->openLaunchPaths ({ photo, "/p/b.png" });
    EXPECT_EQ (controller->calls, juce::StringArray ("files " + photo + "|/p/b.png"));
    controller->calls.clear();
    window->openLaunchPaths ({ photo });
    EXPECT_EQ (controller->calls, juce::StringArray ("image " + photo + " (system)"));
}

TEST_F (ShellWindowXvfb, APhotoFromTheSystemNamesTheWindowAndIsFittedAgainLater)
{
    openWindow();
    window->setName ("Tessaly Pro");
    controller->opensImages = true;
    window->handleCommandLine (getPhoto ("coffee.png").getFullPathName());

    EXPECT_TRUE (pumpUntil ([this] { return window->getName() == "coffee.png"; }, 5000)) << window->getName();
    EXPECT_TRUE (controller->isTimerRunning (8200));
    EXPECT_EQ (controller->getTimerInterval (8200), 1500);
    // Lets the renders finish before TearDown destroys the window. The result is not checked, so
    // running out of the 20 seconds does not fail the test.
    pumpUntil ([this] { return ! controller->isAnyRenderRunning(); }, 20000);
}

TEST_F (ShellWindowXvfb, TheCloseButtonAsksInASessionAndEndsStandalone)
{
    openWindow();
    controller->hostType = 2;
    // With hostType 2 the press must only show the alert; had it ended the process, the exit
    // policy would throw and fail this line.
    EXPECT_NO_THROW (window->closeButtonPressed());
    auto* alert = controller->getPluginQuitAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isShowing());
    pumpFor (100);

    delete alert;
    controller->hostType = 0;
    window->setTopLeftPosition (150, 120); // a placement not saved yet is kept as well

    // Only a caught EndedProcess can turn this into 0, so a press that simply returns leaves -1
    // and fails below.
    int status = -1;

    try
    {
        window->closeButtonPressed();
    }
    catch (const EndedProcess& ended)
    {
        status = ended.status;
    }

    EXPECT_EQ (status, 0);
    const auto stored = settingsFile().loadFileAsString();
    EXPECT_TRUE (stored.contains ("windowSavedStateFullScreen")) << stored;
    // The quote after windowSavedState keeps the longer FullScreen key from matching this search.
    EXPECT_TRUE (stored.contains ("windowSavedState\" val=\"")) << stored;
}
