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

    /** A sample of the pixel block: a byte, or a little-endian 16-bit value read without alignment. */
    template <typename Sample>
    inline int load (const juce::uint8* p, int index) noexcept
    {
        if constexpr (sizeof (Sample) == 1)
            return p[index];
        else
            return p[index * 2] | (p[index * 2 + 1] << 8);
    }

    template <typename Sample>
    inline juce::uint8 toByte (int v) noexcept
    {
        if constexpr (sizeof (Sample) == 1)
            return (juce::uint8) v;
        else
            return sampleToByte (v);
    }

    template <typename Sample>
    inline void store (juce::uint8* p, int index, int byteValue) noexcept
    {
        if constexpr (sizeof (Sample) == 1)
        {
            p[index] = (juce::uint8) byteValue;
        }
        else
        {
            const auto v = byteToSample (byteValue);
            p[index * 2] = (juce::uint8) v;
            p[index * 2 + 1] = (juce::uint8) (v >> 8);
        }
    }

    template <typename Sample, Layout layout>
    void decodeRows (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        const int planes = h.getPlanes();
        const int stride = planes * (int) sizeof (Sample);
        const auto* block = static_cast<const juce::uint8*> (request.pixels.getData());

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const auto* in = block + (size_t) y * (size_t) h.inRowBytes;
            auto* out = image.getRow (y);
            auto* maskRow = mask.getRow (y);

            for (int x = 0; x < width; ++x, in += stride, out += 4)
            {
                if constexpr (layout == Layout::grey1 || layout == Layout::grey2)
                {
                    const auto g = toByte<Sample> (load<Sample> (in, 0));
                    out[0] = layout == Layout::grey2 ? toByte<Sample> (load<Sample> (in, 1)) : (juce::uint8) 255;
                    out[1] = out[2] = out[3] = g;
                }
                else
                {
                    out[0] = layout == Layout::rgb3 ? (juce::uint8) 255 : toByte<Sample> (load<Sample> (in, 3));
                    out[1] = toByte<Sample> (load<Sample> (in, 0));
                    out[2] = toByte<Sample> (load<Sample> (in, 1));
                    out[3] = toByte<Sample> (load<Sample> (in, 2));

                    // Stored inverted: the whole-mask invert of the table folded into the copy.
                    if constexpr (layout == Layout::rgb5)
                        maskRow[x] = (juce::uint8) (255 - toByte<Sample> (load<Sample> (in, 4)));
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

    inline int overBlack (int c, int a) noexcept { return c * a / 255; }
    inline int grey (int r, int g, int b) noexcept { return (r + g + b) / 3; }

    template <typename Sample, Layout layout>
    void encodeRows (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                     juce::uint8* block)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        const int stride = h.getPlanes() * (int) sizeof (Sample);

        for (int y = 0; y < h.getHeight(); ++y)
        {
            auto* out = block + (size_t) y * (size_t) h.inRowBytes;
            const auto* in = result.getRow (y);
            const auto* maskRow = mask != nullptr ? mask->getRow (y) : nullptr;

            for (int x = 0; x < width; ++x, in += 4, out += stride)
            {
                const int m = maskRow != nullptr ? maskRow[x] : 0;

                // Unselected: the host's own samples were copied in and stay exact.
                if (m == 255)
                    continue;

                const int a = in[0], r = in[1], g = in[2], b = in[3];

                if constexpr (layout == Layout::grey1)
                {
                    store<Sample> (out, 0, grey (overBlack (r, a), overBlack (g, a), overBlack (b, a)));
                }
                else if constexpr (layout == Layout::grey2)
                {
                    store<Sample> (out, 0, grey (r, g, b));
                    store<Sample> (out, 1, a);
                }
                else
                {
                    // 8-bit RGB without transparency is the colour over black; the 16-bit row keeps it straight.
                    const bool flatten = layout == Layout::rgb3 && sizeof (Sample) == 1;
                    store<Sample> (out, 0, flatten ? overBlack (r, a) : r);
                    store<Sample> (out, 1, flatten ? overBlack (g, a) : g);
                    store<Sample> (out, 2, flatten ? overBlack (b, a) : b);

                    if constexpr (layout == Layout::rgb4 || layout == Layout::rgb5)
                        store<Sample> (out, 3, a);

                    if constexpr (layout == Layout::rgb5)
                        store<Sample> (out, 4, 255 - m);
                }
            }
        }
    }

    template <typename Sample>
    void encodeWithSample (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                           juce::uint8* block)
    {
        switch (layoutOf (request.header))
        {
            case Layout::grey1:
                encodeRows<Sample, Layout::grey1> (result, mask, request, block);
                break;
            case Layout::grey2:
                encodeRows<Sample, Layout::grey2> (result, mask, request, block);
                break;
            case Layout::rgb3:
                encodeRows<Sample, Layout::rgb3> (result, mask, request, block);
                break;
            case Layout::rgb4:
                encodeRows<Sample, Layout::rgb4> (result, mask, request, block);
                break;
            case Layout::rgb5:
                encodeRows<Sample, Layout::rgb5> (result, mask, request, block);
                break;
        }
    }
} // namespace

//==============================================================================
Decoded decode (const ExchangeRequest& request)
{
    const auto& h = request.header;
    Decoded decoded;
    decoded.image = makeSxImage<SxImageRgbaBytes> (h.getWidth(), h.getHeight());
    decoded.mask = makeSxImage<SxImageAlphaByte> (h.getWidth(), h.getHeight());

    if (h.getBytesPerSample() == 1)
        decodeWithSample<juce::uint8> (request, *decoded.image, *decoded.mask);
    else
        decodeWithSample<juce::uint16> (request, *decoded.image, *decoded.mask);

    if (h.haveMask == 1 && request.mask.getSize() > 0)
        placeMaskBlock (request, *decoded.mask);

    return decoded;
}

juce::MemoryBlock encode (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request)
{
    const auto& h = request.header;
    jassert (result.getWidth() == h.getWidth() && result.getHeight() == h.getHeight());

    juce::MemoryBlock block (request.pixels);

    if (result.getWidth() != h.getWidth() || result.getHeight() != h.getHeight() ||
        (mask != nullptr && (mask->getWidth() != h.getWidth() || mask->getHeight() != h.getHeight())))
        return block;

    auto* bytes = static_cast<juce::uint8*> (block.getData());

    if (h.getBytesPerSample() == 1)
        encodeWithSample<juce::uint8> (result, mask, request, bytes);
    else
        encodeWithSample<juce::uint16> (result, mask, request, bytes);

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
