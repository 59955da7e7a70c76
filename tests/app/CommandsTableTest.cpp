// The controller's command table: the ids, what each command says and when it may run, what it does,
// and the four menus built from it.

#include "CommandsTestSupport.h"

#include "canvas/GenericAppDocument.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "support/FakeOpener.h"

using namespace tessaly::test;
namespace keys = SxSettingsKeys;
using Controller = GenericAppComponent;

namespace
{
// On this platform JUCE's command modifier is the Ctrl flag, so a key built with it reads "ctrl +
// ..." in text form.
constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// Fixture for a controller without a window. Tests call start() themselves, because several need
// hooks set before initialise() or a fresh controller for each case; until then the controller is
// null.
class CommandsTest : public ControllerTest
{
public:
    // Runs even after a failed ASSERT, so it has to cope with a test that stopped before start()
    // or in the middle of a wizard.
    void TearDown() override
    {
        // The wizard panel is a member of this fixture and the controller holds a pointer to it,
        // so the wizard is ended while both are still alive.
        if (controller != nullptr && controller->isWizardActive())
            controller->endWizard();

        // The controller goes before the base fixture takes down the surroundings it was running
        // in.
        controller.reset();
        ControllerTest::TearDown();
    }

    // Replaces the current controller with a new one and returns it. References and pointers taken
    // from the previous controller are dangling after this call.
    CommandRecordingController& start (const std::function<void (CommandRecordingController&)>& configure = {})
    {
        // Assigning the new controller directly would build it while the old one still exists. The
        // reset keeps the two lifetimes apart.
        controller.reset();
        controller = std::make_unique<CommandRecordingController>();

        // The hooks are set before initialise(), so whatever the set-up reads from them already
        // has the values of this case.
        if (configure)
            configure (*controller);

        controller->initialise();
        // With no window to lay it out, the controller gets its size by hand; the canvas needs
        // real bounds for the zoom and fit checks.
        controller->setSize (1280, 800);
        return *controller;
    }

    /** A photo on the canvas with the controls on. */
    void openPhotoWithControls()
    {
        // Needs start() first, since the controller is dereferenced at once.
        openPhoto (*controller);
        controller->enableControls();
        // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE (controller->getControlsEnabled());
    }

    // Asks the controller directly and not the manager, so the name and the flags are those of the
    // controller's state at this moment.
    juce::ApplicationCommandInfo infoOf (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        controller->getCommandInfo (id, info);
        return info;
    }

    /** The menu's items as text: names, "-" for a separator, "(off)" after a disabled item. */
    juce::StringArray menuText (int index)
    {
        // A StringArray gives an empty string for an index past its end, so menuText (4) may ask
        // for a menu that has no name.
        const auto names = controller->getMenuBarNames();
        juce::StringArray text;
        // The iterator refers to the menu and does not copy it, so the menu is kept in a local
        // that outlives the loop.
        auto menu = controller->getMenuForIndex (index, names[index]);

        // The iterator stands before the first item until next() is called, and by default it does
        // not descend into submenus.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // A disabled Save Photo item becomes "Save Photo... (off)", so one string comparison
            // checks the order, the wording and the enabled state together.
            text.add (item.isSeparator ? juce::String ("-") : item.text + (item.isEnabled ? "" : " (off)"));
        }

        return text;
    }

    std::unique_ptr<CommandRecordingController> controller;
    // Declared after the controller, so it would be destroyed first if left to the member order.
    // TearDown ends the wizard and drops the controller before that can matter.
    juce::Component wizard;
};

// Turns a key list into one string, such as "ctrl + shift + S", so that a failed comparison is
// readable. An empty list gives an empty string, which is how commands without a shortcut match.
juce::String keyText (const juce::Array<juce::KeyPress>& keys)
{
    juce::StringArray text;
    for (const auto& key : keys)
        text.add (key.getTextDescription());
    return text.joinIntoString (", ");
}
} // namespace

