// The controller's command table, its menu-bar model and its keyboard handling outside the commands:
// keys for the selected layer and the tools, and the pan tool while Space is held.

#include "app/GenericAppComponent.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/SxTool.h"
#include "imaging/ExternalOpener.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"

namespace keys = SxSettingsKeys;

namespace
{
using Controller = GenericAppComponent;

// The menu lists mix this value with real command ids. The framework treats 0 as no command, so it
// cannot clash with one.
constexpr juce::CommandID separator = 0;


/** When a command may run, besides the plug-in-session rules of the table. */
enum class Enabled
{
    always,
    controlsOn,
    /** Controls on and no render running: the command renders (or saves what a render makes). */
    controlsOnAndIdle,
    // The wizard keeps the zoom commands usable while the controls are off.
    controlsOnOrWizard,
    getPhoto,
    penGesture,
    // Depends on hasPluginInstaller, asked each time the command's state is queried.
    pluginInstaller,
};

// One row feeds both the listing of a command and its description to the framework. A keyCode of 0
// means no default shortcut, and neverInSession overrides the enabled rule.
struct CommandRow
{
    juce::CommandID id;
    const char* name;
    const char* description;
    int keyCode;
    int modifiers;
    Enabled enabled;
    bool neverInSession;
};

// The framework maps this modifier to Ctrl on Linux and Windows and to Command on macOS.
constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr const char* applyBack = "This will Apply your last change back";

// In the order the commands are listed; the descriptions are the product's own, odd ones included.
const CommandRow commandTable[] = {
    { Controller::commandGetPhoto, "Get Photo...", "Saves your current effect into a preset", 'O', cmd,
      Enabled::getPhoto, true },
    { Controller::commandOpenProject, "Open Project", "Opens a Project File", 0, 0, Enabled::always, true },
    { Controller::commandSavePreset, "Save Preset", "Saves your current effect into a preset", 'S', cmd | shift,
      Enabled::controlsOnAndIdle, false },
    { Controller::commandSavePhoto, "Save Photo...", "Saves your current photo", 'S', cmd, Enabled::controlsOnAndIdle,
      false },
    { Controller::commandSaveProject, "Save Project", "Saves your current effect into a project", 0, 0,
      Enabled::controlsOnAndIdle, true },
    { Controller::commandNewProject, "New Project", "Start a new workspace", 'N', cmd, Enabled::always, true },
    { Controller::commandPreferences, "Preferences", "Preferences", 0, 0, Enabled::always, false },
    { Controller::commandPrint, "Print", "Print", 'P', cmd, Enabled::controlsOnAndIdle, false },
    { Controller::commandUndo, "Undo", "This will revert your last change", 'Z', cmd, Enabled::controlsOn, false },
    { Controller::commandRedo, "Redo", "This will Apply your last change back", 'Z', cmd | shift, Enabled::controlsOn,
      false },
    { Controller::commandCut, "Cut", applyBack, 'X', cmd, Enabled::controlsOn, false },
    { Controller::commandCopy, "Copy", applyBack, 'C', cmd, Enabled::controlsOn, false },
    { Controller::commandPaste, "Paste", applyBack, 'V', cmd, Enabled::controlsOn, false },
    { Controller::commandPasteAndMatchStyle, "Past and Match Style", applyBack, 'V', cmd | shift | alt,
      Enabled::controlsOn, false },
    { Controller::commandDelete, "Delete", applyBack, 0, 0, Enabled::controlsOn, false },
    { Controller::commandSelectAll, "Select All", "Selects All", 'A', cmd, Enabled::controlsOn, false },
    { Controller::commandZoomIn, "Zoom In", applyBack, '=', cmd, Enabled::controlsOnOrWizard, false },
    { Controller::commandZoomOut, "Zoom Out", applyBack, '-', cmd, Enabled::controlsOnOrWizard, false },
    { Controller::commandFitInWindow, "Fit In Window", applyBack, '0', cmd, Enabled::controlsOnOrWizard, false },
    { Controller::commandActualSize, "Actual Size", applyBack, '1', cmd, Enabled::controlsOnOrWizard, false },
    { Controller::commandTab, "Tab", "Reserved for app-specific Tab handling", juce::KeyPress::tabKey, 0,
      Enabled::always, false },
    { Controller::commandAbout, "About ", "", 0, 0, Enabled::always, false },
    { Controller::commandProductInfo, "Korvalab Info", "", 0, 0, Enabled::always, false },
    { Controller::commandProductTips, "Product Tips", "", 0, 0, Enabled::controlsOn, false },
    { Controller::commandSecondProductTips, "Product Tips", "", 0, 0, Enabled::controlsOn, false },
    { Controller::commandMakerProducts, "Korvalab Products", "", 0, 0, Enabled::always, false },
    { Controller::commandCheckForUpdates, "Check for Updates", "", 0, 0, Enabled::always, false },
    { Controller::commandRevealPresetFolder, "Reveal Preset Folder", "", 0, 0, Enabled::always, false },
    { Controller::commandPluginInstaller, "Photoshop/Affinity Plugin...", "Install or locate the included plugin", 0, 0,
      Enabled::pluginInstaller, true },
    { Controller::commandDefineDefaults, "Define Current Settings as Defaults", "", 0, 0, Enabled::controlsOn, false },
    { Controller::commandResetDefaults, "Reset Default Settings", "", 0, 0, Enabled::controlsOn, false },
    { Controller::commandPenGesture, "Pen Gesture", "", 0, 0, Enabled::penGesture, false },
};

// Gives null for an id that is not in the table, so callers have to test the result.
const CommandRow* findRow (juce::CommandID id)
{
    for (const auto& row : commandTable)
        if (row.id == id)
            return &row;

    return nullptr;
}

/** What the save command says it goes back to in a plug-in session. */
juce::String describeSaveForHost (int hostType)
{
    switch (hostType)
    {
        case 3:
            return "Save your changes and go back to Aperture.";
        case 4:
            return "Save your changes and go back to Lightroom.";
        case 8:
            return "Save your changes and go back to Photos.";
        default:
            // Each host type without its own sentence gets this general one.
            return "Save your changes and go back to Host.";
    }
}

// A canvas that exists but has no image counts as showing nothing.
bool showsImage (const GenericAppDocument* canvas) { return canvas != nullptr && canvas->getImage() != nullptr; }

/** True while a modal component is up that keeps events from the canvas. */
bool modalBlocks (juce::Component* canvas)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && ! modal->canModalEventBeSentToComponent (canvas);
}
} // namespace

