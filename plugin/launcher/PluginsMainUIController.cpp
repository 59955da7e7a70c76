/*
 * Drives one session from a polled loop on the calling thread: init sets it up, alternates 50 ms
 * of waiting or message dispatch with pollSession until the monitor stops, then tears it down. The
 * work is done in timed steps that the monitor hands to run; a step that must repeat schedules
 * itself again. The loop ends through stopLoop, which checkFiles calls for the result flag or a
 * cancel and checkAppRunning calls when the child is gone. Answers to alerts arrive later as
 * callbacks from deliverAnswers, so a question does not hold up the loop.
 */
#include "plugin/launcher/PluginsMainUIController.h"

#include "plugin/launcher/PluginLaunchSettings.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* resultFlagName = "/.KorvaData.dat";
constexpr int dispatchMilliseconds = 50;
} // namespace

PluginsMainUIController::PluginsMainUIController() : PluginsMainUIController (Services()) {}

PluginsMainUIController::PluginsMainUIController (Services servicesToUse) : services (std::move (servicesToUse)) {}

PluginsMainUIController::~PluginsMainUIController()
{
    // The waiting callbacks capture this controller, so they are dropped, uncalled, before
    // anything they use goes away.
    alerts.dismissAll();
    uiWindow.reset();
}

PluginsMainUIController::Services& PluginsMainUIController::bridgeServices()
{
    static Services shared;
    return shared;
}

std::function<void (PluginsMainUIController&)>& PluginsMainUIController::loopObserver()
{
    static std::function<void (PluginsMainUIController&)> observer;
    return observer;
}

juce::String PluginsMainUIController::getResultFlagPath() const { return getImagePathDirectory() + resultFlagName; }

//==============================================================================
void PluginsMainUIController::init (bool setTitle)
{
    beginSession (setTitle);

    while (isSessionLoopRunning())
    {
        dispatchFor (dispatchMilliseconds);
        pollSession();
    }

    endSession();
}

void PluginsMainUIController::beginSession (bool setTitle)
{
    didFinishAndCloseUI = launchTimerTriggered = launchSuccessful = false;

    // With no message manager, or when the window cannot open, the session still runs. A null
    // uiWindow then decides how alerts are shown, how dispatchFor waits and whether a failed
    // launch ends the session by itself.
    if (services.useWindow && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        uiWindow = std::make_unique<ProgressWindow> (PluginLaunchSettings::AppToLaunchName);
        uiWindow->onCloseRequest = [this] { windowShouldClose(); };

        if (! uiWindow->open())
            uiWindow.reset();
    }

    if (uiWindow == nullptr)
    {
        std::fprintf (stderr, "failed to create the progress window\n");
        std::fflush (stderr);
    }

    alerts.setUseWindows (uiWindow != nullptr);
    // A flag left by an earlier session would otherwise end this one at its first file check, 2 s
    // in.
    deleteAppFlagFile();

    if (setTitle && uiWindow != nullptr)
        uiWindow->setName (juce::String (PluginLaunchSettings::AppToLaunchName) + " Plugin");

    launched = useActionData = false;

    monitor = std::make_unique<SessionMonitor> (services.clock != nullptr ? *services.clock : steadyClock,
                                                [this] (SessionMonitor::Step step) { run (step); });
    monitor->schedule (SessionMonitor::Step::launchFirstTime, 0.3);
    monitor->schedule (SessionMonitor::Step::checkFiles, 2.0);
}

void PluginsMainUIController::pollSession()
{
    if (program != nullptr)
        program->drainErrorOutput();

    // Answers come before the schedule, so a Yes to the cancel question is already seen by a file
    // check due in this same poll.
    alerts.deliverAnswers();

    if (monitor != nullptr)
        monitor->poll();

    if (auto& observer = loopObserver(); observer != nullptr && isSessionLoopRunning())
        observer (*this);
}

