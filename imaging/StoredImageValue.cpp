/*
 * Turns image pixels into printable text inside a property set and back. Writing goes through
 * write, which picks the compressed block or the raw form; both end in encodeBlockText. Reading
 * starts with readDataBlock, which gives the decoded bytes; for a compressed value these are a
 * zlib stream, and once that is unpacked readBlockHeader must run before readBlockPixels, since
 * both read forward in one stream. A raw value has its sides under their own keys, read by
 * readRawSide.
 */
#include "imaging/StoredImageValue.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"

#include <cmath>

namespace
{
constexpr char blockAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** The 6-bit value of an alphabet character, -1 for any other byte. */
struct BlockAlphabetIndex
{
    BlockAlphabetIndex() noexcept
    {
        for (auto& v : values)
            v = -1;

        // Stops at 64 so that the string's closing zero byte keeps -1 and is refused like other
        // foreign bytes.
        for (int i = 0; i < 64; ++i)
            values[(unsigned char) blockAlphabet[i]] = (juce::int8) i;
    }

    juce::int8 values[256];
};

const BlockAlphabetIndex& alphabetIndex()
{
    static const BlockAlphabetIndex index;
    return index;
}

// Rounds the bit count up to whole characters: 1 byte needs 2, 2 bytes need 3 and 3 bytes need 4.
size_t numCharsForBytes (size_t numBytes) noexcept { return (numBytes * 8 + 5) / 6; }
} // namespace

//==============================================================================
juce::String StoredImageValue::encodeBlockText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto numChars = numCharsForBytes (size);
    const auto prefix = juce::String ((juce::uint64) size) + ".";

    std::string text;
    text.reserve ((size_t) prefix.length() + numChars);
    text.append (prefix.toRawUTF8());

    // Three bytes, read little-endian, make exactly four 6-bit characters.
    size_t i = 0;

    for (; i + 3 <= size; i += 3)
    {
        // Bytes 1, 2, 3 give v = 0x030201, whose 6-bit parts from the low end are 1, 8, 48 and 0,
        // so the whole text is "3.AHv.".
        const auto v =
            (juce::uint32) bytes[i] | ((juce::uint32) bytes[i + 1] << 8) | ((juce::uint32) bytes[i + 2] << 16);
        text.push_back (blockAlphabet[v & 63]);
        text.push_back (blockAlphabet[(v >> 6) & 63]);
        text.push_back (blockAlphabet[(v >> 12) & 63]);
        text.push_back (blockAlphabet[(v >> 18) & 63]);
    }

    if (i < size)
    {
        juce::uint32 v = bytes[i];

        if (i + 1 < size)
            v |= (juce::uint32) bytes[i + 1] << 8;

        // One byte left over takes 2 characters and two take 3: for size 5, numChars is 7 and 4
        // are already written.
        const auto tailChars = numChars - (i / 3) * 4;

        for (size_t k = 0; k < tailChars; ++k)
            text.push_back (blockAlphabet[(v >> (6 * k)) & 63]);
    }

    return juce::String (text.data(), text.size());
}

bool StoredImageValue::decodeBlockText (const juce::String& text, juce::MemoryBlock& result)
{
    const auto* chars = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();

    size_t dot = 0;
    juce::int64 numBytes = 0;

    for (; dot < length && chars[dot] != '.'; ++dot)
    {
        if (chars[dot] < '0' || chars[dot] > '9')
            return false;

        numBytes = numBytes * 10 + (chars[dot] - '0');

        // Tested after each digit, so a long run of digits is refused before numBytes can
        // overflow.
        if (numBytes > maxBlockBytes)
            return false;
    }

    // Refuses a missing count as well as a missing full stop.
    if (dot == 0 || dot >= length)
        return false;

    const auto* encoded = reinterpret_cast<const juce::uint8*> (chars + dot + 1);
    const auto numEncoded = length - dot - 1;
    const auto needed = numCharsForBytes ((size_t) numBytes);

    if (numEncoded < needed)
        return false;

    const auto& index = alphabetIndex();

    // Characters beyond the needed ones are allowed but must be of the alphabet too, so a trailing
    // line break fails the text.
    for (size_t k = 0; k < numEncoded; ++k)
        if (index.values[encoded[k]] < 0)
            return false;

    // Resized only after the last check, so a refused text leaves result as it was.
    result.setSize ((size_t) numBytes, false);
    auto* out = static_cast<juce::uint8*> (result.getData());
    const auto total = (size_t) numBytes;

    auto value = [&] (size_t k) { return (juce::uint32) index.values[encoded[k]]; };

    size_t i = 0, k = 0;

    for (; i + 3 <= total; i += 3, k += 4)
    {
        const auto v = value (k) | (value (k + 1) << 6) | (value (k + 2) << 12) | (value (k + 3) << 18);
        out[i] = (juce::uint8) v;
        out[i + 1] = (juce::uint8) (v >> 8);
        out[i + 2] = (juce::uint8) (v >> 16);
    }

    if (i < total)
    {
        juce::uint32 v = 0;

        // Two characters carry 12 bits for one byte and three carry 18 for two; the loop below
        // takes whole bytes from the low end and drops the spare high bits.
        for (size_t j = 0; k + j < needed; ++j)
            v |= value (k + j) << (6 * j);

        for (; i < total; ++i, v >>= 8)
            out[i] = (juce::uint8) v;
    }

    return true;
}

