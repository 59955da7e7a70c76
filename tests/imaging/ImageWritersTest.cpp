// The JPEG and PNG writers: resolution and markers from the image's properties, stock pixels.

#include "ImageFormatTestUtils.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPNGImageFormat.h"
#include "imaging/SxParallelRows.h"

#include "harness/TestHarness.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <libexif/exif-data.h>

using namespace juce;
using namespace tessaly::test;

namespace
{
// A pattern that varies along both axes. At the default 21 x 13 nothing wraps: red ends at 20 x 12
// = 240, green at 12 x 19 = 228, and alpha falls from 255 to 35. Wider images wrap in the cast to
// 8 bits, so column 22 has red 264 - 256 = 8. The software image type keeps the pixels in plain
// memory.
Image testImage (Image::PixelFormat pixelFormat, int width = 21, int height = 13)
{
    Image image (pixelFormat, width, height, true, SoftwareImageType());

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (
                x, y, Colour ((uint8) (x * 12), (uint8) (y * 19), (uint8) ((x ^ y) * 7), (uint8) (255 - x * 11)));

    return image;
}

MemoryBlock write (ImageFileFormat& format, const Image& image)
{
    MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

std::array<UINT16, 64> tableOf (const JQUANT_TBL& table)
{
    std::array<UINT16, 64> values {};
    std::copy (std::begin (table.quantval), std::end (table.quantval), values.begin());
    return values;
}

struct Marker
{
    int code;
    MemoryBlock data;
};

/** What libjpeg reads back from a JPEG header. */
struct JpegHeader
{
    // -1 stays when the file has no JFIF header, so it cannot be mistaken for a density that was
    // read.
    int densityUnit = -1, xDensity = -1, yDensity = -1;
    std::vector<Marker> markers; // APP0-APP15 and COM, in file order
    std::vector<std::array<UINT16, 64>> quantTables;
};

// Parses the header alone, without decoding pixels. libjpeg throws APPn and COM markers away
// unless told to keep them, so the jpeg_save_markers calls must come before jpeg_read_header;
// 0xffff is the largest length, so none is cut. The standard error manager ends the process on a
// broken file. Marker data and tables belong to the decompressor and are copied out before it is
// destroyed.
JpegHeader readJpegHeader (const MemoryBlock& bytes)
{
    JpegHeader header;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());

    for (int code = JPEG_APP0; code <= JPEG_APP0 + 15; ++code)
        jpeg_save_markers (&info, code, 0xffff);

    jpeg_save_markers (&info, JPEG_COM, 0xffff);
    jpeg_read_header (&info, TRUE);

    if (info.saw_JFIF_marker)
        header.densityUnit = info.density_unit, header.xDensity = info.X_density, header.yDensity = info.Y_density;

    for (auto* m = info.marker_list; m != nullptr; m = m->next)
        header.markers.push_back ({ m->marker, MemoryBlock (m->data, m->data_length) });

    // Slots that the file does not define are null. The slot order is kept, so two results can be
    // compared directly.
    for (auto* table : info.quant_tbl_ptrs)
        if (table != nullptr)
            header.quantTables.push_back (tableOf (*table));

    jpeg_destroy_decompress (&info);
    return header;
}

/** libjpeg's own luminance and chrominance tables at a quality. */
std::vector<std::array<UINT16, 64>> libjpegTables (int quality)
{
    // No destination or image is needed, because compression never starts. jpeg_set_defaults reads
    // the colour space, so that is set first, and it installs tables that jpeg_set_quality then
    // replaces. TRUE holds the entries to the 1-255 that baseline JPEG allows.
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, quality, TRUE);
    std::vector<std::array<UINT16, 64>> tables;

    for (auto* table : info.quant_tbl_ptrs)
        if (table != nullptr)
            tables.push_back (tableOf (*table));

    jpeg_destroy_compress (&info);
    return tables;
}

