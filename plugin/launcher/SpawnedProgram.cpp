#include "plugin/launcher/SpawnedProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{
double monotonicSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

int openPidfd (pid_t pid) { return (int) ::syscall (SYS_pidfd_open, pid, 0); }

int sendSignal (int pidfd, int signal) { return (int) ::syscall (SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

/** Readable once the process has exited (whoever reaps it). */
bool pidfdSignalsExit (int pidfd, int timeoutMs)
{
    pollfd entry { pidfd, POLLIN, 0 };
    return ::poll (&entry, 1, timeoutMs) > 0;
}

/** The file actions and attributes of the launch, released whatever happens. */
struct SpawnSetup
{
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    bool ready = false;

    SpawnSetup()
    {
        ready = ::posix_spawn_file_actions_init (&actions) == 0;
        ready = ::posix_spawnattr_init (&attributes) == 0 && ready;
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy (&actions);
        ::posix_spawnattr_destroy (&attributes);
    }
};
} // namespace

SpawnedProgram::~SpawnedProgram()
{
    if (pidfd >= 0)
    {
        reap (false);
        ::close (pidfd);
    }

    closeErrorPipe();
}

juce::String SpawnedProgram::start (const juce::String& path, const juce::String& argument)
{
    jassert (pid == 0);

    int pipeEnds[2] = { -1, -1 };

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return juce::String ("cannot make a pipe: ") + juce::String::fromUTF8 (std::strerror (errno));

    // Only our end is non-blocking: the child writes to an ordinary pipe.
    ::fcntl (pipeEnds[0], F_SETFL, ::fcntl (pipeEnds[0], F_GETFL) | O_NONBLOCK);

    SpawnSetup setup;
    sigset_t noSignals, defaults;
    sigemptyset (&noSignals);
    sigemptyset (&defaults);

    // A host that blocks or ignores these must not hand that on: the program has to stop on SIGTERM.
    for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD })
        sigaddset (&defaults, signal);

    int failure = setup.ready ? 0 : ENOMEM;

    if (failure == 0)
        failure = ::posix_spawn_file_actions_addopen (&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (failure == 0)
        failure = ::posix_spawn_file_actions_addopen (&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    if (failure == 0)
        failure = ::posix_spawn_file_actions_adddup2 (&setup.actions, pipeEnds[1], 2);
    if (failure == 0)
        failure = ::posix_spawn_file_actions_addclosefrom_np (&setup.actions, 3);
    if (failure == 0)
        failure = ::posix_spawnattr_setflags (&setup.attributes,
                                              POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (failure == 0)
        failure = ::posix_spawnattr_setsigmask (&setup.attributes, &noSignals);
    if (failure == 0)
        failure = ::posix_spawnattr_setsigdefault (&setup.attributes, &defaults);

    const std::string program = path.toStdString();
    const std::string word = argument.toStdString();
    char* const arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (word.c_str()), nullptr };

    pid_t child = 0;

    if (failure == 0)
        failure = ::posix_spawn (&child, program.c_str(), &setup.actions, &setup.attributes, arguments, environ);

    ::close (pipeEnds[1]);

    if (failure != 0)
    {
        ::close (pipeEnds[0]);
        return path + ": " + juce::String::fromUTF8 (std::strerror (failure));
    }

    pid = child;
    errorPipe = pipeEnds[0];
    pidfd = openPidfd (pid);

    if (pidfd < 0)
    {
        // Without a pidfd the child cannot be watched safely: stop it now rather than guess later.
        const auto reason =
            juce::String ("cannot watch the program: ") + juce::String::fromUTF8 (std::strerror (errno));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        exited = true;
        closeErrorPipe();
        return reason;
    }

    return {};
}

void SpawnedProgram::reap (bool blocking)
{
    if (pidfd < 0 || exited)
        return;

    siginfo_t info {};
    const int result = ::waitid (P_PIDFD, (id_t) pidfd, &info, WEXITED | (blocking ? 0 : WNOHANG));

    if (result == 0 && info.si_pid != 0)
    {
        exited = true;
        exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }
    else if (result != 0 && errno == ECHILD)
    {
        // Reaped behind our back (a host that collects every child): gone, status unknown.
        exited = true;
    }
}

bool SpawnedProgram::isRunning()
{
    if (pidfd < 0 || exited)
        return false;

    if (pidfdSignalsExit (pidfd, 0))
        reap (false);

    // A reaped child's pidfd is readable too, so waitid's ECHILD above settles it.
    if (! exited && killDeadline > 0 && ! killed && monotonicSeconds() >= killDeadline)
    {
        sendSignal (pidfd, SIGKILL);
        killed = true;
    }

    return ! exited;
}

void SpawnedProgram::drainErrorOutput()
{
    if (errorPipe < 0)
        return;

    char buffer[4096];

    for (;;)
    {
        const auto got = ::read (errorPipe, buffer, sizeof (buffer));

        if (got > 0)
        {
            const auto room = maxErrorBytes - juce::jmin (maxErrorBytes, errorBytes.size());
            errorBytes.append (buffer, juce::jmin (room, (size_t) got));
            continue;
        }

        if (got < 0 && errno == EINTR)
            continue;

        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closeErrorPipe(); // the child closed its end, or the pipe failed: nothing more will come

        return;
    }
}

juce::String SpawnedProgram::getErrorText() const
{
    return juce::String::fromUTF8 (errorBytes.data(), (int) errorBytes.size());
}

bool SpawnedProgram::terminate()
{
    if (! isRunning())
        return false;

    if (sendSignal (pidfd, SIGTERM) != 0)
        return false;

    if (killDeadline == 0)
        killDeadline = monotonicSeconds() + killDelaySeconds;

    return true;
}

void SpawnedProgram::finishTermination()
{
    if (killDeadline == 0 || pidfd < 0)
        return;

    while (isRunning())
    {
        const auto left = killed ? 1.0 : killDeadline - monotonicSeconds();
        drainErrorOutput();

        if (! pidfdSignalsExit (pidfd, juce::jlimit (1, 100, (int) (left * 1000.0))) && killed)
        {
            // SIGKILL cannot be ignored; a child that outlives it by a second is stuck in the kernel.
            if (! pidfdSignalsExit (pidfd, 1000))
                return;
        }
    }
}

void SpawnedProgram::closeErrorPipe()
{
    if (errorPipe >= 0)
        ::close (errorPipe);

    errorPipe = -1;
}
