/*
 * Checks how images are kept as text in a property set, and as binary chunks in a project stream.
 * In the compressed form, a five-byte header with swap flag, width and height is followed by the
 * pixels, deflated with zlib and written as length-prefixed text under a single key; the raw form
 * keeps width, height and uncompressed pixels under three keys. The helpers build and take apart
 * each layer on their own, so a test can damage one layer and leave the others valid. Failures
 * have distinct results: some inputs give null, others an empty or partly filled image, and the
 * tests fix which.
 */
#include "imaging/StoredImageValue.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"

#include "harness/TestHarness.h"
#include "PropertySetTestUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

using RgbaPtr = SxImageRef<SxImageRgbaBytes>;
using AlphaPtr = SxImageRef<SxImageAlphaByte>;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

// Four bytes a pixel, rows without padding. The sides are widened before multiplying so that the
// product cannot overflow int.
Bytes pixelBytes (const SxImageRgbaBytes& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height * 4 };
}

Bytes pixelBytes (const SxImageAlphaByte& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height };
}

// Returns a new image that the caller has to adopt, or null when the photo cannot be read, which
// the calling test asserts on.
SxImageRgbaBytes* loadPhoto (const char* name)
{
    const auto image = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto (name));
    return image.isValid() ? new SxImageRgbaBytes (image) : nullptr;
}

/** A CompressedImageBlock with the given header fields and pixel bytes. */
Bytes block (juce::uint8 swapFlag, int width, int height, const Bytes& pixels)
{
    Bytes b (5 + pixels.size());
    b[0] = swapFlag;
    // Width and height are 16-bit, low byte first: 512 is stored as 0, 2. A negative value keeps
    // its two's complement bytes, so -4 becomes 0xFC, 0xFF.
    b[1] = (juce::uint8) width;
    b[2] = (juce::uint8) (width >> 8);
    b[3] = (juce::uint8) height;
    b[4] = (juce::uint8) (height >> 8);
    std::copy (pixels.begin(), pixels.end(), b.begin() + 5);
    return b;
}

Bytes zlibOf (const Bytes& data)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zlib (out, 9);
        zlib.write (data.data(), data.size());
    }
    auto* p = static_cast<const juce::uint8*> (out.getData());
    return { p, p + out.getDataSize() };
}

Bytes inflate (const Bytes& compressed)
{
    // The stream reads the vector's memory without copying it, which is fine as both live until
    // the function returns.
    juce::MemoryInputStream in (compressed.data(), compressed.size(), false);
    juce::GZIPDecompressorInputStream zlib (in);
    juce::MemoryOutputStream out;
    // -1 means until the stream ends, so the result can be longer than the caller expected and a
    // comparison will show it.
    out.writeFromInputStream (zlib, -1);
    auto* p = static_cast<const juce::uint8*> (out.getData());
    return { p, p + out.getDataSize() };
}

juce::String blockText (const Bytes& data) { return StoredImageValue::encodeBlockText (data.data(), data.size()); }

Bytes decoded (const juce::String& text)
{
    // A refused text fails the running test here, so callers need no check of their own.
    juce::MemoryBlock result;
    EXPECT_TRUE (StoredImageValue::decodeBlockText (text, result)) << text;
    return bytesOf (result);
}

SxPropertySet setWith (const juce::String& key, const juce::String& value)
{
    SxPropertySet set;
    set.setStringValue (key, value);
    return set;
}
} // namespace

