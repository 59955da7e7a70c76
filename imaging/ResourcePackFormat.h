#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Constants of the packed resource file, shared by the reader and the packing tool.

    Layout (little-endian): int64 index offset at 0, the items' bytes from 8, then at the index
    offset an int64 index length and the index, a property set in pair-stream or compressed form.
    The index pairs are "binaryFileVersion" and one pair per group whose value is the plist text of
    a set with "Count" and "Name"i, "Location"i, "Size"i for each item.
*/
namespace ResourcePackFormat
{
/** With "binaryFileVersion" above 0 every item byte is XORed with this key. It only keeps the
    assets from being read at a glance; it protects nothing. */
constexpr juce::uint8 scrambleKey = 0xa7;

/** The index key that holds the scrambling version. */
inline const char* const versionKey = "binaryFileVersion";

/** File name extension (the resource type) of packs. */
inline const char* const fileExtension = ".bin";
} // namespace ResourcePackFormat
