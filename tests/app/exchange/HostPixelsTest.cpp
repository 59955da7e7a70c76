// The host's pixel layouts both ways, the stored mask, write-back over unselected pixels and the
// host colour profile.
#include "ExchangeTestSupport.h"

#include "imaging/SxColourProfile.h"
#include "imaging/SxParallelRows.h"

#include <lcms2.h>

using namespace tessaly::test;

namespace
{
// One pixel in host form and what it must become. The samples are in the host's plane order, while
// argb is in the image's memory order, so alpha moves from fourth place to first.
struct DecodeCase
{
    int mode, planes;
    std::vector<int> samples;
    std::vector<int> argb;
    // The selection as the image side keeps it, inverted: 0 is fully selected and 255 is
    // unselected. A host value of 200 is stored as 55.
    int storedMask;
};
} // namespace

TEST (HostPixels, DecodeEveryRowOfTheTable)
{
    // A 16-bit sample runs from 0 to 32768 and is scaled to 0 to 255 with rounding: 16384 gives
    // 127.5 and so 128, 8192 gives 63.75 and so 64. Values above 32768, such as 65535, stop at
    // 255. Layouts without a selection plane must store 0, all selected.
    const DecodeCase cases[] = {
        { 1, 1, { 77 }, { 255, 77, 77, 77 }, 0 },
        { 1, 2, { 77, 128 }, { 128, 77, 77, 77 }, 0 },
        { 10, 1, { 32768 }, { 255, 255, 255, 255 }, 0 },
        { 10, 1, { 16384 }, { 255, 128, 128, 128 }, 0 },
        { 10, 1, { 1 }, { 255, 0, 0, 0 }, 0 },
        { 10, 1, { 65535 }, { 255, 255, 255, 255 }, 0 },
        { 10, 2, { 16384, 8192 }, { 64, 128, 128, 128 }, 0 },
        { 3, 3, { 10, 20, 30 }, { 255, 10, 20, 30 }, 0 },
        { 3, 4, { 10, 20, 30, 40 }, { 40, 10, 20, 30 }, 0 },
        { 3, 5, { 10, 20, 30, 40, 200 }, { 40, 10, 20, 30 }, 55 },
        { 11, 3, { 32768, 16384, 0 }, { 255, 255, 128, 0 }, 0 },
        { 11, 4, { 32768, 16384, 0, 8192 }, { 64, 255, 128, 0 }, 0 },
        { 11, 5, { 32768, 16384, 0, 8192, 0 }, { 64, 255, 128, 0 }, 255 },
        { 11, 5, { 1, 2, 3, 32768, 32768 }, { 255, 0, 0, 0 }, 0 },
    };

    for (const auto& c : cases)
    {
        // Pixel (1, 1) of a 2 x 2 request with padded rows: the padding and the other pixels are noise.
        auto request = makeBlankRequest (2, 2, c.mode, c.planes, 3);
        // If decoding used a wrong row stride or plane offset, it would pick up this filler
        // instead of the samples set below.
        std::memset (request.pixels.getData(), 0x5A, request.pixels.getSize());

        for (int i = 0; i < c.planes; ++i)
            setSample (request, 1, 1, i, c.samples[(size_t) i]);

        const auto decoded = HostPixels::decode (request);
        EXPECT_EQ (pixelBytes (*decoded.image, 1, 1), c.argb) << "mode " << c.mode << ", planes " << c.planes;
        EXPECT_EQ (decoded.mask->getRow (1)[1], c.storedMask) << "mode " << c.mode << ", planes " << c.planes;
    }
}

