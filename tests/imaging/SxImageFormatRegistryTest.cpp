// The image-format registry, the raw "JRA" format and the JPEG decoder.

#include "ImageFormatTestUtils.h"
#include "imaging/RAWJuceImageFormat.h"
#include "imaging/SxGIFImageFormat.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPNGImageFormat.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <gif_lib.h>
#include <zlib.h>

using namespace juce;
using namespace tessaly::test;

namespace
{
// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// write the caller gets whatever had been written.
MemoryBlock encode (ImageFileFormat& format, const Image& image)
{
    MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// Every channel depends on the position, so swapped rows, columns or channels change the result.
// The casts wrap on larger images: red is 240 at x = 6 and 24 at x = 7.
Image gradient (Image::PixelFormat pixelFormat, int width, int height)
{
    // The software type keeps the pixels in ordinary memory, whatever the platform's native image
    // type is.
    Image image (pixelFormat, width, height, true, SoftwareImageType());

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              Colour ((uint8) (x * 40), (uint8) (y * 60), (uint8) (x * y * 9), (uint8) (255 - x * 30)));

    return image;
}

/** A greyscale JPEG written straight with libjpeg (JUCE's writer only writes colour). */
MemoryBlock greyJpeg (int width, int height)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and may replace it as the data grows,
    // so buffer and size are only final after jpeg_finish_compress.
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Derives its settings from in_color_space, which therefore has to be set first.
    jpeg_set_defaults (&info);
    jpeg_start_compress (&info, TRUE);
    std::vector<unsigned char> row ((size_t) width);

    while (info.next_scanline < info.image_height)
    {
        // Runs from black to white across the row: for width 13, x = 6 gives 1530 / 12 = 127 and x
        // = 12 gives 255. The jmax avoids dividing by zero at width 1.
        for (int x = 0; x < width; ++x)
            row[(size_t) x] = (unsigned char) ((x * 255) / jmax (1, width - 1));

        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    // Destroying the compressor does not release the output buffer, so it is copied here and then
    // freed by hand.
    MemoryBlock result (buffer, size);
    std::free (buffer);
    return result;
}

const unsigned char gif1x1[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };

// Three signature bytes and three little-endian 32-bit integers make 15 bytes. Sizes are not
// checked, so tests can also build headers with impossible ones.
MemoryBlock jraHeader (int width, int height, int alphaFlag)
{
    MemoryOutputStream out;
    out.write ("JRA", 3);
    out.writeInt (width);
    out.writeInt (height);
    out.writeInt (alphaFlag);
    return out.getMemoryBlock();
}
} // namespace

