/*
 * Checks that pictures given as bytes, paths and names decode to the right pixels, and that
 * choosing a file remembers its folder. In the decoding checks a raster is encoded, decoded,
 * flattened to a list of alpha, red, green, blue values and compared with a list computed straight
 * from the raster. Loaders return raw pointers, which are taken over at once with ImagePtr::adopt.
 * Some tests change state outside themselves: the stored defaults, the file chooser, the image
 * table and the resource lookup. Scope objects put back the chooser and the table and clear the
 * lookup.
 */
#include "imaging/PlatformBitmap.h"
#include "imaging/RAWJuceImageFormat.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxPhotoDecoder.h"
#include "imaging/SxUserDefaults.h"

#include "harness/TestHarness.h"
#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <stb_image.h>
#include <sys/stat.h>

namespace fx = tessaly::test::fixtures;

namespace
{
using ImagePtr = SxImageRef<SxImageRgbaBytes>;

/** The expected alpha, red, green, blue of every pixel of a raster. */
std::vector<int> expectedArgb (const fx::Raster& r, bool associatedAlpha = false)
{
    // Sixteen-bit samples are scaled with rounding, not by dropping the low byte: 32768 * 255 /
    // 65535 is 127.502 and gives 128.
    std::vector<int> out;
    const auto scale = [&] (juce::uint16 v)
    { return r.bits == 16 ? (int) std::lround (v * 255.0 / 65535.0) : (int) v; };

    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const bool grey = r.channels <= 2;
            const int alpha = r.channels == 2 ? scale (r.at (x, y, 1)) : r.channels == 4 ? scale (r.at (x, y, 3)) : 255;
            out.push_back (alpha);

            for (int c = 0; c < 3; ++c)
            {
                // Grey fills all three colours from channel 0. For associated alpha the
                // multiplication is undone on 8-bit values: 23 at alpha 200 gives 23 * 255 / 200 =
                // 29. Alpha 0 gives 0 instead of a division by zero, and a colour larger than its
                // alpha is capped at 255.
                auto v = scale (r.at (x, y, grey ? 0 : c));
                if (associatedAlpha && alpha < 255)
                    v = alpha == 0 ? 0 : std::min (255, v * 255 / alpha);
                out.push_back (v);
            }
        }

    return out;
}

// Reads width * height * 4 bytes in one run, so it relies on rows without padding. The values
// become int to match the lists computed from rasters.
std::vector<int> argbOf (const SxImageRgbaBytes& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height * 4 };
}

// The caller must adopt the returned image; a failed decode gives null and fills in the reason.
SxImageRgbaBytes* decodeBytes (const fx::Bytes& bytes, juce::String& reason)
{
    return SxPhotoDecoder::decode (bytes.data(), bytes.size(), reason);
}

/** Largest difference over all bytes; -1 when the sizes differ. */
int maxDifference (const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return -1;

    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

// EXPECT_TRUE is needed here because ASSERT_TRUE returns without a value and so fits only void
// functions. An earlier file of the same name is replaced.
juce::File writeFile (const juce::String& name, const fx::Bytes& bytes)
{
    auto file = tessaly::test::getTemporaryHome().getChildFile ("pictures").getChildFile (name);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

/** Premultiplies a raster's colour by its alpha, as an associated-alpha TIFF stores it. */
fx::Raster premultiplied (fx::Raster r)
{
    // Needs four channels. The division rounds down, so 30 at alpha 200 is stored as 23 and comes
    // back as 29; the expected pixels therefore have to be computed from this raster and not from
    // the original. The product is taken in 32 unsigned bits, which hold even 65535 * 65535.
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c)
                r.at (x, y, c) =
                    (juce::uint16) ((juce::uint32) r.at (x, y, c) * r.at (x, y, 3) / (r.bits == 16 ? 65535 : 255));
    return r;
}

// Takes samples of 0 to 255. Multiplying by 257 maps them onto 0 to 65535, and the second term
// lowers the result by at most 78, less than half a step of 257, so rounding still returns the
// first value. For example 20 becomes 5140 - 78 = 5062, which rounds back to 20, while its high
// byte alone is 19.
fx::Raster sixteenBit (fx::Raster r)
{
    r.bits = 16;
    for (auto& s : r.samples)
        s = (juce::uint16) (s * 257 - (s % 7) * 13); // low bytes that rounding must handle
    return r;
}

// Reuses red, green and blue as cyan, magenta and yellow, and replaces the alpha with black ink of
// 0, 60 and 200 in the three block columns.
fx::Raster cmykBlocks()
{
    auto r = fx::blocks (4);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            r.at (x, y, 3) = (juce::uint16) (x < 8 ? 0 : x < 16 ? 60 : 200);
    return r;
}

// Each colour is what its ink and the black let through: cyan 30 with black 60 gives red 225 * 195
// / 255 = 172. The raster holds plain ink values, so the plain and the inverted file share this
// result.
std::vector<int> plainCmykToArgb (const fx::Raster& r)
{
    std::vector<int> out;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            out.push_back (255);
            for (int c = 0; c < 3; ++c)
                out.push_back ((255 - r.at (x, y, c)) * (255 - r.at (x, y, 3)) / 255);
        }
    return out;
}