TEST (HostPixels, MaskBlockIsStoredInvertedAtItsRectangle)
{
    // A 10 x 10 image at (100, 50) in the document; the selection covers (102, 53)-(106, 57).
    auto request = makeBlankRequest (10, 10, 3, 4);
    auto& h = request.header;
    // The edges are document coordinates with right and bottom exclusive, so the mask has to be
    // shifted by the image's own left and top: 102 - 100 = 2 and 53 - 50 = 3.
    h.left = 100, h.top = 50, h.right = 110, h.bottom = 60;
    h.haveMask = 1;
    h.maskLeft = 102, h.maskTop = 53, h.maskRight = 106, h.maskBottom = 57, h.maskRowBytes = 6;
    // The block's size is computed from the mask fields of the header, so they must be set first.
    request.mask.setSize ((size_t) h.getMaskBlockSize(), false);
    request.mask.fillWith (255);
    // The mask is 4 pixels wide in rows of 6 bytes, so byte 4 is the first one after row 0. If the
    // stride were ignored, it would turn up as a mask value in the next row.
    static_cast<juce::uint8*> (request.mask.getData())[4] = 0xEE; // row padding of the mask

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int i = 0; i < 4; ++i)
                setSample (request, x, y, i, i == 3 ? (x < 2 ? 100 : 255) : (x * 20 + y + i * 7));

    // Makes sure that the header built by hand is one the parser accepts, before the pixel results
    // are judged.
    ASSERT_TRUE (parseBytes (writtenBytes (request)).request);
    const auto decoded = HostPixels::decode (request);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // The selection in image coordinates, columns 2 to 5 and rows 3 to 6. Host value 255
            // is stored as 0 there, and whatever lies outside the rectangle is stored as 255.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            ASSERT_EQ (decoded.mask->getRow (y)[x], inside ? 0 : 255) << x << ", " << y;
        }

    // The edit: a half-transparent blue everywhere.
    SxImageRgbaBytes result (10, 10);
    // The low byte of the fill value is alpha and the high byte is blue, so this is alpha 128, red
    // 0, green 0, blue 255.
    result.fill (0xFF000080u);
    SxImageRgbaBytes masked (result);
    // The first argument is changed in place, so the edit is copied beforehand.
    HostPixels::applyHostMask (masked, *decoded.image, *decoded.mask);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            const auto got = pixelBytes (masked, x, y);

            // Columns 0 and 1 are left out, because their original alpha of 100 also enters the
            // resulting alpha.
            if (! inside && x >= 2)
            {
                EXPECT_EQ (got, pixelBytes (*decoded.image, x, y)) << "outside " << x << ", " << y;
            }
            else if (inside)
            {
                EXPECT_EQ (got, (std::vector<int> { 128, 0, 0, 255 })) << "inside " << x << ", " << y;
            }
        }

    // The original's alpha multiplies the result's: columns 0-1 have alpha 100 in the original.
    SxImageRgbaBytes transparentOriginal (*decoded.image);
    auto allSelected = makeSxImage<SxImageAlphaByte> (10, 10);
    // Opaque blue this time, so the alpha found afterwards comes from the original alone: 255 x
    // 100 / 255 = 100 in column 0 and 255 in column 4.
    result.fill (0xFF0000FFu);
    HostPixels::applyHostMask (result, transparentOriginal, *allSelected);
    EXPECT_EQ (result.getRow (4)[0], 100);
    EXPECT_EQ (result.getRow (4)[4 * 4], 255);

    // Written back, the request's own bytes stay outside the selection.
    SxImageRgbaBytes edited (10, 10);
    edited.fill (0xFF000080u);
    // Does the whole way back in one call: mask the edit with the original, then encode it over
    // the request's bytes.
    const auto block = HostPixels::writeHostPixels (edited, *decoded.image, *decoded.mask, request);
    const auto* in = static_cast<const juce::uint8*> (request.pixels.getData());
    const auto* out = static_cast<const juce::uint8*> (block.getData());

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            // Both blocks have the same row stride, so one offset serves the input and the output.
            const auto offset = (size_t) (y * h.inRowBytes + x * 4);

            // The host order is red, green, blue, alpha, so the image bytes 128, 0, 0, 255 come
            // out as 0, 0, 255, 128. Outside, the bytes must be the request's own and not a new
            // encoding of them.
            if (inside)
                EXPECT_EQ (std::vector<int> (out + offset, out + offset + 4), (std::vector<int> { 0, 0, 255, 128 }));
            else
                EXPECT_EQ (std::memcmp (out + offset, in + offset, 4), 0) << x << ", " << y;
        }
}

//==============================================================================
namespace
{
// The expected host bytes for one fixed pixel. The mask value is given as stored, so 55 must be
// written as 200 in a five-plane layout.
struct EncodeCase
{
    int mode, planes;
    int storedMask;
    std::vector<int> bytes;
};
} // namespace

