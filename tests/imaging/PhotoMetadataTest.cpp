// Document resolution and the camera's EXIF block as read from photo files.

#include "imaging/PhotoMetadata.h"

#include "harness/TestHarness.h"
#include "PhotoFixtures.h"

#include <gtest/gtest.h>

namespace fx = tessaly::test::fixtures;

namespace
{
// Creates the folder first, since a fresh temporary home need not have one. The write is checked
// with EXPECT because an ASSERT can't be used in a function that returns a value. Using a name
// twice replaces the earlier content.
juce::File writeMetadataFile (const juce::String& name, const fx::Bytes& bytes)
{
    auto file = tessaly::test::getTemporaryHome().getChildFile ("metadata").getChildFile (name);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

// Low byte first, to match the "II" byte order mark: 0x011a goes in as 1a 01. The casts drop the
// higher bits.
void put16 (fx::Bytes& b, int v) { b.insert (b.end(), { (juce::uint8) v, (juce::uint8) (v >> 8) }); }

void put32 (fx::Bytes& b, juce::uint32 v)
{
    b.insert (b.end(), { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16), (juce::uint8) (v >> 24) });
}

/** An APP1 EXIF block (little endian) with IFD0 XResolution, YResolution (x / 1 and y / 1) and the unit. */
fx::Bytes exifWithResolution (juce::uint32 x, juce::uint32 y, int unit)
{
    // Offsets count from the first 'I', not from "Exif", so the 8 at the end places IFD0 right
    // after the TIFF header. Two bytes of entry count, three entries of 12 bytes and a four-byte
    // link give 8 + 2 + 36 + 4 = 50 for the first rational.
    fx::Bytes b { 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0 };
    put16 (b, 3);
    // Tag, type, count, value or offset (from the TIFF header); the rationals follow the IFD at 50.
    put16 (b, 0x011a), put16 (b, 5), put32 (b, 1), put32 (b, 50);
    // One rational takes eight bytes, so the second one starts at 50 + 8 = 58. Adding an entry to
    // the IFD would move both offsets by 12.
    put16 (b, 0x011b), put16 (b, 5), put32 (b, 1), put32 (b, 58);
    // A single 16-bit value sits in the entry itself. Little endian puts it in the first two of
    // the four bytes, so put32 writes it correctly.
    put16 (b, 0x0128), put16 (b, 3), put32 (b, 1), put32 (b, (juce::uint32) unit);
    // Link to the next IFD; zero ends the chain.
    put32 (b, 0);
    put32 (b, x), put32 (b, 1), put32 (b, y), put32 (b, 1);
    return b;
}

fx::Raster smallRaster() { return fx::blocks(); }
} // namespace

TEST (PhotoMetadata, SharedPhotosGiveTheirResolution)
{
    const struct
    {
        const char* photo;
        float dpi;
    } cases[] = {
        { "plant.jpg", 300.0f },    { "retina.jpg", 150.0f }, { "building.jpg", 96.0f },
        { "rocket.jpg", 72.0f },    { "color.png", 72.0f }, // a PNG without pHYs
        { "coffee.png", 96.012f },                          // pHYs 3780 per metre
        { "truncated.jpg", 72.0f },
    };

    for (const auto& c : cases)
    {
        const auto metadata = PhotoMetadata::readFromFile (tessaly::test::getPhoto (c.photo));
        // The tolerance is tight enough to tell 96.012 from 96: a reader that rounded the PNG
        // value to whole dpi would be off by 0.012 and fail.
        EXPECT_NEAR (metadata.horizontalResolution, c.dpi, 0.01f) << c.photo;
        EXPECT_NEAR (metadata.verticalResolution, c.dpi, 0.01f) << c.photo;
    }
}

TEST (PhotoMetadata, ExifBlockIsKeptByteForByte)
{
    const auto file = tessaly::test::getPhoto ("hubble_deep_field.jpg");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    // The APP1 segment as the file holds it: its length field counts itself and the payload.
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    size_t at = 0;
    // Compares six bytes with memcmp because the signature contains nulls. The bound keeps the
    // comparison inside the file.
    while (at + 6 < bytes.getSize() && std::memcmp (data + at, "Exif\0\0", 6) != 0)
        ++at;
    // Marker and length take the four bytes before the signature, so this must hold before data[at
    // - 4] is read.
    ASSERT_GE (at, 4u);
    ASSERT_EQ (data[at - 4], 0xff);
    ASSERT_EQ (data[at - 3], 0xe1);
    // JPEG lengths are big endian, whatever byte order the EXIF data uses. A field of 00 10 means
    // 16, which leaves 14 bytes of payload.
    const size_t length = (size_t) ((data[at - 2] << 8) | data[at - 1]) - 2;

    const auto metadata = PhotoMetadata::readFromFile (file);
    ASSERT_TRUE (metadata.hasCameraMetadata());
    // The expected block starts at the "Exif" signature, so the six signature bytes belong to
    // exifBlock, while marker and length don't.
    EXPECT_EQ (metadata.exifBlock, juce::MemoryBlock (data + at, length));

    EXPECT_FALSE (PhotoMetadata::readFromFile (tessaly::test::getPhoto ("rocket.jpg")).hasCameraMetadata());
}

