#include "app/exchange/HostPixels.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxColourProfile.h"

#include <cstring>

namespace HostPixels
{
namespace
{
    /** The decoding and encoding table's rows. */
    enum class Layout
    {
        grey1,
        grey2,
        rgb3,
        rgb4,
        rgb5
    };

    Layout layoutOf (const HostImageHeader& h) noexcept
    {
        const int planes = h.getPlanes();

        if (h.isGrey())
            return planes == 1 ? Layout::grey1 : Layout::grey2;

        return planes == 3 ? Layout::rgb3 : planes == 4 ? Layout::rgb4 : Layout::rgb5;
    }

    /** A sample of the pixel block as a byte: 8-bit as it stands, 16-bit little-endian read without
        alignment and scaled. The unsigned form of sampleToByte, the same for every sample 0..65535,
        so that the compiler can vectorise it. */
    template <typename Sample>
    inline juce::uint32 loadByte (const juce::uint8* __restrict p, int index) noexcept
    {
        if constexpr (sizeof (Sample) == 1)
        {
            return p[index];
        }
        else
        {
            const juce::uint32 v = (juce::uint32) p[index * 2] | ((juce::uint32) p[index * 2 + 1] << 8);
            const juce::uint32 b = ((v << 8) - v + 16384u) >> 15; // v x 255 without a 32-bit multiply
            return b < 255u ? b : 255u;
        }
    }

    /** A straight ARGB pixel as the 32-bit word whose bytes in memory are alpha, red, green, blue. */
    inline juce::uint32 packArgb (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b) noexcept
    {
#if JUCE_LITTLE_ENDIAN
        return a | (r << 8) | (g << 16) | (b << 24);
#else
        return (a << 24) | (r << 16) | (g << 8) | b;
#endif
    }

    inline void storeWord (juce::uint8* __restrict p, juce::uint32 word) noexcept { std::memcpy (p, &word, 4); }

    template <typename Sample, Layout layout>
    void decodeRows (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        constexpr int planes = layout == Layout::grey1   ? 1
                               : layout == Layout::grey2 ? 2
                               : layout == Layout::rgb3  ? 3
                               : layout == Layout::rgb4  ? 4
                                                         : 5;
        const auto* block = static_cast<const juce::uint8*> (request.pixels.getData());

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const juce::uint8* __restrict in = block + (size_t) y * (size_t) h.inRowBytes;
            juce::uint8* __restrict out = image.getRow (y);
            juce::uint8* __restrict maskRow = mask.getRow (y);

            // Constant plane counts and word stores let the compiler turn each row into shuffles.
            for (int x = 0; x < width; ++x)
            {
                const auto* p = in + (size_t) x * planes * sizeof (Sample);

                if constexpr (layout == Layout::grey1 || layout == Layout::grey2)
                {
                    const auto g = loadByte<Sample> (p, 0);
                    const auto a = layout == Layout::grey2 ? loadByte<Sample> (p, 1) : 255u;
                    storeWord (out + (size_t) x * 4, packArgb (a, g, g, g));
                }
                else
                {
                    const auto a = layout == Layout::rgb3 ? 255u : loadByte<Sample> (p, 3);
                    storeWord (out + (size_t) x * 4,
                               packArgb (a, loadByte<Sample> (p, 0), loadByte<Sample> (p, 1), loadByte<Sample> (p, 2)));

                    // Stored inverted: the whole-mask invert of the table folded into the copy.
                    if constexpr (layout == Layout::rgb5)
                        maskRow[x] = (juce::uint8) (255u - loadByte<Sample> (p, 4));
                }
            }
        }
    }