TEST (SxImageFormatRegistry, FindsEachFormatAndRestoresThePosition)
{
    PNGImageFormat png;
    SxJPEGImageFormat jpeg;
    RAWJuceImageFormat jra;
    const auto image = gradient (Image::ARGB, 6, 4);

    struct Case
    {
        const char* expected;
        MemoryBlock bytes;
    };

    // The nameless cases are a signature cut one byte short, no data at all and plain text; the
    // search must answer null for them.
    const Case cases[] = {
        { "PNG", encode (png, image) },
        { "JPEG", encode (jpeg, image) },
        { "GIF", MemoryBlock (gif1x1, sizeof (gif1x1)) },
        { "JRA", encode (jra, image) },
        { nullptr, MemoryBlock ("JR", 2) },
        { nullptr, MemoryBlock() },
        { nullptr, MemoryBlock ("not an image at all, just some text", 35) },
    };

    EXPECT_EQ (SxImageFormatRegistry::getFormats().size(), 4);

    for (auto& c : cases)
    {
        // A prefix the question must not disturb.
        MemoryBlock data ("prefix", 6);
        data.append (c.bytes.getData(), c.bytes.getSize());
        // The stream refers to the block without copying it, so data has to outlive the stream.
        MemoryInputStream stream (data, false);
        // Starting at 6 tells apart a search that restores the position from one that merely
        // rewinds to 0.
        stream.setPosition (6);

        auto* format = SxImageFormatRegistry::findFormatForStream (stream);
        EXPECT_EQ (stream.getPosition(), 6);

        if (c.expected == nullptr)
        {
            EXPECT_EQ (format, nullptr) << c.bytes.getSize() << " bytes";
            EXPECT_FALSE (SxImageFormatRegistry::loadFrom (c.bytes.getData(), c.bytes.getSize()).isValid());
            continue;
        }

        // Stops here on null, because the next line dereferences the format.
        ASSERT_NE (format, nullptr) << c.expected;
        EXPECT_EQ (format->getFormatName(), c.expected);
        EXPECT_TRUE (SxImageFormatRegistry::loadFrom (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.expected;
    }

    // Only the name is looked at: these files need not exist, and upper case must match too.
    EXPECT_EQ (SxImageFormatRegistry::findFormatForFileExtension (File ("/x/a.JRA"))->getFormatName(), "JRA");
    EXPECT_EQ (SxImageFormatRegistry::findFormatForFileExtension (File ("/x/a.jpeg"))->getFormatName(), "JPEG");
    EXPECT_EQ (SxImageFormatRegistry::findFormatForFileExtension (File ("/x/a.txt")), nullptr);
}

TEST (RAWJuceImageFormat, WritesRowsAsHeldInMemory)
{
    RAWJuceImageFormat jra;

    struct Case
    {
        Image::PixelFormat pixelFormat;
        int width, height, alphaFlag, rowBytes;
    };

    // Rows are padded to a multiple of four bytes: three RGB pixels take 9 bytes and become 12,
    // three single-channel pixels take 3 and become 4. The alpha flag is 0 for RGB alone;
    // single-channel images carry 1.
    const Case cases[] = {
        { Image::ARGB, 2, 1, 1, 8 },
        { Image::ARGB, 3, 2, 1, 12 },
        { Image::RGB, 3, 2, 0, 12 },
        { Image::SingleChannel, 3, 2, 1, 4 },
    };

    for (auto& c : cases)
    {
        const auto image = gradient (c.pixelFormat, c.width, c.height);
        const auto bytes = encode (jra, image);

        auto expected = jraHeader (c.width, c.height, c.alphaFlag);
        const auto pixels = pixelMemoryOf (image);
        // Checks the padded size first, so that a wrong assumption about the row length is not
        // mistaken for a writer error.
        ASSERT_EQ (pixels.getSize(), (size_t) (c.rowBytes * c.height));
        expected.append (pixels.getData(), pixels.getSize());
        EXPECT_EQ (bytes, expected) << c.width << " x " << c.height << " format " << (int) c.pixelFormat;
    }

    // 2 x 1 ARGB: 15 + 8 bytes, read back byte for byte.
    const auto small = gradient (Image::ARGB, 2, 1);
    const auto bytes = encode (jra, small);
    EXPECT_EQ (bytes.getSize(), 23u);
    MemoryInputStream in (bytes, false);
    const auto read = jra.decodeImage (in);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getFormat(), Image::ARGB);
    EXPECT_EQ (pixelMemoryOf (read), pixelMemoryOf (small));

    // A clipped image is written from its own pixels only.
    const auto big = gradient (Image::ARGB, 6, 5);
    // A clipped image shares its parent's memory, where rows are 24 bytes apart although its own
    // take 16. Its copy has rows of its own, so equal output means the writer skipped the parent's
    // other pixels.
    const auto clipped = big.getClippedImage ({ 2, 3, 4, 2 });
    EXPECT_EQ (encode (jra, clipped), encode (jra, clipped.createCopy()));

    // A null image still gives a complete header, with zero sides and the alpha flag set.
    EXPECT_EQ (encode (jra, Image()), jraHeader (0, 0, 1));
}

TEST (RAWJuceImageFormat, ReadsShortAndBadFiles)
{
    RAWJuceImageFormat jra;
    auto decode = [&] (const MemoryBlock& bytes)
    {
        MemoryInputStream in (bytes, false);
        return jra.decodeImage (in);
    };

    EXPECT_FALSE (decode (jraHeader (2, 1, 1)).isValid()) << "header only";
    EXPECT_FALSE (decode (MemoryBlock ("JR", 2)).isValid());

    // Covers zero and negative sides as well as products too large for an int: 65536 x 65536 is
    // 2^32, which is 0 in 32 bits, and 2^30 x 2 is 2^31.
    for (auto [width, height] :
         { std::pair { 0, 4 }, { 4, 0 }, { -1, 4 }, { 4, -5 }, { 65536, 65536 }, { 1 << 30, 2 } })
        EXPECT_FALSE (decode (jraHeader (width, height, 1)).isValid()) << width << " x " << height;

    for (int alphaFlag : { 0, 1 })
    {
        // The header promises 2 x 2 pixels but only 6 bytes follow. Unlike a file with a header
        // alone, this one must still give an image.
        auto bytes = jraHeader (2, 2, alphaFlag);
        const uint32 firstPixel = 0x80402010;
        bytes.append (&firstPixel, 4);
        bytes.append ("\x01\x02", 2);

        const auto image = decode (bytes);
        ASSERT_TRUE (image.isValid());
        const auto pixels = pixelMemoryOf (image);
        // The integer lies in memory lowest byte first, as 10 20 40 80, followed by the two single
        // bytes; the missing ten must read as zero. Both flags need 16 bytes: an ARGB row is 2 x
        // 4, and an RGB row is 2 x 3 = 6 padded to 8.
        const unsigned char expected[16] = { 0x10, 0x20, 0x40, 0x80, 1, 2 };
        EXPECT_EQ (pixels, MemoryBlock (expected, sizeof (expected))) << "alpha flag " << alphaFlag;
    }
}

TEST (RAWJuceImageFormat, StopsAtTheFirstFailedWrite)
{
    RAWJuceImageFormat jra;
    const auto image = gradient (Image::ARGB, 4, 4);

    // The complete file takes 15 + 64 = 79 bytes. The limits fall inside and just after the
    // signature, after the width, inside the alpha flag, after the header and one byte before the
    // end.
    for (size_t limit : { 0, 2, 3, 7, 14, 15, 78 })
    {
        LimitedOutputStream out (limit);
        EXPECT_FALSE (jra.writeImageToStream (image, out)) << limit;
        EXPECT_LE (out.written.getDataSize(), limit);
    }

    // Exactly enough room must succeed, which shows that the failures above come from the limit.
    LimitedOutputStream exact (15 + 64);
    EXPECT_TRUE (jra.writeImageToStream (image, exact));
}

TEST (SxJPEGImageFormat, DecodesColourAndGreyAsTheStockDecoder)
{
    JPEGImageFormat stock;
    SxJPEGImageFormat ours;

    // Neither 17 x 9 nor 13 x 7 is a multiple of the 8-pixel JPEG block, so the partly used blocks
    // at the right and bottom edges are compared too.
    const MemoryBlock inputs[] = { encode (stock, gradient (Image::RGB, 17, 9)), greyJpeg (13, 7) };

    for (auto& bytes : inputs)
    {
        MemoryInputStream a (bytes, false), b (bytes, false);
        const auto expected = stock.decodeImage (a);
        const auto decoded = ours.decodeImage (b);
        ASSERT_TRUE (decoded.isValid());
        // Holds for the grey input as well: one channel in the file still becomes an RGB image.
        EXPECT_EQ (decoded.getFormat(), Image::RGB);
        EXPECT_TRUE (samePixels (decoded, expected));
    }
}

TEST (SxJPEGImageFormat, CorruptDataGivesTheNullImage)
{
    JPEGImageFormat stock;
    SxJPEGImageFormat ours;
    const auto good = encode (stock, gradient (Image::RGB, 40, 30));

    for (size_t length : { (size_t) 0, (size_t) 2, (size_t) 20, (size_t) 100, good.getSize() / 2 })
    {
        MemoryInputStream in (good.getData(), length, false);
        const auto image = ours.decodeImage (in);
        // A JPEG cut off in its image data may still be decoded with the rest filled in, so both
        // results are accepted, but an image must have its full width.
        EXPECT_TRUE (! image.isValid() || image.getWidth() == 40) << length;
    }

    // Garbage after a valid start of image marker.
    MemoryBlock garbage (good.getData(), 2);
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    Random random (7);

    for (int i = 0; i < 500; ++i)
        garbage.append ("\xff\xc0\x00\x11\x08\xff\xff\xff\xff" + (random.nextInt (9)), 1);

    MemoryInputStream in (garbage, false);
    EXPECT_FALSE (ours.decodeImage (in).isValid());
}

namespace
{
/** A PNG that is only a signature and a header chunk (with a correct CRC) of the given size. */
MemoryBlock pngHeaderOnly (uint32 width, uint32 height)
{
    MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    // Four bytes of chunk type and 13 of data; the last three keep their zeros.
    unsigned char chunk[17] = { 'I', 'H', 'D', 'R' };
    auto putBigEndian = [] (unsigned char* at, uint32 v)
    {
        at[0] = (unsigned char) (v >> 24), at[1] = (unsigned char) (v >> 16), at[2] = (unsigned char) (v >> 8),
        at[3] = (unsigned char) v;
    };
    putBigEndian (chunk + 4, width);
    putBigEndian (chunk + 8, height);
    chunk[12] = 8; // bit depth
    chunk[13] = 6; // RGBA
    // The length counts the data alone, whereas the CRC below covers type and data, hence 13 here
    // and 17 there. With the signature the result is 8 + 4 + 17 + 4 = 33 bytes.
    out.writeIntBigEndian (13);
    out.write (chunk, 17);
    out.writeIntBigEndian ((int) crc32 (0, chunk, 17));
    return out.getMemoryBlock();
}
} // namespace

TEST (SxPNGImageFormat, DecodesAsTheStockDecoder)
{
    // The stock decoder's result serves as the reference, for the pixel format as well as the
    // pixels.
    PNGImageFormat stock;
    SxPNGImageFormat ours;

    // The stock writer reads past single-channel rows, so only its colour formats serve here.
    for (auto pixelFormat : { Image::RGB, Image::ARGB })
    {
        const auto bytes = encode (stock, gradient (pixelFormat, 19, 7));
        MemoryInputStream a (bytes, false), b (bytes, false);
        const auto expected = stock.decodeImage (a);
        const auto decoded = ours.decodeImage (b);
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getFormat(), expected.getFormat());
        EXPECT_TRUE (samePixels (decoded, expected)) << "format " << (int) pixelFormat;
    }
}

