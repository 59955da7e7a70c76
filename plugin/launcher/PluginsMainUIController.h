#pragma once

#include "plugin/launcher/PluginAlerts.h"
#include "plugin/launcher/ProgramLocator.h"
#include "plugin/launcher/ProgressWindow.h"
#include "plugin/launcher/SessionMonitor.h"
#include "plugin/launcher/SpawnedProgram.h"

#include <functional>
#include <memory>

//==============================================================================
/**
    The progress window's controller: for one session it shows the window, starts the program once,
    watches for the result flag and for its child, asks before cancelling and stops the child when the
    user cancels. Everything runs on the thread that called the plug-in: the window's loop dispatches
    for 50 ms, then the schedule runs whatever is due.
*/
class PluginsMainUIController
{
public:
    /** What the controller reaches outside itself; an empty member takes the real one. */
    struct Services
    {
        SessionClock* clock = nullptr;
        std::function<std::unique_ptr<PluginProgram>()> makeProgram;
        std::function<ProgramLocatorInputs()> locatorInputs;
        /** False: never tries the display, as when there is none. */
        bool useWindow = true;
    };

    PluginsMainUIController();
    explicit PluginsMainUIController (Services services);
    ~PluginsMainUIController();

    /** The services a controller made by the bridge gets (tests point them at a staged prefix). */
    static Services& bridgeServices();

    /** Called after every poll of a running session's loop, on its thread (tests drive clicks here). */
    static std::function<void (PluginsMainUIController&)>& loopObserver();

    //==============================================================================
    /** The whole modal session: returns once the window has closed. */
    void init (bool setTitle);

    /** The session in its three parts, for a caller that drives the loop itself. */
    void beginSession (bool setTitle);
    void pollSession();
    void endSession();
    bool isSessionLoopRunning() const noexcept { return monitor != nullptr && ! monitor->isStopped(); }

    //==============================================================================
    void launchFirstTime();
    void launchCocoaApplication();
    void triggerLaunchedBool() { launchTimerTriggered = true; }
    void checkFiles();
    void checkAppRunning();
    void deleteAppFlagFile();
    void closeUI();
    void closeAndCancel();
    /** The close button: asks, and always answers false (the window never closes through it). */
    bool windowShouldClose();
    void increaseProgressBar() {}
    void setActionDataUsage (bool shouldUse) noexcept { useActionData = shouldUse; }

    /** Our child has not exited. */
    bool applicationIsRunning();
    /** SIGTERM to our child (SIGKILL 3 s later); true when it was running. */
    bool killApplication();

    //==============================================================================
    bool launched = false;
    bool useActionData = false;
    bool shouldQuit = false;
    bool launchTimerTriggered = false;
    bool launchSuccessful = false;
    bool didFinishAndCloseUI = false;

    ProgressWindow* getWindow() noexcept { return uiWindow.get(); }
    PluginAlerts& getAlerts() noexcept { return alerts; }
    PluginProgram* getProgram() noexcept { return program.get(); }
    SessionMonitor* getMonitor() noexcept { return monitor.get(); }
    /** Programs started by this controller. */
    int getLaunchCount() const noexcept { return launchCount; }
    /** The result flag's path: the exchange folder + "/.KorvaData.dat". */
    juce::String getResultFlagPath() const;

private:
    void run (SessionMonitor::Step step);
    void launchCheck();
    void failLaunch (const juce::String& text);
    void stopLoop();
    void takeFocusBack();
    void endWhenNobodyCanCancel();
    void dispatchFor (int milliseconds);

    Services services;
    SteadySessionClock steadyClock;
    std::unique_ptr<ProgressWindow> uiWindow;
    PluginAlerts alerts;
    std::unique_ptr<PluginProgram> program;
    std::unique_ptr<SessionMonitor> monitor;
    int launchCount = 0;
    bool asking = false;

    JUCE_DECLARE_NON_COPYABLE (PluginsMainUIController)
};