TEST_F (CommandsTest, ListsEveryCommandOnceInTheTablesOrder)
{
    start();
    juce::Array<juce::CommandID> commands;
    controller->getAllCommands (commands);

    const juce::Array<juce::CommandID> expected { 8209,  20480, 8192,  8193,  20481, 20482, 8208,  8210,
                                                  8194,  8195,  8196,  8197,  8198,  8199,  8200,  8201,
                                                  12289, 12290, 12291, 12292, 12293, 16392, 16385, 16388,
                                                  16391, 16386, 16389, 16390, 16640, 16641, 16642, 69889 };
    // Comparing whole arrays makes a missing, repeated, additional or moved id fail. The order is
    // not numeric: 8209 comes first, and 16392 stands before 16385.
    EXPECT_EQ (commands, expected);

    // The manager knows all of them, each in the one category.
    for (auto id : expected)
    {
        const auto* registered = controller->getCommandManager()->getCommandForID (id);
        // An ASSERT, because the next check reads through the pointer.
        ASSERT_NE (registered, nullptr) << id;
        EXPECT_EQ (registered->categoryName, "General") << id;
    }
}

TEST_F (CommandsTest, NamesDescriptionsAndKeys)
{
    start();

    struct Row
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        juce::Array<juce::KeyPress> keys;
    };

    // The rows keep only raw pointers into this string, so it has to be declared before them and
    // live as long as they do.
    const juce::String back = "This will Apply your last change back";
    const Row rows[] = {
        { 8192, "Save Preset", "Saves your current effect into a preset", { juce::KeyPress ('s', cmd | shift, 0) } },
        { 8193, "Save Photo...", "Saves your current photo", { juce::KeyPress ('s', cmd, 0) } },
        { 8194, "Undo", "This will revert your last change", { juce::KeyPress ('z', cmd, 0) } },
        { 8195, "Redo", "This will Apply your last change back", { juce::KeyPress ('z', cmd | shift, 0) } },
        { 8196, "Cut", back.toRawUTF8(), { juce::KeyPress ('x', cmd, 0) } },
        { 8197, "Copy", back.toRawUTF8(), { juce::KeyPress ('c', cmd, 0) } },
        { 8198, "Paste", back.toRawUTF8(), { juce::KeyPress ('v', cmd, 0) } },
        { 8199, "Past and Match Style", back.toRawUTF8(), { juce::KeyPress ('v', cmd | shift | alt, 0) } },
        { 8200, "Delete", back.toRawUTF8(), {} },
        { 8201, "Select All", "Selects All", { juce::KeyPress ('a', cmd, 0) } },
        { 8208, "Preferences", "Preferences", {} },
        { 8209, "Get Photo...", "Saves your current effect into a preset", { juce::KeyPress ('o', cmd, 0) } },
        { 8210, "Print", "Print", { juce::KeyPress ('p', cmd, 0) } },
        { 12289, "Zoom In", back.toRawUTF8(), { juce::KeyPress ('=', cmd, 0) } },
        { 12290, "Zoom Out", back.toRawUTF8(), { juce::KeyPress ('-', cmd, 0) } },
        { 12291, "Fit In Window", back.toRawUTF8(), { juce::KeyPress ('0', cmd, 0) } },
        { 12292, "Actual Size", back.toRawUTF8(), { juce::KeyPress ('1', cmd, 0) } },
        { 12293, "Tab", "Reserved for app-specific Tab handling", { juce::KeyPress (juce::KeyPress::tabKey) } },
        { 16385, "Korvalab Info", "", {} },
        { 16386, "Korvalab Products", "", {} },
        { 16388, "Product Tips", "", {} },
        { 16389, "Check for Updates", "", {} },
        { 16390, "Reveal Preset Folder", "", {} },
        { 16391, "Product Tips", "", {} },
        { 16392, "About Tessaly Pro", "", {} },
        { 16640, "Photoshop/Affinity Plugin...", "Install or locate the included plugin", {} },
        { 16641, "Define Current Settings as Defaults", "", {} },
        { 16642, "Reset Default Settings", "", {} },
        { 20480, "Open Project", "Opens a Project File", {} },
        { 20481, "Save Project", "Saves your current effect into a project", {} },
        { 20482, "New Project", "Start a new workspace", { juce::KeyPress ('n', cmd, 0) } },
        { 69889, "Pen Gesture", "", {} },
    };

    // The manager's own mapping set, filled when the commands were registered. Checking it beside
    // the command info shows that the default keys arrived there.
    auto* mappings = controller->getCommandManager()->getKeyMappings();

    for (const auto& row : rows)
    {
        const auto info = infoOf (row.id);
        EXPECT_EQ (info.shortName, row.name) << row.id;
        EXPECT_EQ (info.description, row.description) << row.id;
        EXPECT_EQ (info.categoryName, "General") << row.id;
        EXPECT_EQ (keyText (info.defaultKeypresses), keyText (row.keys)) << row.id;
        // The keys the manager really maps, which is what a key press is matched against.
        EXPECT_EQ (keyText (mappings->getKeyPressesAssignedToCommand (row.id)), keyText (row.keys)) << row.id;
        // The flag is expected on 12293 alone; for every other row the right-hand side is false,
        // so a stray flag fails too.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0, row.id == 12293) << row.id;
    }

    // Keys compare as key presses: Ctrl+Shift+S is Save Preset whichever letter case the system reports.
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('S', cmd | shift, 0)), 8192);
    // Without Shift the same letter is another command, so the modifiers take part in the match.
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('s', cmd, 0)), 8193);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('V', cmd | shift | alt, 0)), 8199);
    // A plain "s" belongs to no command, and the lookup reports that as 0. Typing the letter
    // therefore cannot save anything.
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('s', 0, 's')), 0);
}