// Options without a parameter here keep their defaults, so the files get the library's density and
// no custom APP1 payload.
fx::JpegOptions jpegWith (bool progressive, bool cmyk = false, bool inverted = false, fx::Bytes icc = {},
                          int orientation = 0)
{
    fx::JpegOptions o;
    o.progressive = progressive;
    o.cmyk = cmyk;
    o.adobeInverted = inverted;
    o.iccProfile = std::move (icc);
    o.exifOrientation = orientation;
    return o;
}

fx::PngOptions pngWith (bool palette, fx::Bytes icc = {})
{
    fx::PngOptions o;
    o.palette = palette;
    o.iccProfile = std::move (icc);
    return o;
}

// expected holds alpha, red, green, blue for each pixel, row by row. tolerance is the largest
// difference allowed in one value: 0 for the lossless formats, 2 or 3 for JPEG.
struct Fixture
{
    juce::String name;
    fx::Bytes bytes;
    std::vector<int> expected;
    int tolerance;
};

/** Every fixture with the pixels it must decode to. */
std::vector<Fixture> allFixtures()
{
    const auto rgb = fx::blocks (3), rgba = fx::blocks (4), grey = fx::blocks (1), greyAlpha = fx::blocks (2);
    const auto cmyk = cmykBlocks();

    std::vector<Fixture> f;
    f.push_back ({ "baseline JPEG", fx::writeJpeg (rgb), expectedArgb (rgb), 3 });
    f.push_back ({ "progressive JPEG", fx::writeJpeg (rgb, jpegWith (true)), expectedArgb (rgb), 3 });
    f.push_back ({ "grey JPEG", fx::writeJpeg (grey), expectedArgb (grey), 2 });
    f.push_back ({ "CMYK JPEG", fx::writeJpeg (cmyk, jpegWith (false, true, false)), plainCmykToArgb (cmyk), 3 });
    f.push_back (
        { "inverted CMYK JPEG", fx::writeJpeg (cmyk, jpegWith (false, true, true)), plainCmykToArgb (cmyk), 3 });
    f.push_back ({ "8-bit PNG with alpha", fx::writePng (rgba), expectedArgb (rgba), 0 });
    // sixteenBit gives the same raster for the same input, so the file and the expected pixels
    // agree although each calls it separately.
    f.push_back ({ "16-bit PNG with alpha", fx::writePng (sixteenBit (rgba)), expectedArgb (sixteenBit (rgba)), 0 });
    f.push_back ({ "palette PNG with transparency", fx::writePng (rgba, pngWith (true)), expectedArgb (rgba), 0 });
    f.push_back ({ "grey PNG", fx::writePng (grey), expectedArgb (grey), 0 });
    f.push_back ({ "grey PNG with alpha", fx::writePng (greyAlpha), expectedArgb (greyAlpha), 0 });
    f.push_back ({ "8-bit TIFF RGB", fx::writeTiff (rgb), expectedArgb (rgb), 0 });
    f.push_back ({ "16-bit TIFF RGB", fx::writeTiff (sixteenBit (rgb)), expectedArgb (sixteenBit (rgb)), 0 });
    f.push_back ({ "8-bit TIFF RGBA unassociated", fx::writeTiff (rgba), expectedArgb (rgba), 0 });
    f.push_back (
        { "16-bit TIFF RGBA unassociated", fx::writeTiff (sixteenBit (rgba)), expectedArgb (sixteenBit (rgba)), 0 });
    // { true } sets associatedAlpha, which just labels the file; premultiplied has already changed
    // the colours.
    f.push_back ({ "8-bit TIFF RGBA associated", fx::writeTiff (premultiplied (rgba), { true }),
                   expectedArgb (premultiplied (rgba), true), 0 });
    // Widened first and multiplied afterwards, so the product is made with 16-bit precision. The
    // other order would give different samples.
    f.push_back ({ "16-bit TIFF RGBA associated", fx::writeTiff (premultiplied (sixteenBit (rgba)), { true }),
                   expectedArgb (premultiplied (sixteenBit (rgba)), true), 0 });
    f.push_back ({ "grey TIFF", fx::writeTiff (grey), expectedArgb (grey), 0 });
    f.push_back ({ "RGB PSD", fx::writePsd (rgb), expectedArgb (rgb), 0 });
    f.push_back ({ "BMP", fx::writeBmp (rgb), expectedArgb (rgb), 0 });
    return f;
}