TEST (HostPixels, EncodeEveryRowOfTheTable)
{
    // The pixel: alpha 128, red 200, green 100, blue 50. Over black: 100, 50, 25; grey of that 58;
    // grey of the straight colours 116. 16-bit: w(b) = (b x 32768 + 127) / 255, little-endian.
    const EncodeCase cases[] = {
        { 3, 3, 0, { 100, 50, 25 } },
        { 3, 4, 0, { 200, 100, 50, 128 } },
        { 3, 5, 55, { 200, 100, 50, 128, 200 } },
        { 1, 1, 0, { 58 } },
        { 1, 2, 0, { 116, 128 } },
        { 10, 1, 0, { 0x1D, 0x1D } },                         // w(58) = 7453
        { 10, 2, 0, { 0x3A, 0x3A, 0x40, 0x40 } },             // w(116) = 14906, w(128) = 16448
        { 11, 3, 0, { 0x64, 0x64, 0x32, 0x32, 0x19, 0x19 } }, // straight: w(200), w(100), w(50)
        { 11, 4, 0, { 0x64, 0x64, 0x32, 0x32, 0x19, 0x19, 0x40, 0x40 } },
        { 11, 5, 55, { 0x64, 0x64, 0x32, 0x32, 0x19, 0x19, 0x40, 0x40, 0x64, 0x64 } },
    };

    for (const auto& c : cases)
    {
        // Pixel 1 of a 2 x 1 request; pixel 0 is unselected, so its host bytes (0x77) stay.
        auto request = makeBlankRequest (2, 1, c.mode, c.planes, 2);
        // Encoding starts from the request's bytes, so this filler shows which of them were left
        // alone.
        std::memset (request.pixels.getData(), 0x77, request.pixels.getSize());
        SxImageRgbaBytes image (2, 1);
        const juce::uint8 pixel[4] = { 128, 200, 100, 50 };
        std::memcpy (image.getRow (0) + 4, pixel, 4);
        SxImageAlphaByte mask (2, 1);
        // 255 is the stored value for unselected, the one level at which the host's bytes are
        // kept.
        mask.getRow (0)[0] = 255;
        mask.getRow (0)[1] = (juce::uint8) c.storedMask;

        const auto block = HostPixels::encode (image, &mask, request);
        const int sampleBytes = c.mode >= 10 ? 2 : 1;
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());
        // One pixel's size in the block, which is also the offset of pixel 1: 5 planes in mode 11
        // take 10 bytes.
        const auto pixelSize = (size_t) (c.planes * sampleBytes);
        EXPECT_EQ (std::vector<int> (bytes + pixelSize, bytes + 2 * pixelSize), c.bytes)
            << "mode " << c.mode << ", planes " << c.planes;
        EXPECT_EQ (std::vector<int> (bytes, bytes + pixelSize), std::vector<int> (pixelSize, 0x77));
        // The request was made with 2 bytes of row padding, so the last byte of the block is never
        // part of a pixel.
        EXPECT_EQ (bytes[block.getSize() - 1], 0x77) << "row padding stays the host's";
    }
}

// Each of the 256 byte values must come back from its 16-bit form, or an image would drift a
// little with every session.
TEST (HostPixels, SixteenBitValuesSurviveTheRoundTrip)
{
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ (HostPixels::sampleToByte (HostPixels::byteToSample (v)), v) << v;

    // Layouts with and without alpha, in grey and in colour; the eight-bit modes need no scaling
    // and are not repeated here.
    for (const auto& [mode, planes] :
         { std::pair { 10, 1 }, std::pair { 10, 2 }, std::pair { 11, 4 }, std::pair { 11, 3 } })
    {
        auto request = makeBlankRequest (256, 1, mode, planes);
        SxImageRgbaBytes image (256, 1);

        for (int v = 0; v < 256; ++v)
        {
            auto* p = image.getRow (0) + v * 4;
            // Layouts without an alpha plane decode as alpha 255, so only an opaque image can come
            // back equal. In one-plane grey a lower alpha would also darken the colour, as that
            // layout is written over black.
            p[0] = planes == 2 || planes == 4 ? (juce::uint8) v : (juce::uint8) 255;
            // Equal channels survive the turn to grey, since the average of three equal values is
            // that value.
            p[1] = p[2] = p[3] = (juce::uint8) v;
        }

        // A null mask means that every pixel is encoded, and none keeps the blank request's zeros.
        request.pixels = HostPixels::encode (image, nullptr, request);
        const auto decoded = HostPixels::decode (request);

        for (int v = 0; v < 256; ++v)
            ASSERT_EQ (pixelBytes (*decoded.image, v, 0), pixelBytes (image, v, 0))
                << "mode " << mode << " value " << v;
    }
}

// A 16-bit sample can't pass through the 8-bit image unchanged, so equal bytes are only possible
// when unselected pixels are copied from the request.
TEST (HostPixels, AnUnselectedSixteenBitRequestComesBackByteIdentical)
{
    for (const int planes : { 4, 5 })
    {
        auto request = makeBlankRequest (17, 9, 11, planes, 6);
        juce::Random random (planes);

        // With five planes the selection is the last sample. Host value 0 is stored as 255, so
        // each pixel is unselected without a separate mask block.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                for (int i = 0; i < planes; ++i)
                    setSample (request, x, y, i, i == 4 ? 0 : random.nextInt (32769));

        if (planes == 4)
        {
            // A selection that covers nothing: a mask block of zeros over the whole image.
            auto& h = request.header;
            // Left and top stay 0 from the blank request, so the rectangle covers the whole 17 x 9
            // image, in rows without padding.
            h.haveMask = 1, h.maskRight = 17, h.maskBottom = 9, h.maskRowBytes = 17;
            request.mask.setSize ((size_t) h.getMaskBlockSize(), true);
        }

        const auto decoded = HostPixels::decode (request);
        SxImageRgbaBytes edited (17, 9);
        // An edit unlike the random pixels, so any part of it that leaks into the output is seen.
        edited.fill (0xFF00FF00u);
        const auto block = HostPixels::writeHostPixels (edited, *decoded.image, *decoded.mask, request);
        // Compares the whole block, so the 6 padding bytes of each row have to match too.
        EXPECT_EQ (block, request.pixels) << planes << " planes";
    }
}

