/*
 * Builds, starts and tears down the main controller of an image-editing program and supplies the
 * generic answers to its product hooks. Construction registers the object with the services
 * through which layers, toolkit and canvas call back, and destruction undoes that in reverse. In
 * between, initialise comes first: it opens the settings, creates the layer stack and canvas and
 * acts on version changes. appHasStarted follows once there is a window and branches into batch or
 * plug-in work, depending on batchMode and hostType. The remaining methods mostly forward to the
 * canvas or settings and cope with either being absent.
 */
#include "app/GenericAppComponent.h"

#include "app/ProcessEnd.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/SxTool.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit/SxToolTabController.h"

namespace keys = SxSettingsKeys;

namespace
{
// Set by the constructor that finds it null and cleared by that same object's destructor, so
// callers must expect null before and after the controller's life. Access has no lock.
GenericAppComponent* controllerInstance = nullptr;
} // namespace

GenericAppComponent* getGenericAppComponent() noexcept { return controllerInstance; }

//==============================================================================
GenericAppComponent::GenericAppComponent()
{
    // Exactly one controller: a second one is a fault, and everything keeps talking to the first.
    jassert (controllerInstance == nullptr);

    // The assertion vanishes in release builds, so this test is what stops a second controller
    // from replacing the services. Such an object leaves installed false, and its destructor then
    // restores nothing.
    if (controllerInstance == nullptr)
    {
        controllerInstance = this;
        // Each setter hands back the value it replaces, which the destructor needs later. The
        // toolkit host has separate calls instead, so its old value must be read before
        // setInstance overwrites it.
        previousAppServices = setGenericAppServices (this);
        previousLayerServices = setLayerAppServices (this);
        previousToolkitHost = SxToolkitHost::getInstance();
        SxToolkitHost::setInstance (this);
        previousCanvasHost = setCanvasHost (this);
        installed = true;
    }

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    // Registration asks getAllCommands and getCommandInfo straight away. While this constructor
    // runs, virtual calls reach this class's versions, so a subclass's overrides are not consulted
    // here.
    commandManager->registerAllCommandsForTarget (this);
    // The controller answers every command, also while nothing has the keyboard focus (menus ask then too).
    commandManager->setFirstCommandTarget (this);

    // getInstance gives null when the program does not run as a JUCEApplication; construction then
    // simply goes on without the application's own commands.
    if (auto* application = juce::JUCEApplication::getInstance())
        commandManager->registerAllCommandsForTarget (application);

    // The key mappings belong to the command manager, so the destructor has to remove this
    // listener before it deletes the manager.
    addKeyListener (commandManager->getKeyMappings());
    setApplicationCommandManagerToWatch (commandManager.get());

    mainLookAndFeel = std::make_unique<SxMainLookAndFeel>();
    // Remembered before the default is replaced below; afterwards the same call would return
    // mainLookAndFeel itself.
    previousDefaultLookAndFeel = &juce::LookAndFeel::getDefaultLookAndFeel();
    setLookAndFeel (mainLookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (mainLookAndFeel.get());

    // Passing true also delivers mouse events from nested children, so a subclass that overrides
    // mouseUp hears clicks made anywhere inside the window.
    addMouseListener (this, true);
}

GenericAppComponent::~GenericAppComponent()
{
    // Both worker threads end first, because the steps below free images, layers and widgets that
    // a running pass could still be using.
    stopPresetPreviewThread();
    stopRenderThreadForDestruction();
    releaseUserInterface();

    // The tool may already have gone with the widgets released above; the safe pointer then gives
    // null and there is nothing to deactivate.
    if (auto* tool = currentTool.getComponent())
        tool->setActive (false);

    currentTool = nullptr;

    // The canvas must let go of the tool before the layer stack is deleted, since layers own tools
    // and the canvas outlives them by a moment.
    if (canvas != nullptr)
        canvas->setCurrentTool (nullptr);

    hideActivityOverlay();
    Layer::releaseImage (originalImage);
    Layer::releaseImage (workingImage);
    Layer::releaseImage (renderedImage);
    Layer::releaseImage (fullSizeRenderResult);
    Layer::releaseImage (secondPassImage);

    // std::exchange empties the member before the reference it held is adopted and released, so no
    // dangling mask pointer stays behind.
    for (auto** mask : { &hostMask, &workingHostMask })
        SxImageRef<SxImageAlphaByte>::adopt (std::exchange (*mask, nullptr)).reset();

    // The prototypes are process-wide and outlive this controller: none may keep pointing at it.
    for (auto& category : styleCategories)
        for (auto* prototype : category.styles)
            if (prototype != nullptr && prototype->layerCallback == static_cast<LayerCallback*> (this))
                Layer::setLayerCallbackRecursive (prototype, nullptr);

    // The layers (and the tools they own) go while the canvas they point at still exists.
    layerManager.reset();
    canvas.reset();
    tooltipWindow.reset();

    removeMouseListener (this);
    // The menu model and the key listener are both detached while the manager still exists;
    // deleting it first would leave them referring to a dead object.
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager->getKeyMappings());
    commandManager.reset();

    // The component has to stop using the look before mainLookAndFeel is deleted below.
    setLookAndFeel (nullptr);

    // The old default returns only if ours is still in place. If other code has set a different
    // default since, that choice is kept.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == mainLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefaultLookAndFeel);

    mainLookAndFeel.reset();

    if (installed)
    {
        setCanvasHost (previousCanvasHost);
        SxToolkitHost::setInstance (previousToolkitHost);
        setLayerAppServices (previousLayerServices);
        setGenericAppServices (previousAppServices);
        controllerInstance = nullptr;
    }
}

