#pragma once

#include "app/SxMainWindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

class GenericAppComponent;

//==============================================================================
/**
    The one main window: it makes the controller (its owned content), sizes itself from the
    displays, carries JUCE's own menu bar with the controller as the model, restores and saves its
    placement, and follows the document's name in its title. Message thread only.
*/
class KorvaMainWindow : public juce::DocumentWindow, public juce::Timer, private juce::Value::Listener
{
public:
    /** Makes the controller; it is asked once, inside the constructor. */
    using ComponentFactory = std::function<GenericAppComponent*()>;

    explicit KorvaMainWindow (ComponentFactory createMainComponent);
    ~KorvaMainWindow() override;

    static constexpr int minimumWidth = 1024, minimumHeight = 660, maximumSide = 15000;
    static constexpr int titleBarHeight = 22;
    static constexpr juce::uint32 backgroundColour = 0xffd3d3d3;
    /** The window-state save follows the last move or resize by this much. */
    static constexpr int stateSaveDelayMs = 10000;

    /** The content size for displays whose user areas together are boundingWidth wide, on a
        display with availableHeight for the content (its user area less title and menu bar). */
    static juce::Point<int> computeContentSize (int boundingWidth, int availableHeight);

    //==============================================================================
    /** A second launch's path, or a file opened from the system: a project opens as one, an
        existing file as a photo; anything else is ignored. */
    void handleCommandLine (const juce::String& text);
    /** The controller's openFiles with a copy of the list. */
    void openFiles (const juce::StringArray& paths);
    /** Paths that arrived as launch arguments: one goes through handleCommandLine, two or more to
        openFiles as a list, none only brings the window to the front. */
    void openLaunchPaths (const juce::StringArray& paths);

    /** The quit request: the full-screen state (and a placement not yet saved) is written and the
        settings saved, then the controller's confirmQuit decides; a yes ends the process. */
    void requestQuit();

    GenericAppComponent* getController() const noexcept { return controller; }
    bool isSavePending() const noexcept { return savePending; }

    /** Paints the window's components through the shared OpenGL context from now on. */
    void attachOpenGL();
    bool isOpenGLAttached() const;

    //==============================================================================
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    void timerCallback() override;

private:
    void valueChanged (juce::Value&) override;
    void noteWindowState();
    /** The stored placement, unless it cannot be parsed or lies off every display. */
    bool restoreSavedState (const juce::String& state);

    GenericAppComponent* controller = nullptr;
    bool savePending = false;
    juce::String lastWindowState;
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
    SxMainWindowLookAndFeel windowLookAndFeel;
    juce::Value title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaMainWindow)
};

/** True once a main window has restored its saved placement (moves before that save nothing). */
bool isMainWindowReady() noexcept;

/** The one framework OpenGL context the main window paints through. */
juce::OpenGLContext& getSharedOpenGLContext();