//==============================================================================
TEST (StoredImageValueBlockText, KnownTextsAndAgreementWithTheFramework)
{
    EXPECT_EQ (blockText ({}), "0.");
    // The number is the byte count. Each character carries six bits, lowest first, in an alphabet
    // where the full stop is 0, A is 1 and a is 27. Bytes 1, 2, 3 form 0x030201, which splits into
    // 1, 8, 48 and 0: A, H, v and a full stop.
    EXPECT_EQ (blockText ({ 1, 2, 3 }), "3.AHv.");
    EXPECT_EQ (decoded ("3.AHv."), (Bytes { 1, 2, 3 }));
    EXPECT_EQ (decoded ("0."), Bytes {});

    // A fixed seed, so a failing size fails again with the same bytes.
    juce::Random random (4711);

    // Three bytes fill four characters exactly, so these lengths cover all three remainders many
    // times over.
    for (int size = 0; size < 70; ++size)
    {
        Bytes data ((size_t) size);
        for (auto& b : data)
            b = (juce::uint8) random.nextInt (256);

        SCOPED_TRACE (size);
        juce::MemoryBlock frameworkBlock (data.data(), data.size());
        const auto ours = blockText (data);
        EXPECT_EQ (ours, frameworkBlock.toBase64Encoding());
        EXPECT_EQ (decoded (ours), data);

        // Checked in both directions: the framework has to read this text, not only produce the
        // same.
        juce::MemoryBlock frameworkDecoded;
        ASSERT_TRUE (frameworkDecoded.fromBase64Encoding (ours));
        EXPECT_EQ (bytesOf (frameworkDecoded), data);
    }

    // Characters past those the length needs are ignored, as the framework does.
    EXPECT_EQ (decoded ("3.AHv.AB"), (Bytes { 1, 2, 3 }));
}

TEST (StoredImageValueBlockText, RejectsTextItCannotTrust)
{
    // The length has to be plain digits followed by a full stop, and enough valid characters must
    // follow. "4.AHv." fails because 32 bits need six characters and only four are there.
    const char* texts[] = {
        "",                 // nothing
        "AHv.",             // no length
        ".AHv.",            // empty length
        "3AHv",             // no full stop
        "-3.AHv.",          // negative
        "+3.AHv.",          // sign
        " 3.AHv.",          // leading space
        "x.AHv.",           // not a number
        "4.AHv.",           // more bytes than the characters carry
        "3.AH",             // too few characters
        "3.AH v.",          // a character outside the alphabet
        "3.AH=v.",          // RFC 4648 padding
        "99999999999999.A", // over the cap
        "1090519041.",      // just over the cap, nothing after
    };

    for (auto* text : texts)
    {
        juce::MemoryBlock result;
        EXPECT_FALSE (StoredImageValue::decodeBlockText (text, result)) << '"' << text << '"';
        // A refusal must also leave the result empty, so that a caller never sees half-decoded
        // bytes.
        EXPECT_EQ (result.getSize(), 0u) << '"' << text << '"';
    }
}