TEST (SxPNGImageFormat, RefusesCorruptAndHugeFiles)
{
    PNGImageFormat stock;
    SxPNGImageFormat ours;
    const auto good = encode (stock, gradient (Image::ARGB, 30, 20));

    auto decode = [&] (const MemoryBlock& bytes)
    {
        MemoryInputStream in (bytes, false);
        return ours.decodeImage (in);
    };

    // 8 bytes are the signature alone and 33 end right after the header chunk. The closing chunk
    // takes 12 bytes, so cutting 13 also damages the chunk before it.
    for (size_t length : { (size_t) 0, (size_t) 8, (size_t) 33, good.getSize() / 2, good.getSize() - 13 })
        EXPECT_FALSE (decode (MemoryBlock (good.getData(), length)).isValid()) << length << " bytes";

    MemoryBlock flipped (good);
    // Flips a single bit in the middle of the file and leaves the length as it was.
    flipped[good.getSize() / 2] = (char) (flipped[good.getSize() / 2] ^ 0x40);
    EXPECT_FALSE (decode (flipped).isValid()) << "CRC or data error";

    // The header is well formed but asks for 10^10 pixels. The 20 x 10 one below has an ordinary
    // size, so there the missing image data is the reason for refusal.
    EXPECT_FALSE (decode (pngHeaderOnly (100000, 100000)).isValid());
    EXPECT_FALSE (decode (pngHeaderOnly (20, 10)).isValid()) << "no image data";
}