//==============================================================================
void GenericAppComponent::initialise()
{
    // Both hooks must agree. With the generic answers detection is skipped, hostType stays 0 and
    // isHost (1) is false, so the program runs standalone.
    if (canDetectHost() && ! skipsHostDetection())
        detectHost();

    SxPaths::createProductDataFolder();

    appSettings = SettingsFile::openAppSettings();
    useImageLocation = keys::useImageLocation.read (*appSettings);
    // Read before the running number overwrites it two steps below. The version checks further
    // down need the number left by the previous start.
    storedVersionNumber = keys::lastVersionNumber.read (*appSettings);
    runningVersion = runningVersionNumber;
    keys::lastVersionNumber.write (*appSettings, runningVersion);
    appSettings->saveIfNeeded();

    defaultLayerSettings = SettingsFile::openDefaultLayerSettings();

    layerManager = std::make_unique<LayerManager>();
    // The stack gets its callback before the layer types are registered and before the canvas
    // exists, so calls it makes back during start-up can meet a null canvas.
    layerManager->callback = this;
    registerLayerTypes();

    canvas = std::make_unique<GenericAppDocument> (true);
    canvas->setWantsKeyboardFocus (true);
    // Index 0 puts the canvas at the back, so widgets added later lie above it.
    addAndMakeVisible (canvas.get(), 0);
    // The last two terms are edges, not sizes. In a parent of 1300 by 800 the right edge is 30 +
    // 1300 - 300 = 1030 and the bottom edge is 34 + 800 - 150 = 684, which gives a canvas of 1000
    // by 650.
    sx::setBounds (*canvas, "30, 34, left+parent.width - 300, top+parent.height - 150");
    loadFromSettings();

    // Version hooks
    const int resetVersion = getSettingsResetVersion();

    // An answer of -1 turns the reset off. With a reset version of 65560, a stored 65550 empties
    // the folder and a stored 65560 does not.
    if (resetVersion != -1 && storedVersionNumber < resetVersion)
        resetApplicationFolder();

    const int reinstallVersion = getPresetReinstallVersion();
    // The last comparison keeps a hook answer above the running version from forcing on every
    // start. With an answer of 65570 and 65566 running, a stored 65500 forces once; the next start
    // finds 65566 stored, which is not below the running number, so nothing is forced.
    const bool force =
        reinstallVersion != -1 && storedVersionNumber < reinstallVersion && storedVersionNumber < runningVersion;

    if (isLayerBased())
    {
        installFactoryPresets (force);
    }
    else
    {
        // Without layers, each style looks after its own presets: they are rebuilt when it has
        // none, or for every style when forced.
        for (auto& category : styleCategories)
            for (auto* prototype : category.styles)
                if (! prototype->hasPresets() || force)
                    prototype->rebuildDefaultPresets();
    }

    // A session whose files do not open has already ended the process with 174.
    resolveSessionFolder();

    if (! openSessionFiles())
        exitOnSessionFileFailure ("the exchange files do not open");
}