//==============================================================================
TEST (StoredImageValueCompressed, RoundTripsAPhotoWithAlphaAndTinyImages)
{
    auto photo = RgbaPtr::adopt (loadPhoto ("chicky_512.png"));
    ASSERT_NE (photo, nullptr);
    ASSERT_EQ (photo->width, 512);

    auto one = RgbaPtr::adopt (new SxImageRgbaBytes (1, 1));
    // An alpha of 0x80 makes the single pixel partly transparent, so its alpha has to survive too.
    one->setPixel (0x80402010u, 0, 0);
    auto none = RgbaPtr::adopt (new SxImageRgbaBytes (0, 0));
    // An image without rows still has a width, and it must come back as 5 x 0 and not as 0 x 0.
    auto wideNoRows = RgbaPtr::adopt (new SxImageRgbaBytes (5, 0));

    for (auto* image : { photo.get(), one.get(), none.get(), wideNoRows.get() })
    {
        SCOPED_TRACE (testing::Message() << image->width << " x " << image->height);
        SxPropertySet set;
        ASSERT_TRUE (image->saveToPropertySet (set, "mask", false));

        const auto pairs = tessaly::test::pairsOf (set);
        // The compressed form stores one key only, as the size travels inside the block.
        ASSERT_EQ (pairs.size(), 1u);
        EXPECT_EQ (pairs[0].first, "mask_data");

        // The text is the block form of a zlib stream (level 9) of the CompressedImageBlock.
        const auto& text = pairs[0].second;
        const auto compressed = decoded (text);
        // The prefix counts the compressed bytes, not the pixels or the characters.
        EXPECT_TRUE (text.startsWith (juce::String ((int) compressed.size()) + "."));
        ASSERT_GE (compressed.size(), 2u);
        // 0x78 0xDA is the zlib header for a 32 KB window and the strongest compression.
        EXPECT_EQ (compressed[0], 0x78);
        EXPECT_EQ (compressed[1], 0xDA);
        // Saving always writes the swap flag as 0 here, so pixels are stored in memory order.
        EXPECT_EQ (inflate (compressed), block (0, image->width, image->height, pixelBytes (*image)));

        auto back = RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "mask", false));
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->width, image->width);
        EXPECT_EQ (back->height, image->height);
        EXPECT_EQ (pixelBytes (*back), pixelBytes (*image));
        EXPECT_TRUE (back->ownsPixels);
        // The new image arrives with one reference, and adopt takes that one over without adding
        // another.
        EXPECT_EQ (back->getReferenceCount(), 1);
    }

    // Some pixels of the photo are neither transparent nor opaque: the alpha channel is real.
    const auto bytes = pixelBytes (*photo);
    bool partial = false;
    // Alpha is the first byte of each pixel, hence the step of 4 from index 0.
    for (size_t i = 0; i < bytes.size(); i += 4)
        partial = partial || (bytes[i] > 0 && bytes[i] < 255);
    EXPECT_TRUE (partial);
}

TEST (StoredImageValueCompressed, AlphaImagesRoundTrip)
{
    auto mask = AlphaPtr::adopt (new SxImageAlphaByte (7, 3));
    // The largest value is 20 x 12 = 240, so no two pixels wrap round to the same byte.
    for (int i = 0; i < 21; ++i)
        mask->pixels[i] = (juce::uint8) (i * 12);

    SxPropertySet set;
    ASSERT_TRUE (mask->saveToPropertySet (set, "m", false));
    EXPECT_EQ (inflate (decoded (set.getValue ("m_data"))), block (0, 7, 3, pixelBytes (*mask)));

    auto back = AlphaPtr::adopt (SxImageAlphaByte::createFromPropertySet (set, "m", false));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 7);
    EXPECT_EQ (back->height, 3);
    EXPECT_EQ (pixelBytes (*back), pixelBytes (*mask));
}

// With the flag set, each group of four bytes is reversed, turning 1, 2, 3, 4 into 4, 3, 2, 1.
// Single-byte pixels have no order to reverse, so the alpha image ignores the flag, even a value
// of 7.
TEST (StoredImageValueCompressed, SwapFlagReversesRgbaPixelsOnly)
{
    const Bytes pixels { 1, 2, 3, 4, 5, 6, 7, 8 };
    const auto set = setWith ("p_data", blockText (zlibOf (block (1, 2, 1, pixels))));

    auto rgba = RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "p", false));
    ASSERT_NE (rgba, nullptr);
    EXPECT_EQ (pixelBytes (*rgba), (Bytes { 4, 3, 2, 1, 8, 7, 6, 5 }));

    // The same eight bytes are now read as 4 x 2 single-byte pixels.
    const auto alphaSet = setWith ("p_data", blockText (zlibOf (block (7, 4, 2, pixels))));
    auto alpha = AlphaPtr::adopt (SxImageAlphaByte::createFromPropertySet (alphaSet, "p", false));
    ASSERT_NE (alpha, nullptr);
    EXPECT_EQ (pixelBytes (*alpha), pixels);
}