// The rectangle reaches beyond the 4 x 3 mask on the right and at the bottom, and only its part
// inside may be touched.
TEST (HostPixels, InvertMaskRectClipsToTheMask)
{
    SxImageAlphaByte mask (4, 3);
    mask.getRow (1)[1] = 10;
    const PixelRect rect (1, 1, 10, 10);
    HostPixels::invertMaskRect (mask, &rect);
    EXPECT_EQ (mask.getRow (0)[0], 0);
    // Each value v becomes 255 - v, so 10 turns into 245; pixel (0, 0) lies outside the rectangle
    // and stays 0.
    EXPECT_EQ (mask.getRow (1)[1], 245);
    EXPECT_EQ (mask.getRow (2)[3], 255);
    // Without a rectangle the whole mask is inverted. This takes 245 back to 10, and the 0 in the
    // corner becomes 255.
    HostPixels::invertMaskRect (mask);
    EXPECT_EQ (mask.getRow (0)[0], 255);
    EXPECT_EQ (mask.getRow (1)[1], 10);
}

//==============================================================================
namespace
{
/** A profile made in memory with Little CMS: a wide-gamut RGB (ProPhoto-like primaries, gamma 1.8),
    or a grey one. */
juce::MemoryBlock makeProfile (bool grey)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp (&white, 5000);
    // One curve serves all three channels, so it is freed once, after the profile has been saved.
    cmsToneCurve* gamma = cmsBuildGamma (nullptr, 1.8);
    cmsHPROFILE profile = nullptr;

    if (grey)
    {
        profile = cmsCreateGrayProfile (&white, gamma);
    }
    else
    {
        const cmsCIExyYTRIPLE primaries { { 0.7347, 0.2653, 1.0 }, { 0.1596, 0.8404, 1.0 }, { 0.0366, 0.0001, 1.0 } };
        cmsToneCurve* curves[3] = { gamma, gamma, gamma };
        profile = cmsCreateRGBProfile (&white, &primaries, curves);
    }

    cmsUInt32Number size = 0;
    // Called without a buffer, this only reports the size needed; the second call then fills a
    // block of that size.
    cmsSaveProfileToMem (profile, nullptr, &size);
    juce::MemoryBlock block (size);
    cmsSaveProfileToMem (profile, block.getData(), &size);
    cmsCloseProfile (profile);
    cmsFreeToneCurve (gamma);
    return block;
}

SxImageRgbaBytes colourSamples()
{
    // Three pixels, each as alpha, red, green, blue: a strong green, a muted tone and a third with
    // alpha 0. The tests below refer to them by position.
    SxImageRgbaBytes image (3, 1);
    const juce::uint8 bytes[12] = { 17, 60, 200, 40, 200, 120, 110, 100, 0, 60, 130, 90 };
    std::memcpy (image.pixels, bytes, sizeof (bytes));
    return image;
}
} // namespace

TEST (HostPixels, HostProfileConversionKeepsAlphaAndRoundTrips)
{
    const auto wide = makeProfile (false);
    auto image = colourSamples();
    const auto before = colourSamples();

    // The conversion works in place, so the untouched samples are kept in a second image.
    ASSERT_TRUE (HostPixels::convertHostProfileToSrgb (image, wide));

    // The alphas are 17, 200 and 0: a conversion must neither scale colours by alpha nor skip the
    // transparent pixel's alpha byte.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ (image.getRow (0)[x * 4], before.getRow (0)[x * 4]) << "alpha of pixel " << x;

    // A saturated green of the wide space lies outside sRGB: it changes visibly.
    int largestChange = 0;

    for (int c = 1; c < 4; ++c)
        largestChange = juce::jmax (largestChange, std::abs (image.getRow (0)[c] - before.getRow (0)[c]));

    // The margin of 20 is well above rounding, so a conversion that did nothing or nearly nothing
    // fails here.
    EXPECT_GT (largestChange, 20) << juce::String::toHexString (image.pixels, 4);

    // A muted colour inside both gamuts goes there and back within 2.
    auto muted = colourSamples();
    ASSERT_TRUE (HostPixels::convertSrgbToHostProfile (muted, wide));
    ASSERT_TRUE (HostPixels::convertHostProfileToSrgb (muted, wide));

    // Index 4 is where the second pixel, 120, 110, 100, begins. Both directions round to 8 bits,
    // which accounts for the allowed difference of 2.
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR (muted.getRow (0)[4 + c], before.getRow (0)[4 + c], 2) << "channel " << c;

    EXPECT_EQ (muted.getRow (0)[4], 200);
}