//==============================================================================
void GenericAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // The ids come straight from the table, so a new command needs a row there as well as a case
    // in perform.
    for (const auto& row : commandTable)
        commands.add (row.id);
}

void GenericAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* row = findRow (commandID);

    // An unknown id leaves the result as the framework passed it in.
    if (row == nullptr)
        return;

    juce::String name (row->name);
    juce::String description (row->description);

    // In a plug-in session the same command hands the photo back to the host, so its name and
    // description change while its id and shortcut stay.
    if (commandID == commandSavePhoto && isPluginSession())
    {
        name = "Apply to Photo...";
        description = describeSaveForHost (hostType);
    }
    else if (commandID == commandAbout)
    {
        // The row's name ends with a space so that the product name can be appended directly.
        name << getProductName();
    }

    const bool hasImage = showsImage (canvas.get());
    bool enabled = true;

    switch (row->enabled)
    {
        case Enabled::always:
            break;
        case Enabled::controlsOn:
            enabled = controlsEnabled;
            break;
        case Enabled::controlsOnAndIdle:
            // A running render turns the command off even while the controls are on.
            enabled = controlsEnabled && ! isAnyRenderRunning();
            break;
        case Enabled::controlsOnOrWizard:
            enabled = controlsEnabled || wizardActive;
            break;
        case Enabled::getPhoto:
            // With no image shown the command is always on, since a first photo can be opened
            // before the controls are enabled.
            enabled = ! hasImage || controlsEnabled;
            break;
        case Enabled::penGesture:
            // Off in one case only, an image shown while the controls are off. This is the
            // getPhoto condition written the other way round.
            enabled = ! (hasImage && ! controlsEnabled);
            break;
        case Enabled::pluginInstaller:
            enabled = hasPluginInstaller();
            break;
    }

    // Placed after the switch so that it can only turn a command off: Open Project is enabled by
    // its own rule, yet stays off in a session.
    if (row->neverInSession && isPluginSession())
        enabled = false;

    // setInfo overwrites the flags, so setActive and the hidden flag below have to come after it.
    result.setInfo (name, description, "General", 0);
    result.setActive (enabled);

    if (commandID == commandTab)
        result.flags |= juce::ApplicationCommandInfo::hiddenFromKeyEditor;

    if (row->keyCode != 0)
        result.addDefaultKeypress (row->keyCode, juce::ModifierKeys (row->modifiers));
}