// One controller serves all the cases. Only hostType changes between them, so the name and
// description have to be worked out at each query, not stored at start-up.
TEST_F (CommandsTest, SaveCommandNamesTheHostItGoesBackTo)
{
    start();
    openPhotoWithControls();

    struct Case
    {
        int hostType;
        const char* name;
        const char* description;
    };

    // Hosts 2, 9, 10 and 11 share the general wording, while 4, 3 and 8 are named. Host 6 is not 0
    // and still keeps the plain save text.
    const Case cases[] = {
        { 0, "Save Photo...", "Saves your current photo" },
        { 2, "Apply to Photo...", "Save your changes and go back to Host." },
        { 9, "Apply to Photo...", "Save your changes and go back to Host." },
        { 10, "Apply to Photo...", "Save your changes and go back to Host." },
        { 11, "Apply to Photo...", "Save your changes and go back to Host." },
        { 4, "Apply to Photo...", "Save your changes and go back to Lightroom." },
        { 3, "Apply to Photo...", "Save your changes and go back to Aperture." },
        { 8, "Apply to Photo...", "Save your changes and go back to Photos." },
        { 6, "Save Photo...", "Saves your current photo" },
    };

    for (const auto& c : cases)
    {
        controller->hostType = c.hostType;
        const auto info = infoOf (Controller::commandSavePhoto);
        EXPECT_EQ (info.shortName, c.name) << "host " << c.hostType;
        EXPECT_EQ (info.description, c.description) << "host " << c.hostType;
    }

    // The menu item is asked afresh, so it follows the host as well.
    controller->hostType = 4;
    // Item 1 follows "Get Photo...". The missing "(off)" also shows that the command is enabled in
    // this session.
    EXPECT_EQ (menuText (0)[1], "Apply to Photo...");
}

