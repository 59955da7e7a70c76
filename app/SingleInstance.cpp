/*
 * Uses a file lock to decide whether this process is its user's first, and carries arguments
 * between processes over a Unix socket. findRuntimeFolder yields the folder that start works in.
 * There start either takes the lock and opens the socket, or connects to the holder and sends what
 * encode built. On the holder's side acceptMessage takes one connection, checks the peer's uid,
 * reads to the end of the stream and passes the bytes to decode. The lock lasts as long as lockFd
 * stays open, so the object must outlive the role it was given.
 */
#include "app/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr char magic[] = "tessaly-pro-args";

// Strictly less, because the byte count leaves out the ending NUL. With Linux's 108-byte sun_path,
// a 107-byte path fits and a 108-byte one does not; makeAddress would cut it to another name.
bool fitsSocketPath (const juce::File& file)
{
    return file.getFullPathName().getNumBytesAsUTF8() < sizeof (sockaddr_un::sun_path);
}

sockaddr_un makeAddress (const juce::File& file)
{
    // Zeroed first and filled to one byte short of the end, so the path is always NUL-ended.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    return address;
}

// send may take only part of the data: of 100 bytes it may accept 60, and the next round sends the
// other 40. MSG_NOSIGNAL turns a closed receiver into an error return instead of a SIGPIPE that
// would end the process.
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::send (fd, data, size, MSG_NOSIGNAL);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

/** A parent folder others cannot swap our folder out of: owned by us or root, and when others may
    write to it, only with the sticky bit (as /tmp). */
bool isSafeParent (const juce::File& parent, uid_t uid)
{
    struct stat info
    {
    };

    // stat follows links, so a linked parent is judged by the folder it leads to.
    if (::stat (parent.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    if (info.st_uid != uid && info.st_uid != 0)
        return false;

    // Mode 0755 passes and so does 1777; 0777 fails, because without the sticky bit other users
    // could rename or remove our folder.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// The parent is checked before anything is created, and the folder itself after mkdir, whether it
// is new or was already there.
std::optional<juce::File> makePrivateFolder (const juce::File& folder, uid_t uid)
{
    if (! isSafeParent (folder.getParentDirectory(), uid))
        return std::nullopt;

    // mkdir never follows a link in the last component, and an existing entry is checked as it is.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;

    if (! SingleInstance::isPrivateFolder (folder, uid))
        return std::nullopt;

    return folder;
}
} // namespace

//==============================================================================
bool SingleInstance::isPrivateFolder (const juce::File& folder, uid_t uid)
{
    struct stat info
    {
    };

    // lstat looks at the entry itself, so a link to a suitable folder is refused.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // The mask includes the setuid, setgid and sticky bits, so 02700 is refused as well as 0750.
    return S_ISDIR (info.st_mode) && info.st_uid == uid && (info.st_mode & 07777) == 0700;
}

std::optional<juce::File> SingleInstance::findRuntimeFolder (std::function<juce::String (const char*)> getEnv)
{
    if (! getEnv)
        getEnv = [] (const char* name) { return juce::String::fromUTF8 (std::getenv (name)); };

    const auto uid = ::getuid();
    const auto runtime = getEnv ("XDG_RUNTIME_DIR");

    // An unset or relative value is skipped. When the folder under it fails the checks, control
    // falls through to /tmp.
    if (runtime.startsWithChar ('/'))
        if (auto folder = makePrivateFolder (juce::File (runtime).getChildFile ("tessaly-pro"), uid))
            return folder;

    // The uid keeps users apart in the shared folder: uid 1000 gets /tmp/tessaly-pro-1000.
    return makePrivateFolder (juce::File ("/tmp/tessaly-pro-" + juce::String ((juce::int64) uid)), uid);
}

//==============================================================================
SingleInstance::Role SingleInstance::start (const juce::File& runtimeFolder,
                                            const juce::StringArray& argumentsToHandOver)
{
    const auto lockFile = runtimeFolder.getChildFile ("instance.lock");
    const auto socketFile = runtimeFolder.getChildFile ("instance.sock");

    // Tested before the lock is taken, so no process holds the lock with a socket path that others
    // cannot address.
    if (! fitsSocketPath (socketFile))
        return Role::independent;

    // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
    // descriptor and keep the lock held after this process ends. O_NOFOLLOW refuses a link in
    // place of the lock file.
    lockFd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (lockFd < 0)
        return Role::independent;

    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
    {
        // The lock proves no one listens any more: a socket left by a killed instance goes.
        ::unlink (socketFile.getFullPathName().toRawUTF8());
        // Non-blocking, so acceptMessage returns at once when no connection is waiting.
        listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const auto address = makeAddress (socketFile);

        if (listenFd < 0 || ::bind (listenFd, (const sockaddr*) &address, sizeof (address)) != 0 ||
            ::listen (listenFd, 8) != 0)
        {
            if (listenFd >= 0)
                ::close (listenFd);

            // The lock is kept and the role is still first, but getListeningSocket gives -1 and
            // acceptMessage returns none.
            listenFd = -1;
        }

        return Role::first;
    }

    ::close (lockFd);
    lockFd = -1;

    // The holder may still be between taking the lock and listening: a short while to appear.
    const auto message = encode (argumentsToHandOver);

    // 40 attempts with 50 ms pauses wait about two seconds. Each attempt uses a new socket, as one
    // whose connect failed cannot be relied on for another try.
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return Role::independent;

        const auto address = makeAddress (socketFile);

        if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
        {
            // True means the system accepted the bytes, not that the receiver decoded them. After
            // a partial send this process runs on its own, and decode rejects the incomplete
            // message.
            const bool sent = writeAll (fd, (const char*) message.getData(), message.getSize());
            ::shutdown (fd, SHUT_WR);
            ::close (fd);
            return sent ? Role::handedOver : Role::independent;
        }

        ::close (fd);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return Role::independent;
}

std::optional<juce::StringArray> SingleInstance::acceptMessage()
{
    if (listenFd < 0)
        return std::nullopt;

    const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    ucred peer {};
    socklen_t peerSize = sizeof (peer);

    // The uid comes from the kernel's record of the connection, not from anything the sender
    // wrote.
    if (::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid())
    {
        ::close (fd);
        return std::nullopt;
    }

    // A sender writes its message at once and closes; one that stalls is dropped after a second.
    juce::MemoryBlock data;
    char buffer[4096];
    // One deadline covers the whole message, so a sender that trickles bytes cannot extend it.
    const auto deadline = juce::Time::getMillisecondCounter() + 1000;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
        {
            ::close (fd);
            return std::nullopt;
        }

        pollfd waiting { fd, POLLIN, 0 };

        // A timeout and an interrupted wait both go back to the top, where the deadline decides.
        if (::poll (&waiting, 1, (int) (deadline - now)) <= 0)
            continue;

        const auto got = ::recv (fd, buffer, sizeof (buffer), 0);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            ::close (fd);
            return std::nullopt;
        }

        // The message carries no total length; the sender's shutdown marks its end.
        if (got == 0)
            break;

        data.append (buffer, (size_t) got);

        // Checked after each block, so at most 4096 bytes beyond the limit are ever held. Exactly
        // 65536 bytes pass, as in decode.
        if (data.getSize() > maxMessageBytes)
        {
            ::close (fd);
            return std::nullopt;
        }
    }

    ::close (fd);
    return decode (data.getData(), data.getSize(), peer.uid, ::getuid());
}