/** The pHYs chunk and colour type of a PNG, read chunk by chunk. */
struct PngFacts
{
    uint32 xPerUnit = 0, yPerUnit = 0;
    int unit = -1, colourType = -1;
};

// Walks the chunks from byte 8, just past the signature. Each has a 4-byte length, a 4-byte type,
// the data and a 4-byte CRC, so the next starts 12 + length further on: IHDR at 8 holds 13 bytes
// and the following chunk is at 33. Fields that are never met keep their defaults.
PngFacts readPngFacts (const MemoryBlock& bytes)
{
    PngFacts facts;
    const auto* p = static_cast<const uint8*> (bytes.getData());
    size_t at = 8;

    while (at + 12 <= bytes.getSize())
    {
        const auto length = ByteOrder::bigEndianInt (p + at);
        const auto* type = p + at + 4;
        const auto* data = p + at + 8;

        // IHDR holds width and height in 4 bytes each, then the bit depth, so the colour type is
        // byte 9.
        if (std::memcmp (type, "IHDR", 4) == 0)
            facts.colourType = data[9];

        // pHYs holds two 4-byte densities and then the unit byte.
        if (std::memcmp (type, "pHYs", 4) == 0)
            facts.xPerUnit = ByteOrder::bigEndianInt (data), facts.yPerUnit = ByteOrder::bigEndianInt (data + 4),
            facts.unit = data[8];

        at += 12 + length;
    }

    return facts;
}

using Properties = std::vector<std::pair<const char*, var>>;

// Images in JUCE are handles to shared pixel data, and the properties live with that data. The
// copy keeps the new values off the caller's image.
Image withProperties (Image image, const Properties& properties)
{
    image = image.createCopy();

    for (auto& [name, value] : properties)
        image.getProperties()->set (name, value);

    return image;
}

// JUCE's own text form, which puts the byte count and a dot before the characters. It is not
// standard Base64, and text without that dot does not decode.
String blockText (const void* data, size_t size) { return MemoryBlock (data, size).toBase64Encoding(); }

/** A small EXIF block made by the EXIF library: "Exif\0\0" and a TIFF structure with the Make tag. */
MemoryBlock exifBlock()
{
    auto* exif = exif_data_new();
    exif_data_set_byte_order (exif, EXIF_BYTE_ORDER_INTEL);
    auto* entry = exif_entry_new();
    // The tag is set before the entry is added, since the library allows a tag once per directory
    // and checks it on adding.
    entry->tag = EXIF_TAG_MAKE;
    exif_content_add_entry (exif->ifd[EXIF_IFD_0], entry);
    const char make[] = "Tessaly Test";
    entry->format = EXIF_FORMAT_ASCII;
    // 12 characters and the closing zero make 13, as EXIF text is zero-terminated.
    entry->components = sizeof (make);
    entry->size = sizeof (make);
    entry->data = static_cast<unsigned char*> (std::malloc (sizeof (make))); // freed by the entry's default allocator
    std::memcpy (entry->data, make, sizeof (make));
    // The directory holds its own reference by now, so this drops only the local one.
    exif_entry_unref (entry);

    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data (exif, &data, &size);
    // The block copies the bytes, so the buffer that the library allocated can be freed.
    MemoryBlock block (data, size);
    std::free (data);
    exif_data_unref (exif);
    return block;
}
} // namespace