void PluginsMainUIController::endSession()
{
    didFinishAndCloseUI = true;

    if (monitor != nullptr)
        monitor->stop();

    // An alert shown as the loop ended (the run that failed) is answered with the window still up.
    while (alerts.hasPending())
    {
        dispatchFor (dispatchMilliseconds);
        alerts.deliverAnswers();
    }

    closeUI();

    // A cancelled child is given its SIGKILL deadline here, so none is left behind as a zombie.
    if (program != nullptr)
        program->finishTermination();
}

void PluginsMainUIController::dispatchFor (int milliseconds)
{
    // An alert can wait without a progress window, and it needs the dispatch too. In the other
    // cases the thread sleeps for the same time, 50 ms as 50,000 microseconds, so that the loop
    // does not spin.
    if (uiWindow != nullptr || alerts.hasPending())
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
        {
            messages->runDispatchLoopUntil (milliseconds);
            return;
        }

    ::usleep ((useconds_t) milliseconds * 1000);
}

//==============================================================================
void PluginsMainUIController::run (SessionMonitor::Step step)
{
    switch (step)
    {
        case SessionMonitor::Step::launchFirstTime:
            launchFirstTime();
            break;
        case SessionMonitor::Step::checkFiles:
            checkFiles();
            break;
        case SessionMonitor::Step::launchCheck:
            launchCheck();
            break;
        case SessionMonitor::Step::triggerLaunchedBool:
            triggerLaunchedBool();
            break;
        case SessionMonitor::Step::checkAppRunning:
            checkAppRunning();
            break;
    }
}

void PluginsMainUIController::launchFirstTime()
{
    launchCocoaApplication();
    // Records only that the launch was tried; launchSuccessful tells whether the start worked.
    launched = true;
}

void PluginsMainUIController::launchCocoaApplication()
{
    // One element, no space: the word and the folder.
    const auto argument = "Photoshop" + getImagePathDirectory();
    const auto location = locateProgram (services.locatorInputs != nullptr ? services.locatorInputs()
                                                                           : ProgramLocatorInputs::fromThisProcess());

    if (! location.isLaunchable())
    {
        alerts.show ({ location.message, location.informativeText }, [this] (int) { takeFocusBack(); });
        endWhenNobodyCanCancel();
        return;
    }

    program = services.makeProgram != nullptr ? services.makeProgram() : std::make_unique<SpawnedProgram>();
    ++launchCount;

    if (const auto error = program->start (location.program, argument); error.isNotEmpty())
    {
        failLaunch (error);
        return;
    }

    // The child exists once the spawn has returned; whether it stays is seen 200 ms later, while the
    // loop goes on.
    launchSuccessful = true;
    // The launch runs at about 0.3 s, so these fall due near 0.5, 2.3 and 5.3 s of the session.
    // They are scheduled only after a successful start, which is why launchCheck can use program
    // without a null test.
    monitor->schedule (SessionMonitor::Step::launchCheck, 0.2);
    monitor->schedule (SessionMonitor::Step::triggerLaunchedBool, 2.0);
    monitor->schedule (SessionMonitor::Step::checkAppRunning, 5.0);
}

void PluginsMainUIController::launchCheck()
{
    program->drainErrorOutput();

    // Only a positive exit code counts as a failed launch. A child that exits with 0 after 100 ms
    // raises no alert here; if no flag ends the loop earlier, checkAppRunning finds it gone 5 s
    // after the launch.
    if (program->isRunning() || program->getExitCode() <= 0)
        return;

    // The child may have written its last words between the first drain and its exit, so the
    // output is read once more now that the exit is known.
    program->drainErrorOutput();
    auto text = program->getErrorText().trimEnd();

    if (text.isEmpty())
        text = juce::String (programFileName) + " exited with status " + juce::String (program->getExitCode());

    failLaunch (text);
}

void PluginsMainUIController::failLaunch (const juce::String& text)
{
    // Nothing more to watch; the window stays until the user cancels.
    didFinishAndCloseUI = true;
    // Keeps checkFiles from adding its own failure alert, while didFinishAndCloseUI makes
    // checkAppRunning return early. Neither flag stops the loop, which depends on the monitor:
    // checkFiles goes on once a second until shouldQuit is set or a flag appears.
    launchSuccessful = false;
    alerts.show ({ "Failed to Launch", text }, [this] (int) { takeFocusBack(); });
    endWhenNobodyCanCancel();
}