// Checks every command in every state. Each row's string has one letter per state, in the order of
// the states array, and both the controller and the manager must agree with it.
TEST_F (CommandsTest, EnabledStatesOverTheControllersStates)
{
    // Columns: photo with controls on, no photo, preview render (controls off), quiet preview
    // (controls on), wizard, then plug-in sessions of hosts 2, 4, 3 and 8.
    struct State
    {
        const char* name;
        // Runs on a controller that has just been started and has no photo yet, so each entry
        // opens one itself if its state needs it.
        std::function<void (CommandsTest&)> enter;
    };

    // The inner lambda captures the host by value, because it runs long after session() has
    // returned.
    auto session = [] (int host)
    { return [host] (CommandsTest& t) { t.openPhotoWithControls(), t.controller->hostType = host; }; };

    // The position here selects the letter in each row below. Adding or moving a state means
    // changing every string in the same place, or the loop compares the wrong column or reads past
    // the text.
    const State states[] = {
        { "photo", [] (CommandsTest& t) { t.openPhotoWithControls(); } },
        { "no photo", [] (CommandsTest&) {} },
        { "preview",
          [] (CommandsTest& t)
          {
              t.openPhotoWithControls();
              // Here the controls go off along with the render flag. The quiet preview sets the
              // flag alone, and that difference separates columns three and four.
              t.controller->disableControls();
              t.controller->rendering = true;
          } },
        { "quiet preview",
          [] (CommandsTest& t)
          {
              t.openPhotoWithControls();
              t.controller->rendering = true;
          } },
        { "wizard",
          [] (CommandsTest& t)
          {
              t.openPhotoWithControls();
              t.controller->beginWizard (&t.wizard);
          } },
        { "host 2", session (2) },
        { "host 4", session (4) },
        { "host 3", session (3) },
        { "host 8", session (8) },
    };

    struct Row
    {
        juce::CommandID id;
        const char* enabled; // one letter per state: Y enabled, n disabled
    };

    // Example: 8193 is "YnnnnYYYY", so saving is off during a quiet preview although the controls
    // are on, and on again in the plug-in sessions. Undo, "YnnYnYYYY", stays on in the quiet
    // preview, and zooming, "YnnYYYYYY", also works in the wizard.
    const Row rows[] = {
        { 8209, "YYnYnnnnn" },  { 20480, "YYYYYnnnn" }, { 8192, "YnnnnYYYY" },  { 8193, "YnnnnYYYY" },
        { 20481, "Ynnnnnnnn" }, { 20482, "YYYYYnnnn" }, { 8208, "YYYYYYYYY" },  { 8210, "YnnnnYYYY" },
        { 8194, "YnnYnYYYY" },  { 8195, "YnnYnYYYY" },  { 8196, "YnnYnYYYY" },  { 8197, "YnnYnYYYY" },
        { 8198, "YnnYnYYYY" },  { 8199, "YnnYnYYYY" },  { 8200, "YnnYnYYYY" },  { 8201, "YnnYnYYYY" },
        { 12289, "YnnYYYYYY" }, { 12290, "YnnYYYYYY" }, { 12291, "YnnYYYYYY" }, { 12292, "YnnYYYYYY" },
        { 12293, "YYYYYYYYY" }, { 16392, "YYYYYYYYY" }, { 16385, "YYYYYYYYY" }, { 16388, "YnnYnYYYY" },
        { 16391, "YnnYnYYYY" }, { 16386, "YYYYYYYYY" }, { 16389, "YYYYYYYYY" }, { 16390, "YYYYYYYYY" },
        { 16640, "YYYYYnnnn" }, { 16641, "YnnYnYYYY" }, { 16642, "YnnYnYYYY" }, { 69889, "YYnYnYYYY" },
    };

    for (size_t s = 0; s < std::size (states); ++s)
    {
        // A new controller for each state, so that no host type, photo or flag carries over from
        // the one before.
        start();
        states[s].enter (*this);

        for (const auto& row : rows)
        {
            // For command 8209, "YYnYnnnnn", state 2 (preview) gives 'n' and state 3 (quiet
            // preview) gives 'Y'.
            const bool expected = row.enabled[s] == 'Y';
            const auto info = infoOf (row.id);
            EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0, expected)
                << states[s].name << ", command " << row.id;

            // The manager asks the same question when a key or a menu item would run the command.
            juce::ApplicationCommandInfo asked (row.id);
            // The controller must be found as the target even for a disabled command. The call
            // also fills in the info that the next check reads.
            EXPECT_EQ (controller->getCommandManager()->getTargetForCommand (row.id, asked), controller.get());
            EXPECT_EQ ((asked.flags & juce::ApplicationCommandInfo::isDisabled) == 0, expected)
                << states[s].name << ", command " << row.id;
        }

        // The next start() destroys this controller, so the wizard is closed while its panel is
        // still attached.
        if (controller->isWizardActive())
            controller->endWizard();
        // The flag was set by hand with no render behind it, so it is cleared before the
        // controller is torn down.
        controller->rendering = false;
    }
}

