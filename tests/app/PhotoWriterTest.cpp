// The photo writer: every format read back with its own library (libjpeg, libpng, libtiff, openjp2)
// and the EXIF with libexif.

#include "app/PhotoWriter.h"
#include "imaging/PhotoMetadata.h"
#include "imaging/PlatformBitmap.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace juce;
using namespace tessaly::test;
using Format = PhotoWriter::Format;

namespace
{
/** Straight RGBA pixels as a decoder gives them, row by row, 4 bytes a pixel. */
struct Decoded
{
    // A reader that cannot open its file leaves the size at 0, which the size checks in the tests
    // then report.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // Dots per inch whatever unit the file uses; 0 stands for no resolution in a unit the reader
    // knows.
    double dpiX = 0, dpiY = 0;
    MemoryBlock exif; // APP1 form, for libexif
    // The extra sample starts at -1 because 0 is itself a valid value of that TIFF tag.
    int tiffCompression = 0, tiffExtraSample = -1;

    const std::uint8_t* pixel (int x, int y) const
    {
        // No range check: x and y must lie inside the picture. At width 203, pixel (5, 2) starts
        // at byte (2 * 203 + 5) * 4 = 1644.
        return rgba.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
    }
};

/** The source render: plant.jpg with a transparent square and a half-transparent band. */
SxImageRef<SxImageRgbaBytes> makeRender()
{
    auto image = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto ("plant.jpg").getFullPathName()));

    // An empty reference tells the caller that the photo did not load; the tests assert on it
    // before using the render.
    if (image == nullptr)
        return {};

    // Pixels are stored as alpha, red, green, blue. Only the alpha byte is cleared, so the colours
    // under the transparent square remain and a writer that drops or premultiplies them is
    // noticed.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image->getRow (y)[x * 4] = 0;

    // Rows 100 to 109 get alpha 128 over the whole width; the format test samples this band at
    // (300, 105).
    for (int y = 100; y < 110; ++y)
        for (int x = 0; x < image->width; ++x)
            image->getRow (y)[x * 4] = 128;

    return image;
}

MemoryBlock withExifPrefix (const void* data, size_t size)
{
    // The length is given because the prefix ends in two zero bytes, which a length taken from the
    // text would miss.
    MemoryBlock block ("Exif\0\0", 6);
    block.append (data, size);
    return block;
}

Decoded readJpeg (const MemoryBlock& bytes)
{
    Decoded d;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    // The error handler has to be in place before the decompressor is created, since creation can
    // already report errors through it.
    info.err = jpeg_std_error (&errors);
    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());
    // This must come before the header is read, or libjpeg skips the APP1 markers. The limit of
    // 0xffff keeps even the longest marker whole.
    jpeg_save_markers (&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header (&info, TRUE);
    // Reading the header sets the default output colour space, so the choice of RGB goes between
    // that call and the start of decompression.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);
    d.width = (int) info.output_width, d.height = (int) info.output_height;
    // Unit 1 is dots per inch. Any other unit leaves 0, so a file written with the wrong unit
    // fails the resolution check.
    d.dpiX = info.density_unit == 1 ? info.X_density : 0;
    d.dpiY = info.density_unit == 1 ? info.Y_density : 0;

    // APP1 is also used for other data, so the prefix decides. The length is tested first to keep
    // the comparison inside the marker; if several match, the last one wins.
    for (auto* m = info.marker_list; m != nullptr; m = m->next)
        if (m->data_length > 6 && std::memcmp (m->data, "Exif\0\0", 6) == 0)
            d.exif = MemoryBlock (m->data, m->data_length);

    d.rgba.resize ((size_t) d.width * (size_t) d.height * 4);
    std::vector<std::uint8_t> row ((size_t) d.width * 3);

    while (info.output_scanline < info.output_height)
    {
        // The row number is taken before the read, because jpeg_read_scanlines advances
        // output_scanline.
        const auto y = info.output_scanline;
        JSAMPROW rows[] = { row.data() };
        jpeg_read_scanlines (&info, rows, 1);

        for (int x = 0; x < d.width; ++x)
        {
            auto* out = d.rgba.data() + ((size_t) y * (size_t) d.width + (size_t) x) * 4;
            std::memcpy (out, row.data() + x * 3, 3);
            // JPEG has no alpha, so every pixel comes back opaque.
            out[3] = 255;
        }
    }

    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);
    return d;
}

