#pragma once

#include "app/KorvaMainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppComponent;
class SingleInstance;

//==============================================================================
/**
    The family's application object: it starts the controller inside the one main window, posts
    the message that tells it the window is up, takes the paths of later launches, and turns every
    quit into the one process end (endProcess). The framework's own single-instance mechanism is
    off: SingleInstance does that work per user.
*/
class GenericApplication : public juce::JUCEApplication
{
public:
    GenericApplication();
    ~GenericApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** A list of paths from the system (two or more at once): the window's openFiles. */
    virtual void openFilesFromSystem (const juce::StringArray& paths);
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception*, const juce::String& sourceFilename, int lineNumber) override;
    virtual void forwardEventToMainComponent();
    virtual GenericAppComponent* createMainComponent();

    //==============================================================================
    /** Runs when the initialise-complete message arrives: the controller's appHasStarted, the
        OpenGL attach (only where a context could be made), then the launch's own paths and any
        that later launches sent meanwhile. */
    void applicationStarted();

    const juce::String& getCommandLine() const noexcept { return commandLine; }
    KorvaMainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    GenericAppComponent* getMainComponent() const noexcept { return mainComponent; }

    /** The running application, or none. */
    static GenericApplication* getInstance() noexcept;

    /** The lock and socket main took for this process (none for an independent instance). */
    static void setSingleInstance (SingleInstance* instance) noexcept;

private:
    void listenForLaunches();
    void receiveLaunch();
    void openPaths (const juce::StringArray& paths);

    juce::String commandLine;
    std::unique_ptr<KorvaMainWindow> mainWindow;
    GenericAppComponent* mainComponent = nullptr;

    bool started = false;
    juce::Array<juce::StringArray> waitingLaunches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericApplication)
};

//==============================================================================
/** This product's application: its name and its controller. */
class TessalyApp : public GenericApplication
{
public:
    const juce::String getApplicationName() override;
    GenericAppComponent* createMainComponent() override;
};

//==============================================================================
/** Posted at the end of initialise; delivered once the window shows and the first events ran. */
class InitializeCompleteMessage : public juce::CallbackMessage
{
public:
    void messageCallback() override;
};

//==============================================================================
/** Where the render timings go: syslog(3), and with TESSALY_LOG_STDERR set standard error too. */
void installProgramLogWriter();

/** SIGTERM and SIGINT end the process through endProcess (0) on the message thread, without a
    question; the handler itself only writes a byte to a pipe. */
void installTerminationSignals();