TEST_F (CommandsTest, InstallerCommandOnlyForProductsWithAnInstaller)
{
    start ([] (CommandRecordingController& c) { c.pluginInstaller = false; });
    // With a photo and the controls on, the table above has this command enabled, so only the
    // missing installer can explain the disabled flag.
    openPhotoWithControls();
    EXPECT_NE (infoOf (Controller::commandPluginInstaller).flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // Performed anyway, it shows nothing without an installer.
    EXPECT_TRUE (
        controller->perform (juce::ApplicationCommandTarget::InvocationInfo (Controller::commandPluginInstaller)));
    // With an installer the same command records "showPluginInstaller"; an empty list shows that
    // the call was not reached.
    EXPECT_TRUE (controller->calls.isEmpty());
}

TEST_F (CommandsTest, MenuEnabledStatesFollowEveryControlsChange)
{
    start();
    openPhotoWithControls();

    MenuChangeCounter counter;
    controller->addListener (&counter);
    // Delivers the change messages still waiting from opening the photo, so that the count starts
    // at zero for the steps below.
    pumpFor (50);
    counter.changes = 0;

    EXPECT_EQ (menuText (0)[1], "Save Photo...");

    controller->disableControls();
    // The notification comes through the message loop, so it is waited for. At least one is
    // required, since the exact number is not part of the rule.
    EXPECT_TRUE (pumpUntil ([&] { return counter.changes >= 1; }, 5000)) << "disableControls tells the menu bar";
    EXPECT_EQ (menuText (0)[1], "Save Photo... (off)");

    // Counting on from here means the changes already seen cannot pass for the one
    // enableControls() has to send.
    const int afterDisable = counter.changes;
    controller->enableControls();
    EXPECT_TRUE (pumpUntil ([&] { return counter.changes > afterDisable; }, 5000)) << "enableControls tells it too";
    EXPECT_EQ (menuText (0)[1], "Save Photo...");

    // A quiet render leaves the controls on but still holds the saving commands back.
    controller->backgroundJobStarted();
    EXPECT_EQ (menuText (0)[1], "Save Photo... (off)");
    // Undo has no "(off)": a background job blocks saving but not editing.
    EXPECT_EQ (menuText (1)[0], "Undo");
    controller->backgroundJobEnded();
    EXPECT_EQ (menuText (0)[1], "Save Photo...");

    // The counter is a local and the controller lives until TearDown, so it must be unregistered
    // before it goes out of scope.
    controller->removeListener (&counter);
}

TEST_F (CommandsTest, TheProductsMenus)
{
    start();
    openPhotoWithControls();

    EXPECT_EQ (controller->getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Window", "Help" }));
    EXPECT_EQ (menuText (0), juce::StringArray ({ "Get Photo...", "Save Photo...", "-", "Save Preset", "-",
                                                  "Photoshop/Affinity Plugin...", "-", "Preferences", "-", "Print" }));
    // Cut, Copy, Paste and Delete are in the command table but have no item here.
    EXPECT_EQ (menuText (1), juce::StringArray ({ "Undo", "Redo", "-", "Select All" }));
    EXPECT_EQ (menuText (2), juce::StringArray ({ "Zoom In", "Zoom Out", "Fit In Window", "Actual Size" }));
    EXPECT_EQ (menuText (3), juce::StringArray ({ "Reveal Preset Folder", "-", "Korvalab Info", "Korvalab Products",
                                                  "-", "About Tessaly Pro" }));
    // The valid menu indexes are 0 to 3; one past the end gives an empty menu.
    EXPECT_TRUE (menuText (4).isEmpty());
}

TEST_F (CommandsTest, MenusOfOtherProductsAddTheirItemsInPlace)
{
    struct Case
    {
        const char* name;
        std::function<void (CommandRecordingController&)> configure;
        juce::StringArray file, edit, help;
    };

    // Each case changes only the hooks it names; the others keep the recording controller's
    // defaults. The Window menu is not compared, as no case expects it to differ.
    const Case cases[] = {
        { "every hook on",
          [] (CommandRecordingController& c)
          { c.projects = c.newProject = c.defaultSettings = c.productTips = c.secondProductTips = true; },
          { "Get Photo...", "Save Photo...", "-", "Open Project", "Save Project", "New Project", "-", "Save Preset",
            "-", "Photoshop/Affinity Plugin...", "-", "Preferences", "-", "Print" },
          { "Undo", "Redo", "-", "Select All" },
          { "Reveal Preset Folder", "-", "Define Current Settings as Defaults", "Reset Default Settings", "-",
            "Korvalab Info", "Product Tips", "Product Tips", "Korvalab Products", "-", "About Tessaly Pro" } },
        { "new project only, not layer-based, preset folder",
          [] (CommandRecordingController& c)
          {
              // One project hook is enough to give the project group its place and its separator.
              c.newProject = c.presetFolder = true;
              // Dropping the installer item also drops its separator, so no two "-" stand
              // together. Without layers, "Select All" goes together with the line above it.
              c.layerBased = c.pluginInstaller = false;
          },
          { "Get Photo...", "Save Photo...", "-", "New Project", "-", "Save Preset", "-", "Preferences", "-", "Print" },
          { "Undo", "Redo" },
          { "Reveal Preset Folder", "-", "Korvalab Info", "Korvalab Products", "-", "About Tessaly Pro" } },
        { "the generic hooks",
          [] (CommandRecordingController& c)
          {
              // Without a preset folder the Help menu starts directly with "Korvalab Info" and not
              // with a left-over separator.
              c.layerBased = c.pluginInstaller = c.presetFolder = false;
              // The two tips commands, 16388 and 16391, share one caption. A single "Product Tips"
              // here and two in the first case show that each follows its own hook.
              c.secondProductTips = true;
          },
          { "Get Photo...", "Save Photo...", "-", "Save Preset", "-", "Preferences", "-", "Print" },
          { "Undo", "Redo" },
          { "Korvalab Info", "Product Tips", "Korvalab Products", "-", "About Tessaly Pro" } },
    };

    for (const auto& c : cases)
    {
        start (c.configure);
        openPhotoWithControls();
        EXPECT_EQ (menuText (0), c.file) << c.name;
        EXPECT_EQ (menuText (1), c.edit) << c.name;
        EXPECT_EQ (menuText (3), c.help) << c.name;
    }
}

TEST_F (CommandsTest, EachCommandReachesItsOperation)
{
    struct Row
    {
        juce::CommandID id;
        const char* call; // "" for the commands that do nothing
    };

    // The zoom commands, 16390 and 16642 are absent because they act for real; the tests below
    // check them by their effect.
    const Row rows[] = {
        { 8192, "showSavePresetDialog" },
        { 8193, "savePhoto" },
        { 8194, "undo" },
        { 8195, "redo" },
        { 8196, "" },
        { 8197, "" },
        { 8198, "" },
        { 8199, "" },
        { 8200, "" },
        { 8201, "selectAll" },
        { 8208, "showPreferences" },
        { 8209, "chooseImageToOpen" },
        { 8210, "printImage" },
        { 12293, "" },
        { 16385, "showProductInfo" },
        { 16386, "showMakerProducts" },
        { 16388, "showProductTips" },
        { 16389, "" },
        { 16391, "showSecondProductTips" },
        { 16392, "showAboutBox" },
        { 16640, "showPluginInstaller" },
        { 16641, "saveCurrentSettingsAsDefaults" },
        { 20480, "openProjectCommand" },
        { 20481, "saveProjectCommand" },
        { 20482, "newProjectCommand" },
        { 69889, "" },
    };

    // The chooser cancels, so "Get Photo..." opens nothing.
    struct CancellingChooser : public ImageFileChooser
    {
        // An empty File is the chooser's answer for a cancelled dialog.
        juce::File chooseFile (const juce::File&, const juce::String&) override { return {}; }
    } chooser;
    // The chooser is set for the whole program and this one is a local, so the previous one is
    // kept and put back at the end of the test.
    auto* previousChooser = setImageFileChooser (&chooser);

    start();
    openPhotoWithControls();
    const auto before = controller->getLayerManager()->layers.size();

    for (const auto& row : rows)
    {
        controller->calls.clear();
        // Commands with an empty call text must still return true: they count as handled although
        // they do nothing.
        EXPECT_TRUE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (row.id))) << row.id;
        // Joining the whole list means that an additional or repeated call fails as well as a
        // missing one.
        EXPECT_EQ (controller->calls.joinIntoString (","), row.call) << row.id;
    }

    EXPECT_EQ (controller->getLayerManager()->layers.size(), before) << "no command changed the stack";

    // Ids outside the table, the framework's standard ones included, are not performed.
    for (const juce::CommandID id : { 0, 1, 8202, 16387, 69888, (int) juce::StandardApplicationCommandIDs::cut,
                                      (int) juce::StandardApplicationCommandIDs::quit })
    {
        // The ids tried include close neighbours of real ones: 8202 follows the last edit command,
        // 16387 lies in a gap and 69888 is just below the pen gesture. A range check in place of
        // exact ids would fail here.
        controller->calls.clear();
        EXPECT_FALSE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id;
        EXPECT_TRUE (controller->calls.isEmpty()) << id;
    }

    setImageFileChooser (previousChooser);
}