// Adopting takes over ownership, so this works on a clone and leaves the caller's image with its
// owner.
juce::Image toJuce (const SxImageRgbaBytes& image)
{
    return SxImageRef<SxImageRgbaBytes>::adopt (image.clone())->createJuceImage();
}
} // namespace

//==============================================================================
TEST (PhotoDecoding, FixturesDecodeToTheirPixels)
{
    const auto fixtures = allFixtures();
    // A contact sheet with six cells a row, each 26 x 18 so that a 24 x 16 picture keeps a
    // one-pixel border. Adding 5 before dividing rounds the row count up: 19 fixtures need 24 / 6
    // = 4 rows.
    juce::Image sheet (juce::Image::ARGB, 26 * 6, 18 * (int) ((fixtures.size() + 5) / 6), true);
    int index = 0;

    for (const auto& f : fixtures)
    {
        SCOPED_TRACE (f.name.toStdString());
        juce::String reason;
        auto image = ImagePtr::adopt (decodeBytes (f.bytes, reason));
        // Ends the test on null, since the lines after it dereference the image.
        ASSERT_NE (image, nullptr) << reason;
        EXPECT_TRUE (reason.isEmpty());
        EXPECT_EQ (image->width, 24);
        EXPECT_EQ (image->height, 16);
        EXPECT_LE (maxDifference (argbOf (*image), f.expected), f.tolerance);

        juce::Graphics g (sheet);
        // Column and row come from the remainder and the quotient: index 7 is column 1 of row 1
        // and is drawn at (27, 19).
        g.drawImageAt (toJuce (*image), 1 + 26 * (index % 6), 1 + 18 * (index / 6));
        ++index;
    }

    // A half-transparent white pixel is straight: (A128, R255, G255, B255).
    fx::Raster white { 1, 1, 4, 8, { 255, 255, 255, 128 } };
    juce::String reason;
    auto png = ImagePtr::adopt (decodeBytes (fx::writePng (white), reason));
    ASSERT_NE (png, nullptr);
    // A decoder that multiplied the colour by alpha would give 128 in all four places.
    EXPECT_EQ (argbOf (*png), (std::vector<int> { 128, 255, 255, 255 }));

    const auto file = tessaly::test::writeImageForReview (
        sheet.rescaled (sheet.getWidth() * 4, sheet.getHeight() * 4, juce::Graphics::lowResamplingQuality),
        "decoded-fixtures.png");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (PhotoDecoding, EmbeddedProfilesConvertToSrgb)
{
    fx::Raster patch { 8, 8, 3, 8, {} };
    // The 64 equal pixels fill one 8 x 8 JPEG block, which leaves little for the compression to
    // change.
    for (int i = 0; i < 64; ++i)
        patch.samples.insert (patch.samples.end(), { 60, 160, 80 });

    const auto expected = fx::wideGamutToSrgb (60, 160, 80);
    // Guards the test itself: if the profile hardly moved the colour, a decoder that ignored it
    // would pass too.
    ASSERT_GT (std::abs (expected[0] - 60) + std::abs (expected[1] - 160), 10) << "the patch must move";

    const std::pair<const char*, fx::Bytes> files[] = {
        { "JPEG", fx::writeJpeg (patch, jpegWith (false, false, false, fx::wideGamutProfile())) },
        { "PNG", fx::writePng (patch, pngWith (false, fx::wideGamutProfile())) },
    };

    for (const auto& [what, bytes] : files)
    {
        SCOPED_TRACE (what);
        juce::String reason;
        auto image = ImagePtr::adopt (decodeBytes (bytes, reason));
        ASSERT_NE (image, nullptr);
        const auto p = argbOf (*image);
        EXPECT_EQ (p[0], 255);
        // Index 0 is the alpha, hence the shift by one. The patch has a single colour, so its
        // first pixel speaks for the rest.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (p[(size_t) c + 1], expected[(size_t) c], 2) << "channel " << c;
    }

    // A broken profile is ignored: the picture is taken as sRGB.
    auto broken = fx::wideGamutProfile();
    // Half the bytes are cut off, while the size recorded in the profile's header still names the
    // full length.
    broken.resize (broken.size() / 2);
    juce::String reason;
    auto image = ImagePtr::adopt (decodeBytes (fx::writeJpeg (patch, jpegWith (false, false, false, broken)), reason));
    ASSERT_NE (image, nullptr);
    // Compared with the raster's own numbers, so a colour shift from the damaged profile would
    // show.
    EXPECT_LE (maxDifference (argbOf (*image), expectedArgb (patch)), 3);
}

TEST (PhotoDecoding, EveryExifOrientationStandsUpright)
{
    const auto upright = fx::blocks (3);
    const auto expected = expectedArgb (upright);

    for (int orientation = 1; orientation <= 8; ++orientation)
    {
        SCOPED_TRACE (orientation);
        // For orientations 5 to 8 the stored picture is 16 x 24, so the width of 24 expected below
        // shows that the decoder swapped the sides back.
        const auto stored = fx::storedForOrientation (upright, orientation);
        // JPEG carries the orientation in an EXIF block and TIFF in its own tag, so the two take
        // different routes to the same result.
        const std::pair<const char*, fx::Bytes> files[] = {
            { "JPEG", fx::writeJpeg (stored, jpegWith (false, false, false, {}, orientation)) },
            { "TIFF", fx::writeTiff (stored, { false, orientation }) },
        };

        for (const auto& [what, bytes] : files)
        {
            juce::String reason;
            auto image = ImagePtr::adopt (decodeBytes (bytes, reason));
            ASSERT_NE (image, nullptr) << what;
            EXPECT_EQ (image->width, 24) << what;
            // The tolerance is there for JPEG. The blocks differ by far more than 3, so a wrong
            // turn cannot hide in it.
            EXPECT_LE (maxDifference (argbOf (*image), expected), 3) << what;
        }
    }
}

//==============================================================================
TEST (PhotoLoading, SharedPhotosLoadAtTheirSizes)
{
    const std::tuple<const char*, int, int> photos[] = {
        { "astronaut.png", 512, 512 },
        { "coffee.png", 600, 400 },
        { "chelsea.png", 451, 300 },
        { "color.png", 371, 370 },
        { "chicky_512.png", 512, 512 },
        { "rocket.jpg", 640, 427 },
        { "hubble_deep_field.jpg", 1000, 872 },
        { "retina.jpg", 1411, 1411 },
        { "plant.jpg", 500, 333 },
        { "fruits.jpg", 512, 480 },
        { "baboon.jpg", 512, 512 },
        { "building.jpg", 868, 600 },
    };

    for (const auto& [name, width, height] : photos)
    {
        SCOPED_TRACE (name);
        juce::String reason;
        auto image = ImagePtr::adopt (loadImageFile (tessaly::test::getPhoto (name).getFullPathName(), &reason));
        ASSERT_NE (image, nullptr) << reason;
        EXPECT_TRUE (reason.isEmpty()) << reason;
        EXPECT_EQ (image->width, width);
        EXPECT_EQ (image->height, height);
    }

    // The alpha photo equals its straight RGBA as an independent decoder reads it.
    const auto path = tessaly::test::getPhoto ("chicky_512.png").getFullPathName();
    auto chicky = ImagePtr::adopt (loadImageFile (path));
    int w = 0, h = 0, n = 0;
    // The 4 asks for red, green, blue, alpha whatever the file holds; the loop below moves alpha
    // to the front to match argbOf.
    auto* rgba = stbi_load (path.toRawUTF8(), &w, &h, &n, 4);
    ASSERT_NE (rgba, nullptr);
    std::vector<int> oracle;
    for (int i = 0; i < w * h; ++i)
        oracle.insert (oracle.end(), { rgba[i * 4 + 3], rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2] });
    stbi_image_free (rgba);
    EXPECT_EQ (argbOf (*chicky), oracle);
}

