#include "app/exchange/HostPixels.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxColourProfile.h"
#include "imaging/SxParallelRows.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

// The row loops are built twice, for the baseline instruction set and for AVX2 (chosen once at run
// time): the same source, so the same bytes, but the wider build has byte shuffles and twice the
// lanes for the same loops. Everything a row loop calls is inlined into each build. The AVX2 build
// also has hand-written rows for the 8-bit layouts the compiler's loops leave slowest; tests hold
// them to the baseline's bytes.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define HOST_PIXELS_HAVE_AVX2 1
#include <immintrin.h>
#else
#define HOST_PIXELS_HAVE_AVX2 0
#endif

#define HOST_PIXELS_ROW_LOOP [[gnu::always_inline]] inline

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

    constexpr int planesOf (Layout layout) noexcept
    {
        return layout == Layout::grey1   ? 1
               : layout == Layout::grey2 ? 2
               : layout == Layout::rgb3  ? 3
               : layout == Layout::rgb4  ? 4
                                         : 5;
    }

    //==============================================================================
    // 16-bit rows go through a row of bytes: a linear pass of sampleToByte or byteToSample beside
    // the 8-bit row loop, so that the interleaved loops only ever move bytes.

    /** x / 255, exact for every x from 0 to 65535, in 16-bit steps that vectorise without a divide. */
    HOST_PIXELS_ROW_LOOP juce::uint32 divideBy255 (juce::uint32 x) noexcept { return (x + 1u + (x >> 8)) >> 8; }

    /** sampleToByte over count little-endian samples, read without alignment. The unsigned form, the
        same for every sample 0..65535. */
    HOST_PIXELS_ROW_LOOP void samplesToBytes (const juce::uint8* __restrict in, juce::uint8* __restrict out,
                                              int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const juce::uint32 v = (juce::uint32) in[i * 2] | ((juce::uint32) in[i * 2 + 1] << 8);
            const juce::uint32 b = ((v << 8) - v + 16384u) >> 15; // v x 255 without a 32-bit multiply
            out[i] = (juce::uint8) (b < 255u ? b : 255u);
        }
    }

    /** byteToSample over count bytes, written little-endian. */
    HOST_PIXELS_ROW_LOOP void bytesToSamples (const juce::uint8* __restrict in, juce::uint8* __restrict out,
                                              int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            // b x 32768 = b x 128 x 255 + b x 128, so only a 16-bit remainder is divided.
            const juce::uint16 b = (juce::uint16) (in[i] * 128u);
            const auto v = (juce::uint16) (b + divideBy255 (b + 127u));
            out[i * 2] = (juce::uint8) v;
            out[i * 2 + 1] = (juce::uint8) (v >> 8);
        }
    }

    //==============================================================================
    /** A straight ARGB pixel as the 32-bit word whose bytes in memory are alpha, red, green, blue. */
    HOST_PIXELS_ROW_LOOP juce::uint32 packArgb (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b) noexcept
    {
#if JUCE_LITTLE_ENDIAN
        return a | (r << 8) | (g << 16) | (b << 24);
#else
        return (a << 24) | (r << 16) | (g << 8) | b;
#endif
    }

    /** Four bytes of memory as the word packArgb makes of them, and back. */
    HOST_PIXELS_ROW_LOOP juce::uint32 loadWord (const juce::uint8* __restrict p) noexcept
    {
        juce::uint32 word;
        std::memcpy (&word, p, 4);
        return word;
    }

    HOST_PIXELS_ROW_LOOP void storeWord (juce::uint8* __restrict p, juce::uint32 word) noexcept
    {
        std::memcpy (p, &word, 4);
    }

    /** The word whose bytes in memory are those of word from the second on, then its first. */
    HOST_PIXELS_ROW_LOOP juce::uint32 firstByteLast (juce::uint32 word) noexcept
    {
#if JUCE_LITTLE_ENDIAN
        return (word >> 8) | (word << 24);
#else
        return (word << 8) | (word >> 24);
#endif
    }

    /** One row of bytes in a layout to straight ARGB and the stored mask. */
    template <Layout layout>
    HOST_PIXELS_ROW_LOOP void decodeRow (const juce::uint8* __restrict in, juce::uint8* __restrict out,
                                         juce::uint8* __restrict maskRow, int width) noexcept
    {
        constexpr int planes = planesOf (layout);

        // Constant plane counts and word stores let the compiler turn each row into shuffles.
        for (int x = 0; x < width; ++x)
        {
            const auto* p = in + (size_t) x * planes;

            if constexpr (layout == Layout::grey1 || layout == Layout::grey2)
            {
                const juce::uint32 g = p[0];
                const juce::uint32 a = layout == Layout::grey2 ? p[1] : 255u;
                storeWord (out + (size_t) x * 4, packArgb (a, g, g, g));
            }
            else
            {
                const juce::uint32 a = layout == Layout::rgb3 ? 255u : p[3];
                storeWord (out + (size_t) x * 4, packArgb (a, p[0], p[1], p[2]));

                // Stored inverted: the whole-mask invert of the table folded into the copy.
                if constexpr (layout == Layout::rgb5)
                    maskRow[x] = (juce::uint8) (255u - p[4]);
            }
        }
    }

    template <typename Sample, Layout layout>
    HOST_PIXELS_ROW_LOOP void decodeRows (const ExchangeRequest& request, SxImageRgbaBytes& image,
                                          SxImageAlphaByte& mask)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        const int rowValues = width * planesOf (layout);
        const auto* block = static_cast<const juce::uint8*> (request.pixels.getData());
        std::vector<juce::uint8> rowBytes (sizeof (Sample) == 2 ? (size_t) rowValues : 0);

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const juce::uint8* in = block + (size_t) y * (size_t) h.inRowBytes;

            if constexpr (sizeof (Sample) == 2)
            {
                samplesToBytes (in, rowBytes.data(), rowValues);
                in = rowBytes.data();
            }

            decodeRow<layout> (in, image.getRow (y), mask.getRow (y), width);
        }
    }

    template <typename Sample>
    HOST_PIXELS_ROW_LOOP void decodeWithSample (const ExchangeRequest& request, SxImageRgbaBytes& image,
                                                SxImageAlphaByte& mask)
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

    //==============================================================================
    // The encoders' arithmetic stays in 16 bits, twice the values a vector of 32-bit lanes holds.

    /** c x a / 255, every step inside 16 bits. */
    HOST_PIXELS_ROW_LOOP juce::uint16 overBlack (juce::uint16 c, juce::uint16 a) noexcept
    {
        const auto x = (juce::uint16) (c * a);
        return (juce::uint16) ((juce::uint16) (x + 1u + (juce::uint16) (x >> 8)) >> 8);
    }

    /** (r + g + b) / 3, exact for every sum up to 765: the high half of a 16-bit product. */
    HOST_PIXELS_ROW_LOOP juce::uint16 grey (juce::uint16 r, juce::uint16 g, juce::uint16 b) noexcept
    {
        const auto sum = (juce::uint16) (r + g + b);
        return (juce::uint16) (((juce::uint32) sum * 21846u) >> 16);
    }

    using FourPixels = juce::uint8 __attribute__ ((vector_size (16)));

    /** The first three bytes of each four, packed into the first twelve. */
    HOST_PIXELS_ROW_LOOP FourPixels firstThreeOfEach (FourPixels v) noexcept
    {
#if defined(__clang__)
        return __builtin_shufflevector (v, v, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
#else
        return __builtin_shuffle (v, FourPixels { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15 });
#endif
    }

    /** One row of straight ARGB as bytes in a layout (8-bit RGB without transparency as the colour
        over black when flatten is set); a null mask gives a fifth plane of 255. */
    template <Layout layout, bool flatten>
    HOST_PIXELS_ROW_LOOP void encodeRow (const juce::uint8* __restrict in, const juce::uint8* __restrict maskRow,
                                         juce::uint8* __restrict out, int width) noexcept
    {
        if constexpr (layout == Layout::grey1)
        {
            for (int x = 0; x < width; ++x)
            {
                const juce::uint16 a = in[x * 4], r = in[x * 4 + 1], g = in[x * 4 + 2], b = in[x * 4 + 3];
                out[x] = (juce::uint8) grey (overBlack (r, a), overBlack (g, a), overBlack (b, a));
            }
        }
        else if constexpr (layout == Layout::grey2)
        {
            for (int x = 0; x < width; ++x)
            {
                const juce::uint16 a = in[x * 4], r = in[x * 4 + 1], g = in[x * 4 + 2], b = in[x * 4 + 3];
                out[x * 2] = (juce::uint8) grey (r, g, b);
                out[x * 2 + 1] = (juce::uint8) a;
            }
        }
        else if constexpr (layout == Layout::rgb4)
        {
            for (int x = 0; x < width; ++x)
                storeWord (out + (size_t) x * 4, firstByteLast (loadWord (in + (size_t) x * 4)));
        }
        else
        {
            // Three or five bytes a pixel: each pixel's red, green, blue (and alpha) stored as one word,
            // the next pixel's overwriting its spare byte; the last pixel's word lands in a copy.
            constexpr int planes = planesOf (layout);
            juce::uint8 bytes[64 * 4];

            for (int start = 0; start < width; start += 64)
            {
                const int count = juce::jmin (64, width - start);
                const auto* pixels = in + (size_t) start * 4;

                for (int i = 0; i < count; ++i)
                {
                    if constexpr (flatten)
                    {
                        const juce::uint16 a = pixels[i * 4];
                        bytes[i * 4] = (juce::uint8) overBlack (pixels[i * 4 + 1], a);
                        bytes[i * 4 + 1] = (juce::uint8) overBlack (pixels[i * 4 + 2], a);
                        bytes[i * 4 + 2] = (juce::uint8) overBlack (pixels[i * 4 + 3], a);
                        bytes[i * 4 + 3] = 0;
                    }
                    else
                    {
                        storeWord (bytes + i * 4, firstByteLast (loadWord (pixels + (size_t) i * 4)));
                    }
                }

                auto* o = out + (size_t) start * planes;
                const bool lastChunk = start + count == width;

                int i = 0;

                // Four pixels a step, in one byte shuffle; the store's last four bytes are the next
                // pixels', written after it.
                if constexpr (layout == Layout::rgb3)
                {
                    for (; i + 4 <= count && start + i + 6 <= width; i += 4)
                    {
                        FourPixels four;
                        std::memcpy (&four, bytes + i * 4, sizeof (four));
                        four = firstThreeOfEach (four);
                        std::memcpy (o + (size_t) i * planes, &four, sizeof (four));
                    }
                }

                for (; i < count - (lastChunk ? 1 : 0); ++i)
                {
                    storeWord (o + (size_t) i * planes, loadWord (bytes + i * 4));

                    if constexpr (layout == Layout::rgb5)
                        o[i * planes + 4] = (juce::uint8) (maskRow != nullptr ? 255 - maskRow[start + i] : 255);
                }

                if (lastChunk)
                {
                    std::memcpy (o + (size_t) (count - 1) * planes, bytes + (count - 1) * 4,
                                 layout == Layout::rgb5 ? 4 : 3);

                    if constexpr (layout == Layout::rgb5)
                        o[(count - 1) * planes + 4] =
                            (juce::uint8) (maskRow != nullptr ? 255 - maskRow[width - 1] : 255);
                }
            }
        }
    }

    /** Where the stored mask is 255 the pixel is unselected: its stride bytes become the host's own.
        Eight mask bytes are tested at once, since most rows are all selected or all not. */
    HOST_PIXELS_ROW_LOOP void keepUnselected (juce::uint8* __restrict out, const juce::uint8* __restrict own,
                                              const juce::uint8* __restrict maskRow, int width, size_t stride) noexcept
    {
        int x = 0;

        for (; x + 8 <= width; x += 8)
        {
            juce::uint64 eight;
            std::memcpy (&eight, maskRow + x, 8);
            const juce::uint64 inverted = ~eight; // a byte of 255 becomes 0
            constexpr juce::uint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;

            if ((((inverted - ones) & ~inverted) & highs) == 0)
                continue;

            if (eight == ~juce::uint64 (0))
            {
                std::memcpy (out + (size_t) x * stride, own + (size_t) x * stride, 8 * stride);
                continue;
            }

            for (int i = x; i < x + 8; ++i)
                if (maskRow[i] == 255)
                    std::memcpy (out + (size_t) i * stride, own + (size_t) i * stride, stride);
        }

        for (; x < width; ++x)
            if (maskRow[x] == 255)
                std::memcpy (out + (size_t) x * stride, own + (size_t) x * stride, stride);
    }

    /** Writes every row of block (uninitialised, the size of the request's pixel block) from the
        result, with the request's own bytes wherever the pixel is unselected and in the padding. */
    template <typename Sample, Layout layout>
    HOST_PIXELS_ROW_LOOP void encodeRows (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                                          const ExchangeRequest& request, juce::uint8* block)
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        constexpr int planes = planesOf (layout);
        constexpr size_t stride = (size_t) planes * sizeof (Sample);
        // 8-bit RGB without transparency is the colour over black; the 16-bit row keeps it straight.
        constexpr bool flatten = layout == Layout::rgb3 && sizeof (Sample) == 1;
        const size_t pixelBytes = (size_t) width * stride;
        const auto* source = static_cast<const juce::uint8*> (request.pixels.getData());
        std::vector<juce::uint8> rowBytes (sizeof (Sample) == 2 ? (size_t) (width * planes) : 0);

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const size_t rowStart = (size_t) y * (size_t) h.inRowBytes;
            juce::uint8* outRow = block + rowStart;
            const juce::uint8* ownRow = source + rowStart;
            const juce::uint8* maskRow = mask != nullptr ? mask->getRow (y) : nullptr;

            if constexpr (sizeof (Sample) == 2)
            {
                encodeRow<layout, flatten> (result.getRow (y), maskRow, rowBytes.data(), width);
                bytesToSamples (rowBytes.data(), outRow, width * planes);
            }
            else
            {
                encodeRow<layout, flatten> (result.getRow (y), maskRow, outRow, width);
            }

            // Unselected: the host's own samples stay exact.
            if (maskRow != nullptr)
                keepUnselected (outRow, ownRow, maskRow, width, stride);

            std::memcpy (outRow + pixelBytes, ownRow + pixelBytes, (size_t) h.inRowBytes - pixelBytes);
        }
    }

    template <typename Sample>
    HOST_PIXELS_ROW_LOOP void encodeWithSample (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                                                const ExchangeRequest& request, juce::uint8* block)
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

    //==============================================================================
    HOST_PIXELS_ROW_LOOP void decodeEveryLayout (const ExchangeRequest& request, SxImageRgbaBytes& image,
                                                 SxImageAlphaByte& mask)
    {
        if (request.header.getBytesPerSample() == 1)
            decodeWithSample<juce::uint8> (request, image, mask);
        else
            decodeWithSample<juce::uint16> (request, image, mask);
    }

    HOST_PIXELS_ROW_LOOP void encodeEveryLayout (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                                                 const ExchangeRequest& request, juce::uint8* block)
    {
        if (request.header.getBytesPerSample() == 1)
            encodeWithSample<juce::uint8> (result, mask, request, block);
        else
            encodeWithSample<juce::uint16> (result, mask, request, block);
    }

    void decodeBaseline (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
    {
        decodeEveryLayout (request, image, mask);
    }

    void encodeBaseline (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                         juce::uint8* block)
    {
        encodeEveryLayout (result, mask, request, block);
    }

#if HOST_PIXELS_HAVE_AVX2
    //==============================================================================
    // Hand-written AVX2 rows for the layouts whose compiled loops stay far from the memory traffic:
    // the same per-value arithmetic as the rows above, sixteen or thirty-two pixels a step. Outputs
    // far larger than the caches are written with streaming stores, which skip reading each line
    // before it is overwritten; the rows' first pixels up to an aligned address and their last ones
    // go through the general row loops.

    template <bool stream>
    [[gnu::target ("avx2"), gnu::always_inline]] inline void put32 (juce::uint8* p, __m256i v) noexcept
    {
        if constexpr (stream)
            _mm256_stream_si256 (reinterpret_cast<__m256i*> (p), v);
        else
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v);
    }

    /** Each step's 128 image bytes are asked for this far ahead: without it the loads wait on memory
        in turn with the arithmetic instead of beside it. */
    constexpr size_t prefetchDistance = 4096;

    [[gnu::target ("avx2"), gnu::always_inline]] inline void prefetchStep (const juce::uint8* p) noexcept
    {
        _mm_prefetch (reinterpret_cast<const char*> (p + prefetchDistance), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (p + prefetchDistance + 64), _MM_HINT_T0);
    }

    /** Pixels of bytesPerPixel bytes to write before p is 32-byte aligned (none when not streaming):
        3 x 11 = 1 modulo 32, so a three-byte layout reaches alignment too. */
    inline int pixelsBeforeAligned (const juce::uint8* p, int bytesPerPixel, bool stream, int width) noexcept
    {
        if (! stream)
            return 0;

        const auto missing = (int) ((32 - ((std::uintptr_t) p & 31)) & 31);
        const int pixels = bytesPerPixel == 4   ? (missing % 4 == 0 ? missing / 4 : width)
                           : bytesPerPixel == 3 ? missing * 11 % 32
                                                : missing;
        return juce::jmin (pixels, width);
    }

    /** x / 255 in every 16-bit lane, as overBlack's divide gives it: (x x 0x8081) >> 23 is exact for
        every 16-bit x, in two steps instead of four. */
    [[gnu::target ("avx2"), gnu::always_inline]] inline __m256i divideBy255Lanes (__m256i x) noexcept
    {
        return _mm256_srli_epi16 (_mm256_mulhi_epu16 (x, _mm256_set1_epi16 ((short) 0x8081)), 7);
    }

    /** Eight ARGB pixels over black, each as the 16-bit lane pairs (red, blue) and (alpha x alpha / 255, green). */
    [[gnu::target ("avx2"), gnu::always_inline]] inline void overBlackLanes (__m256i pixels, __m256i& redBlue,
                                                                             __m256i& alphaGreen) noexcept
    {
        const auto alpha =
            _mm256_shuffle_epi8 (pixels, _mm256_setr_epi8 (0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1, 0,
                                                           -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1));
        redBlue = divideBy255Lanes (_mm256_mullo_epi16 (_mm256_srli_epi16 (pixels, 8), alpha));
        alphaGreen =
            divideBy255Lanes (_mm256_mullo_epi16 (_mm256_and_si256 (pixels, _mm256_set1_epi16 (0x00FF)), alpha));
    }

    /** The grey of eight pixels over black, one per 32-bit lane. */
    [[gnu::target ("avx2"), gnu::always_inline]] inline __m256i greyLanes (const juce::uint8* in) noexcept
    {
        __m256i redBlue, alphaGreen;
        overBlackLanes (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in)), redBlue, alphaGreen);
        // Red + blue, plus green, in each 32-bit lane: at most 765.
        const auto sum =
            _mm256_add_epi32 (_mm256_madd_epi16 (redBlue, _mm256_set1_epi16 (1)), _mm256_srli_epi32 (alphaGreen, 16));
        // grey's (sum x 21846) >> 16; the high half's multiplier is 0, so each lane's top stays 0.
        return _mm256_mulhi_epu16 (sum, _mm256_set1_epi32 (21846));
    }

    template <bool stream>
    [[gnu::target ("avx2")]] void decodeGreyRowAvx2 (const juce::uint8* __restrict in, juce::uint8* __restrict out,
                                                     int width) noexcept
    {
        int x = pixelsBeforeAligned (out, 4, stream, width);
        decodeRow<Layout::grey1> (in, out, nullptr, x);

        // Each grey byte four times, the first of each four then set to 255; a shuffle stays inside
        // its lane, so lane 1 of first takes bytes 4..7.
        const auto first = _mm256_setr_epi8 (-1, 0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4, 4, -1, 5, 5,
                                             5, -1, 6, 6, 6, -1, 7, 7, 7);
        const auto second = _mm256_add_epi8 (first, _mm256_set1_epi32 (0x08080800));
        const auto opaque = _mm256_set1_epi32 (0xFF);

        for (; x + 16 <= width; x += 16)
        {
            const auto g = _mm256_broadcastsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x)));
            put32<stream> (out + (size_t) x * 4, _mm256_or_si256 (_mm256_shuffle_epi8 (g, first), opaque));
            put32<stream> (out + (size_t) x * 4 + 32, _mm256_or_si256 (_mm256_shuffle_epi8 (g, second), opaque));
        }

        decodeRow<Layout::grey1> (in + x, out + (size_t) x * 4, nullptr, width - x);
    }

    /** The general row loop over pixels start .. start + count - 1, unselected ones then given the host's bytes. */
    template <Layout layout, bool flatten>
    [[gnu::target ("avx2"), gnu::always_inline]] inline void
    encodeStretch (const juce::uint8* __restrict in, const juce::uint8* __restrict maskRow,
                   const juce::uint8* __restrict own, juce::uint8* __restrict out, int start, int count) noexcept
    {
        constexpr size_t stride = (size_t) planesOf (layout);

        if (count <= 0)
            return;

        encodeRow<layout, flatten> (in + (size_t) start * 4, maskRow != nullptr ? maskRow + start : nullptr,
                                    out + (size_t) start * stride, count);

        if (maskRow != nullptr)
            keepUnselected (out + (size_t) start * stride, own + (size_t) start * stride, maskRow + start, count,
                            stride);
    }

    /** Whether any of the 32 mask bytes at maskRow + x is 255 (an unselected pixel). */
    [[gnu::target ("avx2"), gnu::always_inline]] inline bool anyUnselected (const juce::uint8* maskRow, int x,
                                                                            __m256i& unselected) noexcept
    {
        if (maskRow == nullptr)
            return false;

        unselected = _mm256_cmpeq_epi8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (maskRow + x)),
                                        _mm256_set1_epi8 (-1));
        return ! _mm256_testz_si256 (unselected, unselected);
    }

    template <bool stream>
    [[gnu::target ("avx2")]] void
    encodeGreyRowAvx2 (const juce::uint8* __restrict in, const juce::uint8* __restrict maskRow,
                       const juce::uint8* __restrict own, juce::uint8* __restrict out, int width) noexcept
    {
        int x = pixelsBeforeAligned (out, 1, stream, width);
        encodeStretch<Layout::grey1, false> (in, maskRow, own, out, 0, x);

        // The packs interleave the four groups of eight by lane; the permute puts them back in order.
        const auto order = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);

        for (; x + 32 <= width; x += 32)
        {
            const auto* p = in + (size_t) x * 4;
            prefetchStep (p);
            const auto low = _mm256_packus_epi32 (greyLanes (p), greyLanes (p + 32));
            const auto high = _mm256_packus_epi32 (greyLanes (p + 64), greyLanes (p + 96));
            auto greys = _mm256_permutevar8x32_epi32 (_mm256_packus_epi16 (low, high), order);
            __m256i unselected;

            if (anyUnselected (maskRow, x, unselected))
                greys = _mm256_blendv_epi8 (greys, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (own + x)),
                                            unselected);

            put32<stream> (out + x, greys);
        }

        encodeStretch<Layout::grey1, false> (in, maskRow, own, out, x, width - x);
    }

    /** Four pixels from lo and four from hi over black, as red, green, blue in the first twelve bytes of each lane. */
    [[gnu::target ("avx2"), gnu::always_inline]] inline __m256i overBlackTriples (const juce::uint8* lo,
                                                                                  const juce::uint8* hi) noexcept
    {
        const auto pixels =
            _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (lo))),
                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (hi)), 1);
        __m256i redBlue, alphaGreen;
        overBlackLanes (pixels, redBlue, alphaGreen);
        // alpha x alpha / 255 is below 256, so the shift leaves only green in the second byte.
        const auto rgb0 = _mm256_or_si256 (redBlue, _mm256_srli_epi32 (alphaGreen, 8));
        return _mm256_shuffle_epi8 (rgb0, _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                                            1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    }

    template <bool stream>
    [[gnu::target ("avx2")]] void
    encodeRgbRowAvx2 (const juce::uint8* __restrict in, const juce::uint8* __restrict maskRow,
                      const juce::uint8* __restrict own, juce::uint8* __restrict out, int width) noexcept
    {
        int x = pixelsBeforeAligned (out, 3, stream, width);
        encodeStretch<Layout::rgb3, true> (in, maskRow, own, out, 0, x);

        for (; x + 32 <= width; x += 32)
        {
            __m256i unselected;

            // A step with unselected pixels goes through the general loop.
            if (anyUnselected (maskRow, x, unselected))
            {
                encodeStretch<Layout::rgb3, true> (in, maskRow, own, out, x, 32);
                continue;
            }

            // Lane 0 holds pixels 0..15 of the step, lane 1 pixels 16..31, four to a register; the
            // shifts join each lane's twelve-byte groups into 48 bytes, and the permutes the lanes.
            const auto* p = in + (size_t) x * 4;
            prefetchStep (p);
            const auto p0 = overBlackTriples (p, p + 64), p1 = overBlackTriples (p + 16, p + 80);
            const auto p2 = overBlackTriples (p + 32, p + 96), p3 = overBlackTriples (p + 48, p + 112);
            const auto o0 = _mm256_or_si256 (p0, _mm256_bslli_epi128 (p1, 12));
            const auto o1 = _mm256_or_si256 (_mm256_bsrli_epi128 (p1, 4), _mm256_bslli_epi128 (p2, 8));
            const auto o2 = _mm256_or_si256 (_mm256_bsrli_epi128 (p2, 8), _mm256_bslli_epi128 (p3, 4));
            auto* o = out + (size_t) x * 3;
            put32<stream> (o, _mm256_permute2x128_si256 (o0, o1, 0x20));
            put32<stream> (o + 32, _mm256_permute2x128_si256 (o2, o0, 0x30));
            put32<stream> (o + 64, _mm256_permute2x128_si256 (o1, o2, 0x31));
        }

        encodeStretch<Layout::rgb3, true> (in, maskRow, own, out, x, width - x);
    }

    template <Layout layout, bool stream>
    [[gnu::target ("avx2")]] void encodeRowsAvx2 (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                                                  const ExchangeRequest& request, juce::uint8* block) noexcept
    {
        const auto& h = request.header;
        const int width = h.getWidth();
        const size_t pixelBytes = (size_t) width * (size_t) planesOf (layout);
        const auto* source = static_cast<const juce::uint8*> (request.pixels.getData());

        for (int y = 0; y < h.getHeight(); ++y)
        {
            const size_t rowStart = (size_t) y * (size_t) h.inRowBytes;
            const juce::uint8* maskRow = mask != nullptr ? mask->getRow (y) : nullptr;

            if constexpr (layout == Layout::grey1)
                encodeGreyRowAvx2<stream> (result.getRow (y), maskRow, source + rowStart, block + rowStart, width);
            else
                encodeRgbRowAvx2<stream> (result.getRow (y), maskRow, source + rowStart, block + rowStart, width);

            std::memcpy (block + rowStart + pixelBytes, source + rowStart + pixelBytes,
                         (size_t) h.inRowBytes - pixelBytes);
        }

        if constexpr (stream)
            _mm_sfence();
    }

    template <bool stream>
    [[gnu::target ("avx2")]] void decodeGreyRowsAvx2 (const ExchangeRequest& request, SxImageRgbaBytes& image) noexcept
    {
        const auto& h = request.header;
        const auto* block = static_cast<const juce::uint8*> (request.pixels.getData());

        for (int y = 0; y < h.getHeight(); ++y)
            decodeGreyRowAvx2<stream> (block + (size_t) y * (size_t) h.inRowBytes, image.getRow (y), h.getWidth());

        if constexpr (stream)
            _mm_sfence();
    }

    [[gnu::target ("avx2")]] void decodeAvx2 (const ExchangeRequest& request, SxImageRgbaBytes& image,
                                              SxImageAlphaByte& mask, bool mayStream)
    {
        const auto& h = request.header;

        if (h.getBytesPerSample() == 1 && layoutOf (h) == Layout::grey1)
        {
            if (mayStream && (size_t) h.getWidth() * (size_t) h.getHeight() * 4 >= streamedOutputBytes)
                decodeGreyRowsAvx2<true> (request, image);
            else
                decodeGreyRowsAvx2<false> (request, image);

            return;
        }

        decodeEveryLayout (request, image, mask);
    }

    [[gnu::target ("avx2")]] void encodeAvx2 (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask,
                                              const ExchangeRequest& request, juce::uint8* block)
    {
        const auto& h = request.header;
        const auto layout = layoutOf (h);
        const bool stream = request.pixels.getSize() >= streamedOutputBytes;

        if (h.getBytesPerSample() == 1 && layout == Layout::grey1)
            return stream ? encodeRowsAvx2<Layout::grey1, true> (result, mask, request, block)
                          : encodeRowsAvx2<Layout::grey1, false> (result, mask, request, block);

        if (h.getBytesPerSample() == 1 && layout == Layout::rgb3)
            return stream ? encodeRowsAvx2<Layout::rgb3, true> (result, mask, request, block)
                          : encodeRowsAvx2<Layout::rgb3, false> (result, mask, request, block);

        encodeEveryLayout (result, mask, request, block);
    }

    /** count bytes of value at p, streamed when count is large. */
    [[gnu::target ("avx2")]] void fillAvx2 (juce::uint8* p, juce::uint8 value, size_t count) noexcept
    {
        if (count < streamedOutputBytes)
        {
            std::memset (p, value, count);
            return;
        }

        const auto head = (size_t) ((32 - ((std::uintptr_t) p & 31)) & 31);
        std::memset (p, value, head);
        const auto v = _mm256_set1_epi8 ((char) value);
        size_t i = head;

        for (; i + 32 <= count; i += 32)
            put32<true> (p + i, v);

        std::memset (p + i, value, count - i);
        _mm_sfence();
    }