TEST_F (CommandsTest, ZoomCommandsMoveTheCanvas)
{
    start();
    openPhoto (*controller, 400, 300);
    controller->enableControls();
    auto* canvas = controller->getCanvas();
    ASSERT_NE (canvas, nullptr);

    const auto perform = [this] (juce::CommandID id)
    { EXPECT_TRUE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id; };

    // Each command starts from a view set by hand, so its result does not depend on the one
    // before.
    canvas->setView (1.0f, {});
    perform (Controller::commandZoomIn);
    EXPECT_GT (canvas->getZoom(), 1.0f);

    canvas->setView (1.0f, {});
    perform (Controller::commandZoomOut);
    EXPECT_LT (canvas->getZoom(), 1.0f);

    canvas->setView (0.25f, {});
    perform (Controller::commandActualSize);
    // Starting from 0.25 shows that the command sets the zoom to 1 outright and does not just take
    // one step towards it.
    EXPECT_FLOAT_EQ (canvas->getZoom(), 1.0f);

    // Fit, without animation: the zoom is final at once and the picture lies inside the canvas.
    canvas->setView (5.0f, {});
    // At zoom 5 a 400 by 300 photo spans 2000 by 1500, more than the whole 1280 by 800 controller,
    // so fitting has to shrink it.
    perform (Controller::commandFitInWindow);
    const auto picture = canvas->getImageViewBounds();
    // Equality is allowed, because a fitted picture may touch the edges of the canvas.
    EXPECT_LE (picture.right - picture.left, (float) canvas->getWidth());
    EXPECT_LE (picture.bottom - picture.top, (float) canvas->getHeight());
    EXPECT_LT (canvas->getZoom(), 5.0f);
    EXPECT_FALSE (canvas->isAnimating()) << "no animation was started";
}