    template <typename Sample>
    void decodeWithSample (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
    {
        switch (layoutOf (request.header))
        {
            case Layout::grey1:
                decodeRows<Sample, Layout::grey1> (request, image, mask);
                break;
            case Layout::grey2:
                decodeRows<Sample, Layout::grey2> (request, image, mask);
                break;
            case Layout::rgb3:
                decodeRows<Sample, Layout::rgb3> (request, image, mask);
                break;
            case Layout::rgb4:
                decodeRows<Sample, Layout::rgb4> (request, image, mask);
                break;
            case Layout::rgb5:
                decodeRows<Sample, Layout::rgb5> (request, image, mask);
                break;
        }
    }

    /** The host's mask block covers only the mask rectangle; everything outside it is unselected. */
    void placeMaskBlock (const ExchangeRequest& request, SxImageAlphaByte& mask)
    {
        const auto& h = request.header;
        std::memset (mask.pixels, 255, (size_t) mask.getWidth() * (size_t) mask.getHeight());

        const int offsetX = h.maskLeft - h.left;
        const int offsetY = h.maskTop - h.top;
        const int maskWidth = h.maskRight - h.maskLeft;
        const auto* block = static_cast<const juce::uint8*> (request.mask.getData());

        for (int y = 0; y < h.maskBottom - h.maskTop; ++y)
        {
            const auto* in = block + (size_t) y * (size_t) h.maskRowBytes;
            auto* out = mask.getRow (offsetY + y) + offsetX;

            for (int x = 0; x < maskWidth; ++x)
                out[x] = (juce::uint8) (255 - in[x]);
        }
    }

    /** x / 255, exact for every x from 0 to 65535, in 16-bit steps that vectorise without a divide. */
    inline juce::uint32 divideBy255 (juce::uint32 x) noexcept { return (x + 1u + (x >> 8)) >> 8; }

    inline juce::uint32 overBlack (juce::uint32 c, juce::uint32 a) noexcept { return divideBy255 (c * a); }

    /** (r + g + b) / 3, exact for every sum up to 765. */
    inline juce::uint32 grey (juce::uint32 r, juce::uint32 g, juce::uint32 b) noexcept
    {
        return ((r + g + b) * 21846u) >> 16;
    }

    /** One sample written from a byte, or the host's own sample kept where the pixel is unselected. */
    template <typename Sample>
    inline void storeOrKeep (juce::uint8* __restrict out, const juce::uint8* __restrict own, int index,
                             juce::uint32 byteValue, juce::uint32 keep) noexcept
    {
        // keep is 0xFF or 0: a bitwise select, so that the row loop has no branch.
        if constexpr (sizeof (Sample) == 1)
        {
            out[index] = (juce::uint8) ((byteValue & ~keep) | (own[index] & keep));
        }
        else
        {
            // byteToSample: b x 32768 = b x 128 x 255 + b x 128, so only a 16-bit remainder is divided.
            const juce::uint32 v = byteValue * 128u + divideBy255 (byteValue * 128u + 127u);
            out[index * 2] = (juce::uint8) ((v & ~keep) | (own[index * 2] & keep));
            out[index * 2 + 1] = (juce::uint8) (((v >> 8) & ~keep) | (own[index * 2 + 1] & keep));
        }
    }

    /** Writes every row of block (uninitialised, the size of the request's pixel block) from the
        result, with the request's own bytes wherever the pixel is unselected and in the padding. */
    template <typename Sample, Layout layout, bool haveMask>
    void encodeRows (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                     juce::uint8* block)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        constexpr int planes = layout == Layout::grey1   ? 1
                               : layout == Layout::grey2 ? 2
                               : layout == Layout::rgb3  ? 3
                               : layout == Layout::rgb4  ? 4
                                                         : 5;
        constexpr size_t stride = (size_t) planes * sizeof (Sample);
        // The compiler vectorises the 3 and 5 plane rows only without the per-pixel select.
        constexpr bool keepAfterRow = planes == 3 || planes == 5;
        const size_t pixelBytes = (size_t) width * stride;
        const auto* source = static_cast<const juce::uint8*> (request.pixels.getData());

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const size_t rowStart = (size_t) y * (size_t) h.inRowBytes;
            juce::uint8* __restrict outRow = block + rowStart;
            const juce::uint8* __restrict ownRow = source + rowStart;
            const juce::uint8* __restrict in = result.getRow (y);
            const juce::uint8* __restrict maskRow = haveMask ? mask->getRow (y) : nullptr;

            for (int x = 0; x < width; ++x)
            {
                auto* out = outRow + (size_t) x * stride;
                const auto* own = ownRow + (size_t) x * stride;
                const juce::uint32 m = haveMask ? maskRow[x] : 0u;

                // Unselected: the host's own samples stay exact (for 3 and 5 planes after the row).
                const juce::uint32 keep = ! keepAfterRow && m == 255u ? 0xFFu : 0u;
                const juce::uint32 a = in[x * 4], r = in[x * 4 + 1], g = in[x * 4 + 2], b = in[x * 4 + 3];

                if constexpr (layout == Layout::grey1)
                {
                    storeOrKeep<Sample> (out, own, 0, grey (overBlack (r, a), overBlack (g, a), overBlack (b, a)),
                                         keep);
                }
                else if constexpr (layout == Layout::grey2)
                {
                    storeOrKeep<Sample> (out, own, 0, grey (r, g, b), keep);
                    storeOrKeep<Sample> (out, own, 1, a, keep);
                }
                else
                {
                    // 8-bit RGB without transparency is the colour over black; the 16-bit row keeps it straight.
                    constexpr bool flatten = layout == Layout::rgb3 && sizeof (Sample) == 1;
                    storeOrKeep<Sample> (out, own, 0, flatten ? overBlack (r, a) : r, keep);
                    storeOrKeep<Sample> (out, own, 1, flatten ? overBlack (g, a) : g, keep);
                    storeOrKeep<Sample> (out, own, 2, flatten ? overBlack (b, a) : b, keep);

                    if constexpr (layout == Layout::rgb4 || layout == Layout::rgb5)
                        storeOrKeep<Sample> (out, own, 3, a, keep);

                    if constexpr (layout == Layout::rgb5)
                        storeOrKeep<Sample> (out, own, 4, 255u - m, keep);
                }
            }

            if constexpr (haveMask && keepAfterRow)
                for (int x = 0; x < width; ++x)
                    if (maskRow[x] == 255)
                        std::memcpy (outRow + (size_t) x * stride, ownRow + (size_t) x * stride, stride);

            std::memcpy (outRow + pixelBytes, ownRow + pixelBytes, (size_t) h.inRowBytes - pixelBytes);
        }
    }

    template <typename Sample, Layout layout>
    void encodeRowsWithMask (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                             const ExchangeRequest& request, juce::uint8* block)
    {
        if (mask != nullptr)
            encodeRows<Sample, layout, true> (result, mask, request, block);
        else
            encodeRows<Sample, layout, false> (result, mask, request, block);
    }

    template <typename Sample>
    void encodeWithSample (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                           juce::uint8* block)
    {
        switch (layoutOf (request.header))
        {
            case Layout::grey1:
                encodeRowsWithMask<Sample, Layout::grey1> (result, mask, request, block);
                break;
            case Layout::grey2:
                encodeRowsWithMask<Sample, Layout::grey2> (result, mask, request, block);
                break;
            case Layout::rgb3:
                encodeRowsWithMask<Sample, Layout::rgb3> (result, mask, request, block);
                break;
            case Layout::rgb4:
                encodeRowsWithMask<Sample, Layout::rgb4> (result, mask, request, block);
                break;
            case Layout::rgb5:
                encodeRowsWithMask<Sample, Layout::rgb5> (result, mask, request, block);
                break;
        }
    }
} // namespace