SingleInstance::~SingleInstance()
{
    // The listener closes before the lock is released, so the next holder does not overlap with
    // it. The socket file stays behind and is removed by the next start that gets the lock.
    if (listenFd >= 0)
        ::close (listenFd);

    if (lockFd >= 0)
        ::close (lockFd);
}

//==============================================================================
juce::MemoryBlock SingleInstance::encode (const juce::StringArray& arguments)
{
    juce::MemoryOutputStream out;
    // sizeof counts the ending NUL, so the marker is a finished item. For the arguments "a.jpg"
    // and "b" the message is 17 + 2 + 6 + 2 = 27 bytes, the count being the text "2".
    out.write (magic, sizeof (magic));
    const auto count = juce::String (arguments.size());
    out.write (count.toRawUTF8(), count.getNumBytesAsUTF8() + 1);

    for (const auto& argument : arguments)
        out.write (argument.toRawUTF8(), argument.getNumBytesAsUTF8() + 1);

    return out.getMemoryBlock();
}

std::optional<juce::StringArray> SingleInstance::decode (const void* data, size_t size, uid_t peerUid, uid_t ownUid)
{
    if (peerUid != ownUid || data == nullptr || size > maxMessageBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    const auto* end = bytes + size;

    // The next NUL-ended item, or none when the data ends first.
    auto nextItem = [&bytes, end]() -> std::optional<juce::String>
    {
        // At the end of the data the length is 0 and memchr finds nothing, so reading past the
        // last item gives none.
        const auto* nul = static_cast<const char*> (std::memchr (bytes, 0, (size_t) (end - bytes)));

        if (nul == nullptr)
            return std::nullopt;

        const auto length = (int) (nul - bytes);

        if (! juce::CharPointer_UTF8::isValidString (bytes, length))
            return std::nullopt;

        auto item = juce::String::fromUTF8 (bytes, length);
        // bytes is captured by reference, so each call continues after the previous item. Two NULs
        // in a row give an empty argument, which is valid.
        bytes = nul + 1;
        return item;
    };

    const auto header = nextItem();

    if (! header || *header != magic)
        return std::nullopt;

    const auto countText = nextItem();

    // Three digits at most keep the number below 1000, so the conversion cannot overflow before
    // the limit is tested.
    if (! countText || countText->isEmpty() || ! countText->containsOnly ("0123456789") || countText->length() > 3)
        return std::nullopt;

    const int count = countText->getIntValue();

    if (count > maxArguments)
        return std::nullopt;

    juce::StringArray arguments;

    for (int i = 0; i < count; ++i)
    {
        auto item = nextItem();

        if (! item)
            return std::nullopt;

        arguments.add (*item);
    }

    // Left-over bytes reject the message: a count of "1" followed by two items is not cut down to
    // one argument.
    if (bytes != end)
        return std::nullopt;

    return arguments;
}
