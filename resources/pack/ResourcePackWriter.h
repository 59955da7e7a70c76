#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    Writes a packed resource file: named groups of items, then the index.

    The output depends only on what was added, in the order it was added, so the same content
    always gives the same bytes.
*/
class ResourcePackWriter
{
public:
    /** Items are stored XORed with the pack's key and the index says "binaryFileVersion" 1. */
    void setScrambled (bool shouldScramble) noexcept { scrambled = shouldScramble; }

    /** The index is written in the compressed ("CPRP") form instead of the plain pair stream. */
    void setCompressedIndex (bool shouldCompress) noexcept { compressedIndex = shouldCompress; }

    /** Adds a group without items, or does nothing when it exists. Groups keep the order in which
        they first appear. */
    void addGroup (const juce::String& group);

    /** Adds an item to a group (made when new); items keep their order. */
    void addItem (const juce::String& group, const juce::String& name, const juce::MemoryBlock& data);

    /** Writes the whole pack; false when a write fails or the pack would not fit the format's
        32-bit positions. */
    bool writeTo (juce::OutputStream& output) const;

    /** The pack's bytes. */
    juce::MemoryBlock toMemoryBlock() const;

    /** Writes to a temporary file beside the target and renames it over the target, so a failed
        write leaves an existing pack as it was. */
    bool writeToFile (const juce::File& file) const;

private:
    struct Item
    {
        juce::String name;
        juce::MemoryBlock data;
    };

    struct Group
    {
        juce::String name;
        std::vector<Item> items;
    };

    std::vector<Group> groups;
    bool scrambled = false, compressedIndex = false;

    Group& groupNamed (const juce::String& name);
};