namespace
{
/** A GIF written by giflib itself: index (x + 2y) mod 4 at each pixel, optionally interlaced, with
    colour 3 transparent when asked. */
MemoryBlock gifOf (int width, int height, bool interlaced, bool transparent)
{
    MemoryOutputStream out;
    int error = 0;
    // The first argument comes back in the callback as UserData. The callback returns the count of
    // bytes it took, and giflib treats a smaller count, here 0, as a write error.
    auto* gif = EGifOpen (
        &out,
        [] (GifFileType* f, const GifByteType* data, int length)
        { return static_cast<MemoryOutputStream*> (f->UserData)->write (data, (size_t) length) ? length : 0; },
        &error);
    const GifColorType palette[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 9, 9, 9 } };
    // giflib wants a colour count that is a power of two. The map is a separate allocation and is
    // freed at the end, after the file is closed.
    auto* map = GifMakeMapObject (4, palette);
    // Must come before the screen descriptor, because that call writes the version into the file.
    // Transparency needs the 89a version.
    EGifSetGifVersion (gif, true);
    EGifPutScreenDesc (gif, width, height, 2, 0, map);

    if (transparent)
    {
        // The first byte switches transparency on and the last names colour 3. The extension
        // applies to the image that follows, so it is written before the image descriptor.
        const GifByteType control[4] = { 1, 0, 0, 3 };
        EGifPutExtension (gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }

    EGifPutImageDesc (gif, 0, 0, width, height, interlaced, nullptr);
    // giflib stores lines in the order they are handed over, so the loop itself must follow the
    // interlace order. For height 11 the passes bring rows 0 8, then 4, then 2 6 10, then 1 3 5 7
    // 9.
    const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
    std::vector<GifPixelType> row ((size_t) width);

    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
        {
            for (int x = 0; x < width; ++x)
                row[(size_t) x] = (GifPixelType) ((x + 2 * y) % 4);

            EGifPutLine (gif, row.data(), width);
        }

    // Closing writes the end of the file, so the bytes are collected only after it.
    EGifCloseFile (gif, &error);
    GifFreeMapObject (map);
    return out.getMemoryBlock();
}
} // namespace

