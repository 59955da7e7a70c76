/*
 * Reads and writes the building blocks of the exchange formats: little-endian integers and
 * length-prefixed text and data. Memory and an open file stand behind the same input interface, so
 * the read functions work on either. Both sources track their position and refuse a read or skip
 * beyond the end before moving it.
 */
#include "app/exchange/ExchangeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ExchangeMemoryInput::read (void* destination, size_t numBytes)
{
    // Comparing with the difference avoids an overflow in position + numBytes. With total 10 and
    // position 8, a request for 3 fails and the position stays.
    if (numBytes > total - position)
        return false;

    // memcpy must not be given null pointers even for zero bytes, and an empty block may have one.
    if (numBytes > 0)
        std::memcpy (destination, bytes + position, numBytes);

    position += numBytes;
    return true;
}

bool ExchangeMemoryInput::skip (juce::int64 numBytes)
{
    // A negative count would turn into a huge one in the cast below.
    if (numBytes < 0 || numBytes > getBytesLeft())
        return false;

    position += (size_t) numBytes;
    return true;
}

//==============================================================================
ExchangeFile::ExchangeFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // O_NONBLOCK: a FIFO in the file's place must not hang the open.
    fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
    {
        error = "Cannot open \"" + path + "\": " +
                (errno == ELOOP ? juce::String ("it is a symbolic link") : juce::String (std::strerror (errno)));
        return;
    }

    struct stat info
    {
    };

    // The checks question the open descriptor, not the path, so they describe the very file that
    // is read even if the path is replaced meanwhile.
    if (::fstat (fd, &info) != 0)
        error = "Cannot read \"" + path + "\": " + juce::String (std::strerror (errno));
    else if (! S_ISREG (info.st_mode))
        error = "Refusing \"" + path + "\": not a regular file";
    else if (info.st_uid != ::geteuid())
        error = "Refusing \"" + path + "\": owned by another user";

    if (error.isNotEmpty())
    {
        // Resets fd, so isOpen() turns false while error keeps the reason.
        close();
        return;
    }

    size = (juce::int64) info.st_size;
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
}

ExchangeFile::~ExchangeFile() { close(); }

void ExchangeFile::close() noexcept
{
    if (fd >= 0)
        ::close (fd);

    // Lets the destructor follow an explicit close() without closing a number that may by then
    // belong to another file.
    fd = -1;
}

bool ExchangeFile::read (void* destination, size_t numBytes)
{
    if (fd < 0 || (juce::int64) numBytes > getBytesLeft())
        return false;

    auto* out = static_cast<char*> (destination);

    while (numBytes > 0)
    {
        // One call may deliver less than asked and is limited to 1 GiB, so the loop goes on until
        // the request is filled.
        const auto got = ::read (fd, out, juce::jmin (numBytes, (size_t) 1 << 30));

        if (got < 0 && errno == EINTR)
            continue;

        // A file that shrank since it was opened ends early: a failed read, never a partial one.
        if (got <= 0)
            return false;

        out += got;
        numBytes -= (size_t) got;
        position += got;
    }

    return true;
}

bool ExchangeFile::skip (juce::int64 numBytes)
{
    if (fd < 0 || numBytes < 0 || numBytes > getBytesLeft())
        return false;

    // Seeks to an absolute offset, and position moves only on success, which keeps the two in
    // step.
    if (::lseek (fd, (off_t) (position + numBytes), SEEK_SET) < 0)
        return false;

    position += numBytes;
    return true;
}

//==============================================================================
bool readExchangeInt32 (ExchangeInput& input, juce::int32& value)
{
    juce::uint8 bytes[4];

    if (! input.read (bytes, 4))
        return false;

    value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

bool readExchangeStringBody (ExchangeInput& input, juce::int32 length, juce::String& text)
{
    if (length <= 0)
    {
        // Length 0 is a valid empty text; a negative length also empties the text but fails.
        text = {};
        return length == 0;
    }

    juce::HeapBlock<char> bytes ((size_t) length);

    if (! input.read (bytes.get(), (size_t) length))
        return false;

    // The whole block is consumed even when the text ends early: the 5 bytes "ab", 0, "cd" give
    // "ab", and the next field still starts in the right place.
    const auto* end = static_cast<const char*> (std::memchr (bytes.get(), 0, (size_t) length));
    const auto textLength = end != nullptr ? (size_t) (end - bytes.get()) : (size_t) length;
    text = juce::String::fromUTF8 (bytes.get(), (int) textLength);
    return true;
}

void writeExchangeInt32 (juce::OutputStream& output, juce::int32 value)
{
    const auto bits = (juce::uint32) value;
    // Shifting gives the low byte first on any machine: 258 becomes 2, 1, 0, 0.
    const juce::uint8 bytes[4] = { (juce::uint8) bits, (juce::uint8) (bits >> 8), (juce::uint8) (bits >> 16),
                                   (juce::uint8) (bits >> 24) };
    output.write (bytes, 4);
}

void writeExchangeString (juce::OutputStream& output, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // "ab" is written as length 3 and 3 bytes, 7 in all; an empty text as length 1 and a single 0
    // byte.
    const auto count = utf8.sizeInBytes(); // includes the terminating 0
    writeExchangeInt32 (output, (juce::int32) count);
    output.write (utf8.getAddress(), count);
}

void writeExchangeBlock (juce::OutputStream& output, const void* data, size_t numBytes)
{
    writeExchangeInt32 (output, (juce::int32) numBytes);

    if (numBytes > 0)
        output.write (data, numBytes);
}

juce::int64 getExchangeStringSize (const juce::String& text) { return 4 + (juce::int64) text.toUTF8().sizeInBytes(); }