bool GenericAppComponent::perform (const InvocationInfo& info)
{
    // The framework asks getCommandInfo first and does not invoke an inactive command, so most
    // enabling rules are not repeated here. Each id in the table has a case, so false comes back
    // only for an id from elsewhere.
    switch (info.commandID)
    {
        case commandSavePreset:
            showSavePresetDialog();
            return true;
        case commandSavePhoto:
            savePhoto();
            return true;
        case commandUndo:
            undo();
            return true;
        case commandRedo:
            redo();
            return true;
        case commandSelectAll:
            selectAll();
            return true;
        case commandPreferences:
            showPreferences();
            return true;
        case commandGetPhoto:
            chooseImageToOpen();
            return true;
        case commandPrint:
            printImage();
            return true;
        case commandZoomIn:
            // The wizard can enable the zoom commands without the controls, so the canvas is
            // tested here. Without one, the command still counts as handled.
            if (canvas != nullptr)
                canvas->zoomIn();
            return true;
        case commandZoomOut:
            if (canvas != nullptr)
                canvas->zoomOut();
            return true;
        case commandFitInWindow:
            if (canvas != nullptr)
                canvas->fitToView (false);
            return true;
        case commandActualSize:
            if (canvas != nullptr)
                canvas->showActualSize();
            return true;
        case commandProductInfo:
            showProductInfo();
            return true;
        case commandMakerProducts:
            showMakerProducts();
            return true;
        case commandProductTips:
            showProductTips();
            return true;
        case commandSecondProductTips:
            showSecondProductTips();
            return true;
        case commandRevealPresetFolder:
        {
            const auto folder = SxPaths::getProductDataFolder().getChildFile ("EffectPresets");

            // The folder may not exist yet, so it is created first to give the file manager
            // something to show.
            if (! folder.isDirectory())
                folder.createDirectory();

            ExternalOpener::revealFolder (folder);
            return true;
        }
        case commandAbout:
            showAboutBox();
            return true;
        case commandPluginInstaller:
            if (hasPluginInstaller())
                showPluginInstaller();
            return true;
        case commandDefineDefaults:
            saveCurrentSettingsAsDefaults();
            return true;
        case commandResetDefaults:
            // The startup layer settings are removed from two stores, each of which may be absent.
            // The second one is written to disk straight away.
            if (appSettings != nullptr)
                keys::startupLayerSettings.remove (*appSettings);

            if (defaultLayerSettings != nullptr)
            {
                keys::startupLayerSettings.remove (*defaultLayerSettings);
                defaultLayerSettings->save();
            }
            return true;
        case commandOpenProject:
            openProjectCommand();
            return true;
        case commandSaveProject:
            saveProjectCommand();
            return true;
        case commandNewProject:
            newProjectCommand();
            return true;
        case commandPenGesture:
            // With no layer manager or no selected layer the gesture does nothing, but the command
            // is still reported as handled.
            if (layerManager != nullptr)
                if (auto* layer = layerManager->getSelectedLayer())
                    layer->performPenGesture();
            return true;
        case commandCut:
        case commandCopy:
        case commandPaste:
        case commandPasteAndMatchStyle:
        case commandDelete:
        case commandTab:
        case commandCheckForUpdates:
            return true;
        default:
            return false;
    }
}