TEST (StoredImageValueCompressed, MissingOrUntrustworthyDataGivesNull)
{
    // The header announces over a thousand million pixels and none follow. The size has to be
    // refused from the header, before memory is set aside for it.
    const auto tooMany = blockText (zlibOf (block (0, 32767, 32767, {})));

    // These inputs give null, for both image types. Text that decodes and inflates but holds too
    // little gives an image instead, as the next test shows.
    const std::pair<const char*, SxPropertySet> cases[] = {
        { "absent key", setWith ("other_data", blockText (zlibOf (block (0, 1, 1, { 1, 2, 3, 4 })))) },
        { "empty text", setWith ("p_data", "") },
        { "negative length", setWith ("p_data", "-3.AHv.") },
        { "length not a number", setWith ("p_data", "abc") },
        { "length beyond the characters", setWith ("p_data", "500.AHv.") },
        { "length over the cap", setWith ("p_data", "99999999999999.") },
        { "more pixels than the cap", setWith ("p_data", tooMany) },
    };

    for (const auto& [what, set] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "p", false)), nullptr);
        EXPECT_EQ (AlphaPtr::adopt (SxImageAlphaByte::createFromPropertySet (set, "p", false)), nullptr);
    }
}

TEST (StoredImageValueCompressed, ShortOrDamagedBlocksKeepWhatWasRead)
{
    // 4 x 6 pixels of four bytes, 96 in all.
    Bytes pixels (4 * 6 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (juce::uint8) (i * 7 + 1);

    struct Case
    {
        const char* what;
        Bytes inflated; // what the zlib stream holds
        int width, height;
        size_t intactBytes; // leading pixel bytes that must come through
    };

    // The header is read field by field. A missing, zero or negative width gives 0 x 0, while a
    // bad height keeps the width already read. In the last case 37 bytes are nine whole pixels and
    // one byte of the tenth; the other 59 must be zero.
    const Case cases[] = {
        { "flag only", { 0 }, 0, 0, 0 },
        { "one width byte", { 0, 4 }, 0, 0, 0 },
        { "width 0", block (0, 0, 6, {}), 0, 0, 0 },
        { "negative width", block (0, -4, 6, {}), 0, 0, 0 },
        { "no height", { 0, 4, 0 }, 4, 0, 0 },
        { "height 0", block (0, 4, 0, pixels), 4, 0, 0 },
        { "negative height", block (0, 4, -6, {}), 4, 0, 0 },
        { "pixels cut short", block (0, 4, 6, Bytes (pixels.begin(), pixels.begin() + 37)), 4, 6, 37 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto image = RgbaPtr::adopt (
            SxImageRgbaBytes::createFromPropertySet (setWith ("p_data", blockText (zlibOf (c.inflated))), "p", false));
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->width, c.width);
        EXPECT_EQ (image->height, c.height);

        const auto got = pixelBytes (*image);
        ASSERT_EQ (got.size(), (size_t) c.width * (size_t) c.height * 4);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], i < c.intactBytes ? pixels[i] : 0) << "byte " << i;
    }

    // A zlib stream cut short keeps the size and the pixels inflated so far; one with its middle
    // flipped never throws, whatever it inflates to.
    const auto compressed = zlibOf (block (0, 4, 6, pixels));
    // A zlib stream ends with a four-byte checksum, so removing six bytes also cuts into the
    // compressed data.
    const auto cut = Bytes (compressed.begin(), compressed.end() - 6);
    auto fromCut =
        RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (setWith ("p_data", blockText (cut)), "p", false));
    ASSERT_NE (fromCut, nullptr);
    EXPECT_EQ (fromCut->width, 4);
    EXPECT_EQ (fromCut->height, 6);

    auto flipped = compressed;
    // The first eight bytes and the final four stay as they were, so the header is still accepted
    // and the damage is met while inflating.
    for (size_t i = 8; i < flipped.size() - 4; ++i)
        flipped[i] ^= 0x5a;

    EXPECT_NO_THROW (
        RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (setWith ("p_data", blockText (flipped)), "p", false)));
}

