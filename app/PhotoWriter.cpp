/*
 * Encodes a bitmap as JPEG, PNG, TIFF or JPEG 2000 entirely in memory, and only hands the bytes to
 * a file store once the encoding has succeeded. Pixels are read as four bytes in the order alpha,
 * red, green, blue; JPEG blends them over white, while the other formats keep straight alpha if
 * some pixel is not opaque. EXIF data passes through libexif, which corrects orientation and size,
 * and is then embedded in the way each format needs. libtiff and OpenJPEG write through callbacks
 * into growing memory blocks, which must outlive the library's handle.
 */
#include "app/PhotoWriter.h"

#include "imaging/SxAtomicFile.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPNGImageFormat.h"

#include <libexif/exif-data.h>
#include <openjpeg.h>
#include <tiffio.h>

#include <syslog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// An array rather than a string literal, so sizeof gives exactly six bytes with no terminator.
// saveExif strips this prefix and encodeJpeg puts it back.
constexpr unsigned char exifPrefix[] = { 'E', 'x', 'i', 'f', 0, 0 };

/** (c x a + white x (255 - a)) / 255, rounded: the colour seen over white. */
inline juce::uint8 overWhite (juce::uint32 colour, juce::uint32 alpha) noexcept
{
    // Adding 127 before the division rounds to the nearest value. Colour 100 at alpha 128 gives
    // (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns the colour unchanged and alpha 0
    // returns 255, so the result fits a byte.
    return (juce::uint8) ((colour * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

const juce::uint8* rowOf (const PlatformBitmap& bitmap, int y)
{
    // Both factors are widened before the product: 40000 rows of 160000 bytes come to 6.4 billion,
    // more than an int holds.
    return bitmap.getPixels() + (size_t) y * (size_t) bitmap.getLineStride();
}

/** Row y as red, green, blue seen over white; an opaque row is a plain copy. */
void rgbRowOverWhite (const PlatformBitmap& bitmap, int y, juce::uint8* rgb)
{
    const auto* in = rowOf (bitmap, y);
    const int width = bitmap.getWidth();
    // The copy and the opacity test in one pass over the row: the usual opaque row is read once.
    juce::uint8 alphas = 255;

    for (int x = 0; x < width; ++x)
    {
        // The AND stays 255 only while each alpha is 255; a single 254 clears a bit that no later
        // pixel can set again.
        alphas &= in[x * 4];
        rgb[x * 3] = in[x * 4 + 1], rgb[x * 3 + 1] = in[x * 4 + 2], rgb[x * 3 + 2] = in[x * 4 + 3];
    }

    if (alphas == 255)
        return;

    // The first loop only indexed, so both pointers still stand at the start of the row and this
    // pass overwrites the whole plain copy.
    for (int x = 0; x < width; ++x, in += 4, rgb += 3)
    {
        rgb[0] = overWhite (in[1], in[0]);
        rgb[1] = overWhite (in[2], in[0]);
        rgb[2] = overWhite (in[3], in[0]);
    }
}

/** Row y as red, green, blue (and alpha), straight. */
void rowOfSamples (const PlatformBitmap& bitmap, int y, bool alpha, juce::uint8* out)
{
    const auto* in = rowOf (bitmap, y);
    const int width = bitmap.getWidth();

    // PNG and TIFF pass the answer of hasTransparency here, so the three-sample form drops only
    // alphas that are all 255. The output buffer must hold width x 4 or width x 3 bytes to match.
    if (alpha)
    {
        for (int x = 0; x < width; ++x, in += 4, out += 4)
            out[0] = in[1], out[1] = in[2], out[2] = in[3], out[3] = in[0];
    }
    else
    {
        for (int x = 0; x < width; ++x, in += 4, out += 3)
            out[0] = in[1], out[1] = in[2], out[2] = in[3];
    }
}

// Settles whether a file gets three or four samples a pixel. The scan stops after the first row
// with a pixel below full alpha; an opaque bitmap is read to the end.
bool hasTransparency (const PlatformBitmap& bitmap)
{
    const int width = bitmap.getWidth();

    // A whole row at a time, without an exit inside it, so the test runs at the speed of memory.
    for (int y = 0; y < bitmap.getHeight(); ++y)
    {
        const auto* in = rowOf (bitmap, y);
        juce::uint8 alphas = 255;

        for (int x = 0; x < width; ++x)
            alphas &= in[x * 4];

        if (alphas != 255)
            return true;
    }

    return false;
}

//==============================================================================
struct ExifDataDeleter
{
    void operator() (ExifData* data) const { exif_data_unref (data); }
};

using ExifPointer = std::unique_ptr<ExifData, ExifDataDeleter>;

/** The block as libexif reads it, every entry kept as it stands; null when it reads no entry. */
ExifPointer loadExif (const juce::MemoryBlock& block)
{
    if (block.getSize() == 0)
        return {};

    ExifPointer data (exif_data_new());

    if (data == nullptr)
        return {};

    // Keep what the camera wrote: no added or "fixed" entries, no dropped unknown tags.
    exif_data_unset_option (data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Both options are on in a new ExifData and act while a block is loaded, so they have to be
    // cleared before the load.
    exif_data_unset_option (data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // libexif takes the length as an unsigned int; the limit keeps a larger size from wrapping to
    // a small one.
    exif_data_load_data (data.get(), static_cast<const unsigned char*> (block.getData()),
                         (unsigned int) std::min<size_t> (block.getSize(), 0xffffffffu));

    // The load reports no result of its own, so success is judged by finding at least one entry in
    // some directory. An empty block returned earlier without a log line, since a photo without
    // EXIF is ordinary.
    for (int i = 0; i < EXIF_IFD_COUNT; ++i)
        if (data->ifd[i] != nullptr && data->ifd[i]->count > 0)
            return data;

    syslog (LOG_WARNING, "The photo's EXIF block cannot be read; the photo is written without it");
    return {};
}

/** Replaces (or adds) a one-value entry of the given format in the directory. */
void setNumber (ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, juce::uint32 value)
{
    auto* content = data->ifd[ifd];

    // The old entry may have another format or count, so it is removed and rebuilt instead of
    // being overwritten in place. Adding without removing would leave the tag in the directory
    // twice.
    if (auto* old = exif_content_get_entry (content, tag))
        exif_content_remove_entry (content, old);

    auto* memory = exif_mem_new_default();
    auto* entry = exif_entry_new_mem (memory);
    const auto size = (unsigned int) exif_format_get_size (format);
    // The value must come from the same allocator as the entry, because the entry frees it through
    // that allocator.
    entry->data = static_cast<unsigned char*> (exif_mem_alloc (memory, size));

    if (entry->data != nullptr)
    {
        entry->tag = tag;
        entry->format = format;
        entry->components = 1;
        entry->size = size;
        // The value is stored as raw bytes in the block's own order. Written in the other order,
        // an orientation of 1 would be read back as 256.
        const auto order = exif_data_get_byte_order (data);

        if (format == EXIF_FORMAT_SHORT)
            exif_set_short (entry->data, order, (ExifShort) value);
        else
            exif_set_long (entry->data, order, value);

        exif_content_add_entry (content, entry);
    }

    // The directory took its own reference when the entry was added, so this gives up only the
    // local ones. If the allocation failed, the entry is freed here and the tag stays absent.
    exif_entry_unref (entry);
    exif_mem_unref (memory);
}

// The rows are written just as they lie in the bitmap, so the camera's values may no longer
// describe them. Orientation 1 tells a viewer to show the rows without turning or mirroring them.
void fixForWrittenImage (ExifData* data, int width, int height)
{
    setNumber (data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1);
    setNumber (data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_LONG, (juce::uint32) width);
    setNumber (data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_LONG, (juce::uint32) height);
}

/** The TIFF structure libexif writes, without the "Exif" prefix. */
juce::MemoryBlock saveExif (ExifData* data)
{
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // libexif allocates the buffer and leaves it to the caller, hence the free below. On failure
    // the pointer stays null and the result is an empty block.
    exif_data_save_data (data, &bytes, &size);
    juce::MemoryBlock result;

    // The size test comes first, so the comparison never reads beyond a short buffer, and a prefix
    // with nothing after it also gives an empty block.
    if (bytes != nullptr && size > sizeof (exifPrefix) && std::memcmp (bytes, exifPrefix, sizeof (exifPrefix)) == 0)
        result.append (bytes + sizeof (exifPrefix), size - sizeof (exifPrefix));

    free (bytes);
    return result;
}

//==============================================================================
juce::Result encodeJpeg (const PlatformBitmap& bitmap, const PhotoWriter::Options& options, juce::MemoryBlock& bytes)
{
    SxJPEGImageFormat::WriteSettings settings;
    // Quality 0.8 becomes 80. Quality 0 becomes 1, the lowest value passed to the encoder.
    settings.quality = juce::jlimit (1, 100, juce::roundToInt (juce::jlimit (0.0f, 1.0f, options.quality) * 100.0f));
    settings.setResolution (options.resolutionX, options.resolutionY);

    const auto exif = PhotoWriter::rewriteExif (options.exif, bitmap.getWidth(), bitmap.getHeight());

    // A JPEG segment stores its length in 16 bits and counts those two bytes as well, which leaves
    // 65533 for the content. With the six-byte prefix the EXIF data may take up to 65527 bytes; a
    // larger block is left out and the photo is still written.
    if (exif.getSize() > 0 && exif.getSize() + sizeof (exifPrefix) <= 65533)
    {
        juce::MemoryBlock app1 (exifPrefix, sizeof (exifPrefix));
        app1.append (exif.getData(), exif.getSize());
        // 0xe1 is the APP1 marker, where readers expect EXIF in a JPEG file.
        settings.markers.emplace_back (0xe1, std::move (app1));
    }
    else if (exif.getSize() > 0)
    {
        syslog (LOG_WARNING, "The photo's EXIF block is too large for a JPEG file; the photo is written without it");
    }

    juce::MemoryOutputStream out (bytes, false);
    const bool ok =
        SxJPEGImageFormat::writeRows (out, bitmap.getWidth(), bitmap.getHeight(), settings,
                                      [&bitmap] (int y, juce::uint8* rgb) { rgbRowOverWhite (bitmap, y, rgb); });
    // The stream enlarges the block in steps ahead of need; the flush cuts it back to the bytes
    // written.
    out.flush();
    return ok ? juce::Result::ok() : juce::Result::fail ("the JPEG encoder failed");
}

juce::Result encodePng (const PlatformBitmap& bitmap, const PhotoWriter::Options& options, juce::MemoryBlock& bytes)
{
    SxPNGImageFormat::WriteSettings settings;
    // The header and the row callback must agree on this: with alpha the callback fills four bytes
    // a pixel, otherwise three.
    settings.hasAlpha = hasTransparency (bitmap);
    settings.setResolution (options.resolutionX, options.resolutionY);
    // PNG takes the bare TIFF structure, so the prefix is not put back as it is for JPEG.
    settings.exif = PhotoWriter::rewriteExif (options.exif, bitmap.getWidth(), bitmap.getHeight());
    const bool alpha = settings.hasAlpha;

    juce::MemoryOutputStream out (bytes, false);
    const bool ok = SxPNGImageFormat::writeRows (out, bitmap.getWidth(), bitmap.getHeight(), settings,
                                                 [&bitmap, alpha] (int y, juce::uint8* row)
                                                 { rowOfSamples (bitmap, y, alpha, row); });
    out.flush();
    return ok ? juce::Result::ok() : juce::Result::fail ("the PNG encoder failed");
}

//==============================================================================
/** A growing in-memory file for libtiff, kept in the block that is handed back: the block grows by
    reallocation (large blocks move by remapping, not copying) and no byte past the end is zeroed
    or copied out afterwards. */
struct TiffMemory
{
    juce::MemoryBlock bytes;
    // The length of the file so far. The size of bytes is only the capacity and is usually larger,
    // so reads and SEEK_END go by this value.
    size_t used = 0;
    // May lie beyond used after a seek; the block grows only when something is written there.
    toff_t position = 0;

    static TiffMemory& of (thandle_t handle) { return *static_cast<TiffMemory*> (handle); }

    juce::uint8* data() noexcept { return static_cast<juce::uint8*> (bytes.getData()); }

    static tmsize_t read (thandle_t handle, void* buffer, tmsize_t size)
    {
        auto& m = of (handle);
        // The comparison comes before the subtraction because both values are unsigned and would
        // wrap. With used 100 and position 90, a request for 20 bytes returns 10; at or past the
        // end it returns 0.
        const auto available = m.position < m.used ? (tmsize_t) (m.used - m.position) : 0;
        const auto n = std::max<tmsize_t> (0, std::min (size, available));

        if (n > 0)
            std::memcpy (buffer, m.data() + m.position, (size_t) n);

        m.position += (toff_t) n;
        return n;
    }

    static tmsize_t write (thandle_t handle, void* buffer, tmsize_t size)
    {
        auto& m = of (handle);

        if (size <= 0)
            return 0;

        const auto end = (size_t) (m.position + (toff_t) size);

        // At least doubling keeps the number of reallocations small over many short writes. The
        // new bytes are not cleared, which is why a gap is filled separately below.
        if (end > m.bytes.getSize())
            m.bytes.setSize (std::max (end, m.bytes.getSize() * 2), false);

        // A seek past the end leaves a gap, which a file would read as zeros.
        if (m.position > m.used)
            std::memset (m.data() + m.used, 0, (size_t) m.position - m.used);

        std::memcpy (m.data() + m.position, buffer, (size_t) size);
        m.position += (toff_t) size;
        // libtiff goes back to patch offsets it wrote earlier. Such a write ends before used and
        // must not shorten the file.
        m.used = std::max (m.used, end);
        return size;
    }

    static toff_t seek (thandle_t handle, toff_t offset, int whence)
    {
        auto& m = of (handle);
        // toff_t is unsigned, so a backward offset arrives as a huge number and the addition wraps
        // to the right place: position 100 with offset -20 gives 80. A whence other than SEEK_CUR
        // and SEEK_END counts from the start.
        const toff_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? (toff_t) m.used : 0;
        m.position = base + offset;
        return m.position;
    }

    // Nothing is released here, because encodeTiff still needs the bytes after TIFFClose.
    static int close (thandle_t) { return 0; }
    static toff_t size (thandle_t handle) { return (toff_t) of (handle).used; }
    // Zero says that the file cannot be mapped, so libtiff uses the read callback instead.
    static int map (thandle_t, void**, toff_t*) { return 0; }
    static void unmap (thandle_t, void*, toff_t) {}
};

// A non-zero return tells libtiff that the message has been dealt with, so its global handler is
// not called as well.
int ignoreTiffMessage (TIFF*, void*, const char*, const char*, va_list) { return 1; }

/** Sets one EXIF entry on the open EXIF directory when libtiff knows its tag and the shapes match. */
void setTiffExifField (TIFF* tiff, const ExifEntry& entry, ExifByteOrder order)
{
    const auto* field = TIFFFindField (tiff, entry.tag, TIFF_ANY);

    if (field == nullptr || entry.data == nullptr || entry.components == 0)
        return;

    // TIFFSetField is variadic and cannot check its arguments, so the field's description decides
    // what is passed: whether a count goes before the pointer, how wide that count is, and which
    // type the value has. An entry that fits none of the cases below is left out.
    const int readCount = TIFFFieldReadCount (field);
    const bool passCount = TIFFFieldPassCount (field) != 0;
    const auto type = TIFFFieldDataType (field);
    const auto count = (juce::uint32) entry.components;

    if (entry.format == EXIF_FORMAT_ASCII && type == TIFF_ASCII)
    {
        // EXIF text may lack its terminating zero, so the length is bounded by the entry's size;
        // the string then supplies the zero that c_str needs.
        const std::string text (reinterpret_cast<const char*> (entry.data),
                                strnlen (reinterpret_cast<const char*> (entry.data), entry.size));
        TIFFSetField (tiff, entry.tag, text.c_str());
    }
    else if ((entry.format == EXIF_FORMAT_UNDEFINED || entry.format == EXIF_FORMAT_BYTE) &&
             (type == TIFF_UNDEFINED || type == TIFF_BYTE))
    {
        // A TIFF_VARIABLE2 field takes a 32-bit count and other counted fields a 16-bit one, hence
        // the 0xffff limit on the next branch. A field of fixed size takes the pointer alone, so
        // the entry must have exactly that many bytes or libtiff would read past its end.
        if (passCount && readCount == TIFF_VARIABLE2)
            TIFFSetField (tiff, entry.tag, count, entry.data);
        else if (passCount && count <= 0xffff)
            TIFFSetField (tiff, entry.tag, (juce::uint16) count, entry.data);
        else if (! passCount && readCount > 0 && (juce::uint32) readCount == count)
            TIFFSetField (tiff, entry.tag, entry.data);
    }
    else if (entry.format == EXIF_FORMAT_SHORT && type == TIFF_SHORT)
    {
        if (! passCount && count == 1)
        {
            TIFFSetField (tiff, entry.tag, (int) exif_get_short (entry.data, order));
        }
        else if (passCount && count <= 0xffff)
        {
            // libtiff expects numbers in the machine's order, so each two-byte value is converted
            // from the block's order first.
            std::vector<juce::uint16> values (count);

            for (juce::uint32 i = 0; i < count; ++i)
                values[i] = exif_get_short (entry.data + 2 * i, order);

            TIFFSetField (tiff, entry.tag, (juce::uint16) count, values.data());
        }
    }
    else if ((entry.format == EXIF_FORMAT_LONG || entry.format == EXIF_FORMAT_SHORT) && type == TIFF_LONG &&
             ! passCount && count == 1)
    {
        // A short entry is widened when libtiff's field is long, so either form of the tag is
        // accepted.
        const auto value = entry.format == EXIF_FORMAT_LONG ? exif_get_long (entry.data, order)
                                                            : (ExifLong) exif_get_short (entry.data, order);
        TIFFSetField (tiff, entry.tag, (juce::uint32) value);
    }
    else if (entry.format == EXIF_FORMAT_RATIONAL && type == TIFF_RATIONAL && ! passCount && count == 1)
    {
        const auto r = exif_get_rational (entry.data, order);

        // libtiff takes a rational as a floating-point value and makes its own fraction from it:
        // 1/250 is passed as 0.004. A zero denominator has no such value, so the entry is skipped.
        if (r.denominator != 0)
            TIFFSetField (tiff, entry.tag, (double) r.numerator / (double) r.denominator);
    }
    else if (entry.format == EXIF_FORMAT_SRATIONAL && type == TIFF_SRATIONAL && ! passCount && count == 1)
    {
        const auto r = exif_get_srational (entry.data, order);

        if (r.denominator != 0)
            TIFFSetField (tiff, entry.tag, (double) r.numerator / (double) r.denominator);
    }
}

/** The text tags of the photo's first directory that the TIFF's own directory carries. */
constexpr juce::uint32 tiffTextTags[] = { TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,     TIFFTAG_MODEL,
                                          TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME, TIFFTAG_ARTIST,
                                          TIFFTAG_HOSTCOMPUTER,     TIFFTAG_COPYRIGHT };

// Writes the optional EXIF directory, then the image with its own directory. Returns false at the
// first libtiff failure, and the caller closes the handle in either case.
bool writeTiff (TIFF* tiff, const PlatformBitmap& bitmap, const PhotoWriter::Options& options, ExifData* exif)
{
    const auto order = exif != nullptr ? exif_data_get_byte_order (exif) : EXIF_BYTE_ORDER_INTEL;
    uint64_t exifOffset = 0;
    bool hasExifDirectory = false;

    // The EXIF directory goes first, so the image's directory can point at it when it is written.
    if (exif != nullptr && exif->ifd[EXIF_IFD_EXIF] != nullptr && exif->ifd[EXIF_IFD_EXIF]->count > 0)
    {
        // This call and TIFFCreateDirectory return 0 for success, while the two directory-writing
        // calls return 0 for failure.
        if (TIFFCreateEXIFDirectory (tiff) != 0)
            return false;

        auto* content = exif->ifd[EXIF_IFD_EXIF];

        // The interoperability pointer is an offset into the camera's old block and would point at
        // unrelated bytes in the new file.
        for (unsigned int i = 0; i < content->count; ++i)
            if (content->entries[i] != nullptr && content->entries[i]->tag != EXIF_TAG_INTEROPERABILITY_IFD_POINTER)
                setTiffExifField (tiff, *content->entries[i], order);

        if (TIFFWriteCustomDirectory (tiff, &exifOffset) == 0)
            return false;

        // The EXIF fields are cleared and an ordinary directory is begun, so that the image tags
        // below are looked up among the standard ones.
        TIFFFreeDirectory (tiff);

        if (TIFFCreateDirectory (tiff) != 0)
            return false;

        hasExifDirectory = true;
    }

    const bool alpha = hasTransparency (bitmap);
    const int samples = alpha ? 4 : 3;
    const auto width = (juce::uint32) bitmap.getWidth(), height = (juce::uint32) bitmap.getHeight();

    TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Agrees with the orientation 1 that fixForWrittenImage sets. The first EXIF directory gives
    // this file only its text tags, so its numeric values cannot conflict with those set here.
    TIFFSetField (tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField (tiff, TIFFTAG_XRESOLUTION, (double) options.resolutionX);
    TIFFSetField (tiff, TIFFTAG_YRESOLUTION, (double) options.resolutionY);
    TIFFSetField (tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The default is worked out from the width, sample count and bit depth, so those must be set
    // before this line.
    TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize (tiff, 0));

    if (alpha)
    {
        // Unassociated alpha means that the colours are not multiplied by it, which is how
        // rowOfSamples delivers them.
        const juce::uint16 extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField (tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }

    if (exif != nullptr && exif->ifd[EXIF_IFD_0] != nullptr)
        for (auto tag : tiffTextTags)
            if (auto* entry = exif_content_get_entry (exif->ifd[EXIF_IFD_0], (ExifTag) tag))
                if (entry->format == EXIF_FORMAT_ASCII && entry->data != nullptr)
                    TIFFSetField (tiff, tag,
                                  std::string (reinterpret_cast<const char*> (entry->data),
                                               strnlen (reinterpret_cast<const char*> (entry->data), entry->size))
                                      .c_str());

    if (hasExifDirectory)
        TIFFSetField (tiff, TIFFTAG_EXIFIFD, exifOffset);

    std::vector<juce::uint8> row ((size_t) width * (size_t) samples);

    for (juce::uint32 y = 0; y < height; ++y)
    {
        rowOfSamples (bitmap, (int) y, alpha, row.data());

        // Compressed strips have to be filled from top to bottom, so the rows go in ascending
        // order.
        if (TIFFWriteScanline (tiff, row.data(), y, 0) < 0)
            return false;
    }

    return TIFFWriteDirectory (tiff) != 0;
}

juce::Result encodeTiff (const PlatformBitmap& bitmap, const PhotoWriter::Options& options, juce::MemoryBlock& bytes)
{
    // The parsed data is needed here, not the saved block that rewriteExif returns, because each
    // entry is set as a TIFF field of its own. Null simply means a file without EXIF.
    auto exif = loadExif (options.exif);

    if (exif != nullptr)
        fixForWrittenImage (exif.get(), bitmap.getWidth(), bitmap.getHeight());

    TiffMemory memory;
    // LZW keeps photos at about half their raw size: most files fit without growing.
    memory.bytes.setSize ((size_t) bitmap.getWidth() * (size_t) bitmap.getHeight() * 2, false);
    auto* openOptions = TIFFOpenOptionsAlloc();
    // These handlers belong to this one handle, so other users of libtiff in the process keep
    // theirs.
    TIFFOpenOptionsSetErrorHandlerExtR (openOptions, ignoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR (openOptions, ignoreTiffMessage, nullptr);
    // Files over 4 GB get the big form.
    const bool big = (juce::uint64) bitmap.getWidth() * (juce::uint64) bitmap.getHeight() * 4 > 0xf0000000ull;
    // Classic TIFF has 32-bit offsets. The switch to the big form goes by four raw bytes a pixel
    // whatever the sample count, and falls above 0xf0000000 bytes, or 1,006,632,960 pixels.
    auto* tiff =
        TIFFClientOpenExt ("photo", big ? "w8" : "w", &memory, TiffMemory::read, TiffMemory::write, TiffMemory::seek,
                           TiffMemory::close, TiffMemory::size, TiffMemory::map, TiffMemory::unmap, openOptions);
    TIFFOpenOptionsFree (openOptions);

    if (tiff == nullptr)
        return juce::Result::fail ("the TIFF encoder could not start");

    const bool ok = writeTiff (tiff, bitmap, options, exif.get());
    // Closing may still write through the callbacks, so it comes before the block is cut and
    // handed over. It runs after a failure too, to release the handle.
    TIFFClose (tiff);

    if (! ok)
        return juce::Result::fail ("the TIFF encoder failed");

    // Cuts the spare capacity away; the swap then passes the block on without copying the pixels.
    memory.bytes.setSize (memory.used, false);
    bytes.swapWith (memory.bytes);
    return juce::Result::ok();
}

//==============================================================================
void appendBigEndian (juce::MemoryBlock& out, juce::uint64 value, int numBytes)
{
    // The highest byte goes first: 254 in two bytes is written as 0, 254. Bits above numBytes are
    // dropped, so the value has to fit.
    for (int i = numBytes; --i >= 0;)
    {
        const auto byte = (juce::uint8) (value >> (8 * i));
        out.append (&byte, 1);
    }
}

void appendBox (juce::MemoryBlock& out, const char* type, const juce::MemoryBlock& content)
{
    // A box's length includes its own eight-byte header, so 18 bytes of content are stored with
    // length 26.
    appendBigEndian (out, 8 + content.getSize(), 4);
    out.append (type, 4);
    out.append (content.getData(), content.getSize());
}

/** The display-resolution box, pixels a metre = N / 254 x 10^E from dots per inch; empty when the
    resolution does not fit the box's fields. */
juce::MemoryBlock displayResolutionBox (float dpiX, float dpiY)
{
    const auto fraction = [] (float dpi, juce::uint16& numerator, juce::uint8& exponent)
    {
        if (! std::isfinite (dpi) || dpi <= 0.0f)
            return false;

        // N x 10^E = dpi x 10^4, with N as large as 16 bits allow.
        for (int e = 2; e <= 6; ++e)
        {
            // At 300 dpi the first step gives N = 30000 with E = 2. At 720 dpi 72000 is too large
            // for 16 bits, so the next step gives 7200 with E = 3; 7200 / 254 x 1000 is about
            // 28346 pixels a metre.
            const double n = std::round ((double) dpi * std::pow (10.0, 4 - e));

            if (n <= 65535.0)
            {
                // A resolution this small rounds to a numerator of zero, which would state no
                // resolution at all.
                if (n < 1.0)
                    return false;

                numerator = (juce::uint16) n;
                exponent = (juce::uint8) e;
                return true;
            }
        }

        return false;
    };

    juce::uint16 hn = 0, vn = 0;
    juce::uint8 he = 0, ve = 0;

    if (! fraction (dpiX, hn, he) || ! fraction (dpiY, vn, ve))
        return {};

    juce::MemoryBlock resd;
    // The box stores the vertical value before the horizontal one, for the fractions and again for
    // the exponents.
    appendBigEndian (resd, vn, 2);
    appendBigEndian (resd, 254, 2);
    appendBigEndian (resd, hn, 2);
    appendBigEndian (resd, 254, 2);
    appendBigEndian (resd, ve, 1);
    appendBigEndian (resd, he, 1);

    // This is the content of the outer \"res \" box; the caller adds that box's own header.
    juce::MemoryBlock res;
    appendBox (res, "resd", resd);
    return res;
}

struct OpjStream
{
    juce::MemoryBlock* out = nullptr;
    // Where the next byte goes. At the end encodeCodestream takes this as the length of the
    // codestream.
    juce::uint64 position = 0;

    static OPJ_SIZE_T write (void* buffer, OPJ_SIZE_T size, void* user)
    {
        auto& s = *static_cast<OpjStream*> (user);

        // Grows only when the write passes the end, so a rewrite of earlier bytes keeps what
        // follows them.
        if (s.position + size > s.out->getSize())
            s.out->setSize ((size_t) (s.position + size), false);

        std::memcpy (static_cast<char*> (s.out->getData()) + s.position, buffer, size);
        s.position += size;
        return size;
    }

    static OPJ_OFF_T skip (OPJ_OFF_T size, void* user)
    {
        auto& s = *static_cast<OpjStream*> (user);
        s.position += (juce::uint64) size;

        // The skipped bytes may never be written, so here the added part is cleared, unlike in
        // write.
        if (s.position > s.out->getSize())
            s.out->setSize ((size_t) s.position, true);

        return size;
    }

    static OPJ_BOOL seek (OPJ_OFF_T position, void* user)
    {
        auto& s = *static_cast<OpjStream*> (user);
        s.position = (juce::uint64) position;

        if (s.position > s.out->getSize())
            s.out->setSize ((size_t) s.position, true);

        return OPJ_TRUE;
    }
};

void ignoreOpjMessage (const char*, void*) {}

struct OpjImageDeleter
{
    void operator() (opj_image_t* image) const { opj_image_destroy (image); }
};

struct OpjCodecDeleter
{
    void operator() (opj_codec_t* codec) const { opj_destroy_codec (codec); }
};

struct OpjStreamDeleter
{
    void operator() (opj_stream_t* stream) const { opj_stream_destroy (stream); }
};

/** The JPEG 2000 codestream (no boxes) of the bitmap. */
bool encodeCodestream (const PlatformBitmap& bitmap, bool alpha, float quality, juce::MemoryBlock& codestream)
{
    const int width = bitmap.getWidth(), height = bitmap.getHeight();
    const int components = alpha ? 4 : 3;

    opj_image_cmptparm_t parameters[4] {};

    for (int c = 0; c < components; ++c)
    {
        parameters[c].dx = parameters[c].dy = 1;
        parameters[c].w = (OPJ_UINT32) width;
        parameters[c].h = (OPJ_UINT32) height;
        parameters[c].prec = 8;
        parameters[c].sgnd = 0;
    }

    std::unique_ptr<opj_image_t, OpjImageDeleter> image (
        opj_image_create ((OPJ_UINT32) components, parameters, OPJ_CLRSPC_SRGB));

    if (image == nullptr)
        return false;

    // opj_image_create sizes the components but not the image area, which has to be set before the
    // encoder is prepared.
    image->x0 = image->y0 = 0;
    image->x1 = (OPJ_UINT32) width;
    image->y1 = (OPJ_UINT32) height;

    if (alpha)
        image->comps[3].alpha = 1;

    for (int y = 0; y < height; ++y)
    {
        // OpenJPEG wants a separate plane of integers for each component, so the interleaved bytes
        // are spread over three or four arrays. The offset is computed in size_t for large images.
        const auto* in = rowOf (bitmap, y);
        const auto offset = (size_t) y * (size_t) width;
        auto* r = image->comps[0].data + offset;
        auto* g = image->comps[1].data + offset;
        auto* b = image->comps[2].data + offset;
        auto* a = alpha ? image->comps[3].data + offset : nullptr;

        for (int x = 0; x < width; ++x, in += 4)
        {
            r[x] = in[1];
            g[x] = in[2];
            b[x] = in[3];

            if (a != nullptr)
                a[x] = in[0];
        }
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters (&settings);
    settings.tcp_numlayers = 1;

    // Each resolution level halves the image; the smallest must keep a pixel.
    const int shortSide = std::min (width, height);
    // With a short side of 5 the shifts give 2, 1 and 0, so the loop stops at 3 levels. A side of
    // 32 or more reaches the limit of 6, and a side of 1 stays at one level.
    int levels = 1;

    while (levels < 6 && (shortSide >> levels) > 0)
        ++levels;

    settings.numresolution = levels;

    if (quality >= 1.0f)
    {
        // The reversible transform returns the exact samples, and a rate of 0 sets no size limit;
        // both are needed for a lossless result.
        settings.irreversible = 0;
        settings.tcp_rates[0] = 0.0f;
        settings.cp_disto_alloc = 1;
    }
    else
    {
        // The irreversible transform is paired with a quality target in dB instead of a rate. Only
        // index 0 is filled because there is a single layer.
        settings.irreversible = 1;
        settings.cp_fixed_quality = 1;
        settings.tcp_distoratio[0] = PhotoWriter::jpeg2000TargetPsnr (quality);
    }

    std::unique_ptr<opj_codec_t, OpjCodecDeleter> codec (opj_create_compress (OPJ_CODEC_J2K));

    if (codec == nullptr)
        return false;

    // The library's messages are discarded; a failure shows in the return values checked below.
    opj_set_info_handler (codec.get(), ignoreOpjMessage, nullptr);
    opj_set_warning_handler (codec.get(), ignoreOpjMessage, nullptr);
    opj_set_error_handler (codec.get(), ignoreOpjMessage, nullptr);

    if (! opj_setup_encoder (codec.get(), &settings, image.get()))
        return false;

    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // requested.
    opj_codec_set_threads (codec.get(), (int) std::max (1u, std::thread::hardware_concurrency()));

    // Declared before the stream, and so destroyed after it: the stream's callbacks use this
    // object by address.
    OpjStream sink { &codestream, 0 };
    std::unique_ptr<opj_stream_t, OpjStreamDeleter> stream (opj_stream_create (1 << 20, OPJ_FALSE));

    if (stream == nullptr)
        return false;

    // No free function is given because the sink is a local object that the stream does not own.
    opj_stream_set_user_data (stream.get(), &sink, nullptr);
    opj_stream_set_write_function (stream.get(), OpjStream::write);
    opj_stream_set_skip_function (stream.get(), OpjStream::skip);
    opj_stream_set_seek_function (stream.get(), OpjStream::seek);

    // The three steps must run in this order, and the first failure skips the rest.
    const bool ok = opj_start_compress (codec.get(), image.get(), stream.get()) &&
                    opj_encode (codec.get(), stream.get()) && opj_end_compress (codec.get(), stream.get());

    // The stream flushes its last bytes when it goes.
    stream.reset();
    codestream.setSize ((size_t) sink.position, false);
    return ok;
}

juce::Result encodeJpeg2000 (const PlatformBitmap& bitmap, const PhotoWriter::Options& options,
                             juce::MemoryBlock& bytes)
{
    const bool alpha = hasTransparency (bitmap);
    juce::MemoryBlock codestream;

    // Encoded before any box is built, so a failure leaves the caller's block as it was. The boxes
    // around the codestream are then put together here by hand.
    if (! encodeCodestream (bitmap, alpha, options.quality, codestream))
        return juce::Result::fail ("the JPEG 2000 encoder failed");

    juce::MemoryBlock out;
    const juce::uint8 signature[] = { 0x0d, 0x0a, 0x87, 0x0a };
    appendBox (out, "jP  ", juce::MemoryBlock (signature, sizeof (signature)));

    juce::MemoryBlock ftyp;
    ftyp.append ("jp2 ", 4);
    appendBigEndian (ftyp, 0, 4);
    ftyp.append ("jp2 ", 4);
    appendBox (out, "ftyp", ftyp);

    const int components = alpha ? 4 : 3;
    juce::MemoryBlock header;
    {
        juce::MemoryBlock ihdr;
        // The image header stores height before width.
        appendBigEndian (ihdr, (juce::uint64) bitmap.getHeight(), 4);
        appendBigEndian (ihdr, (juce::uint64) bitmap.getWidth(), 4);
        appendBigEndian (ihdr, (juce::uint64) components, 2);
        appendBigEndian (ihdr, 7, 1); // 8 bits unsigned
        appendBigEndian (ihdr, 7, 1); // the JPEG 2000 codestream
        appendBigEndian (ihdr, 0, 1);
        appendBigEndian (ihdr, 0, 1);
        appendBox (header, "ihdr", ihdr);

        juce::MemoryBlock colr;
        appendBigEndian (colr, 1, 1); // enumerated colour space
        appendBigEndian (colr, 0, 1);
        appendBigEndian (colr, 0, 1);
        appendBigEndian (colr, 16, 4); // sRGB
        appendBox (header, "colr", colr);

        if (alpha)
        {
            // Red, green and blue, then straight (not premultiplied) opacity for the whole image.
            juce::MemoryBlock cdef;
            appendBigEndian (cdef, 4, 2);

            for (int c = 0; c < 4; ++c)
            {
                appendBigEndian (cdef, (juce::uint64) c, 2);
                // Each entry holds a channel, its type and what it belongs to. Red is 0, 0, 1 and
                // alpha is 3, 1, 0, where type 1 means opacity and the final 0 the whole image.
                appendBigEndian (cdef, c < 3 ? 0 : 1, 2);
                appendBigEndian (cdef, c < 3 ? (juce::uint64) c + 1 : 0, 2);
            }

            appendBox (header, "cdef", cdef);
        }

        const auto resolution = displayResolutionBox (options.resolutionX, options.resolutionY);

        if (resolution.getSize() > 0)
            appendBox (header, "res ", resolution);
    }
    // The header box must stand before the codestream, since a reader needs the size and colour
    // space first.
    appendBox (out, "jp2h", header);

    const auto exif = PhotoWriter::rewriteExif (options.exif, bitmap.getWidth(), bitmap.getHeight());

    if (exif.getSize() > 0)
    {
        // These 16 characters, without a terminator, are themselves the identifier that marks the
        // box as EXIF; the bare TIFF structure follows directly.
        juce::MemoryBlock uuid ("JpgTiffExif->JP2", 16);
        uuid.append (exif.getData(), exif.getSize());
        appendBox (out, "uuid", uuid);
    }

    appendBigEndian (out, 8 + codestream.getSize(), 4);
    out.append ("jp2c", 4);
    out.append (codestream.getData(), codestream.getSize());

    bytes = std::move (out);
    return juce::Result::ok();
}
} // namespace

//==============================================================================
/* The lossy JPEG 2000 target: the PSNR in dB at each tenth of quality (0, 0.1 ... 0.9, and the top
   of the lossy range just below 1), interpolated in between. Quality 0.8, the panel's default, asks
   for 44 dB, about what JPEG gives at 80; quality 1 is lossless and takes no target. */
float PhotoWriter::jpeg2000TargetPsnr (float quality)
{
    static constexpr float table[] = { 26.0f, 28.0f, 30.0f, 32.0f, 34.0f, 36.0f, 38.0f, 40.5f, 44.0f, 48.0f, 54.0f };
    // A quality that is not finite counts as 0, and others are limited to the table's range before
    // being scaled to tenths.
    const float q = juce::jlimit (0.0f, 1.0f, std::isfinite (quality) ? quality : 0.0f) * 10.0f;
    // Stopping at 9 keeps i + 1 inside the eleven entries. Quality 0.85 gives i = 8 and 44 + 4 x
    // 0.5 = 46 dB; quality 1 gives i = 9 and the full step to 54.
    const int i = std::min (9, (int) q);
    return table[i] + (table[i + 1] - table[i]) * (q - (float) i);
}

// Loads, corrects and saves the block again, so the result is a new TIFF structure without the
// \"Exif\" prefix. It is empty when there was no readable EXIF, which callers take as nothing to
// embed.
juce::MemoryBlock PhotoWriter::rewriteExif (const juce::MemoryBlock& app1Block, int width, int height)
{
    auto exif = loadExif (app1Block);

    if (exif == nullptr)
        return {};

    fixForWrittenImage (exif.get(), width, height);
    return saveExif (exif.get());
}

juce::Result PhotoWriter::encode (const PlatformBitmap& bitmap, const Options& options, juce::MemoryBlock& bytes)
{
    if (bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0 || bitmap.getPixels() == nullptr)
        return juce::Result::fail ("there is no image to write");

    // Cleared only after the bitmap has been accepted, so a refused bitmap leaves the caller's
    // block untouched.
    bytes.reset();

    switch (options.format)
    {
        case Format::jpeg:
            return encodeJpeg (bitmap, options, bytes);
        case Format::png:
            return encodePng (bitmap, options, bytes);
        case Format::tiff:
            return encodeTiff (bitmap, options, bytes);
        case Format::jpeg2000:
            return encodeJpeg2000 (bitmap, options, bytes);
    }

    // Reached only by a value outside the enumeration.
    return juce::Result::fail ("unknown format");
}

juce::Result PhotoWriter::write (const PlatformBitmap& bitmap, const juce::File& target, const Options& options,
                                 const FileStore& store)
{
    juce::MemoryBlock bytes;
    auto result = encode (bitmap, options, bytes);

    if (result.failed())
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" was not written: " + result.getErrorMessage());

    // A store passed by the caller replaces the atomic file write. Its result is returned as it
    // is, while an encoding failure gets the target's path added above.
    return store ? store (target, bytes) : SxAtomicFile::write (target, bytes);
}

bool PhotoWriter::formatForHostPath (const juce::String& path, Format& format)
{
    // Lower case makes \".JPG\" match as well. For an extension not listed here the function
    // returns false and leaves format unchanged.
    const auto extension = juce::File (path).getFileExtension().toLowerCase();

    if (extension == ".jpg" || extension == ".jpeg")
        format = Format::jpeg;
    else if (extension == ".tif" || extension == ".tiff")
        format = Format::tiff;
    else
        return false;

    return true;
}

juce::String PhotoWriter::getFormatName (Format format)
{
    switch (format)
    {
        case Format::jpeg:
            return "JPEG";
        case Format::jpeg2000:
            return "JPEG 2000";
        case Format::png:
            return "PNG";
        case Format::tiff:
            return "TIFF";
    }

    return {};
}