// Commands this component does not take are offered to the nearest parent that is a command
// target.
juce::ApplicationCommandTarget* GenericAppComponent::getNextCommandTarget() { return findFirstTargetParentComponent(); }

//==============================================================================
juce::StringArray GenericAppComponent::getMenuBarNames() { return { "File", "Edit", "Window", "Help" }; }

juce::PopupMenu GenericAppComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    // The ids are collected first and turned into items in a second pass, because where separators
    // go depends on which commands are registered.
    std::vector<juce::CommandID> items;
    auto addIf = [&items] (bool condition, std::initializer_list<juce::CommandID> ids)
    {
        if (condition)
            items.insert (items.end(), ids);
    };

    // The cases follow the order of getMenuBarNames, so 0 is File and 3 is Help; another index
    // gives an empty menu. Reordering the names means reordering the cases.
    switch (topLevelMenuIndex)
    {
        case 0:
            addIf (true, { commandGetPhoto, commandSavePhoto, separator });
            addIf (supportsProjects(), { commandOpenProject, commandSaveProject });
            addIf (supportsNewProject(), { commandNewProject });
            addIf (true, { separator, commandSavePreset, separator });
            addIf (hasPluginInstaller(), { commandPluginInstaller, separator });
            addIf (true, { commandPreferences, separator, commandPrint });
            break;
        case 1:
            addIf (true, { commandUndo, commandRedo, separator, juce::StandardApplicationCommandIDs::cut,
                           juce::StandardApplicationCommandIDs::copy, juce::StandardApplicationCommandIDs::paste });
            addIf (isLayerBased(), { commandSelectAll });
            addIf (true, { juce::StandardApplicationCommandIDs::deselectAll });
            break;
        case 2:
            addIf (true, { commandZoomIn, commandZoomOut, commandFitInWindow, commandActualSize });
            break;
        case 3:
            addIf (isLayerBased() || hasPresetFolder(), { commandRevealPresetFolder, separator });
            addIf (supportsDefaultLayerSettings(), { commandDefineDefaults, commandResetDefaults, separator });
            addIf (true, { commandProductInfo });
            addIf (hasProductTips(), { commandProductTips });
            addIf (hasSecondProductTips(), { commandSecondProductTips });
            // The About item that the application menu holds elsewhere ends the Help menu here.
            addIf (true, { commandMakerProducts, separator, commandAbout });
            break;
        default:
            break;
    }

    // Only registered commands become items (the framework's standard edit ids are not), and a
    // separator only stands between two items.
    juce::PopupMenu menu;
    // A separator is only remembered here and drawn when a later item needs it, so neighbouring
    // ones merge and one at the end disappears. In a File menu without project or installer
    // commands, the two separators between Save Photo and Save Preset become one line.
    bool separatorPending = false;

    for (auto id : items)
    {
        if (id == separator)
        {
            separatorPending = true;
            continue;
        }

        // An unregistered id is skipped without clearing the pending separator, which then waits
        // for the next item that is added.
        if (commandManager == nullptr || commandManager->getCommandForID (id) == nullptr)
            continue;

        // The flag is cleared even when the menu is still empty, which drops a separator that
        // would have come first.
        if (std::exchange (separatorPending, false) && menu.getNumItems() > 0)
            menu.addSeparator();

        // The item takes its text, shortcut and enabled state from the command manager and invokes
        // the command through it.
        menu.addCommandItem (commandManager.get(), id);
    }

    return menu;
}

// Nothing is left to do, because the items of getMenuForIndex run through the command manager.
void GenericAppComponent::menuItemSelected (int, int) {}