//==============================================================================
juce::int64 StoredImageValue::BlockHeader::getPixelCount() const noexcept
{
    return hasPixels() ? (juce::int64) width * (juce::int64) height : 0;
}

StoredImageValue::BlockHeader StoredImageValue::readBlockHeader (juce::InputStream& input)
{
    BlockHeader header;
    juce::uint8 bytes[2];

    if (input.read (bytes, 1) != 1)
        return header;

    header.swapFlag = bytes[0] != 0;

    // A short read returns the header as filled so far; the has flags tell which sides can be
    // used.
    if (input.read (bytes, 2) != 2)
        return header;

    header.hasWidth = true;
    // Taken as signed: a stored 0x8000 becomes -32768, and hasPixels then reports no pixels.
    header.width = (juce::int16) juce::ByteOrder::littleEndianShort (bytes);

    if (input.read (bytes, 2) != 2)
        return header;

    header.hasHeight = true;
    header.height = (juce::int16) juce::ByteOrder::littleEndianShort (bytes);
    return header;
}

void StoredImageValue::readBlockPixels (juce::InputStream& input, juce::uint8* destination, size_t numBytes)
{
    constexpr size_t chunk = 1 << 20;

    for (size_t done = 0; done < numBytes;)
    {
        // Pieces of at most 1 MiB keep the count within int however large numBytes is.
        const auto wanted = (int) juce::jmin (chunk, numBytes - done);
        const auto got = input.read (destination + done, wanted);

        if (got <= 0)
            return;

        done += (size_t) got;
    }
}

//==============================================================================
bool StoredImageValue::writeCompressed (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels,
                                        int width, int height, int bytesPerPixel)
{
    // The block holds each side in 16 bits; a larger one would come back as a different size.
    if (width > SxImageRgbaBytes::maxStoredSide || height > SxImageRgbaBytes::maxStoredSide)
        return false;

    juce::MemoryOutputStream compressed (256);

    {
        // The compressor writes its last bytes when it is destroyed, so this scope has to close
        // before compressed is read.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        juce::uint8 header[5] = { 0 }; // swap flag 0, then the low 16 bits of each side
        header[1] = (juce::uint8) (width & 0xff);
        header[2] = (juce::uint8) ((width >> 8) & 0xff);
        header[3] = (juce::uint8) (height & 0xff);
        header[4] = (juce::uint8) ((height >> 8) & 0xff);

        const auto numPixelBytes = (size_t) width * (size_t) height * (size_t) bytesPerPixel;

        // Without pixels the block is the five header bytes alone.
        if (zlib.write (header, sizeof (header)) && numPixelBytes > 0 && pixels != nullptr)
            zlib.write (pixels, numPixelBytes);
    }

    set.setStringValue (name + "_data", encodeBlockText (compressed.getData(), compressed.getDataSize()));
    return true;
}

bool StoredImageValue::write (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels, int width,
                              int height, int bytesPerPixel, bool raw)
{
    if (! raw)
        return writeCompressed (set, name, pixels, width, height, bytesPerPixel);

    writeRaw (set, name, pixels, width, height, bytesPerPixel);
    return true;
}

void StoredImageValue::writeRaw (SxPropertySet& set, const juce::String& name, const juce::uint8* pixels, int width,
                                 int height, int bytesPerPixel)
{
    set.setFloatValue (name + "_width", (float) width);
    set.setFloatValue (name + "_height", (float) height);
    // Null pixels still store the sides, with "0." as the data, which decodes to an empty block.
    const auto numBytes = pixels != nullptr ? (size_t) width * (size_t) height * (size_t) bytesPerPixel : 0;
    set.setStringValue (name + "_data", encodeBlockText (pixels, numBytes));
}

bool StoredImageValue::readDataBlock (const SxPropertySet& set, const juce::String& name, juce::MemoryBlock& block)
{
    const auto text = set.getValue (name + "_data", {});
    return text.isNotEmpty() && decodeBlockText (text, block);
}

int StoredImageValue::readRawSide (const SxPropertySet& set, const juce::String& key)
{
    const auto value = set.getDoubleValue (key, 0.0);

    // Checked before the cast, since converting a double outside int's range is undefined. -1
    // keeps a bad value apart from a stored or absent 0; 12.7 gives 12.
    if (! std::isfinite (value) || value < 0.0 || value > (double) SxImageRgbaBytes::maxPixelCount)
        return -1;

    return (int) value;
}