TEST (PhotoLoading, CameraRawExtensionsTakeTheRawPath)
{
    // These bytes are an ordinary JPEG. If the content chose the decoder they would load, so an
    // image without pixels shows that the extension decides, in upper, lower or mixed case. The
    // same bytes under .jpg decode further down.
    const auto jpeg = fx::writeJpeg (fx::blocks (3));

    for (auto* name : { "photo.nef", "photo.NEF", "photo.cr2", "photo.CR2", "photo.Cr2" })
    {
        SCOPED_TRACE (name);
        juce::String reason;
        auto image = ImagePtr::adopt (loadImageFile (writeFile (name, jpeg).getFullPathName(), &reason));
        ASSERT_NE (image, nullptr);
        // Empty but not null: the file could be read and its content could not be decoded.
        EXPECT_EQ (image->pixels, nullptr);
        EXPECT_EQ (image->width, 0);
        EXPECT_TRUE (reason.isNotEmpty());
    }

    auto bytesPath = ImagePtr::adopt (loadImageFile (writeFile ("photo.jpg", jpeg).getFullPathName()));
    ASSERT_NE (bytesPath, nullptr);
    EXPECT_EQ (bytesPath->width, 24);

    // A real camera file, when the environment supplies one, decodes at the full processed size.
    const auto sample = juce::SystemStats::getEnvironmentVariable ("TESSALY_RAW_SAMPLE", {});
    // Without the variable this part is skipped and the test still passes.
    if (sample.isNotEmpty())
    {
        juce::String reason;
        auto raw = ImagePtr::adopt (loadImageFile (sample, &reason));
        ASSERT_NE (raw, nullptr);
        // The product is taken in 64 bits so that a large picture cannot overflow int.
        EXPECT_GT (raw->width * (juce::int64) raw->height, 4000000) << reason;
    }
}