#endif

    Kernels bestKernels() noexcept
    {
#if HOST_PIXELS_HAVE_AVX2
        static const bool avx2 = __builtin_cpu_supports ("avx2");
        return avx2 ? Kernels::avx2 : Kernels::baseline;
#else
        return Kernels::baseline;
#endif
    }

    void decodePixels (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask, Kernels kernels,
                       bool mayStream)
    {
#if HOST_PIXELS_HAVE_AVX2
        if (kernels == Kernels::avx2)
            return decodeAvx2 (request, image, mask, mayStream);
#endif
        juce::ignoreUnused (mayStream);
        decodeBaseline (request, image, mask);
    }

    void fillBytes (juce::uint8* p, juce::uint8 value, size_t count, Kernels kernels) noexcept
    {
#if HOST_PIXELS_HAVE_AVX2
        if (kernels == Kernels::avx2)
            return fillAvx2 (p, value, count);
#endif
        juce::ignoreUnused (kernels);
        std::memset (p, value, count);
    }

    void encodePixels (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                       juce::uint8* block, Kernels kernels)
    {
#if HOST_PIXELS_HAVE_AVX2
        if (kernels == Kernels::avx2)
            return encodeAvx2 (result, mask, request, block);
#endif
        encodeBaseline (result, mask, request, block);
    }
} // namespace

