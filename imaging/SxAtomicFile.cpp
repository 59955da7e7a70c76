/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. The
 * byte, block, text and stream writers all end in writeWithDescriptor, which creates the
 * temporary, runs a callback on its descriptor, and then syncs, closes and renames in that order.
 * writeAll is the common loop under the byte writers and the buffered stream. Failure reasons
 * travel through errno, so code between a failing call and the place that reads errno must not
 * disturb it; the stream keeps its own copy of the first one.
 */
#include "imaging/SxAtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Uses strerror_r rather than strerror, whose text may sit in storage shared between threads.
juce::String describeError (int error)
{
    char buffer[256] = {};
    // The GNU form: returns a pointer to the text, which need not be the buffer.
    return juce::String::fromUTF8 (::strerror_r (error, buffer, sizeof (buffer)));
}

juce::Result failure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("Cannot write \"" + target.getFullPathName() + "\": " + reason);
}

/** Six characters that make the temporary's name hard to guess and unlikely to collide. */
juce::String randomSuffix()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // The bounds are inclusive. sizeof counts the terminating zero, so 62 characters give 63 - 2 =
    // 61, the last valid index.
    std::uniform_int_distribution<int> pick (0, (int) sizeof (alphabet) - 2);
    juce::String suffix;

    for (int i = 0; i < 6; ++i)
        suffix << alphabet[pick (device)];

    return suffix;
}

//==============================================================================
/** A buffered stream over a descriptor it does not own; remembers the first failed write. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int fd) : fileDescriptor (fd) {}

    // A failure in this last flush can no longer be read by anyone, so a caller that needs the
    // outcome must flush and call getError first, as writeWithStream does.
    ~DescriptorOutputStream() override { flushBuffer(); }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        // Buffered bytes belong at the old offset, so they have to go out before the descriptor
        // moves.
        if (! flushBuffer() || newPosition < 0 || ::lseek (fileDescriptor, (off_t) newPosition, SEEK_SET) < 0)
            return fail (errno != 0 ? errno : EINVAL);

        position = newPosition;
        return true;
    }

    // Counts buffered bytes too, so it runs ahead of the descriptor's own offset by the amount
    // still in the buffer.
    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        // After one failure nothing more is accepted: later bytes would otherwise land after a
        // gap.
        if (errorNumber != 0)
            return false;

        // With 65000 bytes waiting, 1000 more would make 66000, over the 65536 available, so the
        // buffer is emptied first. That also keeps earlier bytes ahead of a large block that
        // bypasses the buffer.
        if (used + numBytes > sizeof (buffer))
        {
            if (! flushBuffer())
                return false;

            // Large blocks (pixel rows, whole images) go straight through.
            if (numBytes >= sizeof (buffer))
            {
                if (! SxAtomicFile::writeAll (fileDescriptor, data, numBytes))
                    return fail (errno);

                position += (juce::int64) numBytes;
                return true;
            }
        }

        // Either the bytes fitted from the start, or the buffer was just emptied and the block is
        // smaller than it.
        std::memcpy (buffer + used, data, numBytes);
        used += numBytes;
        position += (juce::int64) numBytes;
        return true;
    }

    /** Sends what is buffered; false once any write has failed. */
    bool flushBuffer()
    {
        if (errorNumber != 0)
            return false;

        // On failure the unsent bytes stay counted, but the recorded error stops any later flush,
        // the destructor's included, from sending them twice.
        if (used > 0 && ! SxAtomicFile::writeAll (fileDescriptor, buffer, used))
            return fail (errno);

        used = 0;
        return true;
    }

    /** The errno of the first failure, 0 while every write succeeded. */
    int getError() const noexcept { return errorNumber; }

private:
    bool fail (int error)
    {
        // Only the first error is kept, since later ones tend to be its consequences. Zero becomes
        // EIO because zero here means that nothing has failed.
        if (errorNumber == 0)
            errorNumber = error != 0 ? error : EIO;

        return false;
    }

    const int fileDescriptor;
    // 64 KiB held inside the object itself, so a stream made as a local variable takes that much
    // stack.
    char buffer[1 << 16];
    size_t used = 0;
    juce::int64 position = 0;
    int errorNumber = 0;
};
} // namespace