// The sides are stored as signed 16-bit numbers, so 32767 is the largest that reads back as
// positive. Saving reports false and adds no key at all, so no half-written entry is left.
TEST (StoredImageValueCompressed, SidesOver32767WriteNothing)
{
    const SxImageRgbaBytes wide (32768, 1);
    const SxImageAlphaByte tall (1, 32768);
    SxPropertySet set;
    EXPECT_FALSE (wide.saveToPropertySet (set, "w", false));
    EXPECT_FALSE (tall.saveToPropertySet (set, "t", false));
    EXPECT_TRUE (tessaly::test::pairsOf (set).empty());

    // The largest side that still fits has to work in both directions.
    const SxImageAlphaByte edge (32767, 1);
    EXPECT_TRUE (edge.saveToPropertySet (set, "e", false));
    auto back = AlphaPtr::adopt (SxImageAlphaByte::createFromPropertySet (set, "e", false));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 32767);
}

//==============================================================================
TEST (StoredImageValueRaw, KeysRoundTripAndAbsentKeys)
{
    SxImageRgbaBytes image (3, 2);
    // Marks the last pixel, so a swapped width and height or a short copy would show.
    image.setPixel (0x01020304u, 2, 1);
    SxPropertySet set;
    ASSERT_TRUE (image.saveToPropertySet (set, "r", true));

    const auto pairs = tessaly::test::pairsOf (set);
    // The order is width, height, data. The data text holds the pixels themselves, with no header
    // and no compression.
    ASSERT_EQ (pairs.size(), 3u);
    EXPECT_EQ (pairs[0], (std::pair<juce::String, juce::String> ("r_width", "3")));
    EXPECT_EQ (pairs[1], (std::pair<juce::String, juce::String> ("r_height", "2")));
    EXPECT_EQ (pairs[2].first, "r_data");
    EXPECT_EQ (decoded (pairs[2].second), pixelBytes (image));

    auto back = RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "r", true));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 3);
    EXPECT_EQ (pixelBytes (*back), pixelBytes (image));

    SxImageAlphaByte mask (2, 2);
    mask.pixels[3] = 9;
    // Goes into the same set under another prefix, so the two images must not disturb each other.
    ASSERT_TRUE (mask.saveToPropertySet (set, "a", true));
    auto maskBack = AlphaPtr::adopt (SxImageAlphaByte::createFromPropertySet (set, "a", true));
    ASSERT_NE (maskBack, nullptr);
    EXPECT_EQ (pixelBytes (*maskBack), pixelBytes (mask));

    // Absent keys read as size 0 and give an empty image in this form, whereas the compressed form
    // answers null.
    auto absent = RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "nothing", true));
    ASSERT_NE (absent, nullptr);
    EXPECT_EQ (absent->width, 0);
    EXPECT_EQ (absent->height, 0);
}

TEST (StoredImageValueRaw, UnusableSizesAndDataGiveAnEmptyImage)
{
    // Four bytes, exactly one RGBA pixel.
    const auto data = blockText ({ 9, 9, 9, 9 });

    struct Case
    {
        const char* what;
        const char* width;
        const char* height;
        juce::String dataText;
        int expectedWidth, expectedHeight;
        Bytes expectedPixels;
    };

    // A size that cannot be used gives 0 x 0. With a good size, short or absent data leaves the
    // remaining pixels zero, but text that cannot be decoded empties the whole image. 30000 x
    // 30000 is 900 million pixels, too many although each side alone would be allowed.
    const Case cases[] = {
        { "fraction truncated", "1.9", "1", data, 1, 1, { 9, 9, 9, 9 } },
        { "data shorter than the image", "2", "1", data, 2, 1, { 9, 9, 9, 9, 0, 0, 0, 0 } },
        { "data absent", "1", "1", {}, 1, 1, { 0, 0, 0, 0 } },
        { "negative width", "-2", "1", data, 0, 0, {} },
        { "not a number", "nan", "1", data, 0, 0, {} },
        { "infinite", "1", "inf", data, 0, 0, {} },
        { "over the pixel cap", "30000", "30000", data, 0, 0, {} },
        { "data not block text", "1", "1", "4.AHv", 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxPropertySet set;
        set.setStringValue ("r_width", c.width);
        set.setStringValue ("r_height", c.height);
        // An empty text in the table stands for leaving the key out altogether.
        if (c.dataText.isNotEmpty())
            set.setStringValue ("r_data", c.dataText);

        auto image = RgbaPtr::adopt (SxImageRgbaBytes::createFromPropertySet (set, "r", true));
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->width, c.expectedWidth);
        EXPECT_EQ (image->height, c.expectedHeight);
        EXPECT_EQ (pixelBytes (*image), c.expectedPixels);
    }
}

