/*
 * Finds a photo's resolution and EXIF block by walking the file's structure without decoding
 * pixels. The first bytes choose a JPEG, PNG or TIFF reader, which returns the resolution it found
 * in dots per inch, with 0 for an axis not stated. The JPEG and PNG readers also store an EXIF
 * block in the metadata once libexif finds entries in it. That block supplies the resolution only
 * if the container stated none, and defaults are filled in last, so 0 must keep meaning "not
 * stated" until then.
 */
#include "imaging/PhotoMetadata.h"

#include "imaging/SxImageLoading.h"

#include <libexif/exif-data.h>
#include <tiffio.h>

namespace
{
constexpr float centimetresPerInch = 2.54f;
const char exifHeader[] = "Exif\0\0";
// Counted by hand because sizeof would include the literal's terminator and give 7.
constexpr size_t exifHeaderSize = 6;

juce::uint16 bigEndian16 (const juce::uint8* p) noexcept { return (juce::uint16) ((p[0] << 8) | p[1]); }

juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

/** Each axis stated, or 0. */
struct StatedResolution
{
    float x = 0.0f, y = 0.0f;
    bool any() const noexcept { return x > 0.0f || y > 0.0f; }
};

// A short read counts as failure. The size check protects the cast, as the stream takes an int.
bool readExact (juce::InputStream& in, void* destination, size_t size)
{
    return size <= (size_t) std::numeric_limits<int>::max() && in.read (destination, (int) size) == (int) size;
}

// On false the metadata is untouched, so a later block in the same file can still be kept.
bool keepExif (PhotoMetadata& metadata, const void* data, size_t size)
{
    if (size > PhotoMetadata::maxExifBytes || ! PhotoMetadata::isReadableExif (data, size))
        return false;

    metadata.exifBlock.replaceAll (data, size);
    return true;
}

//==============================================================================
/** Markers from SOI up to the first scan: the JFIF density and the first EXIF segment. */
StatedResolution readJpeg (juce::InputStream& in, PhotoMetadata& metadata)
{
    StatedResolution stated;
    // Past the two SOI bytes; the caller has already read further than this.
    in.setPosition (2);

    for (;;)
    {
        // readByte is signed, so without the mask 0xff would arrive as -1 and never match.
        int byte = in.readByte() & 0xff;

        if (in.isExhausted() || byte != 0xff)
            return stated;

        // A marker may be preceded by extra 0xff fill bytes: FF FF E1 gives marker E1.
        while (byte == 0xff && ! in.isExhausted())
            byte = in.readByte() & 0xff;

        const int marker = byte;

        if (marker == 0xd9 || marker == 0xda || in.isExhausted())
            return stated;

        // These markers stand alone; reading a length after them would misplace the walk.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;

        juce::uint8 lengthBytes[2];

        if (! readExact (in, lengthBytes, 2))
            return stated;

        // The length counts its own two bytes: 16 means 14 bytes of payload, and less than 2 is
        // malformed.
        const size_t length = bigEndian16 (lengthBytes);

        if (length < 2)
            return stated;

        const size_t payloadSize = length - 2;
        const auto payloadStart = in.getPosition();

        // APP1 segments are read only until a block has been kept, so the first readable one wins.
        if (marker == 0xe0 || (marker == 0xe1 && ! metadata.hasCameraMetadata()))
        {
            juce::HeapBlock<juce::uint8> payload (payloadSize + 1);

            if (! readExact (in, payload.get(), payloadSize))
                return stated;

            // The units byte is at offset 7 and the two densities at 8 and 10, hence at least 12
            // bytes. An all-zero density leaves room for a later segment.
            if (marker == 0xe0 && payloadSize >= 12 && std::memcmp (payload.get(), "JFIF\0", 5) == 0 && ! stated.any())
            {
                // Units 1: dots per inch, 2: dots per centimetre; 0 states only an aspect ratio.
                const int units = payload[7];
                // 118 dots per centimetre become 118 x 2.54 = 299.72 dpi. A scale of 0 makes the
                // axes count as not stated.
                const float scale = units == 1 ? 1.0f : (units == 2 ? centimetresPerInch : 0.0f);
                stated.x = (float) bigEndian16 (payload.get() + 8) * scale;
                stated.y = (float) bigEndian16 (payload.get() + 10) * scale;
            }
            else if (marker == 0xe1 && payloadSize > exifHeaderSize &&
                     std::memcmp (payload.get(), exifHeader, exifHeaderSize) == 0)
            {
                keepExif (metadata, payload.get(), payloadSize);
            }
        }

        // Seeking from the saved start works whether or not the payload was read.
        if (! in.setPosition (payloadStart + (juce::int64) payloadSize))
            return stated;
    }
}

/** Chunks up to IEND: pHYs and eXIf; image data is skipped, not read. */
StatedResolution readPng (juce::InputStream& in, PhotoMetadata& metadata)
{
    StatedResolution stated;
    in.setPosition (8);

    for (;;)
    {
        juce::uint8 header[8];

        if (! readExact (in, header, sizeof (header)))
            return stated;

        const juce::uint32 length = bigEndian32 (header);
        const auto dataStart = in.getPosition();

        // Checked before the length is used to allocate or seek; whatever was found so far is
        // still returned.
        if (length > 0x7fffffffu || dataStart + (juce::int64) length > in.getTotalLength())
            return stated;

        if (std::memcmp (header + 4, "IEND", 4) == 0)
            return stated;

        if (std::memcmp (header + 4, "pHYs", 4) == 0 && length == 9)
        {
            juce::uint8 data[9];

            // Unit 1: pixels per metre; 0 states only an aspect ratio.
            if (readExact (in, data, sizeof (data)) && data[8] == 1)
            {
                // A metre is 1 / 0.0254 inches, so 2835 pixels per metre give about 72.01 dpi.
                stated.x = (float) ((double) bigEndian32 (data) * 0.0254);
                stated.y = (float) ((double) bigEndian32 (data + 4) * 0.0254);
            }
        }
        else if (std::memcmp (header + 4, "eXIf", 4) == 0 && length > 0 && length <= PhotoMetadata::maxExifBytes &&
                 ! metadata.hasCameraMetadata())
        {
            // PNG stores the bare TIFF structure, so the prefix is put in front to match the JPEG
            // form. It counts towards the size limit in keepExif.
            juce::MemoryBlock block (exifHeaderSize + length);
            std::memcpy (block.getData(), exifHeader, exifHeaderSize);

            if (readExact (in, static_cast<char*> (block.getData()) + exifHeaderSize, length))
                keepExif (metadata, block.getData(), block.getSize());
        }

        // Data and CRC.
        if (! in.setPosition (dataStart + (juce::int64) length + 4))
            return stated;
    }
}

// Returning non-zero tells libtiff the message is handled, so its global handlers are not called.
int tiffQuiet (TIFF*, void*, const char*, const char*, va_list) { return 1; }

/** The first directory's resolution tags, through libtiff with its messages silenced. */
StatedResolution readTiff (const juce::File& file)
{
    StatedResolution stated;
    auto* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR (options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR (options, tiffQuiet, nullptr);
    // The "m" turns off memory mapping. libtiff copies what it needs from the options, so they can
    // be freed straight after, even if opening failed.
    auto* tiff = TIFFOpenExt (file.getFullPathName().toRawUTF8(), "rm", options);
    TIFFOpenOptionsFree (options);

    if (tiff == nullptr)
        return stated;

    float x = 0.0f, y = 0.0f;
    juce::uint16 unit = RESUNIT_INCH;
    // Without a unit tag this yields inches, the TIFF default.
    TIFFGetFieldDefaulted (tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    const float scale = unit == RESUNIT_INCH ? 1.0f : (unit == RESUNIT_CENTIMETER ? centimetresPerInch : 0.0f);

    if (TIFFGetField (tiff, TIFFTAG_XRESOLUTION, &x) == 1 && std::isfinite (x))
        stated.x = x * scale;

    if (TIFFGetField (tiff, TIFFTAG_YRESOLUTION, &y) == 1 && std::isfinite (y))
        stated.y = y * scale;

    TIFFClose (tiff);
    return stated;
}

// Applied to each axis alone: 300 and 0 become 300 and 72.
float positiveOrDefault (float value) noexcept
{
    return std::isfinite (value) && value > 0.0f ? value : PhotoMetadata::defaultResolution;
}

// The caller owns the result and must release it with exif_data_unref.
ExifData* loadExif (const void* data, size_t size)
{
    if (data == nullptr || size <= exifHeaderSize || size > PhotoMetadata::maxExifBytes)
        return nullptr;

    return exif_data_new_from_data (static_cast<const unsigned char*> (data), (unsigned int) size);
}
} // namespace

//==============================================================================
bool PhotoMetadata::isReadableExif (const void* data, size_t size)
{
    auto* exif = loadExif (data, size);

    if (exif == nullptr)
        return false;

    bool any = false;

    for (auto* content : exif->ifd)
        any = any || (content != nullptr && content->count > 0);

    exif_data_unref (exif);
    return any;
}

juce::Point<float> PhotoMetadata::readExifResolution (const void* data, size_t size)
{
    auto* exif = loadExif (data, size);

    if (exif == nullptr)
        return {};

    const auto order = exif_data_get_byte_order (exif);
    auto* ifd0 = exif->ifd[EXIF_IFD_0];

    // A rational is two 4-byte integers in the block's own byte order, hence the size check. A
    // missing or odd entry, or a zero denominator, gives 0.
    const auto rational = [&] (ExifTag tag) -> float
    {
        auto* entry = exif_content_get_entry (ifd0, tag);

        if (entry == nullptr || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1 || entry->size < 8)
            return 0.0f;

        const auto value = exif_get_rational (entry->data, order);
        return value.denominator != 0 ? (float) ((double) value.numerator / (double) value.denominator) : 0.0f;
    };

    // Unit 2: inches (also when absent), 3: centimetres.
    float scale = 1.0f;

    if (auto* unit = exif_content_get_entry (ifd0, EXIF_TAG_RESOLUTION_UNIT);
        unit != nullptr && unit->format == EXIF_FORMAT_SHORT && unit->size >= 2)
    {
        const auto value = exif_get_short (unit->data, order);
        // Any other unit gives scale 0, so neither axis counts as stated.
        scale = value == 2 ? 1.0f : (value == 3 ? centimetresPerInch : 0.0f);
    }

    // Computed before the unref below, because the entries belong to the EXIF data.
    const juce::Point<float> resolution { rational (EXIF_TAG_X_RESOLUTION) * scale,
                                          rational (EXIF_TAG_Y_RESOLUTION) * scale };
    exif_data_unref (exif);
    return resolution;
}

PhotoMetadata PhotoMetadata::readFromFile (const juce::File& file)
{
    PhotoMetadata metadata;
    juce::FileInputStream in (file);

    if (! in.openedOk() || ! file.existsAsFile() || file.getSize() > maxPictureFileBytes)
        return metadata;

    juce::uint8 magic[8] {};
    const int got = in.read (magic, sizeof (magic));
    StatedResolution stated;

    // The stream readers seek for themselves, while the TIFF reader opens the file anew and stores
    // no EXIF block.
    if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff)
        stated = readJpeg (in, metadata);
    else if (got == 8 && std::memcmp (magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        stated = readPng (in, metadata);
    else if (got >= 4 && (std::memcmp (magic, "II*\0", 4) == 0 || std::memcmp (magic, "MM\0*", 4) == 0))
        stated = readTiff (file);

    // One stated axis is enough to skip EXIF; a JFIF density with units 0 is not, as both axes
    // come out 0.
    if (! stated.any() && metadata.hasCameraMetadata())
    {
        const auto exif = readExifResolution (metadata.exifBlock.getData(), metadata.exifBlock.getSize());
        stated = { exif.x, exif.y };
    }

    metadata.horizontalResolution = positiveOrDefault (stated.x);
    metadata.verticalResolution = positiveOrDefault (stated.y);
    return metadata;
}