//==============================================================================
namespace
{
    void decodeImages (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask, bool maskIsZero)
    {
        const auto& h = request.header;
        const bool maskBlock = h.haveMask == 1 && request.mask.getSize() > 0;

        if (h.getBytesPerSample() == 1)
            decodeWithSample<juce::uint8> (request, image, mask);
        else
            decodeWithSample<juce::uint16> (request, image, mask);

        if (maskBlock)
            placeMaskBlock (request, mask);
        else if (! maskIsZero && layoutOf (h) != Layout::rgb5)
            std::memset (mask.pixels, 0, (size_t) mask.getWidth() * (size_t) mask.getHeight());
    }
} // namespace

Decoded decode (const ExchangeRequest& request)
{
    const auto& h = request.header;
    Decoded decoded;
    // Fresh images: every pixel byte is written, and the mask starts at the 0 it needs.
    decoded.image = makeSxImage<SxImageRgbaBytes> (h.getWidth(), h.getHeight());
    decoded.mask = makeSxImage<SxImageAlphaByte> (h.getWidth(), h.getHeight());
    decodeImages (request, *decoded.image, *decoded.mask, true);
    return decoded;
}

bool decodeInto (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
{
    const auto& h = request.header;

    if (image.getWidth() != h.getWidth() || image.getHeight() != h.getHeight() || mask.getWidth() != h.getWidth() ||
        mask.getHeight() != h.getHeight())
        return false;

    decodeImages (request, image, mask, false);
    return true;
}

void encodeInto (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                 juce::MemoryBlock& block)
{
    const auto& h = request.header;
    jassert (result.getWidth() == h.getWidth() && result.getHeight() == h.getHeight());

    if (result.getWidth() != h.getWidth() || result.getHeight() != h.getHeight() ||
        (mask != nullptr && (mask->getWidth() != h.getWidth() || mask->getHeight() != h.getHeight())) ||
        (juce::int64) request.pixels.getSize() != h.getPixelBlockSize() ||
        h.inRowBytes < h.getWidth() * h.getPlanes() * h.getBytesPerSample())
    {
        block = request.pixels;
        return;
    }

    // Every byte is written below, so the block is not zero-filled first.
    block.setSize (request.pixels.getSize(), false);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    if (h.getBytesPerSample() == 1)
        encodeWithSample<juce::uint8> (result, mask, request, bytes);
    else
        encodeWithSample<juce::uint16> (result, mask, request, bytes);
}

juce::MemoryBlock encode (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request)
{
    juce::MemoryBlock block;
    encodeInto (result, mask, request, block);
    return block;
}

void invertMaskRect (SxImageAlphaByte& mask, const PixelRect* rect)
{
    int left = 0, top = 0, right = mask.getWidth() - 1, bottom = mask.getHeight() - 1;

    if (rect != nullptr)
    {
        left = juce::jmax (left, (int) rect->left);
        top = juce::jmax (top, (int) rect->top);
        right = juce::jmin (right, (int) rect->right);
        bottom = juce::jmin (bottom, (int) rect->bottom);
    }

    for (int y = top; y <= bottom; ++y)
    {
        auto* row = mask.getRow (y);

        for (int x = left; x <= right; ++x)
            row[x] = (juce::uint8) (255 - row[x]);
    }
}

void applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& original, const SxImageAlphaByte& mask)
{
    result.compositeOverThroughMask (original, mask);
    result.multiplyAlpha (original);
}