//==============================================================================
namespace
{
// Builds a chunk as it lies in a project stream: optionally the four letters and a 32-bit length,
// low byte first, then the compressed block and any bytes that follow. The length is passed
// separately so that a test can state a wrong one.
Bytes chunk (bool marker, const Bytes& compressed, juce::int32 length, const Bytes& after = {})
{
    juce::MemoryOutputStream out;
    if (marker)
    {
        out.write ("IMAG", 4);
        out.writeInt (length);
    }
    out.write (compressed.data(), compressed.size());
    out.write (after.data(), after.size());
    auto* p = static_cast<const juce::uint8*> (out.getData());
    return { p, p + out.getDataSize() };
}

// Reports where the stream stands afterwards, which matters because other data follows an image in
// the same stream.
RgbaPtr readChunk (const Bytes& bytes, juce::int64* positionAfter = nullptr)
{
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    auto image = RgbaPtr::adopt (SxImageRgbaBytes::readProjectImageChunk (in));
    if (positionAfter != nullptr)
        *positionAfter = in.getPosition();
    return image;
}
} // namespace

TEST (StoredImageValueProjectChunk, WithAndWithoutTheMarker)
{
    const Bytes pixels { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The flag is 1, yet the pixels are expected back unreversed, unlike in the property set form.
    const auto good = zlibOf (block (1, 2, 1, pixels)); // the flag is not used here
    const auto noHeight = zlibOf (block (0, 2, 0, {}));
    const auto size = (juce::int32) good.size();
    const Bytes trailer { 'V', 'E', 'R', '0', 0, 0 };

    juce::int64 after = 0;
    auto marked = readChunk (chunk (true, good, size, trailer), &after);
    ASSERT_NE (marked, nullptr);
    EXPECT_EQ (marked->width, 2);
    EXPECT_EQ (pixelBytes (*marked), pixels);
    // Four bytes of marker, four of length, then the compressed data. The reader must stop there
    // so that the trailer can be read next.
    EXPECT_EQ (after, 8 + size);

    // Without the marker the compressed data starts at once and no length is known; the trailing
    // bytes must not upset the result.
    auto bare = readChunk (chunk (false, good, 0, trailer));
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (pixelBytes (*bare), pixels);

    // An image without rows is refused when marked but comes back empty, with no pixel memory,
    // when bare.
    EXPECT_EQ (readChunk (chunk (true, noHeight, (juce::int32) noHeight.size())), nullptr);
    auto bareNoHeight = readChunk (chunk (false, noHeight, 0));
    ASSERT_NE (bareNoHeight, nullptr);
    EXPECT_EQ (bareNoHeight->pixels, nullptr);

    // A stated length has to be positive and within the bytes that remain; one byte too many is
    // enough for a refusal.
    const std::pair<const char*, Bytes> refused[] = {
        { "length 0", chunk (true, good, 0) },
        { "negative length", chunk (true, good, -5) },
        { "length beyond the stream", chunk (true, good, size + 1) },
        { "marker without a length", { 'I', 'M', 'A', 'G', 1 } },
        { "over the pixel cap", chunk (true, zlibOf (block (0, 32767, 32767, {})), 1000) },
    };

    for (const auto& [what, bytes] : refused)
        EXPECT_EQ (readChunk (bytes), nullptr) << what;

    // The pixel cap holds without the marker as well.
    EXPECT_EQ (readChunk (chunk (false, zlibOf (block (0, 32767, 32767, {})), 0)), nullptr);
}
