/*
 * Takes the program from launch to quit. The start has two stages: initialise prepares logging,
 * signals, the texture size and the services, then builds the window and its controller, and a
 * posted message later runs applicationStarted, which attaches OpenGL and opens paths. Launches
 * handed over by other processes arrive on a socket watched by the message loop; they queue until
 * the second stage has begun and go straight to the window after that. Termination signals reach
 * the same loop through a pipe, so the process ends from ordinary code and not from inside a
 * signal handler.
 */
#include "app/GenericApplication.h"

#include "app/GenericAppComponent.h"
#include "app/GlTextureSize.h"
#include "app/LaunchArguments.h"
#include "app/ProcessEnd.h"
#include "app/ProgramServices.h"
#include "app/SingleInstance.h"
#include "app/TessalyAppComponent.h"
#include "layers/LayerHelpers.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace
{
GenericApplication* applicationInstance = nullptr;
// Borrowed, not owned. It has to be set before initialise, because listenForLaunches looks at it
// once, and must stay valid while launches can arrive.
SingleInstance* processSingleInstance = nullptr;

// Read end first, write end second; -1 means that no pipe has been made yet.
int signalPipe[2] { -1, -1 };

extern "C" void writeSignalByte (int)
{
    // The handler can interrupt code that is about to check errno, and write may change it, so the
    // value is put back before returning.
    const int saved = errno;
    const char byte = 1;
    // write is among the few calls allowed in a signal handler. Its result can be ignored: if the
    // pipe is full, bytes are already waiting to wake the reader.
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

//==============================================================================
void installProgramLogWriter()
{
    // Read once and captured by the writer, so changing the variable later has no effect.
    const bool alsoStandardError = std::getenv ("TESSALY_LOG_STDERR") != nullptr;

    setSystemLogWriter (
        [alsoStandardError] (const juce::String& text)
        {
            ::syslog (LOG_NOTICE, "%s", text.toRawUTF8());

            if (alsoStandardError)
                std::cerr << text << std::endl;
        });
}

void installTerminationSignals()
{
    // A second call does nothing, and if the pipe cannot be made the signals keep their previous
    // handling. Non-blocking mode keeps the handler from stalling and lets the read loop below
    // end; close-on-exec keeps the pipe out of programs started from here.
    if (signalPipe[0] >= 0 || ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0],
                                              [] (int fd)
                                              {
                                                  char bytes[16];
                                                  // Empties the pipe, as several signals may have
                                                  // written before this runs; read returns -1 once
                                                  // nothing is left.
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }

                                                  endProcess (0);
                                              });

    struct sigaction action
    {
    };
    action.sa_handler = writeSignalByte;
    sigemptyset (&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGINT, &action, nullptr);
}

//==============================================================================
GenericApplication::GenericApplication() { applicationInstance = this; }

GenericApplication::~GenericApplication()
{
    // Clears the pointer only if it still names this object, so a newer application's registration
    // survives.
    if (applicationInstance == this)
        applicationInstance = nullptr;
}

GenericApplication* GenericApplication::getInstance() noexcept { return applicationInstance; }

void GenericApplication::setSingleInstance (SingleInstance* instance) noexcept { processSingleInstance = instance; }

const juce::String GenericApplication::getApplicationName() { return "GenericApp"; }
const juce::String GenericApplication::getApplicationVersion() { return "1.0.30"; }

// The per-user SingleInstance hands later launches over; the framework's own would drop their
// arguments and lock every other user out.
bool GenericApplication::moreThanOneInstanceAllowed() { return true; }

