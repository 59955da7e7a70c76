#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

#include <sys/types.h>

//==============================================================================
/**
    One running program per user: the first launch holds an flock on "instance.lock" in a runtime
    folder of the user's own and listens on "instance.sock" beside it; a later launch sends its
    arguments there and leaves. The folder is $XDG_RUNTIME_DIR/tessaly-pro, else
    /tmp/tessaly-pro-<uid>, and is used only when it is a real folder owned by the user with mode
    0700; when neither can be had safely the program runs as an independent instance.

    The message is a list: "tessaly-pro-args", the argument count, then each argument, every item
    ended by a NUL byte. The receiver takes at most 64 KiB and 256 arguments, valid UTF-8 only,
    from a peer of its own uid; anything else is dropped whole.
*/
class SingleInstance
{
public:
    enum class Role
    {
        /** This process holds the lock and listens. */
        first,
        /** Another process holds the lock and took the arguments. */
        handedOver,
        /** No safe folder, or the running one could not be reached: this process runs on its own. */
        independent
    };

    static constexpr size_t maxMessageBytes = 64 * 1024;
    static constexpr int maxArguments = 256;

    /** The runtime folder to use, created when missing; none when no safe folder can be had. The
        environment is read through getEnv (the process environment by default). */
    static std::optional<juce::File> findRuntimeFolder (std::function<juce::String (const char*)> getEnv = nullptr);

    /** True when the folder is a real folder (not a link) owned by uid with mode 0700. */
    static bool isPrivateFolder (const juce::File& folder, uid_t uid);

    /** Takes the lock in the folder, or hands the arguments to the process that holds it. */
    Role start (const juce::File& runtimeFolder, const juce::StringArray& argumentsToHandOver);

    /** The listening socket (first role), or -1. */
    int getListeningSocket() const noexcept { return listenFd; }

    /** Reads one waiting connection from the listening socket; the arguments of a well-formed
        message from this user, or none (the connection is closed either way). */
    std::optional<juce::StringArray> acceptMessage();

    ~SingleInstance();

    //==============================================================================
    /** The message for these arguments. */
    static juce::MemoryBlock encode (const juce::StringArray& arguments);
    /** The arguments of a well-formed message from peerUid when it is ownUid; else none. */
    static std::optional<juce::StringArray> decode (const void* data, size_t size, uid_t peerUid, uid_t ownUid);

private:
    int lockFd = -1;
    int listenFd = -1;
};