TEST (PhotoLoading, UnreadableAndDamagedFiles)
{
    // Two kinds of failure are told apart here: a readable file that does not decode gives an
    // empty image with a reason, while a path that cannot be read as a file gives null.
    juce::String reason;
    auto truncated =
        ImagePtr::adopt (loadImageFile (tessaly::test::getPhoto ("truncated.jpg").getFullPathName(), &reason));
    ASSERT_NE (truncated, nullptr);
    EXPECT_EQ (truncated->pixels, nullptr);
    EXPECT_EQ (reason, "damaged or incomplete");

    // Opening a fifo for reading blocks until there is a writer, and /dev/zero has no end, so a
    // loader that simply opened and read these would hang. The link adds the case in which the
    // path itself is not the device.
    const auto fifo = tessaly::test::getTemporaryHome().getChildFile ("a fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = tessaly::test::getTemporaryHome().getChildFile ("link to zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));

    for (auto path :
         { juce::String ("/no/such/photo.jpg"), juce::String(), juce::String ("/dev/zero"), fifo.getFullPathName(),
           link.getFullPathName(), tessaly::test::getTemporaryHome().getFullPathName() })
    {
        SCOPED_TRACE (path);
        // Cleared so that text left by the previous path cannot satisfy the check.
        reason = {};
        EXPECT_EQ (ImagePtr::adopt (loadImageFile (path, &reason)), nullptr);
        EXPECT_EQ (reason, "cannot be read");
    }

    // The name says JPEG and the content is plain text, so this reason has to come from looking at
    // the content.
    auto text = ImagePtr::adopt (
        loadImageFile (writeFile ("notes.jpg", { 'h', 'e', 'l', 'l', 'o', '!' }).getFullPathName(), &reason));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->pixels, nullptr);
    EXPECT_EQ (reason, "not a picture this program reads");

    // Headers that promise more pixels than the cap are refused before any allocation.
    fx::Raster tiny { 1, 1, 3, 8, { 1, 2, 3 } };
    // The sides are overwritten in the finished file. A PNG's width starts at byte 16, after the
    // 8-byte signature and the 8 bytes of chunk length and type, and its height at byte 20, both
    // high byte first; 0x4000 is 16384.
    auto huge = fx::writePng (tiny);
    const juce::uint8 side[] = { 0, 0, 0x40, 0 }; // 16384 x 16384 > 2^28 pixels
    std::copy (side, side + 4, huge.begin() + 16);
    std::copy (side, side + 4, huge.begin() + 20);
    auto fromHuge = ImagePtr::adopt (decodeBytes (huge, reason));
    EXPECT_EQ (fromHuge, nullptr);
    // The header's checksum no longer fits the patched bytes, so a decoder may report damage
    // before it looks at the size.
    EXPECT_TRUE (reason == "too large" || reason == "damaged or incomplete") << reason;

    auto bmp = fx::writeBmp (fx::blocks (3));
    // Little-endian 0x10000000, copied over the width at byte 18, while the height stays 16. That
    // makes 2^32 pixels, a count that wraps to 0 when computed in 32 bits.
    const juce::uint8 big[] = { 0, 0, 0, 0x10 }; // 2^28 x 16 pixels
    std::copy (big, big + 4, bmp.begin() + 18);
    EXPECT_EQ (ImagePtr::adopt (decodeBytes (bmp, reason)), nullptr);
}

TEST (PhotoDecoding, CutAndFlippedCopiesNeverCrash)
{
    // A constant seed gives the same flips on each run, so a failure can be repeated.
    juce::Random random (99);

    for (const auto& f : allFixtures())
    {
        SCOPED_TRACE (f.name.toStdString());

        // The cuts go from a two-byte stub to half the file. A partly decoded picture does not
        // count as success: the result must be null with a reason.
        for (auto cut : { (size_t) 2, (size_t) 9, f.bytes.size() / 3, f.bytes.size() / 2 })
        {
            const fx::Bytes part (f.bytes.begin(), f.bytes.begin() + (long) cut);
            juce::String reason;
            auto image = ImagePtr::adopt (decodeBytes (part, reason));
            EXPECT_EQ (image, nullptr) << "cut at " << cut;
            EXPECT_TRUE (reason.isNotEmpty());
        }

        for (int round = 0; round < 20; ++round)
        {
            auto flipped = f.bytes;
            // nextInt excludes its argument, so the index stays inside the file. Drawing the same
            // bit twice undoes the flip, so a round changes at most four bits.
            for (int k = 0; k < 4; ++k)
                flipped[(size_t) random.nextInt ((int) flipped.size())] ^= (juce::uint8) (1 << random.nextInt (8));

            juce::String reason;
            auto image = ImagePtr::adopt (decodeBytes (flipped, reason));
            // A flip may land in pixel data and still decode, so both outcomes are allowed, but
            // not a mix: an image comes without a reason and null comes with one. The pixels are
            // not compared.
            EXPECT_TRUE (image != nullptr ? image->width > 0 && reason.isEmpty() : reason.isNotEmpty());
        }
    }
}

