#include "imaging/ExternalOpener.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
/** Starts xdg-open with one argument and leaves a detached thread to reap it. */
bool startOpener (const juce::String& argument)
{
    const std::string program = "xdg-open";
    const std::string value = argument.toStdString();
    char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (value.c_str()), nullptr };

    posix_spawnattr_t attributes {};
    if (::posix_spawnattr_init (&attributes) != 0)
        return false;

    // The child must not inherit signal handling the program changed for itself (JUCE ignores SIGPIPE).
    sigset_t defaults, empty;
    sigemptyset (&empty);
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    sigaddset (&defaults, SIGCHLD);
    ::posix_spawnattr_setsigmask (&attributes, &empty);
    ::posix_spawnattr_setsigdefault (&attributes, &defaults);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Only the standard streams go to the child: the desktop application it starts may live long
    // and must not hold the program's files, locks or sockets open.
    posix_spawn_file_actions_t actions {};
    if (::posix_spawn_file_actions_init (&actions) != 0)
    {
        ::posix_spawnattr_destroy (&attributes);
        return false;
    }
    ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t child = -1;
    const auto failure = ::posix_spawnp (&child, program.c_str(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);

    if (failure != 0 || child <= 0)
        return false;

    // xdg-open may stay until the application it started ends, so it is reaped off the caller's thread.
    std::thread (
        [child]
        {
            int status = 0;
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}
} // namespace

namespace ExternalOpener
{
bool isOpenableUrl (const juce::String& url)
{
    for (auto c : url)
        if (c <= 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;

    const auto lower = url.toLowerCase();
    int hostStart = 0;
    if (lower.startsWith ("http://"))
        hostStart = 7;
    else if (lower.startsWith ("https://"))
        hostStart = 8;
    else
        return false;

    const auto host = url.substring (hostStart)
                          .upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false);
    return host.isNotEmpty();
}

bool revealFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;

    return startOpener (folder.getFullPathName());
}

bool openExternalUrl (const juce::String& url)
{
    if (! isOpenableUrl (url))
        return false;

    return startOpener (url);
}
} // namespace ExternalOpener