TEST (ImageWriters, JpegDensityComesFromTheResolution)
{
    struct Case
    {
        const char* what;
        Properties properties;
        int x, y;
    };

    // A missing value falls back to 72 for its own axis, but a resY of 0 drops resX 300 as well.
    // Values act as if rounded before the range test: 0.4 becomes 0 and is refused, while 65535.4
    // becomes 65535, the most a 16-bit density holds.
    const Case cases[] = {
        { "no properties", {}, 72, 72 },
        { "resX 300, resY 0", { { "resX", 300 }, { "resY", 0 } }, 72, 72 },
        { "resX 299.6", { { "resX", 299.6 } }, 300, 72 },
        { "resX 70000", { { "resX", 70000 } }, 72, 72 },
        { "both set", { { "resX", 300 }, { "resY", 150.4 } }, 300, 150 },
        { "as text", { { "resX", "240" } }, 240, 72 },
        { "rounds to 0", { { "resX", 0.4 } }, 72, 72 },
        { "65535.4", { { "resX", 65535.4 } }, 65535, 72 },
        { "NaN", { { "resX", std::nan ("") } }, 72, 72 },
        { "infinite", { { "resY", HUGE_VAL } }, 72, 72 },
    };

    for (auto& c : cases)
    {
        SxJPEGImageFormat jpeg;
        const auto header = readJpegHeader (write (jpeg, withProperties (testImage (Image::RGB), c.properties)));
        // Unit 1 means dots per inch.
        EXPECT_EQ (header.densityUnit, 1) << c.what;
        EXPECT_EQ (header.xDensity, c.x) << c.what;
        EXPECT_EQ (header.yDensity, c.y) << c.what;
    }
}

TEST (ImageWriters, JpegMarkersAreWrittenInOrderAfterTheLibrarysOwn)
{
    // Nine markers go in and five come out, behind the JFIF marker that libjpeg writes itself.
    // Marker 1 would repeat that JFIF, marker 2 begins with Adobe, code 200 is neither APPn
    // (224-239) nor a comment (254), and 70000 bytes exceed the 65533 that fit behind a 16-bit
    // length that counts itself. Missing or unreadable data still gives a marker, with length 0.
    // JFXX is kept although it shares code 224 with two of the dropped ones.
    const auto exif = exifBlock();
    const auto oversized = std::string (70000, 'x');
    const auto image =
        withProperties (testImage (Image::ARGB), {
                                                     { "markerCount", 9 },
                                                     { "Marker0", 225 },
                                                     { "MarkerData0", blockText (exif.getData(), exif.getSize()) },
                                                     { "Marker1", 224 },
                                                     { "MarkerData1", blockText ("JFIF\0\1\2\0\0\1", 10) },
                                                     { "Marker2", 224 },
                                                     { "MarkerData2", blockText ("Adobe\0d", 7) },
                                                     { "Marker3", 227 },
                                                     { "Marker4", 226 },
                                                     { "MarkerData4", "garbage, not block text" },
                                                     { "Marker5", 254 },
                                                     { "MarkerData5", blockText ("a comment", 9) },
                                                     { "Marker6", 200 },
                                                     { "MarkerData6", blockText ("bad code", 8) },
                                                     { "Marker7", 228 },
                                                     { "MarkerData7", blockText (oversized.data(), oversized.size()) },
                                                     { "Marker8", 224 },
                                                     { "MarkerData8", blockText ("JFXX\0", 5) },
                                                 });

    SxJPEGImageFormat jpeg;
    const auto header = readJpegHeader (write (jpeg, image));
    ASSERT_EQ (header.markers.size(), 6u);

    EXPECT_EQ (header.markers[0].code, JPEG_APP0) << "the library's JFIF comes first";
    EXPECT_EQ (MemoryBlock (header.markers[0].data.getData(), 5), MemoryBlock ("JFIF\0", 5));
    EXPECT_EQ (header.markers[1].code, 225);
    EXPECT_EQ (header.markers[1].data, exif);
    EXPECT_EQ (header.markers[2].code, 227);
    EXPECT_EQ (header.markers[2].data.getSize(), 0u) << "no MarkerData";
    EXPECT_EQ (header.markers[3].code, 226);
    EXPECT_EQ (header.markers[3].data.getSize(), 0u) << "data that is not block text";
    EXPECT_EQ (header.markers[4].code, JPEG_COM);
    EXPECT_EQ (header.markers[4].data, MemoryBlock ("a comment", 9));
    EXPECT_EQ (header.markers[5].code, 224);
    EXPECT_EQ (header.markers[5].data, MemoryBlock ("JFXX\0", 5));

    SxJPEGImageFormat again;
    const auto none = readJpegHeader (
        write (again, withProperties (testImage (Image::RGB), { { "markerCount", -3 }, { "Marker0", 225 } })));
    // The one marker is libjpeg's JFIF; a negative count adds none, though Marker0 is set.
    EXPECT_EQ (none.markers.size(), 1u);
}