void PluginsMainUIController::endWhenNobodyCanCancel()
{
    // Without a window there is no close button: a session that can no longer succeed ends at the next
    // file check instead of holding the host for ever.
    if (uiWindow == nullptr)
        shouldQuit = true;
}

void PluginsMainUIController::takeFocusBack()
{
    // The title bar's buttons work only in the active window, and a bare X server hands the focus of
    // a closed alert to nobody. Posted, so that it runs once the answered alert is gone.
    if (uiWindow != nullptr)
        juce::MessageManager::callAsync (
            [window = juce::Component::SafePointer<ProgressWindow> (uiWindow.get())]
            {
                // The window may have been destroyed between the post and this call; the safe
                // pointer is null then.
                if (window != nullptr)
                {
                    window->toFront (true);

                    if (auto* peer = window->getPeer())
                        peer->grabFocus();
                }
            });
}

void PluginsMainUIController::checkFiles()
{
    const bool resultExists = ::access (getResultFlagPath().toRawUTF8(), F_OK) == 0;

    // After the first check at 2 s this repeats every second, so a cancel at 3.4 s ends the loop
    // at about 4 s. A flag that exists ends it with or without a cancel.
    if (! resultExists && ! shouldQuit)
    {
        monitor->schedule (SessionMonitor::Step::checkFiles, 1.0);
        return;
    }

    // Must come before the alert below, because stopLoop dismisses every open alert. The new one
    // is then waited for in endSession.
    stopLoop();

    if (! resultExists && ! launchTimerTriggered && launchSuccessful)
        alerts.show ({ "KorvaLab Plugin Application Failed", "KorvaLab Plugin Application failed to run" }, nullptr);
}

void PluginsMainUIController::checkAppRunning()
{
    if (didFinishAndCloseUI)
        return;

    // A child that has gone ends the session without an alert and without a look at the result
    // flag.
    if (! applicationIsRunning())
    {
        stopLoop();
        return;
    }

    monitor->schedule (SessionMonitor::Step::checkAppRunning, 1.0);
}

void PluginsMainUIController::stopLoop()
{
    didFinishAndCloseUI = true;
    monitor->stop();
    // A question still open is moot now: the session is over whatever the answer.
    alerts.dismissAll();
    // dismissAll does not call back, so the question's own callback will not clear this.
    asking = false;
}

void PluginsMainUIController::deleteAppFlagFile() { ::unlink (getResultFlagPath().toRawUTF8()); }

void PluginsMainUIController::closeUI()
{
    if (uiWindow != nullptr)
        uiWindow->setVisible (false);

    uiWindow.reset();
}

void PluginsMainUIController::closeAndCancel()
{
    // The loop does not end here: the next checkFiles sees shouldQuit and stops it, and endSession
    // then finishes the child's termination.
    killApplication();
    shouldQuit = true;
}

bool PluginsMainUIController::windowShouldClose()
{
    // One question at a time: another click on the close button is ignored while the first waits,
    // and so is a click after the loop has stopped.
    if (asking || ! isSessionLoopRunning())
        return false;

    asking = true;
    alerts.show ({ "Are You Sure You Want To Quit?",
                   "This will cancel the plugin and close the plugin application.",
                   { "Yes", "No" } },
                 [this] (int button)
                 {
                     asking = false;

                     // Index 0 is Yes, the first button in the list above.
                     if (button == 0)
                         closeAndCancel();
                     else
                         takeFocusBack();
                 });
    return false;
}

bool PluginsMainUIController::applicationIsRunning()
{
    // Null until a launch has found a program to start, as after a refused location.
    if (program == nullptr)
        return false;

    program->drainErrorOutput();
    return program->isRunning();
}

bool PluginsMainUIController::killApplication() { return program != nullptr && program->terminate(); }
