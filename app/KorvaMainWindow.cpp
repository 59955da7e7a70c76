#include "app/KorvaMainWindow.h"

#include "app/GenericAppComponent.h"
#include "app/ProcessEnd.h"
#include "imaging/SxSettingsKeys.h"

namespace keys = SxSettingsKeys;

namespace
{
bool windowReady = false;

/** The state text's rectangle, or an empty one when the framework would not parse it. */
juce::Rectangle<int> parseStateBounds (const juce::String& state)
{
    juce::StringArray tokens;
    tokens.addTokens (state, false);
    tokens.removeEmptyStrings();
    tokens.trim();
    const int first = tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;

    if (tokens.size() < first + 4)
        return {};

    return { tokens[first].getIntValue(), tokens[first + 1].getIntValue(), tokens[first + 2].getIntValue(),
             tokens[first + 3].getIntValue() };
}
} // namespace

bool isMainWindowReady() noexcept { return windowReady; }

juce::OpenGLContext& getSharedOpenGLContext()
{
    static juce::OpenGLContext context;
    return context;
}

//==============================================================================
juce::Point<int> KorvaMainWindow::computeContentSize (int boundingWidth, int availableHeight)
{
    const int w0 = (int) ((double) boundingWidth * 0.3);
    const int width = juce::jlimit (1024, 1920, w0);
    // The height follows the unclamped w0, so a wide group of displays asks for more height than
    // any one display has: it is cut to what the window's own display offers.
    const int height = juce::jmax (601, (int) ((double) w0 * 0.65));
    return { width, juce::jmin (height, availableHeight) };
}

KorvaMainWindow::KorvaMainWindow (ComponentFactory createMainComponent)
    : juce::DocumentWindow ("KorvaMainWindow", juce::Colour (backgroundColour), juce::DocumentWindow::allButtons, true)
{
    savePending = false;
    lastWindowState = {};
    ownedLookAndFeel.reset();

    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSide, maximumSide);
    setTitleBarHeight (titleBarHeight);

    controller = createMainComponent != nullptr ? createMainComponent() : nullptr;

    if (controller == nullptr)
        return;

    controller->initialise();
    controller->createUserInterface();
    controller->userInterfaceCreated();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();
    const int menuBarHeight = windowLookAndFeel.getDefaultMenuBarHeight();
    const int available =
        display != nullptr ? display->userArea.getHeight() - titleBarHeight - menuBarHeight : maximumSide;
    const auto size = computeContentSize (displays.getTotalBounds (true).getWidth(), available);

    // The menu bar and the native title bar come first so that the window fits round the content.
    // No platform main menu exists here, so the window keeps its own menu bar.
    setMenuBar (controller);
    setLookAndFeel (&windowLookAndFeel);
    setUsingNativeTitleBar (true);

    controller->setSize (size.x, size.y);
    setContentOwned (controller, true);
    centreWithSize (getWidth(), getHeight());

    // Keys travel up from the focused component, so while the window itself holds the focus (nothing in
    // the content has taken it yet) the shortcuts must listen here too, not only on the content.
    if (auto* commands = controller->getCommandManager())
        addKeyListener (commands->getKeyMappings());

    title.referTo (controller->documentTitle);
    title.addListener (this);

    if (auto* settings = controller->getAppSettingsFile())
    {
        const auto state = keys::windowSavedState.read (*settings);

        if (state.isNotEmpty() && ! restoreSavedState (state))
            centreWithSize (getWidth(), getHeight());

        keys::freshProject.write (*settings, true);
        windowReady = true;
    }

    setVisible (true);
}

KorvaMainWindow::~KorvaMainWindow()
{
    stopTimer();
    title.removeListener (this);

    auto& context = getSharedOpenGLContext();

    if (context.getTargetComponent() == getTopLevelComponent())
        context.detach();

    if (controller != nullptr)
        if (auto* commands = controller->getCommandManager())
            removeKeyListener (commands->getKeyMappings());

    // The bar lets go of its model (the controller) before the content deletes it.
    setMenuBar (nullptr);
    clearContentComponent();
    setLookAndFeel (nullptr);
}

bool KorvaMainWindow::restoreSavedState (const juce::String& state)
{
    const auto bounds = parseStateBounds (state);

    if (bounds.isEmpty())
        return false;

    // The framework would pull such a window to a display's edge; the computed size, centred, is kinder.
    auto visible = juce::Desktop::getInstance().getDisplays().getRectangleList (true);
    visible.clipTo (bounds);

    if (visible.getBounds().getWidth() * visible.getBounds().getHeight() < 32 * 32)
        return false;

    return restoreWindowStateFromString (state);
}

//==============================================================================
void KorvaMainWindow::handleCommandLine (const juce::String& text)
{
    if (text.isEmpty() || controller == nullptr)
        return;

    auto path = text;

    if (path.startsWithChar ('"'))
        path = path.trimCharactersAtStart ("\"").trimCharactersAtStart ("\\");

    if (path.endsWithChar ('"'))
        path = path.dropLastCharacters (1);

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (path.endsWithIgnoreCase (".jhp") || path.endsWithIgnoreCase (".jrp") ||
        path.endsWithIgnoreCase ("." + controller->getProjectExtension()))
    {
        controller->openProjectAskingToSave (file);
        return;
    }

    if (file.existsAsFile())
        controller->openImage (file, true);
}

void KorvaMainWindow::openFiles (const juce::StringArray& paths)
{
    if (controller != nullptr)
        controller->openFiles (juce::StringArray (paths));
}

void KorvaMainWindow::openLaunchPaths (const juce::StringArray& paths)
{
    if (paths.size() >= 2)
        openFiles (paths);
    else if (paths.size() == 1)
        handleCommandLine (paths[0]);

    if (isOnDesktop())
        toFront (true);
}

void KorvaMainWindow::requestQuit()
{
    if (controller == nullptr)
        endProcess (0);

    if (auto* settings = controller->getAppSettingsFile())
    {
        // A placement changed in the last seconds is kept as well, not only after the timer.
        if (savePending)
            timerCallback();

        keys::windowSavedStateFullScreen.write (*settings, isFullScreen());
        settings->saveIfNeeded();
    }

    if (controller->confirmQuit())
        endProcess (0);
}

//==============================================================================
void KorvaMainWindow::attachOpenGL()
{
    if (auto* top = getTopLevelComponent())
        getSharedOpenGLContext().attachTo (*top);
}

bool KorvaMainWindow::isOpenGLAttached() const
{
    return getSharedOpenGLContext().getTargetComponent() == getTopLevelComponent();
}

void KorvaMainWindow::noteWindowState()
{
    lastWindowState = getWindowStateAsString();
    savePending = true;
    startTimer (stateSaveDelayMs);
}

void KorvaMainWindow::resized()
{
    if (windowReady && controller != nullptr)
        noteWindowState();

    juce::DocumentWindow::resized();
}

void KorvaMainWindow::moved()
{
    if (windowReady && controller != nullptr && controller->getAppSettingsFile() != nullptr)
        noteWindowState();

    juce::DocumentWindow::moved();
}

void KorvaMainWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
    else
        requestQuit();
}

void KorvaMainWindow::timerCallback()
{
    if (! savePending || controller == nullptr)
        return;

    if (auto* settings = controller->getAppSettingsFile())
    {
        keys::windowSavedState.write (*settings, lastWindowState);
        settings->saveIfNeeded();
        savePending = false;
        stopTimer();
    }
}

void KorvaMainWindow::valueChanged (juce::Value& value)
{
    const auto name = value.toString();

    if (name.isNotEmpty())
        setName (name);
}