TEST_F (CommandsTest, PenGestureGoesToTheSelectedLayerWhenThereIsOne)
{
    start();
    openPhotoWithControls();
    const juce::ApplicationCommandTarget::InvocationInfo pen (Controller::commandPenGesture);

    // Opening the photo may leave a layer selected, so the selection is cleared explicitly.
    controller->getLayerManager()->selectLayer (nullptr, true);
    EXPECT_TRUE (controller->perform (pen)) << "no layer selected: nothing to do, still performed";

    // The test never deletes this layer; it is left to the stack it is appended to, and the count
    // is read while it is still there.
    auto* layer = new KeyRecordingLayer();
    controller->getLayerManager()->appendLayer (layer);
    controller->getLayerManager()->selectLayer (layer, true);
    EXPECT_TRUE (controller->perform (pen));
    // Exactly one gesture: the earlier call with no selection came before this layer existed, so
    // it cannot be counted here.
    EXPECT_EQ (layer->penGestures, 1);
}

TEST_F (CommandsTest, ResetDefaultsForgetsTheStartupLayersInBothSettingsFiles)
{
    start();
    openPhotoWithControls();
    auto& app = *controller->getAppSettingsFile();
    auto& defaults = *controller->getDefaultLayerSettingsFile();
    juce::XmlElement stack ("plist");
    stack.setAttribute ("version", "1.0");
    // The same key goes into both files, so clearing only one of them would fail below.
    keys::startupLayerSettings.write (app, stack);
    keys::startupLayerSettings.write (defaults, stack);
    // An unrelated value that must survive, so emptying the whole file would not pass for a reset.
    defaults.setValue ("otherKey", 7);
    // The layers have to be on disk before the command runs. Otherwise the reread at the end would
    // find nothing even if the command never saved.
    ASSERT_TRUE (defaults.save());
    ASSERT_TRUE (defaults.getFile().loadFileAsString().contains ("startupLayerSettings"));

    EXPECT_TRUE (
        controller->perform (juce::ApplicationCommandTarget::InvocationInfo (Controller::commandResetDefaults)));

    // These two look at the settings in memory; the reread below looks at the file itself.
    EXPECT_FALSE (app.containsKey ("startupLayerSettings"));
    EXPECT_FALSE (defaults.containsKey ("startupLayerSettings"));

    // The defaults file on disk no longer holds them; the rest of it stays.
    juce::PropertiesFile reread (defaults.getFile(), SettingsFile::makeOptions ("reread"));
    EXPECT_FALSE (reread.containsKey ("startupLayerSettings"));
    EXPECT_EQ (reread.getIntValue ("otherKey"), 7);
}