TEST (SxGIFImageFormat, DecodesTheFirstImage)
{
    SxGIFImageFormat format;
    const Colour palette[4] = { Colour (255, 0, 0), Colour (0, 255, 0), Colour (0, 0, 255), Colour (9, 9, 9) };

    for (bool interlaced : { false, true })
    {
        for (bool transparent : { false, true })
        {
            // Eleven rows give every interlace pass at least one row, with uneven numbers per
            // pass.
            const auto bytes = gifOf (7, 11, interlaced, transparent);
            MemoryInputStream in (bytes, false);
            const auto image = format.decodeImage (in);
            ASSERT_EQ (image.getBounds(), Rectangle<int> (0, 0, 7, 11));
            EXPECT_EQ (image.getFormat(), transparent ? Image::ARGB : Image::RGB);

            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 7; ++x)
                {
                    const int index = (x + 2 * y) % 4;
                    // Transparent pixels must be black with alpha 0, not the palette's colour 3
                    // with its alpha removed.
                    const auto expected = (transparent && index == 3) ? Colours::transparentBlack : palette[index];
                    ASSERT_EQ (image.getPixelAt (x, y), expected)
                        << x << ", " << y << (interlaced ? " interlaced" : "");
                }
        }
    }

    const MemoryBlock tiny (gif1x1, sizeof (gif1x1));
    MemoryInputStream in (tiny, false);
    const auto image = format.decodeImage (in);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (SxGIFImageFormat, ChecksTheImageSizeAndSurvivesDamage)
{
    SxGIFImageFormat gif;
    auto decode = [&] (const MemoryBlock& bytes)
    {
        MemoryInputStream in (bytes, false);
        return gif.decodeImage (in);
    };

    const MemoryBlock tiny (gif1x1, sizeof (gif1x1));
    // The untouched file must decode, so that the refusal below can be put down to the changed
    // sides.
    ASSERT_TRUE (decode (tiny).isValid());

    // The image descriptor's sides say 65535 x 65535.
    MemoryBlock huge (tiny);
    for (int i : { 32, 33, 34, 35 })
        huge[(size_t) i] = (char) 0xff;
    EXPECT_FALSE (decode (huge).isValid());

    const auto good = gifOf (40, 30, true, true);

    Random random (5);

    for (int i = 0; i < 400; ++i)
    {
        // The + 1 lets the length reach the full size, so undamaged files occur too, as does an
        // empty one.
        MemoryBlock damaged (good.getData(), (size_t) random.nextInt ((int) good.getSize() + 1));

        if (damaged.getSize() > 0 && random.nextBool())
        {
            const auto at = (size_t) random.nextInt ((int) damaged.getSize());
            // Flips one bit, in about half of the files that are not empty; the others are only
            // cut short.
            damaged[at] = (char) (damaged[at] ^ (1 << random.nextInt (8)));
        }

        const auto image = decode (damaged);
        // Any outcome within the pixel limit passes, and a null image counts as 0 x 0. The cast
        // comes before the multiplication so that large sides cannot overflow an int.
        EXPECT_LE ((int64) image.getWidth() * image.getHeight(), SxImageRgbaBytes::maxPixelCount);
    }
}
