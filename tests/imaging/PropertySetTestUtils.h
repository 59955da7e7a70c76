#pragma once

#include "imaging/SxPropertySet.h"

#include <utility>
#include <vector>

namespace tessaly::test
{
using Pairs = std::vector<std::pair<juce::String, juce::String>>;

/** The set's pairs in stored order. */
inline Pairs pairsOf (const SxPropertySet& set)
{
    Pairs pairs;
    const auto& all = const_cast<SxPropertySet&> (set).getAllProperties();

    for (int i = 0; i < all.size(); ++i)
        pairs.emplace_back (all.getAllKeys()[i], all.getAllValues()[i]);

    return pairs;
}

/** A set holding the pairs, in order, through the string setter. */
inline SxPropertySet setOf (const Pairs& pairs)
{
    SxPropertySet set;

    for (auto& [key, value] : pairs)
        set.setStringValue (key, value);

    return set;
}

inline std::vector<unsigned char> bytesOf (const juce::MemoryOutputStream& stream)
{
    auto* data = static_cast<const unsigned char*> (stream.getData());
    return { data, data + stream.getDataSize() };
}

inline std::vector<unsigned char> pairStreamOf (const SxPropertySet& set, bool compressed = false)
{
    juce::MemoryOutputStream out;

    if (compressed)
        set.writeToStreamCompressed (out);
    else
        set.writeToStream (out);

    return bytesOf (out);
}

/** A fresh set read from the bytes. */
inline SxPropertySet readPairs (const std::vector<unsigned char>& bytes)
{
    SxPropertySet set;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    set.readFromStream (in);
    return set;
}
} // namespace tessaly::test

// Readable failure messages for pair lists.
namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
} // namespace juce