TEST (ImageWriters, JpegQualityFollowsTheStockRule)
{
    SxJPEGImageFormat byDefault;
    EXPECT_EQ (readJpegHeader (write (byDefault, testImage (Image::RGB))).quantTables, libjpegTables (85));
    EXPECT_FLOAT_EQ (byDefault.getQuality(), 0.85f);

    // Quality is a fraction times 100, rounded and held to 1-100: 0.926 gives 93, 0.004 gives 0.4
    // and so the lowest 1, and 3.0 gives 100.
    for (auto [quality, expected] : { std::pair { 0.5f, 50 }, { 0.004f, 1 }, { 0.926f, 93 }, { 3.0f, 100 } })
    {
        SxJPEGImageFormat jpeg;
        jpeg.setQuality (quality);
        EXPECT_EQ (readJpegHeader (write (jpeg, testImage (Image::RGB))).quantTables, libjpegTables (expected))
            << quality;
    }
}

TEST (ImageWriters, PixelsMatchTheStockWriters)
{
    for (auto pixelFormat : { Image::RGB, Image::ARGB })
    {
        // 37 x 23 is no multiple of a JPEG block, so the partial blocks at the right and bottom
        // edges are compared too.
        const auto image = testImage (pixelFormat, 37, 23);

        // -1 asks for the default quality.
        for (float quality : { -1.0f, 0.3f, 0.97f })
        {
            JPEGImageFormat stock;
            SxJPEGImageFormat ours;
            stock.setQuality (quality);
            ours.setQuality (quality);
            // One reader decodes both files, so a difference can come only from the writers. The
            // temporaries from write() live until loadFrom returns.
            const auto expected =
                SxImageFormatRegistry::loadFrom (write (stock, image).getData(), write (stock, image).getSize());
            const auto bytes = write (ours, image);
            EXPECT_TRUE (samePixels (SxImageFormatRegistry::loadFrom (bytes.getData(), bytes.getSize()), expected))
                << "JPEG quality " << quality << " format " << (int) pixelFormat;
        }

        PNGImageFormat stock;
        SxPNGImageFormat ours;
        const auto stockBytes = write (stock, image), ourBytes = write (ours, image);
        const auto expected = SxImageFormatRegistry::loadFrom (stockBytes.getData(), stockBytes.getSize());
        const auto decoded = SxImageFormatRegistry::loadFrom (ourBytes.getData(), ourBytes.getSize());
        EXPECT_TRUE (samePixels (decoded, expected)) << "PNG format " << (int) pixelFormat;
        EXPECT_EQ (readPngFacts (ourBytes).colourType, readPngFacts (stockBytes).colourType);
    }
}