void GenericAppComponent::appHasStarted()
{
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();

    // A controller without a desktop window, for example one built without a display, skips this.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        top->toFront (true);

    // The preset bar opens through the layout's preset slot.
    if (effectControlComponent != nullptr && effectPanelToggleButton != nullptr &&
        effectControlComponent->getX() >= getWidth())
        buttonClicked (effectPanelToggleButton);

    // A bar whose top is at or below the window's bottom edge counts as closed: at a height of
    // 800, y = 800 opens it and y = 799 leaves it alone.
    if (presetOperations != nullptr && presetBarComponent != nullptr && presetBarComponent->getY() >= getHeight())
        presetOperations->openPanel();

    if (batchMode)
    {
        // Batch mode handles the one queued photo and then ends the process with code 0, leaving
        // no session for the user.
        processQueuedImage();
        endProcess (0);
    }

    if (isHost (1))
    {
        // With headerOnly true this call just clears the document's images and masks; the pixels
        // are not read yet. Types 3, 4 and 8 skip it but still get the timer below.
        if (hostType == 2 || hostType == 9 || hostType == 10 || hostType == 11)
            readHostImage (exchangeRequestFile, true);

        // Timer 8300 fires after 325 ms, which lets start-up return to the message loop before the
        // host's image is loaded.
        startTimer (8300, 325);
    }
}

void GenericAppComponent::processQueuedImage()
{
    // A relative path is resolved against the working directory, while getChildFile returns an
    // absolute path as it stands.
    openImage (juce::File::getCurrentWorkingDirectory().getChildFile (queuedImagePath), false);
    setupWorkingImage (false);
    savePhoto();
}

bool GenericAppComponent::confirmQuit()
{
    // Raised before the session test, so isQuitRequested is already true while the alert waits for
    // its answer.
    quitRequested = true;

    if (isHost (1))
    {
        // The alert puts itself into this component and becomes modal; it deletes itself after an answer.
        pluginQuitAlert = new SxPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?",
                                                      "Plugin is active, would you like to Quit or Apply?", this);
        // The answer arrives later through the alert's own callback, so this attempt to quit has
        // to be refused now.
        return false;
    }

    SxImageRgbaBytes::deleteTempFile ("origBeforeEdit.tmp");
    return true;
}

SxPluginAlertComponent* GenericAppComponent::getPluginQuitAlert() const noexcept
{
    return pluginQuitAlert.getComponent();
}

bool GenericAppComponent::isHost (int kind)
{
    // Kinds 1 and 7 name groups, so they cannot ask for a single type. For hostType 6, isHost (7)
    // and isHost (6) are true and isHost (1) is false; for hostType 9, isHost (1) and isHost (9)
    // are true.
    switch (kind)
    {
        case 1:
            return hostType == 2 || hostType == 3 || hostType == 4 || (hostType >= 8 && hostType <= 11);
        case 7:
            return hostType >= 5 && hostType <= 7;
        default:
            return hostType == kind;
    }
}

//==============================================================================
void GenericAppComponent::mouseUp (const juce::MouseEvent&) {}