TEST (HostPixels, UnusableProfilesChangeNothing)
{
    const auto wide = makeProfile (false);
    // In turn a valid profile of the wrong kind (grey), an RGB profile cut off after 200 bytes,
    // sixteen bytes that are no profile at all, and an empty block.
    const juce::MemoryBlock profiles[] = {
        makeProfile (true), juce::MemoryBlock (wide.getData(), 200), fromHex ("00112233445566778899AABBCCDDEEFF"), {}
    };

    for (const auto& profile : profiles)
    {
        auto image = colourSamples();
        EXPECT_FALSE (HostPixels::convertHostProfileToSrgb (image, profile));
        EXPECT_FALSE (HostPixels::convertSrgbToHostProfile (image, profile));
        // The return value alone is not enough: a refused profile must also leave all 12 bytes of
        // the three pixels as they were.
        EXPECT_EQ (std::memcmp (image.pixels, colourSamples().pixels, 12), 0);
    }
}

TEST (HostPixels, TheDecodersConversionIsUnchanged)
{
    // The decoders keep black-point compensation and copy alpha through Little CMS.
    const auto wide = makeProfile (false);
    auto decoders = colourSamples();
    auto expected = colourSamples();
    // Takes a pixel count, not a byte count: 3 pixels are the 12 bytes compared at the end.
    ASSERT_TRUE (SxColourProfile::convertArgbToSrgb (decoders.pixels, 3, wide.getData(), wide.getSize()));

    auto* source = cmsOpenProfileFromMem (wide.getData(), (cmsUInt32Number) wide.getSize());
    auto* srgb = cmsCreate_sRGBProfile();
    // The expected bytes come from a direct Little CMS call with the same intent and flags, so a
    // change to any of these in the decoders' conversion shows as a difference.
    auto* transform = cmsCreateTransform (source, TYPE_ARGB_8, srgb, TYPE_ARGB_8, INTENT_PERCEPTUAL,
                                          cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
    ASSERT_NE (transform, nullptr);
    // Source and destination are the same buffer, which works because both formats have 4 bytes
    // per pixel.
    cmsDoTransform (transform, expected.pixels, expected.pixels, 3);
    cmsDeleteTransform (transform);
    cmsCloseProfile (srgb);
    cmsCloseProfile (source);
    EXPECT_EQ (std::memcmp (decoders.pixels, expected.pixels, 12), 0);
}

namespace
{
/** The table's per-value rules written out plainly, one pixel at a time. */
std::vector<int> referenceDecode (int mode, int planes, const std::vector<int>& s)
{
    // Brings a sample to a byte first, so the rules below are the same for 8-bit and 16-bit modes.
    const auto b = [&] (int i) { return mode >= 10 ? (int) HostPixels::sampleToByte (s[(size_t) i]) : s[(size_t) i]; };

    if (planes <= 2)
        return { planes == 2 ? b (1) : 255, b (0), b (0), b (0), 0 };

    // For mode 3 with samples 10, 20, 30, 40, 200 this gives 40, 10, 20, 30 and a stored mask of
    // 55.
    return { planes == 3 ? 255 : b (3), b (0), b (1), b (2), planes == 5 ? 255 - b (4) : 0 };
}

/** Every build of the row loops this processor runs. */
std::vector<HostPixels::Kernels> runnableKernels()
{
    std::vector<HostPixels::Kernels> kernels;

    // Asking for a build that the processor lacks would run instructions it doesn't know, so each
    // one is checked before it goes on the list.
    for (const auto k : { HostPixels::Kernels::baseline, HostPixels::Kernels::avx2 })
        if (HostPixels::haveKernels (k))
            kernels.push_back (k);

    return kernels;
}

// Takes a pixel and its stored mask value and gives the samples in host order. The mask value only
// enters the fifth plane; keeping the host's bytes at 255 is checked by the caller.
std::vector<int> referenceEncode (int mode, int planes, int a, int r, int g, int b, int m)
{
    // Puts a colour over black with a division that drops the fraction: 200 at alpha 128 gives
    // 25600 / 255 = 100.
    const auto over = [a] (int c) { return c * a / 255; };
    std::vector<int> bytes;

    // Each channel is put over black and cut to a whole number before the average is taken: 100,
    // 50 and 25 give 58. Averaging first could give another value.
    if (planes == 1)
        bytes = { (over (r) + over (g) + over (b)) / 3 };
    else if (planes == 2)
        bytes = { (r + g + b) / 3, a };
    else if (planes == 3 && mode < 10)
        bytes = { over (r), over (g), over (b) };
    else
        bytes = { r, g, b };

    if (planes >= 4)
        bytes.push_back (a);

    if (planes == 5)
        bytes.push_back (255 - m);

    std::vector<int> samples;

    // The scaling to 16 bits comes last, on finished bytes, so both depths share the same rounding
    // up to this point.
    for (auto v : bytes)
        samples.push_back (mode >= 10 ? HostPixels::byteToSample (v) : v);

    return samples;
}
} // namespace

// Random samples over odd widths and row paddings (unaligned rows) for every layout: each pixel
// decodes and encodes as the per-value rules say, unselected pixels and padding keep their bytes,
// and decodeInto over dirty images gives decode's result, in every build of the row loops that
// this processor runs. Widths: a single pixel, and rows past the encoder's 64-pixel batches.
TEST (HostPixels, RowLoopsFollowThePerValueRulesOverRandomData)
{
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    juce::Random random (47);

    for (const auto& [mode, planes] : std::vector<std::pair<int, int>> {
             { 1, 1 }, { 1, 2 }, { 3, 3 }, { 3, 4 }, { 3, 5 }, { 10, 1 }, { 10, 2 }, { 11, 3 }, { 11, 4 }, { 11, 5 } })
    {
        for (const auto& [width, padding] :
             std::vector<std::pair<int, int>> { { 1, 0 }, { 1, 3 }, { 37, 1 }, { 131, 0 }, { 131, 3 } })
        {
            SCOPED_TRACE (juce::String (mode) + " / " + juce::String (planes) + " width " + juce::String (width) +
                          " padding " + juce::String (padding));
            const int height = 5;
            auto request = makeBlankRequest (width, height, mode, planes, padding);
            auto* raw = static_cast<juce::uint8*> (request.pixels.getData());

            // Fills the whole block, padding included; the loop below then overwrites only the
            // samples. Random padding is what makes the later padding check meaningful.
            for (size_t i = 0; i < request.pixels.getSize(); ++i)
                raw[i] = (juce::uint8) random.nextInt (256);

            std::vector<std::vector<int>> samples ((size_t) (width * height));

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int i = 0; i < planes; ++i)
                    {
                        // The upper limit of nextInt is exclusive, so 32769 lets the full-scale
                        // value 32768 occur.
                        const int v = mode >= 10 ? random.nextInt (32769) : random.nextInt (256);
                        setSample (request, x, y, i, v);
                        // Appended in plane order, which is how the reference functions index
                        // them.
                        samples[(size_t) (y * width + x)].push_back (v);
                    }

            const auto decoded = HostPixels::decode (request);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto expected = referenceDecode (mode, planes, samples[(size_t) (y * width + x)]);
                    auto got = pixelBytes (*decoded.image, x, y);
                    got.push_back (decoded.mask->getRow (y)[x]);
                    ASSERT_EQ (got, expected) << "decode at " << x << ", " << y;
                }

            SxImageRgbaBytes dirtyImage (width, height);
            SxImageAlphaByte dirtyMask (width, height);
            // Unlike fresh images, these hold old values, so a loop that skips a pixel, or leaves
            // the mask unwritten in a layout without a selection plane, is found out.
            std::memset (dirtyImage.pixels, 0xA5, (size_t) width * height * 4);
            std::memset (dirtyMask.pixels, 0x5A, (size_t) width * height);
            ASSERT_TRUE (HostPixels::decodeInto (request, dirtyImage, dirtyMask));
            EXPECT_EQ (std::memcmp (dirtyImage.pixels, decoded.image->pixels, (size_t) width * height * 4), 0);
            EXPECT_EQ (std::memcmp (dirtyMask.pixels, decoded.mask->pixels, (size_t) width * height), 0);

            for (const auto kernels : runnableKernels())
            {
                // Filled again for each build, or a build that writes nothing would pass on the
                // result of the one before.
                std::memset (dirtyImage.pixels, 0xA5, (size_t) width * height * 4);
                std::memset (dirtyMask.pixels, 0x5A, (size_t) width * height);
                ASSERT_TRUE (HostPixels::decodeInto (request, dirtyImage, dirtyMask, kernels));
                EXPECT_EQ (std::memcmp (dirtyImage.pixels, decoded.image->pixels, (size_t) width * height * 4), 0)
                    << "build " << (int) kernels;
                EXPECT_EQ (std::memcmp (dirtyMask.pixels, decoded.mask->pixels, (size_t) width * height), 0)
                    << "build " << (int) kernels;
            }

            SxImageRgbaBytes result (width, height);
            SxImageAlphaByte mask (width, height);

            for (int i = 0; i < width * height * 4; ++i)
                result.pixels[i] = (juce::uint8) random.nextInt (256);

            // In the second row the values stop at 254, since the limit is exclusive: partly
            // selected pixels count as selected and are encoded in full. Row loops may treat
            // uniform rows in a special way, so both kinds are here beside the mixed rows.
            for (int i = 0; i < width * height; ++i)
                mask.pixels[i] = (juce::uint8) (i < width           ? 255                  // a row all unselected
                                                : i < 2 * width     ? random.nextInt (255) // all selected
                                                : random.nextBool() ? 255
                                                                    : random.nextInt (256));

            const auto block = HostPixels::encode (result, &mask, request);
            ASSERT_EQ (block.getSize(), request.pixels.getSize());

            for (const auto kernels : runnableKernels())
            {
                juce::MemoryBlock other;
                // Starts from an empty block, so encodeInto has to size it and bring in the
                // request's bytes itself.
                HostPixels::encodeInto (result, &mask, request, other, kernels);
                EXPECT_EQ (other, block) << "build " << (int) kernels;
            }
            const auto* out = static_cast<const juce::uint8*> (block.getData());
            const int bytesPerSample = mode >= 10 ? 2 : 1;

            for (int y = 0; y < height; ++y)
            {
                const auto rowStart = (size_t) (y * request.header.inRowBytes);

                for (int x = 0; x < width; ++x)
                {
                    const auto* px = result.getRow (y) + x * 4;
                    const int m = mask.getRow (y)[x];
                    const auto offset = rowStart + (size_t) (x * planes * bytesPerSample);

                    // Only exactly 255 keeps the host's bytes. A level of 254 is encoded like any
                    // other, because blending by the mask is not the encoder's work.
                    if (m == 255)
                    {
                        EXPECT_EQ (std::memcmp (out + offset, raw + offset, (size_t) (planes * bytesPerSample)), 0)
                            << "unselected pixel at " << x << ", " << y;
                        continue;
                    }

                    const auto expected = referenceEncode (mode, planes, px[0], px[1], px[2], px[3], m);

                    for (int i = 0; i < planes; ++i)
                    {
                        // Puts a 16-bit sample together from its low and high byte, so the check
                        // doesn't depend on the processor's byte order.
                        const int v = bytesPerSample == 2
                                          ? out[offset + (size_t) i * 2] | (out[offset + (size_t) i * 2 + 1] << 8)
                                          : out[offset + (size_t) i];
                        ASSERT_EQ (v, expected[(size_t) i]) << "encode at " << x << ", " << y << " sample " << i;
                    }
                }

                // The padding begins right after the last pixel's samples; with padding 0 nothing
                // is compared.
                const auto padStart = rowStart + (size_t) (width * planes * bytesPerSample);
                EXPECT_EQ (std::memcmp (out + padStart, raw + padStart, (size_t) padding), 0) << "padding of row " << y;
            }
        }
    }
}

