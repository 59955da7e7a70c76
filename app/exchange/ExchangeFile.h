#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Bytes an exchange file is read from, with the count of bytes left known before any read, so a
    length field is checked against it before anything is allocated.
*/
class ExchangeInput
{
public:
    virtual ~ExchangeInput() = default;

    /** Bytes from the current position to the end. */
    virtual juce::int64 getBytesLeft() const noexcept = 0;

    /** Reads exactly n bytes; false (position unspecified) when fewer are there or the read fails. */
    virtual bool read (void* destination, size_t numBytes) = 0;

    /** Moves past n bytes; false when fewer are left. */
    virtual bool skip (juce::int64 numBytes) = 0;
};

/** An exchange file held in memory (fuzzing, tests, a result already read). */
class ExchangeMemoryInput final : public ExchangeInput
{
public:
    ExchangeMemoryInput (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), total (size)
    {
    }
    explicit ExchangeMemoryInput (const juce::MemoryBlock& block)
        : ExchangeMemoryInput (block.getData(), block.getSize())
    {
    }
    /** The bytes are not copied: a temporary block would be gone before the first read. */
    explicit ExchangeMemoryInput (juce::MemoryBlock&&) = delete;

    juce::int64 getBytesLeft() const noexcept override { return (juce::int64) (total - position); }
    bool read (void* destination, size_t numBytes) override;
    bool skip (juce::int64 numBytes) override;

private:
    const juce::uint8* bytes;
    size_t total;
    size_t position = 0;
};

//==============================================================================
/**
    An exchange file opened for reading under the checks the exchange folder needs: opened with
    O_NOFOLLOW (a symbolic link is refused), and fstat must show a regular file owned by this user
    (a FIFO, a device or another user's file is refused without blocking). Its size is read once, at
    opening; every later length is checked against it.
*/
class ExchangeFile final : public ExchangeInput
{
public:
    /** Opens the file; on failure isOpen() is false and getError() names the path and the reason. */
    explicit ExchangeFile (const juce::File& file);
    ~ExchangeFile() override;

    bool isOpen() const noexcept { return fd >= 0; }
    const juce::String& getError() const noexcept { return error; }
    juce::int64 getSize() const noexcept { return size; }

    juce::int64 getBytesLeft() const noexcept override { return size - position; }
    bool read (void* destination, size_t numBytes) override;
    bool skip (juce::int64 numBytes) override;

    void close() noexcept;

private:
    int fd = -1;
    juce::int64 size = 0;
    juce::int64 position = 0;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ExchangeFile)
};

//==============================================================================
// The block operations of the exchange formats: little-endian int32 fields, blocks of an int32
// length and that many bytes, text blocks counting their terminating NUL.

/** False when fewer than 4 bytes are left. */
bool readExchangeInt32 (ExchangeInput& input, juce::int32& value);

/** Reads a text block whose length was already read and checked; the text ends at the first NUL or
    at the block's end. */
bool readExchangeStringBody (ExchangeInput& input, juce::int32 length, juce::String& text);

void writeExchangeInt32 (juce::OutputStream& output, juce::int32 value);

/** int32 (UTF-8 byte count + 1), the bytes, a 0 byte. */
void writeExchangeString (juce::OutputStream& output, const juce::String& text);

/** int32 n and, when n is not 0, the n bytes. */
void writeExchangeBlock (juce::OutputStream& output, const void* data, size_t numBytes);

/** The exact size writeExchangeString gives for the text. */
juce::int64 getExchangeStringSize (const juce::String& text);