//==============================================================================
TEST (PlatformBitmap, BorrowedSeesTheBufferAndKeepsItAliveCopiedDoesNot)
{
    auto image = makeSxImage<SxImageRgbaBytes> (3, 2);
    image->setPixel (0x11223344u, 0, 0);

    auto copied = PlatformBitmap::copyOf (*image);
    auto borrowed = PlatformBitmap::borrow (*image);
    // The borrowed bitmap holds the second reference; the copy holds none.
    EXPECT_EQ (image->getReferenceCount(), 2);
    // Three pixels of four bytes each.
    EXPECT_EQ (borrowed.getLineStride(), 12);
    EXPECT_TRUE (borrowed.isBorrowed());
    EXPECT_FALSE (copied.isBorrowed());

    // Written after both bitmaps were made, so the borrowed one must show the new lowest byte,
    // 0xdd, and the copy its old 0x44.
    image->setPixel (0xaabbccddu, 0, 0);
    image.reset(); // the bitmap still holds it

    EXPECT_EQ (borrowed.getPixels()[0], 0xdd);
    EXPECT_EQ (copied.getPixels()[0], 0x44);
    EXPECT_EQ (copied.getWidth(), 3);
    EXPECT_EQ (copied.getHeight(), 2);

    // The moved bitmap must keep the buffer alive on its own. Its first pixel reads dd, cc, bb, aa
    // in memory, so index 3 is 0xaa.
    auto moved = std::move (borrowed);
    EXPECT_EQ (moved.getPixels()[3], 0xaa);
}

//==============================================================================
namespace
{
// Replaces the dialog: it records what it was asked to show and returns a prepared answer. A
// default File plays the part of a cancelled dialog.
struct AnsweringChooser : ImageFileChooser
{
    juce::File chooseFile (const juce::File& startFolder, const juce::String& patterns) override
    {
        shownFolder = startFolder;
        shownPatterns = patterns;
        // What the user's choice has stored must be on disk before the call returns: checked below.
        return answer;
    }

    juce::File answer, shownFolder;
    juce::String shownPatterns;
};

// setImageFileChooser returns the chooser it replaces, and the destructor puts that one back. The
// chooser passed in must outlive this object, so a test declares it first.
struct ScopedChooser
{
    explicit ScopedChooser (ImageFileChooser& c) : previous (setImageFileChooser (&c)) {}
    ~ScopedChooser() { setImageFileChooser (previous); }
    ImageFileChooser* previous;
};
} // namespace

TEST (ChooseImageFile, StartsInTheLastFolderAndRemembersTheChoice)
{
    AnsweringChooser chooser;
    const ScopedChooser installed (chooser);
    // The defaults live in a file, so an entry from an earlier test would change the start folder.
    SxUserDefaults::getFile().deleteFile();

    const auto home = tessaly::test::getTemporaryHome();
    // The spaces and the ampersand must survive the trip into a file URL and back.
    const auto folder = home.getChildFile ("Photos with spaces & more");
    ASSERT_TRUE (folder.createDirectory());
    const auto photo = folder.getChildFile ("holiday.jpg");
    ASSERT_TRUE (photo.replaceWithText ("x"));

    // Nothing stored: the home folder.
    EXPECT_EQ (chooseImageFile(), "");
    EXPECT_EQ (chooser.shownFolder, home);
    EXPECT_TRUE (chooser.shownPatterns.contains ("*.jpg;*.JPG"));
    EXPECT_TRUE (chooser.shownPatterns.contains ("*.nef;*.NEF"));
    EXPECT_TRUE (chooser.shownPatterns.contains ("*.psd;*.PSD"));
    EXPECT_FALSE (SxUserDefaults::getFile().exists()); // cancelling stores nothing

    chooser.answer = photo;
    EXPECT_EQ (chooseImageFile(), photo.getFullPathName());
    // The folder is stored as a file URL, not as a path. The value is kept to show later that
    // cancelling does not touch it.
    const auto stored = SxUserDefaults::getString ("LastDirectory");
    EXPECT_TRUE (stored.startsWith ("file://")) << stored;
    EXPECT_TRUE (SxUserDefaults::getFile().loadFileAsString().contains ("LastDirectory"));

    chooser.answer = juce::File();
    EXPECT_EQ (chooseImageFile(), "");
    // This folder comes from the stored URL, so it checks the way back as well.
    EXPECT_EQ (chooser.shownFolder, folder);
    EXPECT_EQ (SxUserDefaults::getString ("LastDirectory"), stored); // cancelling leaves it

    // A folder that is gone, or a value that is not a file URL, starts at home again.
    for (auto* value : { "file:///no/such/folder", "http://example.com/", "not a url" })
    {
        // answer is still the empty file, so each call below counts as cancelled and just the
        // folder it shows matters.
        ASSERT_TRUE (SxUserDefaults::setString ("LastDirectory", value));
        chooseImageFile();
        EXPECT_EQ (chooser.shownFolder, home) << value;
    }
}