bool haveKernels (Kernels kernels) noexcept { return kernels == Kernels::baseline || bestKernels() == Kernels::avx2; }

//==============================================================================
namespace
{
    void decodeImages (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask, bool maskIsZero,
                       Kernels kernels)
    {
        const auto& h = request.header;
        const bool maskBlock = h.haveMask == 1 && request.mask.getSize() > 0;

        // Fresh images are written through the caches: their pages are zeroed as they are first
        // touched, and streaming stores behind that were measured slower.
        decodePixels (request, image, mask, kernels, ! maskIsZero);

        if (maskBlock)
            placeMaskBlock (request, mask);
        else if (! maskIsZero && layoutOf (h) != Layout::rgb5)
            fillBytes (mask.pixels, 0, (size_t) mask.getWidth() * (size_t) mask.getHeight(), kernels);
    }
} // namespace

namespace
{
    /** Fresh memory about to be written whole is faulted in far faster in 2 MB pages than in 4 kB
        ones (a 24 MP image is 25 000 page faults); a hint to the kernel, which may ignore it. */
    void preferLargePages (void* memory, size_t size) noexcept
    {
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t largePage = 2u << 20;

        if (memory == nullptr || size < 4 * largePage)
            return;

        const auto start = ((std::uintptr_t) memory + largePage - 1) & ~(largePage - 1);
        const auto end = ((std::uintptr_t) memory + size) & ~(largePage - 1);

        if (end > start)
            madvise ((void*) start, end - start, MADV_HUGEPAGE);
#else
        juce::ignoreUnused (memory, size);
#endif
    }
} // namespace