//==============================================================================
juce::Result SxAtomicFile::write (const juce::File& target, const void* data, size_t numBytes, Access access,
                                  Durability durability)
{
    return writeWithDescriptor (
        target, [data, numBytes] (int fd) { return writeAll (fd, data, numBytes); }, access, durability);
}

juce::Result SxAtomicFile::write (const juce::File& target, const juce::MemoryBlock& data, Access access,
                                  Durability durability)
{
    return write (target, data.getData(), data.getSize(), access, durability);
}

juce::Result SxAtomicFile::writeText (const juce::File& target, const juce::String& text, Access access,
                                      Durability durability)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes includes the terminating zero, which must not reach the file: a single two-byte
    // character reports 3 and writes 2. Empty text gives an empty file.
    return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1, access, durability);
}

juce::Result SxAtomicFile::writeWithStream (const juce::File& target, const StreamWriter& writer, Access access,
                                            Durability durability)
{
    // Lives outside the callback because the stream is gone by the time the result is examined. It
    // stays 0 if the callback was never reached, which leaves the earlier error text in place.
    int streamError = 0;

    auto result = writeWithDescriptor (
        target,
        [&] (int fd)
        {
            DescriptorOutputStream stream (fd);
            const bool produced = writer (stream);
            // Must come before getError: a full disk may show up only when the last buffered bytes
            // are sent.
            stream.flushBuffer();
            streamError = stream.getError();
            return produced && streamError == 0;
        },
        access, durability);

    // A stream failure says more than the callback's plain false.
    if (result.failed() && streamError != 0)
        return failure (target, describeError (streamError));

    return result;
}

juce::Result SxAtomicFile::writeWithDescriptor (const juce::File& target, const DescriptorWriter& writer, Access access,
                                                Durability durability)
{
    if (target == juce::File())
        return juce::Result::fail ("Cannot write a file without a name");

    if (target.isDirectory())
        return failure (target, "a folder of that name is in the way");

    // The temporary has to be in the target's own folder because rename cannot move a file across
    // file systems.
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return failure (target, "the folder does not exist");

    // The finished file gets its permissions from this mode, not from the file it replaces.
    const mode_t mode = access == Access::ownerOnly ? 0600 : 0666;
    juce::String temporary;
    int fd = -1;

    // O_EXCL: never write through a name someone else created, however it got there.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile ("." + target.getFileName() + "." + randomSuffix()).getFullPathName();
        // Only a name collision is worth another suffix; any other error would repeat, so the loop
        // stops with errno intact for the message below.
        fd = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
        return failure (target, describeError (errno));

    // Once the temporary exists, every way out below either renames it or removes it.
    errno = 0;
    // With errno cleared beforehand, a callback that returns false without a failed system call is
    // reported with no reason instead of a stale one.
    const bool written = writer (fd);
    // Read at once, because fsync and close may overwrite errno.
    int error = written ? 0 : errno;

    const bool sync = durability == Durability::lastsPowerCut;

    // The content must reach the disk before the rename does, or a power cut could leave the
    // target's name on incomplete data.
    if (written && sync && ::fsync (fd) != 0)
        error = errno != 0 ? errno : EIO;

    // close comes first in the condition so that it runs on every path. Its own error counts only
    // when nothing failed earlier.
    if (::close (fd) != 0 && written && error == 0)
        error = errno != 0 ? errno : EIO;

    if (written && error == 0 && ::rename (temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno != 0 ? errno : EIO;

    if (! written || error != 0)
    {
        ::unlink (temporary.toRawUTF8());

        if (written)
            return failure (target, describeError (error));

        return failure (target, "the content could not be written" +
                                    (error != 0 ? " (" + describeError (error) + ")" : juce::String()));
    }

    if (! sync)
        return juce::Result::ok();

    // The rename itself lasts through a power cut only once the folder is on the disk too.
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    return juce::Result::ok();
}

bool SxAtomicFile::writeAll (int fileDescriptor, const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        // One call may write less than asked, so the loop goes on from where it stopped. The 1 GiB
        // cap keeps each request below what Linux transfers in one call; 2.5 GiB takes at least
        // three calls.
        const auto written = ::write (fileDescriptor, bytes, juce::jmin (numBytes, (size_t) 1 << 30));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A zero return does not set errno, yet callers read their reason from it.
            if (written == 0)
                errno = EIO;

            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
    }

    return true;
}