//==============================================================================
namespace
{
fx::Bytes solidPng (juce::uint16 red, juce::uint16 green, juce::uint16 blue)
{
    fx::Raster r { 2, 2, 3, 8, {} };
    for (int i = 0; i < 4; ++i)
        r.samples.insert (r.samples.end(), { red, green, blue });
    return fx::writePng (r);
}

// Takes over the image and releases it on return. Null gives 0, which cannot pass for one of the
// expected colours, as those have an alpha of 0xff.
juce::uint32 firstPixel (SxImageRgbaBytes* image)
{
    const auto owned = ImagePtr::adopt (image);
    return owned != nullptr ? owned->getPixel (0, 0) : 0;
}

/** Installs registered images and a named-resource lookup for one test. */
struct ScopedNamedImages
{
    // After the swap the parameter holds the table that was in place before, which is kept for the
    // destructor. The lookup captures this, so the object must stay where it was built. It returns
    // pointers into resources, which is not changed while installed.
    ScopedNamedImages (EmbeddedImageTable table, std::map<std::string, fx::Bytes> resourcesToServe)
        : resources (std::move (resourcesToServe))
    {
        std::swap (embeddedImageTable(), table);
        saved = std::move (table);
        setNamedResourceLookup (
            [this] (const char* name, int& size) -> const void*
            {
                const auto found = resources.find (name);
                if (found == resources.end())
                    return nullptr;
                size = (int) found->second.size();
                return found->second.data();
            });
    }

    ~ScopedNamedImages()
    {
        // The lookup is cleared before the members are destroyed, since it refers to resources.
        setNamedResourceLookup ({});
        std::swap (embeddedImageTable(), saved);
    }

    std::map<std::string, fx::Bytes> resources;
    EmbeddedImageTable saved;
};
} // namespace

TEST (NamedImages, RegisteredThenResourceThenPath)
{
    // The table entries are given bare pointers into these vectors, so the vectors are declared
    // before installed and outlive it.
    const auto red = solidPng (255, 0, 0), green = solidPng (0, 255, 0), blue = solidPng (0, 0, 255);
    const fx::Bytes garbage { 1, 2, 3, 4, 5, 6, 7, 8 };

    const ScopedNamedImages installed (
        { { "Logo", red.data(), (int) red.size() }, { "Empty", red.data(), 0 }, { "Broken", garbage.data(), 8 } },
        { { "Logo", green }, { "Paper", green }, { "Empty", green }, { "Broken", green } });

    const auto file = writeFile ("Blue.png", blue);

    // A pixel value reads blue, green, red, alpha from the high byte down, so opaque red is
    // 0x0000ffff and opaque blue 0xff0000ff.
    EXPECT_EQ (firstPixel (loadNamedImage ("lOGO")), 0x0000ffffu);  // registered, any case, before the resource
    EXPECT_EQ (firstPixel (loadNamedImage ("Paper")), 0x00ff00ffu); // a named resource
    EXPECT_EQ (firstPixel (loadNamedImage ("Empty")), 0x00ff00ffu); // size 0 goes on to the resource
    // Registered bytes that do not decode are passed over as well, and the resource of the same
    // name is used.
    EXPECT_EQ (firstPixel (loadNamedImage ("Broken")), 0x00ff00ffu);
    EXPECT_EQ (firstPixel (loadNamedImage (file.getFullPathName())), 0xff0000ffu); // a path
    EXPECT_EQ (ImagePtr::adopt (loadNamedImage ("/no/such/picture.png")), nullptr);
    EXPECT_EQ (ImagePtr::adopt (loadNamedImage ("paper")), nullptr); // resource names keep their case

    // Searching the table alone gives null for these names, so the green pixels above came from
    // the resource step.
    EXPECT_EQ (ImagePtr::adopt (findRegisteredImage (embeddedImageTable(), "Empty")), nullptr);
    EXPECT_EQ (ImagePtr::adopt (findRegisteredImage (embeddedImageTable(), "Broken")), nullptr);
    EXPECT_EQ (ImagePtr::adopt (findRegisteredImage (embeddedImageTable(), "Missing")), nullptr);
}