Decoded readPng (const MemoryBlock& bytes)
{
    Decoded d;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&image, bytes.getData(), bytes.getSize()) == 0)
        return d;

    // The format has to be set before PNG_IMAGE_SIZE is used, since the size follows from it: RGBA
    // takes 4 bytes a pixel, whatever the file stores.
    image.format = PNG_FORMAT_RGBA;
    d.width = (int) image.width, d.height = (int) image.height;
    d.rgba.resize (PNG_IMAGE_SIZE (image));
    png_image_finish_read (&image, nullptr, d.rgba.data(), 0, nullptr);

    // The chunks the simplified reader does not give.
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // This second pass starts again at the first byte. The stream refers to the block without
    // copying it, so the block has to outlive the reading.
    MemoryInputStream input (bytes, false);
    png_set_read_fn (png, &input,
                     [] (png_structp p, png_bytep data, png_size_t length)
                     { static_cast<InputStream*> (png_get_io_ptr (p))->read (data, (int) length); });
    // Reads the chunks that stand before the image data, so resolution and EXIF are found only if
    // they were written there.
    png_read_info (png, info);
    png_uint_32 x = 0, y = 0;
    int unit = 0;

    // PNG stores whole pixels per metre: 300 dpi becomes 11811, which reads back as 11811 * 0.0254
    // = 299.9994.
    if (png_get_pHYs (png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
        d.dpiX = x * 0.0254, d.dpiY = y * 0.0254;

    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;

    // The chunk holds the bare TIFF structure; with the prefix added, exifTagsOf can read it just
    // like a JPEG's block.
    if (png_get_eXIf_1 (png, info, &exifSize, &exif) != 0)
        d.exif = withExifPrefix (exif, exifSize);

    png_destroy_read_struct (&png, &info, nullptr);
    return d;
}

/** The file through libtiff; the EXIF directory comes back as an APP1 block made by libexif. */
Decoded readTiff (const File& file, std::map<String, String>& exifTags)
{
    Decoded d;
    auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");

    if (tiff == nullptr)
        return d;

    // TIFFGetField takes untyped pointers, so each variable must have exactly the width libtiff
    // writes for its tag: 32 bits for the sizes, 16 for the codes, float for the resolutions.
    std::uint32_t w = 0, h = 0;
    std::uint16_t compression = 0, unit = 0, extraCount = 0;
    std::uint16_t* extra = nullptr;
    float xr = 0, yr = 0;
    TIFFGetField (tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField (tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField (tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField (tiff, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField (tiff, TIFFTAG_YRESOLUTION, &yr);
    TIFFGetField (tiff, TIFFTAG_RESOLUTIONUNIT, &unit);

    // The array belongs to libtiff, so the value is copied while the file is open. Any count other
    // than one leaves -1.
    if (TIFFGetField (tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 0 && extraCount == 1)
        d.tiffExtraSample = extra[0];

    d.width = (int) w, d.height = (int) h, d.tiffCompression = compression;
    d.dpiX = unit == RESUNIT_INCH ? xr : 0, d.dpiY = unit == RESUNIT_INCH ? yr : 0;

    // Scanlines as stored: libtiff's RGBA reader would premultiply unassociated alpha.
    std::uint16_t samples = 0;
    TIFFGetField (tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    std::vector<std::uint8_t> row ((size_t) TIFFScanlineSize (tiff));
    // Starting from 255 makes a file with three samples come out opaque, as its alpha bytes are
    // never written below.
    d.rgba.assign ((size_t) w * h * 4, 255);

    for (std::uint32_t y = 0; y < h && samples >= 3; ++y)
    {
        TIFFReadScanline (tiff, row.data(), y, 0);

        // The samples of a pixel lie side by side: with four of them, pixel 2 starts at byte 8 of
        // the row. Samples beyond the fourth are ignored.
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < std::min<int> (samples, 4); ++c)
                d.rgba[((size_t) y * w + x) * 4 + (size_t) c] = row[(size_t) x * samples + (size_t) c];
    }

    // Date and orientation are in the main directory, so they have to be read before
    // TIFFReadEXIFDirectory makes the EXIF directory the current one.
    char* text = nullptr;

    if (TIFFGetField (tiff, TIFFTAG_DATETIME, &text) != 0)
        exifTags["DateTime"] = text;

    // The variable for the resolution unit is used again here; its first value has already gone
    // into the dpi fields.
    if (TIFFGetField (tiff, TIFFTAG_ORIENTATION, &unit) != 0)
        exifTags["Orientation"] = String (unit);

    std::uint64_t exifOffset = 0;

    // Both steps must succeed: the file names an EXIF directory, and libtiff can switch to it.
    // From then on TIFFGetField answers from that directory.
    if (TIFFGetField (tiff, TIFFTAG_EXIFIFD, &exifOffset) != 0 && TIFFReadEXIFDirectory (tiff, exifOffset) != 0)
    {
        std::uint8_t* version = nullptr;
        std::uint16_t colourSpace = 0;
        std::uint32_t pixels = 0;

        // The version is four characters with no closing zero, hence the fixed length.
        if (TIFFGetField (tiff, EXIFTAG_EXIFVERSION, &version) != 0)
            exifTags["ExifVersion"] = String::fromUTF8 (reinterpret_cast<const char*> (version), 4);

        if (TIFFGetField (tiff, EXIFTAG_COLORSPACE, &colourSpace) != 0)
            exifTags["ColorSpace"] = String (colourSpace);

        if (TIFFGetField (tiff, EXIFTAG_PIXELXDIMENSION, &pixels) != 0)
            exifTags["PixelXDimension"] = String (pixels);

        if (TIFFGetField (tiff, EXIFTAG_PIXELYDIMENSION, &pixels) != 0)
            exifTags["PixelYDimension"] = String (pixels);
    }

    TIFFClose (tiff);
    return d;
}

/** Box type and content of every top-level box, and those inside "jp2h" and "res ". */
std::map<std::string, MemoryBlock> jp2Boxes (const MemoryBlock& bytes)
{
    std::map<std::string, MemoryBlock> boxes;
    // A std::function rather than a plain lambda, because the walk calls itself for nested boxes.
    const std::function<void (const std::uint8_t*, size_t)> walk = [&] (const std::uint8_t* p, size_t size)
    {
        size_t at = 0;

        while (at + 8 <= size)
        {
            // The length counts the 8 header bytes too: a box with 10 bytes of content has length
            // 18, and the next one starts 18 bytes on.
            const auto length = (size_t) ByteOrder::bigEndianInt (p + at);
            const std::string type (reinterpret_cast<const char*> (p + at + 4), 4);

            // A length below 8 or past the end stops the walk at this level; boxes found so far
            // stay in the map.
            if (length < 8 || at + length > size)
                return;

            // The map has one entry for each type, so a later box replaces an earlier one of the
            // same type, at whatever depth.
            boxes[type] = MemoryBlock (p + at + 8, length - 8);

            // These two hold boxes themselves; the resolution read later lies in "resd", inside
            // "res ", inside "jp2h".
            if (type == "jp2h" || type == "res ")
                walk (p + at + 8, length - 8);

            at += length;
        }
    };

    walk (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    return boxes;
}

Decoded readJpeg2000 (const File& file)
{
    Decoded d;
    auto* codec = opj_create_decompress (OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters (&parameters);
    opj_setup_decoder (codec, &parameters);
    auto* stream = opj_stream_create_default_file_stream (file.getFullPathName().toRawUTF8(), OPJ_TRUE);
    opj_image_t* image = nullptr;

    // The order is fixed by the library, and the chain stops at the first failure. The size then
    // stays 0, while the clean-up below still runs.
    if (opj_read_header (stream, codec, &image) && opj_decode (codec, stream, image) &&
        opj_end_decompress (codec, stream))
    {
        d.width = (int) image->comps[0].w, d.height = (int) image->comps[0].h;
        d.rgba.assign ((size_t) d.width * (size_t) d.height * 4, 255);

        // openjp2 gives each component as its own plane of integers, so the four planes are woven
        // into RGBA here. Without a fourth plane, alpha stays at 255.
        for (size_t i = 0; i < (size_t) d.width * (size_t) d.height; ++i)
            for (OPJ_UINT32 c = 0; c < std::min<OPJ_UINT32> (image->numcomps, 4); ++c)
                d.rgba[i * 4 + c] = (std::uint8_t) image->comps[c].data[i];
    }

    // The image is still null if the header could not be read.
    if (image != nullptr)
        opj_image_destroy (image);

    opj_stream_destroy (stream);
    opj_destroy_codec (codec);

    // Resolution and EXIF are taken from the boxes themselves, so the file is loaded a second time
    // as plain bytes.
    MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto boxes = jp2Boxes (bytes);

    if (boxes.count ("resd") != 0 && boxes["resd"].getSize() == 10)
    {
        const auto* r = static_cast<const std::uint8_t*> (boxes["resd"].getData());
        // Each resolution is numerator / denominator * 10^exponent in points per metre, and 0.0254
        // turns it into dpi: 11811 / 1 * 10^0 gives 299.9994. The exponent is signed, so byte 0xff
        // means -1.
        const auto value = [] (const std::uint8_t* n, const std::uint8_t* dd, std::int8_t e) {
            return ByteOrder::bigEndianShort (n) / (double) ByteOrder::bigEndianShort (dd) * std::pow (10.0, e) *
                   0.0254;
        };
        // The vertical resolution comes first in the box, with its exponent at byte 8; the
        // horizontal one follows at byte 4, with its exponent at byte 9.
        d.dpiY = value (r, r + 2, (std::int8_t) r[8]);
        d.dpiX = value (r + 4, r + 6, (std::int8_t) r[9]);
    }

    // The first 16 bytes of the box identify its content and the TIFF structure follows. The size
    // test makes sure that both parts are there.
    if (boxes.count ("uuid") != 0 && boxes["uuid"].getSize() > 16 &&
        std::memcmp (boxes["uuid"].getData(), "JpgTiffExif->JP2", 16) == 0)
        d.exif = withExifPrefix (static_cast<const char*> (boxes["uuid"].getData()) + 16, boxes["uuid"].getSize() - 16);

    return d;
}

/** The tags the test asks for, read with libexif from an APP1 block. */
std::map<String, String> exifTagsOf (const MemoryBlock& app1)
{
    std::map<String, String> tags;
    auto* data =
        exif_data_new_from_data (static_cast<const unsigned char*> (app1.getData()), (unsigned int) app1.getSize());

    // With no tags in the map, the format test sees "(none)" for each of them.
    if (data == nullptr)
        return tags;

    const auto read = [&] (ExifIfd ifd, ExifTag tag, const char* name)
    {
        if (auto* entry = exif_content_get_entry (data->ifd[ifd], tag))
        {
            // libexif keeps the values in the block's own byte order, so numbers can be read only
            // with that order at hand.
            const auto order = exif_data_get_byte_order (data);

            // Pixel dimensions may be stored as short or long, so both are read as numbers. Other
            // formats are taken as text that ends at a zero or at the entry's size, whichever
            // comes first.
            if (entry->format == EXIF_FORMAT_SHORT)
                tags[name] = String (exif_get_short (entry->data, order));
            else if (entry->format == EXIF_FORMAT_LONG)
                tags[name] = String (exif_get_long (entry->data, order));
            else
                tags[name] =
                    String::fromUTF8 (reinterpret_cast<const char*> (entry->data),
                                      (int) strnlen (reinterpret_cast<const char*> (entry->data), entry->size));
        }
    };

    read (EXIF_IFD_0, EXIF_TAG_DATE_TIME, "DateTime");
    read (EXIF_IFD_0, EXIF_TAG_ORIENTATION, "Orientation");
    read (EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, "ExifVersion");
    read (EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, "ColorSpace");
    read (EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, "PixelXDimension");
    read (EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, "PixelYDimension");
    exif_data_unref (data);
    return tags;
}

class PhotoWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new, empty folder, which the test of failed writes relies on when it
        // counts the files left behind.
        folder = getTemporaryHome().getChildFile ("photo-writer").getNonexistentSibling();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    File folder;
};
} // namespace

//==============================================================================
TEST_F (PhotoWriterTest, EveryFormatKeepsResolutionExifAndItsAlphaRule)
{
    auto render = makeRender();
    ASSERT_NE (render, nullptr);
    const auto bitmap = PlatformBitmap::copyOf (*render);
    // Resolution and EXIF come from two different photos, so pixel dimensions that match the
    // render cannot simply have been carried over from the EXIF block.
    const auto plant = PhotoMetadata::readFromFile (getPhoto ("plant.jpg"));
    const auto hubble = PhotoMetadata::readFromFile (getPhoto ("hubble_deep_field.jpg"));
    ASSERT_EQ (plant.horizontalResolution, 300.0f);
    ASSERT_TRUE (hubble.hasCameraMetadata());

    struct Case
    {
        const char* name;
        Format format;
        bool keepsAlpha, lossless;
    };

    const Case cases[] = {
        { "out.JPEG", Format::jpeg, false, false },  { "out.jpg", Format::jpeg, false, false },
        { "out.png", Format::png, true, true },      { "out.tiff", Format::tiff, true, true },
        { "out.jp2", Format::jpeg2000, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhotoWriter::Options options;
        options.format = c.format;
        // At quality 1 JPEG 2000 has to be lossless, as its case compares every byte. JPEG is
        // lossy at any quality and gets a tolerance instead.
        options.quality = c.format == Format::jpeg2000 ? 1.0f : 0.9f;
        options.resolutionX = plant.horizontalResolution;
        options.resolutionY = plant.verticalResolution;
        options.exif = hubble.exifBlock;

        const auto file = folder.getChildFile (c.name);
        const auto result = PhotoWriter::write (bitmap, file, options);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        std::map<String, String> tiffTags;
        // The reader follows the format, not the extension. Only the TIFF reader returns its tags
        // directly; the others leave an EXIF block to be parsed.
        const auto decoded = c.format == Format::jpeg   ? readJpeg (bytes)
                             : c.format == Format::png  ? readPng (bytes)
                             : c.format == Format::tiff ? readTiff (file, tiffTags)
                                                        : readJpeg2000 (file);

        ASSERT_EQ (decoded.width, render->width);
        ASSERT_EQ (decoded.height, render->height);
        // The tolerance leaves room for formats that store whole pixels per metre, where 300 dpi
        // comes back as 299.9994.
        EXPECT_NEAR (decoded.dpiX, 300.0, 0.01);
        EXPECT_NEAR (decoded.dpiY, 300.0, 0.01);

        // A fully transparent pixel, a half-transparent one and an opaque one.
        for (const auto& [x, y] : { std::pair (5, 5), std::pair (300, 105), std::pair (300, 200) })
        {
            const auto* in = render->getRow (y) + x * 4;
            const auto* out = decoded.pixel (x, y);

            if (c.keepsAlpha)
            {
                // The render has alpha first and the decoded pixel has it last. Colours are
                // compared even where alpha is 0, so they must be stored straight.
                EXPECT_EQ (out[3], in[0]);
                EXPECT_EQ (out[0], in[1]);
                EXPECT_EQ (out[1], in[2]);
                EXPECT_EQ (out[2], in[3]);
            }
            else
            {
                // JPEG has to show the picture over white: colour 100 with alpha 128 becomes
                // (12800 + 32385) / 255 = 177, and alpha 0 becomes 255. The tolerance of 10 is for
                // the compression loss.
                const auto overWhite = [&] (int colour) { return (colour * in[0] + 255 * (255 - in[0])) / 255; };
                EXPECT_NEAR (out[0], overWhite (in[1]), 10) << x << ", " << y;
                EXPECT_NEAR (out[1], overWhite (in[2]), 10) << x << ", " << y;
                EXPECT_NEAR (out[2], overWhite (in[3]), 10) << x << ", " << y;
            }
        }

        if (c.lossless)
        {
            // The whole render, reordered from alpha first to alpha last, as the readers return
            // it.
            const std::vector<std::uint8_t> expected = [&]
            {
                std::vector<std::uint8_t> rgba;

                for (int y = 0; y < render->height; ++y)
                    for (int x = 0; x < render->width; ++x)
                    {
                        const auto* p = render->getRow (y) + x * 4;
                        rgba.insert (rgba.end(), { p[1], p[2], p[3], p[0] });
                    }

                return rgba;
            }();
            // Compared as one bool, so a mismatch does not print pixel values.
            EXPECT_TRUE (decoded.rgba == expected);
        }

        if (c.format == Format::tiff)
        {
            EXPECT_EQ (decoded.tiffCompression, COMPRESSION_LZW);
            // Unassociated means straight alpha; a reader would otherwise take the colours as
            // already multiplied.
            EXPECT_EQ (decoded.tiffExtraSample, EXTRASAMPLE_UNASSALPHA);
        }

        const auto tags = c.format == Format::tiff ? tiffTags : exifTagsOf (decoded.exif);
        // A missing tag becomes a visible text, so the failure message names it instead of at()
        // throwing.
        const auto tag = [&] (const char* name) { return tags.count (name) != 0 ? tags.at (name) : String ("(none)"); };
        EXPECT_EQ (tag ("DateTime"), "2012-09-17T15:53:45-04:00");
        EXPECT_EQ (tag ("ExifVersion"), "0220");
        EXPECT_EQ (tag ("ColorSpace"), "1");
        EXPECT_EQ (tag ("Orientation"), "1");
        // The dimensions must be those of the written picture, not those in the block handed to
        // the writer.
        EXPECT_EQ (tag ("PixelXDimension"), String (render->width));
        EXPECT_EQ (tag ("PixelYDimension"), String (render->height));
    }
}

TEST_F (PhotoWriterTest, JpegQualityGivesLibjpegsTablesAndJpeg2000QualityGivesSize)
{
    auto render = makeRender();
    ASSERT_NE (render, nullptr);
    const auto bitmap = PlatformBitmap::copyOf (*render);

    // libjpeg's own tables at 80.
    PhotoWriter::Options jpeg;
    jpeg.quality = 0.8f;
    MemoryBlock bytes;
    ASSERT_TRUE (PhotoWriter::encode (bitmap, jpeg, bytes).wasOk());

    // The tables belong to the libjpeg struct and go when it is destroyed, so their values are
    // copied out. Unused slots are null and are skipped.
    const auto tablesOf = [] (jpeg_decompress_struct& info)
    {
        std::vector<std::vector<UINT16>> tables;

        for (auto* table : info.quant_tbl_ptrs)
            if (table != nullptr)
                tables.emplace_back (std::begin (table->quantval), std::end (table->quantval));

        return tables;
    };

    jpeg_error_mgr errors {};
    jpeg_decompress_struct read {};
    read.err = jpeg_std_error (&errors);
    jpeg_create_decompress (&read);
    jpeg_mem_src (&read, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());
    // The header is enough: quantisation tables stand before the first scan, so no pixel needs
    // decoding.
    jpeg_read_header (&read, TRUE);
    const auto written = tablesOf (read);
    jpeg_destroy_decompress (&read);

    // This compressor never starts. Setting defaults and quality already fills its tables, which
    // is all the comparison needs.
    jpeg_compress_struct reference {};
    reference.err = jpeg_std_error (&errors);
    jpeg_create_compress (&reference);
    reference.in_color_space = JCS_RGB;
    reference.input_components = 3;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, because the defaults would reset it.
    jpeg_set_defaults (&reference);
    jpeg_set_quality (&reference, 80, TRUE);
    std::vector<std::vector<UINT16>> expected;

    for (auto* table : reference.quant_tbl_ptrs)
        if (table != nullptr)
            expected.emplace_back (std::begin (table->quantval), std::end (table->quantval));

    jpeg_destroy_compress (&reference);
    EXPECT_EQ (written, expected);

    // JPEG 2000: a lower quality is a smaller file, both decode at full size.
    std::vector<size_t> sizes;

    // The lower quality goes first, so sizes[0] belongs to 0.5 and sizes[1] to 0.9.
    for (const float quality : { 0.5f, 0.9f })
    {
        PhotoWriter::Options options;
        options.format = Format::jpeg2000;
        options.quality = quality;
        const auto file = folder.getChildFile ("q" + String (quality) + ".jp2");
        ASSERT_TRUE (PhotoWriter::write (bitmap, file, options).wasOk());
        EXPECT_EQ (readJpeg2000 (file).width, render->width);
        sizes.push_back ((size_t) file.getSize());
    }

    EXPECT_LT (sizes[0], sizes[1]);
    EXPECT_LT (PhotoWriter::jpeg2000TargetPsnr (0.5f), PhotoWriter::jpeg2000TargetPsnr (0.9f));
}

TEST_F (PhotoWriterTest, AStraightAlphaPngComesBackByteForByte)
{
    const auto source = getPhoto ("chicky_512.png");
    auto image = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (source.getFullPathName()));
    ASSERT_NE (image, nullptr);

    PhotoWriter::Options options;
    options.format = Format::png;
    MemoryBlock bytes, original;
    ASSERT_TRUE (PhotoWriter::encode (PlatformBitmap::copyOf (*image), options, bytes).wasOk());
    ASSERT_TRUE (source.loadFileAsData (original));

    // Both files go through the same reader, so it is the decoded pixels that must agree;
    // compression and chunks may differ.
    const auto written = readPng (bytes), expected = readPng (original);
    // Without this check two failed reads would compare as equal, both being empty.
    ASSERT_EQ (written.width, 512);
    EXPECT_TRUE (written.rgba == expected.rgba);
}

TEST_F (PhotoWriterTest, AnUnreadableExifBlockIsLeftOutAndTheNameTableDecidesHostFormats)
{
    auto render = makeRender();
    ASSERT_NE (render, nullptr);
    PhotoWriter::Options options;
    // The 40 bytes are the 6 of the prefix, 33 of text and the closing zero: a valid prefix with
    // nothing readable behind it.
    options.exif = MemoryBlock ("Exif\0\0garbage that is no TIFF structure", 40);

    for (const auto format : { Format::jpeg, Format::png, Format::tiff, Format::jpeg2000 })
    {
        options.format = format;
        MemoryBlock bytes;
        // A bad EXIF block must not cost the user the picture: the encode still succeeds in every
        // format.
        EXPECT_TRUE (PhotoWriter::encode (PlatformBitmap::copyOf (*render), options, bytes).wasOk());
        EXPECT_GT (bytes.getSize(), 1000u);
    }

    EXPECT_TRUE (PhotoWriter::rewriteExif (options.exif, 10, 10).isEmpty());
    // Encodes once more as JPEG and reads it back, to see that no EXIF marker was written, rather
    // than an empty or damaged one.
    EXPECT_TRUE (readJpeg (
                     [&]
                     {
                         MemoryBlock b;
                         options.format = Format::jpeg;
                         PhotoWriter::encode (PlatformBitmap::copyOf (*render), options, b);
                         return b;
                     }())
                     .exif.isEmpty());

    struct Name
    {
        const char* path;
        // No value means that the path is not expected to name a host format.
        std::optional<Format> format;
    };

    for (const auto& n :
         { Name { "/p/a.JPG", Format::jpeg }, Name { "/p/a.jpeg", Format::jpeg }, Name { "/p/a.tif", Format::tiff },
           Name { "/p/a.TIFF", Format::tiff }, Name { "/p/a.png", std::nullopt }, Name { "/p/a", std::nullopt } })
    {
        // Starts at a format that no row expects as its result, so a call that returns true
        // without setting it is noticed.
        Format format = Format::png;
        EXPECT_EQ (PhotoWriter::formatForHostPath (n.path, format), n.format.has_value()) << n.path;

        if (n.format)
        {
            EXPECT_EQ (format, *n.format) << n.path;
        }
    }
}

TEST_F (PhotoWriterTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    auto render = makeRender();
    ASSERT_NE (render, nullptr);
    const auto target = folder.getChildFile ("keep.jpg");
    // The old text is the witness: if a failed write touched the target, its content would change.
    ASSERT_TRUE (target.replaceWithText ("old photo"));

    // A read-only folder: the temporary cannot be made.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    const auto result = PhotoWriter::write (PlatformBitmap::copyOf (*render), target, {});
    // The rights are restored before any check, so that TearDown can delete the folder even when
    // an expectation fails.
    chmod (folder.getFullPathName().toRawUTF8(), 0755);

    if (geteuid() != 0) // root writes into read-only folders
    {
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (target.getFileName())) << result.getErrorMessage();
    }

    // A store that fails after the encode.
    const auto failed = PhotoWriter::write (PlatformBitmap::copyOf (*render), target, {},
                                            [] (const File& file, const MemoryBlock&)
                                            { return Result::fail ("\"" + file.getFullPathName() + "\": disk full"); });
    EXPECT_TRUE (failed.failed());

    // For root the first write went through and replaced the text, so the old content can be
    // expected only for other users.
    if (geteuid() != 0)
    {
        EXPECT_EQ (target.loadFileAsString(), "old photo");
    }

    // Only keep.jpg may remain; a temporary left by either attempt would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (File::findFiles), 1);
}

TEST_F (PhotoWriterTest, NoisePixelsOfEveryRowKindMatchTheirLibrariesExactly)
{
    // Noise: LZW makes it larger than the raw pixels, so the TIFF's memory has to grow. Rows are
    // opaque, half transparent, or opaque but for one pixel at the start, middle or end.
    juce::Random random (99);
    // The fixed seed gives the same noise in every run. The raw pixels take 203 * 61 * 4 = 49532
    // bytes.
    const int width = 203, height = 61;
    SxImageRgbaBytes noise (width, height);

    for (size_t i = 0; i < (size_t) width * height * 4; ++i)
        noise.pixels[i] = (std::uint8_t) random.nextInt (256);

    // With row kinds, y % 5 chooses: 0 is opaque, 1 keeps its random alpha, and 2, 3 and 4 have
    // alpha 40 at the first, middle or last pixel only. Row 8 is kind 3, so its pixel 101 is the
    // exception.
    const auto makeOpaque = [&] (SxImageRgbaBytes& image, bool withRowKinds)
    {
        for (int y = 0; y < height; ++y)
        {
            auto* row = image.getRow (y);
            const int kind = withRowKinds ? y % 5 : 0;

            for (int x = 0; x < width; ++x)
                if (kind != 1)
                    row[x * 4] = 255;

            if (kind >= 2)
                row[(kind == 2 ? 0 : kind == 3 ? width / 2 : width - 1) * 4] = 40;
        }
    };

    // Both are copies of the same noise, so they differ only in alpha.
    SxImageRgbaBytes opaque (noise), mixed (noise);
    makeOpaque (opaque, false);
    makeOpaque (mixed, true);

    for (const auto* image : { &opaque, &mixed })
    {
        SCOPED_TRACE (image == &opaque ? "opaque" : "mixed rows");
        const auto bitmap = PlatformBitmap::copyOf (*image);

        // TIFF is lossless: the written file decodes to the pixels, straight alpha where there is any.
        PhotoWriter::Options tiff;
        tiff.format = Format::tiff;
        const auto file = folder.getChildFile ("noise.tiff");
        ASSERT_TRUE (PhotoWriter::write (bitmap, file, tiff).wasOk());
        std::map<String, String> tags;
        const auto decoded = readTiff (file, tags);
        ASSERT_EQ (decoded.width, width);
        // At least 2 bytes a pixel, 24766 in all, since noise hardly compresses; a smaller file
        // would not put the writer's memory to the test.
        ASSERT_GT (file.getSize(), (juce::int64) width * height * 2);
        std::vector<std::uint8_t> expected;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = image->getRow (y) + x * 4;
                expected.insert (expected.end(), { p[1], p[2], p[3], p[0] });
            }

        EXPECT_TRUE (decoded.rgba == expected);

        // JPEG: the same pixels as libjpeg given the rows seen over white, (c a + 255 (255 - a) + 127) / 255.
        PhotoWriter::Options jpeg;
        jpeg.quality = 0.85f;
        MemoryBlock written;
        ASSERT_TRUE (PhotoWriter::encode (bitmap, jpeg, written).wasOk());

        jpeg_error_mgr errors {};
        jpeg_compress_struct direct {};
        direct.err = jpeg_std_error (&errors);
        jpeg_create_compress (&direct);
        // A null buffer of size 0 makes libjpeg allocate the memory and enlarge it as needed; the
        // caller then has to free it.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&direct, &buffer, &size);
        direct.image_width = (JDIMENSION) width;
        direct.image_height = (JDIMENSION) height;
        direct.input_components = 3;
        direct.in_color_space = JCS_RGB;
        // The defaults overwrite the other settings, so the transform, the Huffman optimisation
        // and the quality are set after them.
        jpeg_set_defaults (&direct);
        // The transform affects the pixels, so it has to be the one the writer uses for the
        // results to match exactly.
        direct.dct_method = JDCT_FLOAT;
        direct.optimize_coding = TRUE;
        jpeg_set_quality (&direct, 85, TRUE);
        jpeg_start_compress (&direct, TRUE);
        std::vector<unsigned char> row ((size_t) width * 3);

        while (direct.next_scanline < direct.image_height)
        {
            // next_scanline moves on with each written row, so it serves as the row number and
            // ends the loop.
            const auto* p = image->getRow ((int) direct.next_scanline);

            // Adding 127 rounds to the nearest value: colour 100 with alpha 40 gives (4000 + 54825
            // + 127) / 255 = 231, where plain division would give 230.
            for (int x = 0; x < width; ++x, p += 4)
                for (int c = 0; c < 3; ++c)
                    row[(size_t) x * 3 + (size_t) c] =
                        (unsigned char) ((p[c + 1] * p[0] + 255 * (255 - p[0]) + 127) / 255);

            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&direct, rows, 1);
        }

        // Finishing writes out the last bytes and sets the final buffer and size, so the copy
        // below has to wait for it.
        jpeg_finish_compress (&direct);
        jpeg_destroy_compress (&direct);
        // The block takes its own copy, so libjpeg's buffer can be freed at once.
        const MemoryBlock library (buffer, size);
        free (buffer);

        // Pixels are compared, not files, since markers such as the resolution may differ without
        // changing the picture.
        EXPECT_TRUE (readJpeg (written).rgba == readJpeg (library).rgba);
    }
}