//==============================================================================
// Generic hook answers
void GenericAppComponent::shutdown() {}
int GenericAppComponent::getPresetReinstallVersion() { return -1; }
int GenericAppComponent::getSettingsResetVersion() { return -1; }
bool GenericAppComponent::hasFullHeightEffectPanel() { return false; }
// Goes through the virtual getProductName, so a product that overrides only its name changes the
// pack name with it.
juce::String GenericAppComponent::getResourcePackName() { return getProductName(); }
std::unique_ptr<juce::InputStream> GenericAppComponent::getResourcePackStream() { return nullptr; }
juce::StringArray GenericAppComponent::getRandomPresetGroups() { return {}; }
bool GenericAppComponent::compressesPresets() { return false; }
bool GenericAppComponent::keepsRandomizeButtonWithLayers() { return false; }
bool GenericAppComponent::showsRandomizeHint() { return false; }
juce::String GenericAppComponent::getRandomizeButtonText() { return {}; }
juce::String GenericAppComponent::getSpecialRandomizeButtonText() { return {}; }
void GenericAppComponent::randomizeSpecial() {}
bool GenericAppComponent::hasNewRecipeButton() { return false; }
void GenericAppComponent::newRecipe() {}
void GenericAppComponent::appEventReceived() {}
void GenericAppComponent::applicationResumed() {}
bool GenericAppComponent::canDetectHost() { return false; }
bool GenericAppComponent::skipsHostDetection() { return false; }
bool GenericAppComponent::usesAlternateHostExchange() { return false; }
bool GenericAppComponent::finishesAlternateApply() { return false; }
void GenericAppComponent::registerLayerTypes() {}
bool GenericAppComponent::isLayerBased() { return false; }
bool GenericAppComponent::refreshesLayersAfterRandomPreset() { return false; }
bool GenericAppComponent::supportsDefaultLayerSettings() { return false; }
bool GenericAppComponent::supportsProjects() { return false; }
bool GenericAppComponent::supportsNewProject() { return false; }
void GenericAppComponent::installFactoryPresets (bool) {}
bool GenericAppComponent::usesPresetGroups() { return false; }
bool GenericAppComponent::enablesProjectsGroup() { return false; }
bool GenericAppComponent::usesPresetBarDock() { return false; }
int GenericAppComponent::getMaxLayerCount() { return 10; }
bool GenericAppComponent::hasCropButton() { return true; }
void GenericAppComponent::prepareForSave() {}
juce::String GenericAppComponent::getProductName() { return "Lumeral"; }
juce::String GenericAppComponent::getBundleIdentifier() { return "com.korvalab.lumeral"; }
bool GenericAppComponent::hasPresetFolder() { return false; }
void GenericAppComponent::cropApplied() { juce::ignoreUnused (isLayerBased()); }
bool GenericAppComponent::showsTransparencyCheckerboard() { return true; }
juce::String GenericAppComponent::getProjectExtension() { return "jhp"; }
bool GenericAppComponent::showsOverlayOnLayerLoad() { return true; }
bool GenericAppComponent::previewsEnabled() { return false; }
bool GenericAppComponent::supportsManualRedraw() { return false; }
bool GenericAppComponent::capsOriginalSize() { return false; }
juce::Rectangle<int> GenericAppComponent::getWorkingImageBounds() { return { 0, 0, 1300, 1300 }; }
bool GenericAppComponent::sharpensWorkingImage() { return false; }
void GenericAppComponent::workingImageChanged() {}
bool GenericAppComponent::hasOriginalButton() { return true; }
bool GenericAppComponent::usesToolTabBar() { return false; }
void GenericAppComponent::userInterfaceCreated() {}
bool GenericAppComponent::hasProductTips() { return false; }
bool GenericAppComponent::hasSecondProductTips() { return false; }
void GenericAppComponent::showSecondProductTips() {}
bool GenericAppComponent::hasPluginInstaller() { return false; }
bool GenericAppComponent::rerendersPreviewAfterFullRender() { return true; }
void GenericAppComponent::projectLoaded (SxPropertySet&) {}
void GenericAppComponent::openProjectCommand() {}
void GenericAppComponent::saveProjectCommand() {}
void GenericAppComponent::newProjectCommand() {}
juce::ApplicationCommandManager* GenericAppComponent::getCommandManager() { return commandManager.get(); }
void GenericAppComponent::presetLoaded() {}

bool GenericAppComponent::isRendering() { return rendering; }

// Asking uses up the suppression: after suppressNextBusyOverlay the first call answers false and
// the next one true. Call it once per decision. Several suppressions before one question still
// count as one.
bool GenericAppComponent::shouldShowBusyOverlay() { return ! std::exchange (suppressOverlayOnce, false); }

void GenericAppComponent::suppressNextBusyOverlay() { suppressOverlayOnce = true; }

//==============================================================================
// LayerCallback and LayerManagerCallback
SxImageRgbaBytes* GenericAppComponent::getOriginalImage() { return originalImage; }