Decoded decode (const ExchangeRequest& request)
{
    const auto& h = request.header;
    Decoded decoded;
    // Fresh images: every pixel byte is written, and the mask starts at the 0 it needs.
    decoded.image = makeSxImage<SxImageRgbaBytes> (h.getWidth(), h.getHeight());
    decoded.mask = makeSxImage<SxImageAlphaByte> (h.getWidth(), h.getHeight());
    preferLargePages (decoded.image->pixels, (size_t) h.getWidth() * (size_t) h.getHeight() * 4);
    preferLargePages (decoded.mask->pixels, (size_t) h.getWidth() * (size_t) h.getHeight());
    decodeImages (request, *decoded.image, *decoded.mask, true, bestKernels());
    return decoded;
}

bool decodeInto (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask)
{
    return decodeInto (request, image, mask, bestKernels());
}

bool decodeInto (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask, Kernels kernels)
{
    const auto& h = request.header;

    if (image.getWidth() != h.getWidth() || image.getHeight() != h.getHeight() || mask.getWidth() != h.getWidth() ||
        mask.getHeight() != h.getHeight())
        return false;

    if (! haveKernels (kernels))
        return false;

    decodeImages (request, image, mask, false, kernels);
    return true;
}

void encodeInto (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                 juce::MemoryBlock& block)
{
    encodeInto (result, mask, request, block, bestKernels());
}