// Outputs past the streaming threshold take the AVX2 build's other stores, whose rows begin with
// pixels up to an aligned address: over odd widths and paddings (each row aligned differently) and
// masks with rows all selected, all unselected and mixed, that build gives the baseline's bytes.
TEST (HostPixels, StreamedOutputsMatchTheBaselineBuild)
{
    if (! HostPixels::haveKernels (HostPixels::Kernels::avx2))
        GTEST_SKIP() << "no AVX2 on this processor";

    // The layouts that build has rows of its own for.
    for (const auto& [mode, planes] : std::vector<std::pair<int, int>> { { 1, 1 }, { 3, 3 } })
    {
        // For grey with padding 5 a row takes 2058 bytes, which is 10 more than a multiple of 32,
        // so the distance to an aligned address changes from row to row.
        for (const auto& [width, padding] : std::vector<std::pair<int, int>> { { 2051, 0 }, { 2053, 5 }, { 4096, 16 } })
        {
            SCOPED_TRACE (juce::String (mode) + " / " + juce::String (planes) + " width " + juce::String (width) +
                          " padding " + juce::String (padding));
            // Tall enough that the decoded image and the encoded block each pass the threshold.
            const auto pixelsNeeded = HostPixels::streamedOutputBytes / (size_t) juce::jmin (planes, 4) + 1;
            // The division rounds down, so one more row makes up for the pixels it drops.
            const int height = (int) (pixelsNeeded / (size_t) width) + 1;
            ASSERT_GE ((size_t) width * height * 4, HostPixels::streamedOutputBytes);

            auto request = makeBlankRequest (width, height, mode, planes, padding);
            auto* raw = static_cast<juce::uint8*> (request.pixels.getData());
            // A small generator with a fixed start: the unsigned state wraps at 32 bits, and its
            // top byte is the value handed out.
            juce::uint32 state = 47;
            const auto next = [&state] { return (juce::uint8) ((state = state * 1664525u + 1013904223u) >> 24); };

            for (size_t i = 0; i < request.pixels.getSize(); ++i)
                raw[i] = next();

            const auto pixelCount = (size_t) width * (size_t) height;
            SxImageRgbaBytes image[2] = { SxImageRgbaBytes (width, height), SxImageRgbaBytes (width, height) };
            SxImageAlphaByte stored[2] = { SxImageAlphaByte (width, height), SxImageAlphaByte (width, height) };
            const HostPixels::Kernels builds[2] = { HostPixels::Kernels::baseline, HostPixels::Kernels::avx2 };

            for (int i = 0; i < 2; ++i)
            {
                // Both builds start from the same filler, so a pixel that just one of them fails
                // to write shows up, unless the right value happens to equal the filler.
                std::memset (image[i].pixels, 0xA5, pixelCount * 4);
                std::memset (stored[i].pixels, 0x5A, pixelCount);
                ASSERT_TRUE (HostPixels::decodeInto (request, image[i], stored[i], builds[i]));
            }

            EXPECT_EQ (std::memcmp (image[0].pixels, image[1].pixels, pixelCount * 4), 0) << "decoded image";
            EXPECT_EQ (std::memcmp (stored[0].pixels, stored[1].pixels, pixelCount), 0) << "decoded mask";

            SxImageRgbaBytes result (width, height);
            SxImageAlphaByte mask (width, height);

            for (size_t i = 0; i < pixelCount * 4; ++i)
                result.pixels[i] = next();

            // Rows alternate between all selected, all unselected and mixed. In a mixed row about
            // half of the pixels are 255, so kept and encoded pixels lie close together.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    mask.getRow (y)[x] = (juce::uint8) (y % 3 == 0     ? 0
                                                        : y % 3 == 1   ? 255
                                                        : (next() & 1) ? 255
                                                                       : next());

            // Encoding without a mask is tested as well, since no pixel then keeps the host's
            // bytes.
            for (const SxImageAlphaByte* m : { (const SxImageAlphaByte*) &mask, (const SxImageAlphaByte*) nullptr })
            {
                juce::MemoryBlock blocks[2];

                for (int i = 0; i < 2; ++i)
                    HostPixels::encodeInto (result, m, request, blocks[i], builds[i]);

                ASSERT_EQ (blocks[0].getSize(), request.pixels.getSize());
                // The blocks are compared inside EXPECT_TRUE, so a failure doesn't print megabytes
                // of pixels.
                EXPECT_TRUE (blocks[0] == blocks[1])
                    << (m != nullptr ? "encoded with a mask" : "encoded without a mask");
            }
        }
    }
}

