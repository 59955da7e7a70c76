#pragma once

#include "imaging/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

//==============================================================================
/**
    The text forms in which an image is kept inside a property set, and the CompressedImageBlock
    they carry, shared by both image buffer classes.

    Block text: the byte count in decimal, a full stop, then one character per 6 bits of the block,
    least significant bit first, from ".ABC...xyz0123456789+". This is the framework's MemoryBlock
    base-64 form, not RFC 4648.

    CompressedImageBlock: swap flag byte, width and height as int16 little-endian, then the pixels;
    stored as the block text of its zlib stream (level 9).
*/
struct StoredImageValue
{
    /** The longest block the decoder accepts: a raw image at the pixel cap plus room for zlib's
        overhead on incompressible data. */
    static constexpr juce::int64 maxBlockBytes = SxImageRgbaBytes::maxPixelCount * 4 + (juce::int64 (1) << 24);

    /** The block text of size bytes. */
    static juce::String encodeBlockText (const void* data, size_t size);

    /** Decodes block text into result. False, allocating nothing, when the text has no full stop, its
        length is not a plain decimal number, is over maxBlockBytes or needs more characters than
        follow the full stop, or when a character is not of the alphabet. */
    static bool decodeBlockText (const juce::String& text, juce::MemoryBlock& result);

    //==============================================================================
    /** Header of a CompressedImageBlock as read from a stream. */
    struct BlockHeader
    {
        bool swapFlag = false;
        bool hasWidth = false;  // two width bytes were read
        bool hasHeight = false; // two height bytes were read
        int width = 0;
        int height = 0;

        /** Both sides were read and are at least 1. */
        bool hasPixels() const noexcept { return hasWidth && hasHeight && width > 0 && height > 0; }

        /** width * height in 64 bits, 0 without pixels. */
        juce::int64 getPixelCount() const noexcept;
    };

    /** Reads the swap flag, the width and the height. */
    static BlockHeader readBlockHeader (juce::InputStream& input);

    /** Reads up to numBytes into destination; what the stream lacks stays as it was. Never throws on
        corrupt data. */
    static void readBlockPixels (juce::InputStream& input, juce::uint8* destination, size_t numBytes);

    /** Writes the compressed value of width x height pixels of bytesPerPixel under name + "_data".
        False, writing nothing, when a side is over 32767. */
    static bool writeCompressed (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels, int width,
                                 int height, int bytesPerPixel);

    /** Writes the value in the form chosen by raw; false, writing nothing, when the compressed form
        cannot hold the size. */
    static bool write (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels, int width, int height,
                       int bytesPerPixel, bool raw);

    /** Writes the raw value: name + "_width", name + "_height" and name + "_data". */
    static void writeRaw (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels, int width,
                          int height, int bytesPerPixel);

    /** The decoded text of name + "_data"; false when absent, empty or not block text. */
    static bool readDataBlock (const SxPropertySet& set, const juce::String& name, juce::MemoryBlock& block);

    /** The side stored under key in the raw form: the double value truncated, 0 when absent; -1 when
        negative, not finite or over the pixel cap. */
    static int readRawSide (const SxPropertySet& set, const juce::String& key);
};