void encodeInto (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                 juce::MemoryBlock& block, Kernels kernels)
{
    jassert (haveKernels (kernels));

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
    if (block.getSize() != request.pixels.getSize())
    {
        block.setSize (request.pixels.getSize(), false);
        preferLargePages (block.getData(), block.getSize());
    }

    auto* bytes = static_cast<juce::uint8*> (block.getData());

    encodePixels (result, mask, request, bytes, haveKernels (kernels) ? kernels : Kernels::baseline);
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

namespace
{
    /** Whether all count bytes are 0: a mask row that selects every pixel. */
    bool isAllZero (const juce::uint8* bytes, size_t count) noexcept
    {
        juce::uint64 any = 0;
        size_t i = 0;

        for (; i + 8 <= count; i += 8)
        {
            juce::uint64 word;
            std::memcpy (&word, bytes + i, 8);
            any |= word;
        }

        for (; i < count; ++i)
            any |= bytes[i];

        return any == 0;
    }

    /** Whether every pixel of an ARGB row has alpha 255 (the first byte of each). */
    bool isAllOpaque (const juce::uint8* row, int width) noexcept
    {
        juce::uint32 all = 0xFFFFFFFFu;

        for (int x = 0; x < width; ++x)
        {
            juce::uint32 pixel;
            std::memcpy (&pixel, row + (size_t) x * 4, 4);
            all &= pixel;
        }

        // Byte 0 of each pixel, read as a little-endian word, is its low byte.
        return width <= 0 || (juce::ByteOrder::swapIfBigEndian (all) & 0xFFu) == 0xFFu;
    }
} // namespace

void applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& original, const SxImageAlphaByte& mask)
{
    const int width = result.getWidth(), height = result.getHeight();

    if (original.getWidth() != width || original.getHeight() != height || mask.getWidth() != width ||
        mask.getHeight() != height)
    {
        result.compositeOverThroughMask (original, mask);
        result.multiplyAlpha (original);
        return;
    }

    // Both passes work pixel by pixel, so bands of rows give the same bytes on any number of threads.
    // They run row by row, the row still in the cache for the second, and a pass that would leave the
    // row as it is (all selected; an opaque original, whose alpha multiplies by exactly 1) is skipped,
    // as in the usual write-back: the test of a row only reads it.
    forEachRowBand (0, height - 1, rowBandCount (0, height - 1, 16),
                    [&] (int, int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const bool selected = isAllZero (mask.getRow (y), (size_t) width);
                            const bool opaque = isAllOpaque (original.getRow (y), width);

                            if (selected && opaque)
                                continue;

                            const PixelRect row (0.0f, (float) y, (float) width - 1.0f, (float) y);

                            if (! selected)
                                result.compositeOverThroughMask (original, mask, &row);

                            if (! opaque)
                                result.multiplyAlpha (original, &row);
                        }
                    });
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
    // A mask of the image's own size, the usual case, is used as it is: a copy costs a pass over it.
    std::optional<SxImageAlphaByte> resized;

    if (mask.getWidth() != original.getWidth() || mask.getHeight() != original.getHeight())
    {
        resized.emplace (mask);
        resizeAlphaImage (*resized, original.getWidth(), original.getHeight(), 1);
    }

    const auto& fitted = resized ? *resized : mask;
    applyHostMask (result, original, fitted);
    convertSrgbToHostProfile (result, request.iccProfile);
    return encode (result, &fitted, request);
}
} // namespace HostPixels