//==============================================================================
Layer* GenericAppComponent::getKeyLayer()
{
    if (layerManager == nullptr)
        return nullptr;

    // A layer-based product sends keys to the selected layer, which may be null; the others use
    // their first effect layer.
    return isLayerBased() ? layerManager->getSelectedLayer() : layerManager->getFirstEffectLayer();
}

bool GenericAppComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key to the parent components. A modal component that lets the
    // canvas have its events does not block here.
    if (! showsImage (canvas.get()) || modalBlocks (canvas.get()))
        return false;

    // Space belongs to the space-pan (keyStateChanged).
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
        return true;

    auto* layer = getKeyLayer();

    if (layer == nullptr)
        return false;

    // The layer has first refusal, and the placement tool sees only keys the layer did not use.
    if (layer->keyPressed (key))
        return true;

    // While a render runs the tool gets no keys, so it cannot change its state under the render.
    if (auto* tool = mainPlacementTool.getComponent(); tool != nullptr && tool->isActive() && ! isAnyRenderRunning())
        return tool->toolKeyPressed (key);

    return false;
}

bool GenericAppComponent::keyStateChanged (bool isKeyDown)
{
    // Stricter than keyPressed: here any modal component at all stops the handling.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    // Without an image, or with both the controls and the wizard off, the change is claimed and
    // nothing is done with it.
    if (! showsImage (canvas.get()) || ! (controlsEnabled || wizardActive))
        return true;

    // The argument tells only whether a key went down or up, not which one, so the state of Space
    // is read directly.
    const bool spaceDown = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
    // In a text field Space has to type a space, so it must not start the pan. The release branch
    // below makes no such test, so a pan already begun still ends.
    const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;

    if (spaceDown && ! typing && panTool != nullptr)
    {
        // A held key can report its state repeatedly. This test stops a later report from
        // recording the pan tool itself as the one to restore. It also leaves a pan tool the user
        // had already chosen in place after Space is released.
        if (getCurrentTool() != panTool)
        {
            // Taken before the switch, because afterwards getCurrentTool gives the pan tool. The
            // main placement tool is preferred over the current one.
            auto* restore = mainPlacementTool != nullptr ? mainPlacementTool.getComponent() : getCurrentTool();
            setCurrentTool (panTool);

            // A layer that keeps its tool refuses the switch: then there is nothing to undo on release.
            if (getCurrentTool() == panTool)
            {
                spacePanRestoreTool = restore;
                spacePanActive = true;
            }
        }

        return true;
    }

    if (! spaceDown && spacePanActive)
    {
        spacePanActive = false;
        // The main placement tool is looked up again, so one set during the pan wins over the tool
        // stored when it began.
        auto* restore =
            mainPlacementTool != nullptr ? mainPlacementTool.getComponent() : spacePanRestoreTool.getComponent();
        spacePanRestoreTool = nullptr;
        setCurrentTool (restore);
        return true;
    }

    auto* layer = getKeyLayer();

    if (layer != nullptr && layer->keyStateChanged())
        return true;

    // The tool's own answer is not used: from here on the change is claimed whatever the tool
    // does.
    if (auto* tool = mainPlacementTool.getComponent(); tool != nullptr && tool->isActive() && ! isAnyRenderRunning())
        tool->toolKeyStateChanged (isKeyDown);

    return true;
}

void GenericAppComponent::selectAll()
{
    // Repeated here so that a direct call obeys the same limits; a running render or an open modal
    // component makes it do nothing.
    if (! showsImage (canvas.get()) || isAnyRenderRunning() || juce::Component::getNumCurrentlyModalComponents() > 0)
        return;

    auto* tool = mainPlacementTool != nullptr ? mainPlacementTool.getComponent() : getCurrentTool();

    // The selection is made by the tool: it receives a made-up Ctrl+A, as if typed, and decides
    // for itself what "all" covers.
    if (tool != nullptr && tool->isActive())
        tool->toolKeyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
}