TEST_F (CommandsTest, RevealPresetFolderHandsTheFolderToTheFileManagerUnchanged)
{
    // A data folder whose name a shell would split and run.
    const auto data = home.getChildFile ("data with spaces $(touch x) `touch y`");
    ASSERT_TRUE (data.createDirectory());
    // Set before start() and before the product folder is asked for, so that both use this data
    // folder. The old value returns at the end of the scope.
    ScopedEnvironment dataHome ("XDG_DATA_HOME", data.getFullPathName());
    FakeOpener opener;

    start();
    const auto folder = SxPaths::getProductDataFolder().getChildFile ("EffectPresets");
    // Removes a folder that start-up may have made, so the check after the command proves that the
    // command created it.
    folder.deleteRecursively();

    EXPECT_TRUE (
        controller->perform (juce::ApplicationCommandTarget::InvocationInfo (Controller::commandRevealPresetFolder)));
    EXPECT_TRUE (folder.isDirectory()) << "a missing preset folder is made first";
    // The opener runs as a separate process, so the call is waited for before its arguments are
    // read.
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));

    const auto calls = opener.getCalls();
    // An ASSERT, because the next line reads the first call.
    ASSERT_EQ (calls.size(), 1);
    // One call with a single argument: the path arrives whole, with its spaces, "$(" and backticks
    // as written. Going through a shell would have split or expanded it.
    EXPECT_EQ (calls[0], juce::StringArray { folder.getFullPathName() });

    // Had a shell expanded the folder name, touch would have left a file called x or y. The
    // working directory and both folders are searched, since any of them could have been the
    // current one.
    for (const auto& where : { juce::File::getCurrentWorkingDirectory(), data, folder })
        for (const auto* name : { "x", "y" })
            EXPECT_FALSE (where.getChildFile (name).exists()) << where.getFullPathName() << "/" << name;
}
