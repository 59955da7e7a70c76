#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    Writes a file whole or not at all.

    The content goes to a new temporary file in the target's folder, is flushed to the disk with
    fsync and then renamed over the target in one step, so a reader sees either the old file or the
    complete new one, never a part. On any failure the temporary is removed and the target keeps its
    previous content (or stays absent); the error text names the file and the reason.

    Nothing here throws: a writer callback that throws is a programming fault.
*/
class SxAtomicFile
{
public:
    //==============================================================================
    /** Who may read the new file. */
    enum class Access
    {
        /** 0666 less the process's umask, as for any file the user makes. */
        userDefault,
        /** 0600: the owner only (swap files, caches that hold the user's pictures). */
        ownerOnly
    };

    /** Whether the new file must outlast a power cut. */
    enum class Durability
    {
        /** Content and rename flushed with fsync: documents, settings, anything kept. */
        lastsPowerCut,
        /** No fsync: a hand-off read at once by a running peer, which a power cut ends as well.
            The rename still shows readers the old file or the whole new one. */
        handOff
    };

    /** Writes the content into the stream; false when it could not produce it. A failed write on the
        stream is seen even when the callback ignores the stream's answer. */
    using StreamWriter = std::function<bool (juce::OutputStream&)>;

    /** Writes the content to the open file descriptor (already at offset 0); false on any failure.
        It must not close the descriptor. */
    using DescriptorWriter = std::function<bool (int fileDescriptor)>;

    //==============================================================================
    /** Replaces target by exactly these bytes. */
    static juce::Result write (const juce::File& target, const void* data, size_t numBytes,
                               Access access = Access::userDefault, Durability durability = Durability::lastsPowerCut);

    /** Replaces target by the block's bytes. */
    static juce::Result write (const juce::File& target, const juce::MemoryBlock& data,
                               Access access = Access::userDefault, Durability durability = Durability::lastsPowerCut);

    /** Replaces target by the text in UTF-8, with no byte-order mark. */
    static juce::Result writeText (const juce::File& target, const juce::String& text,
                                   Access access = Access::userDefault,
                                   Durability durability = Durability::lastsPowerCut);

    /** Replaces target by what the callback writes to a buffered stream over the temporary file. */
    static juce::Result writeWithStream (const juce::File& target, const StreamWriter& writer,
                                         Access access = Access::userDefault,
                                         Durability durability = Durability::lastsPowerCut);

    /** Replaces target by what the callback writes to the temporary file's descriptor. */
    static juce::Result writeWithDescriptor (const juce::File& target, const DescriptorWriter& writer,
                                             Access access = Access::userDefault,
                                             Durability durability = Durability::lastsPowerCut);

    //==============================================================================
    /** Writes all the bytes to the descriptor, retrying short writes and interrupted calls. */
    static bool writeAll (int fileDescriptor, const void* data, size_t numBytes) noexcept;

private:
    SxAtomicFile() = delete;
};