void GenericApplication::initialise (const juce::String& line)
{
    commandLine = line;
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::upright);

    installProgramLogWriter();
    installTerminationSignals();

    // Must run before applicationStarted asks isOpenGLAvailable, which only reports what this
    // query found.
    const int textureSize = getMaxTextureSize();
    installProgramServices();

    mainWindow = std::make_unique<KorvaMainWindow> (
        [this, textureSize]() -> GenericAppComponent*
        {
            // The call is virtual and happens after construction, so a derived application
            // supplies its own controller here.
            auto* component = createMainComponent();

            if (component != nullptr)
            {
                // Set before the window receives the controller, so the window never gets one
                // without these values.
                component->maxTextureSize = textureSize;
                component->photosLaunch = LaunchArguments::getForProcess().isPhotosLaunch();
            }

            return component;
        });

    // The window hands out this pointer; the application only keeps it and does not delete it.
    mainComponent = mainWindow->getController();

    if (mainComponent != nullptr)
        mainWindow->setName (mainComponent->getProductName());

    // Listening starts before the window has finished starting; receiveLaunch holds back what
    // arrives until applicationStarted runs.
    listenForLaunches();
    (new InitializeCompleteMessage())->post();
}

void GenericApplication::shutdown()
{
    if (mainComponent != nullptr)
        mainComponent->shutdown();
}

void GenericApplication::anotherInstanceStarted (const juce::String& line)
{
    if (mainWindow != nullptr)
        mainWindow->handleCommandLine (line);
}

void GenericApplication::openFilesFromSystem (const juce::StringArray& paths)
{
    if (mainWindow != nullptr)
        mainWindow->openFiles (juce::StringArray (paths));
}

void GenericApplication::systemRequestedQuit()
{
    // Without a window there is nothing to pass the request to, so the process ends at once.
    if (mainWindow != nullptr)
        mainWindow->requestQuit();
    else
        endProcess (0);
}

void GenericApplication::suspended() {}

void GenericApplication::resumed()
{
    if (mainComponent != nullptr)
        mainComponent->applicationResumed();
}

void GenericApplication::unhandledException (const std::exception*, const juce::String&, int) {}

void GenericApplication::forwardEventToMainComponent()
{
    if (mainComponent != nullptr)
        mainComponent->appEventReceived();
}

GenericAppComponent* GenericApplication::createMainComponent()
{
    // Hands back the existing controller if there is one, so a repeated call does not make a
    // second.
    return mainComponent != nullptr ? mainComponent : new GenericAppComponent();
}

//==============================================================================
void GenericApplication::applicationStarted()
{
    if (mainComponent != nullptr)
        mainComponent->appHasStarted();

    // Painting never depends on OpenGL: without a context the window paints as any other.
    if (mainWindow != nullptr && isOpenGLAvailable())
        mainWindow->attachOpenGL();

    // Set before the queue is walked, so a launch received meanwhile is opened directly and does
    // not grow the array during the loop.
    started = true;

    const auto& launch = LaunchArguments::getForProcess();

    // A plugin session skips only its own launch paths; those queued from later launches are still
    // opened, in order of arrival.
    if (! launch.isPluginSession())
        openPaths (launch.paths);

    for (const auto& paths : waitingLaunches)
        openPaths (paths);

    waitingLaunches.clear();
}

void GenericApplication::listenForLaunches()
{
    if (processSingleInstance == nullptr || processSingleInstance->getListeningSocket() < 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (processSingleInstance->getListeningSocket(),
                                              [this] (int) { receiveLaunch(); });
}

void GenericApplication::receiveLaunch()
{
    // An empty result means that no message was obtained, and the notification is ignored.
    auto arguments = processSingleInstance->acceptMessage();

    if (! arguments)
        return;

    if (started)
        openPaths (*arguments);
    else
        waitingLaunches.add (*arguments);
}

void GenericApplication::openPaths (const juce::StringArray& paths)
{
    if (mainWindow != nullptr)
        mainWindow->openLaunchPaths (paths);
}

//==============================================================================
const juce::String TessalyApp::getApplicationName() { return "Tessaly Pro"; }

GenericAppComponent* TessalyApp::createMainComponent()
{
    if (auto* existing = getMainComponent())
        return existing;

    return new TessalyAppComponent();
}

//==============================================================================
void InitializeCompleteMessage::messageCallback()
{
    // Looked up on delivery and not stored in the message, because the application may be gone by
    // then.
    if (auto* application = GenericApplication::getInstance())
        application->applicationStarted();
}