SxImageRgbaBytes* GenericAppComponent::getWorkingImage() { return workingImage; }

StaticImageLayer* GenericAppComponent::firstStaticImageLayer (LayerManager* stack)
{
    if (stack == nullptr || stack->layers.empty())
        return nullptr;

    // The front of the list is the bottom of the stack. The cast gives null when some other kind
    // of layer lies there.
    return dynamic_cast<StaticImageLayer*> (stack->layers.front());
}

//==============================================================================
// SxToolkitHost and CanvasHost
juce::Component* GenericAppComponent::getMainWindow()
{
    auto* top = getTopLevelComponent();
    // A component without a parent is its own top level, so null here means that the controller is
    // not inside a window yet.
    return top != this ? top : nullptr;
}

juce::Component* GenericAppComponent::getTabPageHolder() { return tabPageHolder; }

juce::Component* GenericAppComponent::getCanvasComponent() { return canvas.get(); }

GenericAppDocumentMouseInterceptCallback* GenericAppComponent::getCanvasMouseIntercept()
{
    return canvas != nullptr ? canvas->mouseIntercept : nullptr;
}

void GenericAppComponent::setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept)
{
    if (canvas != nullptr)
        canvas->mouseIntercept = intercept;
}

juce::Point<float> GenericAppComponent::viewToImagePoint (juce::Point<float> viewPoint)
{
    // Without a canvas there is no view transform, and the point comes back unchanged.
    return canvas != nullptr ? canvas->viewToImagePoint (viewPoint) : viewPoint;
}

juce::uint32 GenericAppComponent::getColourAtViewPoint (juce::Point<int> viewPoint)
{
    return canvas != nullptr ? canvas->getColourAtViewPoint (viewPoint.toFloat()) : 0u;
}

void GenericAppComponent::setUseImageLocation (bool shouldUseImageLocation)
{
    // Changes the value in memory only; nothing is written to the settings file here.
    useImageLocation = shouldUseImageLocation;
}

juce::Colour GenericAppComponent::getCanvasBackgroundColour()
{
    const auto channel = [this] (const SxIntSettingsKey& key) {
        // Clamping comes before the narrowing cast, which would otherwise wrap: a stored 300
        // becomes 255 instead of 44. Before initialise has opened the settings, the key's default
        // is used.
        return (juce::uint8) juce::jlimit (0, 255, appSettings != nullptr ? key.read (*appSettings) : key.defaultValue);
    };

    return juce::Colour (channel (keys::backgroundColorRed), channel (keys::backgroundColorGreen),
                         channel (keys::backgroundColorBlue), channel (keys::backgroundColorAlpha));
}

void GenericAppComponent::showTooManyLayersAlert()
{
    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent ("ExceededLayers", "Too Many Layers",
                          "Cannot add this as it will exceed the maximum number of layers.", this);
}

void GenericAppComponent::showSettingsSaveFailure (const juce::File& file)
{
    new SxAlertComponent ("SettingsSaveFailedAlert", "Settings Not Saved",
                          "The settings could not be written to " + file.getFullPathName() +
                              ". Your changes stay in effect until the program ends.",
                          this);
}

// Button clicks join the toolkit's control changes here, so controlChanged is the single place
// that dispatches both.
void GenericAppComponent::buttonClicked (juce::Button* button) { controlChanged (button); }

//==============================================================================
// Online content
void GenericAppComponent::newsCountChanged (int total, int unseen)
{
    // The button exists only once the window layout has made it; a count that arrives earlier is
    // dropped.
    if (newsButton == nullptr)
        return;

    // Visibility follows the total and the badge follows the unseen count: with 5 items and 0
    // unseen the button stays visible and its count is set to 0.
    newsButton->setVisible (total != 0);
    newsButton->setCount (unseen);
}

//==============================================================================
// Bodies that later parts of the controller fill: the preset side, rendering, opening a photo,
// output, undo, commands, dispatch, the layout and the host session. Until then they do nothing.
juce::String GenericAppComponent::loadNonXmlTextFile (const juce::File&) { return {}; }
bool GenericAppComponent::isPluginSession() { return isHost (1); }
void GenericAppComponent::convertSrgbToHostProfile() {}
