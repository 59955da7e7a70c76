#pragma once

#include "imaging/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    The packed resource file: shapes, papers, textures, thumbnails and factory presets, served by
    group and item name.

    The index is read on the first call that needs it and kept for the whole process; while no pack
    can be read the group list stays empty and every call tries again. Each item read opens its own
    stream, so threads may read items of a loaded index at once.
*/

/** One group of the index. */
struct ResourcePackGroup
{
    int itemCount = 0;
    juce::String name;
    juce::StringArray itemNames;
    juce::Array<int> sizes;
    juce::Array<int> locations;
};

/** Reads the index of a pack from the stream: its groups in index order, and the scrambling version.
    A damaged pack (offsets or lengths outside the data, a garbled index) gives no groups. */
std::vector<ResourcePackGroup> readResourcePackIndex (juce::InputStream& pack, int& binaryFileVersion);

/** A new stream over the pack: the application services' own stream, else the pack file found by
    SxPaths::findResourcePack; a stream that reads nothing when there is none. */
std::unique_ptr<juce::InputStream> openResourcePackStream();

/** Reads the index into the process-wide group list unless it is already loaded. */
void loadResourceIndex();

/** The loaded groups, in index order (empty while no pack could be read). */
std::vector<ResourcePackGroup> getResourceGroups();

/** The index's "binaryFileVersion" (0 until a pack is loaded). */
int getResourceBinaryFileVersion();

/** Item count of the first group of that name; 0 when there is none. */
int getResourceItemCount (const juce::String& group);

/** Item names of every group of that name, in order; without extensions each name keeps only the
    part after its last "/" up to its last ".". */
juce::StringArray getResourceItemNames (const juce::String& group, bool keepExtensions);

/** The bytes of the first item whose stored name, or stored name without extension, equals the
    item name; buffer and length stay untouched (and the result is false) when none matches. */
bool readResourceBytes (const juce::String& group, const juce::String& item, juce::HeapBlock<juce::uint8>& buffer,
                        int& length);

/** The item decoded through the image-format registry; the null image when missing or undecodable. */
juce::Image loadResourceImage (const juce::String& group, const juce::String& item);

/** The item as a new ARGB buffer (count 1), or none. */
SxImageRgbaBytes* loadResourceRgba (const juce::String& group, const juce::String& item);

/** The item as a new mask of its size, each byte trunc((R + G + B) / 3) with alpha ignored, or none. */
SxImageAlphaByte* loadResourceMask (const juce::String& group, const juce::String& item);

/** Puts the item's bytes into the block; leaves it as it was (and returns false) when none matches. */
bool loadResourceData (const juce::String& group, const juce::String& item, juce::MemoryBlock& data);

/** Forgets the loaded index so that the next call reads the pack again. The program never calls
    this (one pack per process); tests switch packs with it. Not safe while other threads read. */
void resetResourceIndex();