bool convertHostProfileToSrgb (SxImageRgbaBytes& image, const juce::MemoryBlock& profile)
{
    return profile.getSize() > 0 && SxColourProfile::convertHostArgb (
                                        image.pixels, (size_t) image.getWidth() * (size_t) image.getHeight(),
                                        profile.getData(), profile.getSize(), SxColourProfile::HostDirection::toSrgb);
}

bool convertSrgbToHostProfile (SxImageRgbaBytes& image, const juce::MemoryBlock& profile)
{
    return profile.getSize() > 0 && SxColourProfile::convertHostArgb (
                                        image.pixels, (size_t) image.getWidth() * (size_t) image.getHeight(),
                                        profile.getData(), profile.getSize(), SxColourProfile::HostDirection::fromSrgb);
}

juce::MemoryBlock writeHostPixels (SxImageRgbaBytes& result, const SxImageRgbaBytes& original,
                                   const SxImageAlphaByte& mask, const ExchangeRequest& request)
{
    SxImageAlphaByte maskCopy (mask);

    if (maskCopy.getWidth() != original.getWidth() || maskCopy.getHeight() != original.getHeight())
        resizeAlphaImage (maskCopy, original.getWidth(), original.getHeight(), 1);

    applyHostMask (result, original, maskCopy);
    convertSrgbToHostProfile (result, request.iccProfile);
    return encode (result, &maskCopy, request);
}
} // namespace HostPixels