// Compares the row-by-row write-back, with its skipped rows and its threads, with the two plain
// passes over the whole image.
TEST (HostPixels, TheMaskedWriteBackGivesTheSameBytesOnAnyNumberOfThreads)
{
    // Random result, original and mask: partly transparent pixels and every mask level.
    juce::Random random (4711);
    const int width = 301, height = 257;
    SxImageRgbaBytes result (width, height), original (width, height);
    SxImageAlphaByte mask (width, height);

    for (auto* image : { &result, &original })
        for (size_t i = 0; i < (size_t) width * height * 4; ++i)
            image->pixels[i] = (juce::uint8) random.nextInt (256);

    for (size_t i = 0; i < (size_t) width * height; ++i)
        mask.pixels[i] = (juce::uint8) random.nextInt (256);

    // Rows whose passes change nothing are skipped: rows all selected, rows with an opaque original,
    // rows with both, and rows where a single pixel breaks the rule (the first, a middle, the last).
    for (int y = 0; y < height; ++y)
    {
        // Kinds 0 to 3 are random, selected, opaque and both. Kinds 4 and 5 are selected or opaque
        // rows with one exception, and kinds 6 and 7 are the same without it.
        const int kind = y % 8;
        const bool selected = kind == 1 || kind == 3 || kind == 4 || kind == 6;
        const bool opaque = kind == 2 || kind == 3 || kind == 5 || kind == 7;

        if (selected)
            std::memset (mask.getRow (y), 0, (size_t) width);

        if (opaque)
            for (int x = 0; x < width; ++x)
                original.getRow (y)[x * 4] = 255;

        // The position depends on y modulo 3 and the kind on y modulo 8, so each pair occurs
        // within 24 rows: kind 4 has its odd pixel in the middle in row 4, first in row 12 and
        // last in row 20.
        const int odd = y % 3 == 0 ? 0 : y % 3 == 1 ? width / 2 : width - 1;

        // A check that looks at only part of the row would miss this pixel and skip the blend it
        // needs.
        if (kind == 4)
            mask.getRow (y)[odd] = 200;

        // The same for the alpha pass: one original alpha of 7 means that the row's alphas must
        // still be multiplied.
        if (kind == 5)
            original.getRow (y)[odd * 4] = 7;
    }

    // The two whole-image passes, as one thread does them.
    SxImageRgbaBytes expected (result);
    // The order matters: the blend sets the alpha that the second pass then multiplies by the
    // original's.
    expected.compositeOverThroughMask (original, mask);
    expected.multiplyAlpha (original);

    for (const int threads : { 1, 0 })
    {
        setParallelRowThreadLimit (threads);
        // A fresh copy for each limit, because applyHostMask changes its first argument.
        SxImageRgbaBytes banded (result);
        HostPixels::applyHostMask (banded, original, mask);
        EXPECT_EQ (std::memcmp (banded.pixels, expected.pixels, (size_t) width * height * 4), 0)
            << "thread limit " << threads;
    }

    // The limit stays in force after the test ends, so it is left at 0 for the tests that follow,
    // whatever values the loop goes through.
    setParallelRowThreadLimit (0);
}