TEST (ImageWriters, PngPhysicalSizeComesFromTheResolution)
{
    struct Case
    {
        const char* what;
        Properties properties;
        uint32 x, y;
    };

    // pHYs counts pixels per metre, so a value is divided by 0.0254: 72 gives 2834.6, rounded to
    // 2835, and 150 gives 5905.5, rounded to 5906. The division comes before the rounding, as
    // 299.6 gives 11795 and not the 11811 of 300. A resX of 0 drops resY 300 too, and 1.0e30 does
    // not fit the 4-byte field.
    const Case cases[] = {
        { "default", {}, 2835, 2835 },
        { "resX 299.6", { { "resX", 299.6 } }, 11795, 2835 },
        { "resX 300, resY 150", { { "resX", 300 }, { "resY", 150 } }, 11811, 5906 },
        { "resX 0", { { "resX", 0 }, { "resY", 300 } }, 2835, 2835 },
        { "resY negative", { { "resY", -5 } }, 2835, 2835 },
        { "NaN", { { "resX", std::nan ("") } }, 2835, 2835 },
        { "beyond the chunk", { { "resX", 1.0e30 } }, 2835, 2835 },
    };

    for (auto& c : cases)
    {
        SxPNGImageFormat png;
        const auto facts = readPngFacts (write (png, withProperties (testImage (Image::ARGB), c.properties)));
        EXPECT_EQ (facts.unit, 1) << c.what;
        EXPECT_EQ (facts.xPerUnit, c.x) << c.what;
        EXPECT_EQ (facts.yPerUnit, c.y) << c.what;
        // Type 6 is RGB with alpha; 2, below, is RGB alone.
        EXPECT_EQ (facts.colourType, 6) << c.what;
    }

    SxPNGImageFormat png;
    EXPECT_EQ (readPngFacts (write (png, testImage (Image::RGB))).colourType, 2);

    // Single-channel images are written from their colours (the stock writer reads past them).
    const auto mask = testImage (Image::SingleChannel);
    const auto bytes = write (png, mask);
    const auto decoded = SxImageFormatRegistry::loadFrom (bytes.getData(), bytes.getSize());
    ASSERT_EQ (decoded.getBounds(), mask.getBounds());

    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            ASSERT_EQ (decoded.getPixelAt (x, y).getAlpha(), mask.getPixelAt (x, y).getAlpha()) << x << ", " << y;
}

TEST (ImageWriters, FailedWritesReturnFalseAndKeepWhatWasWritten)
{
    const auto image = testImage (Image::ARGB, 300, 200);

    for (auto* name : { "PNG", "JPEG" })
    {
        MemoryOutputStream full;
        ASSERT_TRUE (SxImageFormatRegistry::writeImage (image, full, name));

        // Breaks the write at once, near the start, half way and one byte short; the last case is
        // noticed only if the end of the output is checked too.
        for (size_t limit : { (size_t) 0, (size_t) 10, (size_t) 500, full.getDataSize() / 2, full.getDataSize() - 1 })
        {
            LimitedOutputStream out (limit);
            EXPECT_FALSE (SxImageFormatRegistry::writeImage (image, out, name)) << name << " limit " << limit;
            // Encoding the same image gives the same bytes, so what got through must be a prefix
            // of the full file.
            EXPECT_EQ (std::memcmp (out.written.getData(), full.getData(), out.written.getDataSize()), 0)
                << name << ": the stream keeps the bytes before the failure";
        }
    }

    MemoryOutputStream out;
    EXPECT_FALSE (SxImageFormatRegistry::writeImage (Image(), out, "PNG"));
    EXPECT_FALSE (SxImageFormatRegistry::writeImage (Image(), out, "JPEG"));
    EXPECT_FALSE (SxImageFormatRegistry::writeImage (image, out, "TIFF"));
}