TEST (PhotoMetadata, StatedResolutionsByFormatAndUnit)
{
    const auto raster = smallRaster();

    // Unit 1 is per inch, 2 per centimetre and 0 only a ratio. 100 per centimetre becomes 100 x
    // 2.54 = 254 dpi. A zero density falls back to 72 for its own axis and leaves the other as
    // stated.
    const auto jpeg = [&] (int unit, int x, int y, fx::Bytes app1 = {})
    {
        fx::JpegOptions options;
        options.densityUnit = unit;
        options.xDensity = x;
        options.yDensity = y;
        options.app1 = std::move (app1);
        return fx::writeJpeg (raster, options);
    };
    // Unit 1 is per metre: 11811 x 0.0254 = 299.9994 dpi. Unit 0 gives only the pixel shape, so 3
    // to 2 must not be taken for a resolution.
    const auto png = [&] (int unit, juce::uint32 x, juce::uint32 y)
    {
        fx::PngOptions options;
        options.physUnit = unit;
        options.xPixelsPerUnit = x;
        options.yPixelsPerUnit = y;
        return fx::writePng (raster, options);
    };
    // Unit 2 is per inch and 3 per centimetre, so 10 becomes 25.4 dpi. As with JPEG, each axis is
    // judged alone: -5 turns into 72 while the 90 beside it stays.
    const auto tiff = [&] (int unit, float x, float y)
    {
        fx::TiffOptions options;
        options.resolutionUnit = unit;
        options.xResolution = x;
        options.yResolution = y;
        return fx::writeTiff (raster, options);
    };

    const struct
    {
        const char* name;
        fx::Bytes bytes;
        float x, y;
    } cases[] = {
        { "jfif-inch.jpg", jpeg (1, 300, 150), 300.0f, 150.0f },
        { "jfif-cm.jpg", jpeg (2, 100, 50), 254.0f, 127.0f },
        { "jfif-zero.jpg", jpeg (1, 0, 200), 72.0f, 200.0f },
        // An aspect ratio only: the EXIF resolution counts, else 72.
        { "jfif-aspect-exif.jpg", jpeg (0, 1, 1, exifWithResolution (240, 180, 2)), 240.0f, 180.0f },
        { "jfif-aspect-exif-cm.jpg", jpeg (0, 1, 1, exifWithResolution (100, 100, 3)), 254.0f, 254.0f },
        { "jfif-aspect.jpg", jpeg (0, 1, 1), 72.0f, 72.0f },
        // JFIF density first.
        { "jfif-over-exif.jpg", jpeg (1, 120, 120, exifWithResolution (600, 600, 2)), 120.0f, 120.0f },
        { "phys-metre.png", png (1, 11811, 5906), 300.0f, 150.0f },
        { "phys-aspect.png", png (0, 3, 2), 72.0f, 72.0f },
        { "tiff-inch.tif", tiff (2, 200.0f, 100.0f), 200.0f, 100.0f },
        { "tiff-cm.tif", tiff (3, 10.0f, 20.0f), 25.4f, 50.8f },
        { "tiff-none.tif", tiff (0, 0, 0), 72.0f, 72.0f },
        { "tiff-negative.tif", tiff (2, -5.0f, 90.0f), 72.0f, 90.0f },
    };

    for (const auto& c : cases)
    {
        const auto metadata = PhotoMetadata::readFromFile (writeMetadataFile (c.name, c.bytes));
        // Wider than for the shared photos, since whole pixels per metre can't express each dpi
        // exactly: 5906 x 0.0254 = 150.0124.
        EXPECT_NEAR (metadata.horizontalResolution, c.x, 0.05f) << c.name;
        EXPECT_NEAR (metadata.verticalResolution, c.y, 0.05f) << c.name;
    }
}

TEST (PhotoMetadata, UnreadableExifAndBadFilesGiveNoMetadata)
{
    fx::JpegOptions garbage;
    // The signature is valid but "ZZ" is neither of the TIFF byte order marks "II" and "MM". A
    // reader that looked only at the signature would keep this block.
    garbage.app1 = { 'E', 'x', 'i', 'f', 0, 0, 'Z', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const auto withGarbage =
        PhotoMetadata::readFromFile (writeMetadataFile ("bad-exif.jpg", fx::writeJpeg (smallRaster(), garbage)));
    EXPECT_FALSE (withGarbage.hasCameraMetadata());
    EXPECT_EQ (withGarbage.horizontalResolution, 72.0f);

    // A JPEG whose segment length runs past the end, a folder and a missing file.
    const fx::Bytes cut { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xf0, 'E', 'x', 'i', 'f', 0, 0 };
    // The folder exists but can't be read as a file, and nothing creates missing.jpg inside it. In
    // the cut JPEG the length ff f0 claims 65520 bytes, though only six follow it.
    const auto folder = tessaly::test::getTemporaryHome().getChildFile ("metadata-folder");
    folder.createDirectory();

    for (const auto& file : { writeMetadataFile ("cut.jpg", cut), folder, folder.getChildFile ("missing.jpg") })
    {
        const auto metadata = PhotoMetadata::readFromFile (file);
        EXPECT_FALSE (metadata.hasCameraMetadata()) << file.getFileName();
        EXPECT_EQ (metadata.horizontalResolution, 72.0f) << file.getFileName();
        EXPECT_EQ (metadata.verticalResolution, 72.0f) << file.getFileName();
    }
}