TEST (NamedImages, DecodeImageDataThroughTheRegistry)
{
    const auto red = solidPng (255, 0, 0);
    EXPECT_EQ (firstPixel (decodeImageData (red.data(), (int) red.size())), 0x0000ffffu);
    // Zero size, null data and bytes of no known format each give null.
    EXPECT_EQ (ImagePtr::adopt (decodeImageData (red.data(), 0)), nullptr);
    EXPECT_EQ (ImagePtr::adopt (decodeImageData (nullptr, 10)), nullptr);
    EXPECT_EQ (ImagePtr::adopt (decodeImageData ("garbage!", 8)), nullptr);

    // With null data the stream is read instead. The false means that the stream does not copy the
    // bytes, so red must outlive it.
    juce::MemoryInputStream stream (red.data(), red.size(), false);
    EXPECT_EQ (firstPixel (decodeImageData (nullptr, 0, &stream)), 0x0000ffffu);

    // A file of a format only the registry knows ("JRA") loads through it.
    juce::Image source (juce::Image::ARGB, 3, 2, true);
    source.setPixelAt (0, 0, juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 255));
    juce::MemoryOutputStream jra;
    ASSERT_TRUE (juce::RAWJuceImageFormat().writeImageToStream (source, jra));
    const auto* p = static_cast<const juce::uint8*> (jra.getData());
    juce::String reason;
    auto loaded = ImagePtr::adopt (
        loadImageFile (writeFile ("picture.jra", fx::Bytes (p, p + jra.getDataSize())).getFullPathName(), &reason));
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->width, 3);
    // From the high byte down: blue 30 is 0x1e, green 20 is 0x14, red 10 is 0x0a, then the alpha.
    EXPECT_EQ (loaded->getPixel (0, 0), 0x1e140affu);
    EXPECT_TRUE (reason.isEmpty());
}

//==============================================================================
namespace
{
/** Waits for the open panel, notes the folder it shows, photographs it and cancels it. */
struct PanelWatcher : juce::Timer
{
    // chooseImageFile does not return while its panel is open, so this runs from the message loop
    // inside that call and retries on each tick until a visible browser is found.
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* browser = modal != nullptr ? findBrowser (*modal) : nullptr;

        if (browser == nullptr || ! modal->isShowing())
        {
            // Gives up after more than 200 ticks, about five seconds at the 25 ms the test sets,
            // and closes whatever is modal to end the wait.
            if (++ticks > 200 && modal != nullptr)
                modal->exitModalState (0);
            return;
        }

        // Stopped first so that no further tick arrives for a panel that is being closed.
        stopTimer();
        shownFolder = browser->getRoot();
        snapshot = tessaly::test::writeImageForReview (modal->createComponentSnapshot (modal->getLocalBounds()),
                                                       "open-panel.png");
        // Ending the modal state with 0 counts as cancelling, so the test expects an empty path.
        modal->exitModalState (0);
    }

    // Searches the component tree depth first, the component itself included, and gives null when
    // it holds no browser.
    static juce::FileBrowserComponent* findBrowser (juce::Component& c)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
            return browser;

        for (auto* child : c.getChildren())
            if (auto* browser = findBrowser (*child))
                return browser;

        return nullptr;
    }

    int ticks = 0;
    juce::File shownFolder, snapshot;
};
} // namespace

TEST (ChooseImageFileXvfb, TheRealPanelOpensInTheLastFolder)
{
    TESSALY_REQUIRE_DISPLAY();

    const auto folder = tessaly::test::getTemporaryHome().getChildFile ("Last Folder");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("beach.jpg").replaceWithData (fx::writeJpeg (fx::blocks (3)).data(), 100));
    // Uses the URL form in which a choice is stored, so the panel reads it as the last folder.
    ASSERT_TRUE (SxUserDefaults::setString ("LastDirectory", juce::URL (folder).toString (false)));

    PanelWatcher watcher;
    // Must be started before the next call, which does not return until the panel is closed.
    watcher.startTimer (25);
    EXPECT_EQ (chooseImageFile(), "");
    watcher.stopTimer();

    // If no panel was found, shownFolder is still the empty file and this check fails.
    EXPECT_EQ (watcher.shownFolder, folder);
    EXPECT_TRUE (watcher.snapshot.existsAsFile());
    EXPECT_EQ (SxUserDefaults::getString ("LastDirectory"), juce::URL (folder).toString (false));
}