TEST (ImageWriters, ExifAndResolutionSurviveARealPhotoThumbnail)
{
    const auto photo = SxImageFormatRegistry::loadFrom (tessaly::test::getPhoto ("fruits.jpg"));
    ASSERT_TRUE (photo.isValid());
    // Brings the longer side to 400 pixels.
    const auto scale = 400.0f / (float) jmax (photo.getWidth(), photo.getHeight());
    auto thumbnail = photo.rescaled (roundToInt ((float) photo.getWidth() * scale),
                                     roundToInt ((float) photo.getHeight() * scale), Graphics::highResamplingQuality);

    const auto exif = exifBlock();
    // Set on the thumbnail itself, after the scaling has made a new image.
    thumbnail.getProperties()->set ("resX", 299.6);
    thumbnail.getProperties()->set ("markerCount", 1);
    thumbnail.getProperties()->set ("Marker0", 225);
    thumbnail.getProperties()->set ("MarkerData0", exif.toBase64Encoding());

    MemoryOutputStream out;
    ASSERT_TRUE (SxImageFormatRegistry::writeImage (thumbnail, out, "JPEG"));
    const auto bytes = out.getMemoryBlock();

    const auto header = readJpegHeader (bytes);
    EXPECT_EQ (header.densityUnit, 1);
    EXPECT_EQ (header.xDensity, 300);
    EXPECT_EQ (header.yDensity, 72);
    // libjpeg's JFIF and the EXIF block.
    ASSERT_EQ (header.markers.size(), 2u);
    EXPECT_EQ (header.markers[1].data, exif);

    // The EXIF library finds the block in the file and reads its tag.
    auto* read =
        exif_data_new_from_data (static_cast<const unsigned char*> (bytes.getData()), (unsigned int) bytes.getSize());
    ASSERT_NE (read, nullptr);
    auto* make = exif_content_get_entry (read->ifd[EXIF_IFD_0], EXIF_TAG_MAKE);
    ASSERT_NE (make, nullptr);
    // The tag was stored with its closing zero, so it reads as a C string.
    EXPECT_STREQ (reinterpret_cast<const char*> (make->data), "Tessaly Test");
    exif_data_unref (read);

    const auto file = tessaly::test::getOutputFolder().getChildFile ("image-writers-thumbnail.jpg");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    writeImageForReview (SxImageFormatRegistry::loadFrom (file), "image-writers-thumbnail.png");
}

// The writer unpremultiplies rows in bands before the encoder reads them: the file must be what the encoder
// makes from each pixel's own colour, on any number of threads, for clear, opaque and translucent pixels.
TEST (ImageWritersThreads, JpegRowsMadeSideBySideGiveTheBytesOfPixelByPixelRows)
{
    Image image (Image::ARGB, 333, 517, true, SoftwareImageType());
    Random random (37);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // About a quarter of the pixels are clear, a quarter opaque and the rest of random
            // alpha.
            const int pick = random.nextInt (4);
            const auto alpha = (uint8) (pick == 0 ? 0 : pick == 1 ? 255 : random.nextInt (256));
            image.setPixelAt (
                x, y,
                Colour ((uint8) random.nextInt (256), (uint8) ((x * 3 + y) & 255), (uint8) ((x ^ y) & 255), alpha));
        }

    SxJPEGImageFormat::WriteSettings settings;
    // Must match setQuality (0.92f) below, or the quantisation tables would differ.
    settings.quality = 92;
    const Image::BitmapData pixels (image, Image::BitmapData::readOnly);
    MemoryOutputStream expected;
    // The reference path: the callback fills one row at a time with 3 bytes per pixel, from
    // colours that getPixelColour has unpremultiplied one by one.
    ASSERT_TRUE (SxJPEGImageFormat::writeRows (expected, image.getWidth(), image.getHeight(), settings,
                                               [&] (int y, uint8* rgb)
                                               {
                                                   for (int x = 0; x < image.getWidth(); ++x)
                                                   {
                                                       const auto colour = pixels.getPixelColour (x, y);
                                                       *rgb++ = colour.getRed();
                                                       *rgb++ = colour.getGreen();
                                                       *rgb++ = colour.getBlue();
                                                   }
                                               }));

    // 517 rows divide evenly by neither 2 nor 15, so the rows cannot be shared out equally.
    for (int threads : { 1, 2, 15 })
    {
        setParallelRowThreadLimit (threads);
        SxJPEGImageFormat jpeg;
        jpeg.setQuality (0.92f);
        const auto bytes = write (jpeg, image);
        // The limit outlives the writer, so it goes back to 0 before anything else runs.
        setParallelRowThreadLimit (0);
        EXPECT_TRUE (bytes == expected.getMemoryBlock()) << threads << " threads";
    }
}
