// Scaling and point sampling of SxImageRgbaBytes. The 8-bit family in SxAlphaImageOps measures its
// spans differently and is kept apart on purpose.

#include "imaging/SxImageRgbaBytes.h"

#include "imaging/SxPixelMath.h"
#include "imaging/SxResampleSpans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Nothing is masked, so each value must already be 0 to 255: an alpha of 256 would add to the red
// byte, and a negative value would set all the higher bits.
inline uint32_t packPixel (int32_t a, int32_t r, int32_t g, int32_t b)
{
    return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24);
}

inline void storePixel (uint8_t* d, uint32_t v)
{
    d[0] = (uint8_t) (v & 0xffu);
    d[1] = (uint8_t) ((v >> 8) & 0xffu);
    d[2] = (uint8_t) ((v >> 16) & 0xffu);
    d[3] = (uint8_t) ((v >> 24) & 0xffu);
}

inline int32_t clampByte (int32_t v) { return clampTo (v, 0, 255); }

/** The bilinear rule on straight values; the position must already be clamped into the image. */
inline void bilinearInto (const uint8_t* pixels, int32_t width, int32_t height, float x, float y, uint8_t* out)
{
    const int32_t iy = clampTo (truncToInt (y), 0, height - 1);
    // The last row is paired with itself, so no read goes past the image. Inside it, y = 2.25
    // mixes rows 2 and 3 with fy = 0.25. Columns work the same way below.
    const int32_t iy2 = iy < height - 1 ? iy + 1 : iy;
    const float fy = y - (float) iy;
    const int32_t ix = truncToInt (x);
    const int32_t ix2 = ix < width - 1 ? ix + 1 : ix;
    const float fx = x - (float) ix;

    const uint8_t* p00 = pixels + ((size_t) iy * (size_t) width + (size_t) ix) * 4;
    // In these names the first digit is the step in x and the second the step in y, so p10 is the
    // right neighbour and p01 the one below.
    const uint8_t* p10 = pixels + ((size_t) iy * (size_t) width + (size_t) ix2) * 4;
    const uint8_t* p01 = pixels + ((size_t) iy2 * (size_t) width + (size_t) ix) * 4;
    const uint8_t* p11 = pixels + ((size_t) iy2 * (size_t) width + (size_t) ix2) * 4;

    // Bytes mixed with weights in 0..1 stay finite and below 256, so a plain conversion is exact.
#if defined(__SSE2__)
    // The four channels at once, each lane the same single-precision products and sums in the same
    // order as one channel below; packing saturates exactly as clampByte does.
    const __m128i zero = _mm_setzero_si128();
    // Four bytes are widened to 16 and then 32 bits by interleaving with zeros, and then become
    // floats. The memcpy avoids any demand on the alignment of p.
    const auto load = [zero] (const uint8_t* p)
    {
        int32_t v;
        std::memcpy (&v, p, 4);
        return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (v), zero), zero));
    };
    // The conversion cuts toward zero like the cast in the other branch. The two packing steps
    // then leave the four channels in the lowest four bytes.
    const auto toBytes = [zero] (__m128 v)
    {
        const __m128i packed = _mm_packs_epi32 (_mm_cvttps_epi32 (v), zero);
        return _mm_packus_epi16 (packed, zero);
    };
    const auto fromBytes = [zero] (__m128i b)
    { return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (b, zero), zero)); };
    const __m128 left = _mm_set1_ps (1.0f - fx), right = _mm_set1_ps (fx);
    const __m128 upper = _mm_set1_ps (1.0f - fy), lower = _mm_set1_ps (fy);
    // Each row's mix is cut to whole bytes before the vertical mix, and this must stay to match
    // the single-channel branch. With both fractions at 0.5, 10 and 13 give 11, 10 and 15 give 12,
    // and the result is 11; without the cut, 11.5 and 12.5 would give 12.
    const __m128 top = fromBytes (toBytes (_mm_add_ps (_mm_mul_ps (load (p00), left), _mm_mul_ps (load (p10), right))));
    const __m128 bottom =
        fromBytes (toBytes (_mm_add_ps (_mm_mul_ps (load (p01), left), _mm_mul_ps (load (p11), right))));
    const int32_t result =
        _mm_cvtsi128_si32 (toBytes (_mm_add_ps (_mm_mul_ps (top, upper), _mm_mul_ps (bottom, lower))));
    std::memcpy (out, &result, 4);
#else
    for (int c = 0; c < 4; ++c)
    {
        const int32_t top = clampByte ((int32_t) ((float) p00[c] * (1.0f - fx) + (float) p10[c] * fx));
        const int32_t bottom = clampByte ((int32_t) ((float) p01[c] * (1.0f - fx) + (float) p11[c] * fx));
        out[c] = (uint8_t) clampByte ((int32_t) ((float) top * (1.0f - fy) + (float) bottom * fy));
    }
#endif
}

/** One smooth-spline step across four values with fraction f. */
inline float smoothSpline (float u0, float u1, float u2, float u3, float f)
{
    // p is built from u0, u1, u2 and q from u1, u2, u3. Both equal u1 at f = 0 and u2 at f = 1, so
    // the curve passes through the two middle values, and s fades smoothly from p to q between
    // them.
    const float p = ((u0 + u2) * -0.5f + u1) * (1.0f - f * f * f) + ((u2 - u0) * (f + 1.0f) * 0.5f + u0);
    const float g = 1.0f - f;
    const float q = ((u1 + u3) * -0.5f + u2) * (1.0f - g * g * g) + ((u3 - u1) * f * 0.5f + u1);
    const float s = f * f * (3.0f - 2.0f * f);
    // The result can leave the range of its inputs: 0, 255, 255, 0 at f = 0.5 gives about 302.8.
    // Callers must clamp before storing a byte.
    return p * (1.0f - s) + q * s;
}
} // namespace

uint32_t SxImageRgbaBytes::sampleInterpolated (int32_t mode, float x, float y) const
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return 0;

    // After this the cut position is a valid pixel index, which bilinearInto and the mode 0 read
    // rely on. Positions outside the image thus take the values at its edge.
    x = clampFloat (x, 0.0f, (float) (width - 1));
    y = clampFloat (y, 0.0f, (float) (height - 1));

    // The position is cut, not rounded, so x = 3.9 still reads column 3.
    if (mode == 0)
        return getPixel (truncToInt (x), truncToInt (y));

    if (mode == 1)
    {
        uint8_t out[4];
        bilinearInto (pixels, width, height, x, y, out);
        return packPixel (out[0], out[1], out[2], out[3]);
    }

    // Both remaining modes read the 4 x 4 neighbourhood, clamped into the image.
    const int32_t xi = truncToInt (x);
    const int32_t yi = truncToInt (y);
    const float fx = x - (float) xi;
    const float fy = y - (float) yi;
    // Clamping repeats edge pixels instead of reading outside: at column 0 the four columns are 0,
    // 0, 1, 2, and at column 9 of a 10 wide image they are 8, 9, 9, 9.
    const uint8_t* taps[4][4];
    for (int j = 0; j < 4; ++j)
    {
        const int32_t row = clampTo (yi - 1 + j, 0, height - 1);
        for (int i = 0; i < 4; ++i)
            taps[j][i] = pixels + ((size_t) row * (size_t) width + (size_t) clampTo (xi - 1 + i, 0, width - 1)) * 4;
    }

    int32_t result[4];
    if (mode == 2)
    {
        // The arguments are the distances from the position to the four columns: fx = 0.25 gives
        // 1.25, 0.25, 0.75 and 1.75.
        const float wx[4] = { sx_detail::cubicWeight (fx + 1.0f), sx_detail::cubicWeight (fx),
                              sx_detail::cubicWeight (1.0f - fx), sx_detail::cubicWeight (2.0f - fx) };
        const float wy[4] = { sx_detail::cubicWeight (fy + 1.0f), sx_detail::cubicWeight (fy),
                              sx_detail::cubicWeight (1.0f - fy), sx_detail::cubicWeight (2.0f - fy) };
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    sum += wy[j] * wx[i] * (float) taps[j][i][c];
            // Adding a half rounds to nearest, unlike the bilinear rule, which cuts. The clamp
            // gives packPixel the byte range it needs.
            result[c] = clampByte (truncToInt (sum + 0.5f));
        }
    }
    else
    {
        for (int c = 0; c < 4; ++c)
        {
            // The four rows are reduced across first, then the results are joined downwards. They
            // stay as unclamped floats in between, so rounding happens once, at the end.
            float rows[4];
            for (int j = 0; j < 4; ++j)
                rows[j] = smoothSpline ((float) taps[j][0][c], (float) taps[j][1][c], (float) taps[j][2][c],
                                        (float) taps[j][3][c], fx);
            result[c] = clampByte (truncToInt (smoothSpline (rows[0], rows[1], rows[2], rows[3], fy) + 0.5f));
        }
    }
    return packPixel (result[0], result[1], result[2], result[3]);
}

void SxImageRgbaBytes::resampleRect (const SxImageRgbaBytes& src, const PixelRect& srcRect, const PixelRect& dstRect,
                                     int32_t mode)
{
    if (pixels == nullptr || src.pixels == nullptr || width <= 0 || height <= 0 || src.width <= 0 || src.height <= 0)
        return;

    // Drawing an image into itself would overwrite pixels still to be read, so the source is
    // replaced by a second object, which must have pixels of its own. In the inner call &src
    // differs from this, so it goes no deeper.
    if (&src == this)
    {
        const SxImageRgbaBytes copy (src);
        resampleRect (copy, srcRect, dstRect, mode);
        return;
    }

    // Right and bottom are inclusive, so a span is one less than the pixel count. Columns 0 to 9
    // going to 20 to 29 give 9 and 9: no scaling is needed and the pixels are copied. This comes
    // before the mode test, so an equal size is copied whatever the mode.
    const int32_t spanWidth = truncToInt (srcRect.right - srcRect.left);
    const int32_t spanHeight = truncToInt (srcRect.bottom - srcRect.top);
    if (spanWidth == truncToInt (dstRect.right - dstRect.left) &&
        spanHeight == truncToInt (dstRect.bottom - dstRect.top))
    {
        copyRect (
            src,
            PixelRect (srcRect.left, srcRect.top, srcRect.left + (float) spanWidth, srcRect.top + (float) spanHeight),
            dstRect.left, dstRect.top);
        return;
    }

    // Only the loop bounds are clipped to this image. The mapping below still uses the unclipped
    // dstRect, so a rectangle partly outside shows the right part of the source instead of being
    // squeezed in.
    const int32_t x0 = std::max (truncToInt (dstRect.left), 0);
    const int32_t y0 = std::max (truncToInt (dstRect.top), 0);
    const int32_t x1 = std::min (truncToInt (dstRect.right), width - 1);
    const int32_t y1 = std::min (truncToInt (dstRect.bottom), height - 1);
    if (mode < 0 || mode > 5 || x1 < x0 || y1 < y0)
        return;

    // Scale from inclusive pixel counts; no half-pixel offset.
    const float rx = (float) truncToInt (srcRect.right - srcRect.left + 1.0f) /
                     (float) truncToInt (dstRect.right - dstRect.left + 1.0f);
    // Source rows 0 to 99 into 0 to 49 give 100 / 50 = 2, so destination row 3 maps to source row
    // 6.
    const float ry = (float) truncToInt (srcRect.bottom - srcRect.top + 1.0f) /
                     (float) truncToInt (dstRect.bottom - dstRect.top + 1.0f);

    // Mode 4 averages when the width shrinks or stays and interpolates when it grows; the height
    // has no say.
    const bool box = mode == 3 || (mode == 4 && dstRect.right - dstRect.left <= srcRect.right - srcRect.left);

    if (mode == 0)
    {
        for (int32_t y = y0; y <= y1; ++y)
        {
            uint8_t* d = getRow (y) + (size_t) x0 * 4;
            const int32_t iy = truncToInt (((float) y - dstRect.top) * ry + srcRect.top);
            if (iy < 0)
            {
                std::memset (d, 0, (size_t) (x1 - x0 + 1) * 4);
                continue;
            }
            for (int32_t x = x0; x <= x1; ++x, d += 4)
            {
                const int32_t ix = truncToInt (((float) x - dstRect.left) * rx + srcRect.left);
                // A position outside the source writes a transparent pixel, whereas the bilinear
                // path below repeats the edge. The lower limit of iy was handled for the whole row
                // above; its upper limit is tested here.
                if (ix >= 0 && ix < src.width && iy < src.height)
                    std::memcpy (d, src.getRow (iy) + (size_t) ix * 4, 4);
                else
                    std::memset (d, 0, 4);
            }
        }
        return;
    }

    if (box)
    {
        // Column ranges are the same for every row. Positions before the source count, as zeros.
        std::vector<sx_detail::BoxSpan> columns ((size_t) (x1 - x0 + 1));
        for (int32_t x = x0; x <= x1; ++x)
            columns[(size_t) (x - x0)] = sx_detail::boxSpan (srcRect.left, dstRect.left, rx, x, src.width);

        int64_t colMin, colMax;
        sx_detail::columnExtent (columns, colMin, colMax);
        // Declared outside the row loop so that their storage can be reused from row to row.
        std::vector<uint32_t> sums32;
        std::vector<uint64_t> sums64;
        for (int32_t y = y0; y <= y1; ++y)
        {
            const auto rows = sx_detail::boxSpan (srcRect.top, dstRect.top, ry, y, src.height);
            // A destination row that maps to no source rows is skipped and keeps its old pixels.
            if (rows.first < rows.end)
                sx_detail::boxAverageRow<4> (src.pixels, src.width, rows, columns, colMin, colMax, sums32, sums64,
                                             getRow (y) + (size_t) x0 * 4);
        }
        return;
    }

    // Modes 1, 2 and 5, and mode 4 when growing: the bilinear sampler at the mapped position. The column
    // taps and weights are the same for every row, so they are worked out once.
    const float maxX = (float) (src.width - 1);
    const float maxY = (float) (src.height - 1);
    struct ColumnTap
    {
        // left and right are byte offsets within a row, already multiplied by 4. weight belongs to
        // the right pixel and rest, which is 1 - weight, to the left one.
        size_t left, right;
        float weight, rest;
    };
    std::vector<ColumnTap> taps ((size_t) (x1 - x0 + 1));
    for (int32_t x = x0; x <= x1; ++x)
    {
        // With rx = 0.5 and srcRect.left at 0, the fourth column (offset 3) maps to 1.5: offsets 4
        // and 8, both weights 0.5.
        const float sx = clampFloat (((float) x - dstRect.left) * rx + srcRect.left, 0.0f, maxX);
        const int32_t ix = truncToInt (sx);
        const int32_t ix2 = ix < src.width - 1 ? ix + 1 : ix;
        const float fx = sx - (float) ix;
        taps[(size_t) (x - x0)] = { (size_t) ix * 4, (size_t) ix2 * 4, fx, 1.0f - fx };
    }

    for (int32_t y = y0; y <= y1; ++y)
    {
        const float sy = clampFloat (((float) y - dstRect.top) * ry + srcRect.top, 0.0f, maxY);
        const int32_t iy = clampTo (truncToInt (sy), 0, src.height - 1);
        const int32_t iy2 = iy < src.height - 1 ? iy + 1 : iy;
        const float fy = sy - (float) iy;
        const float restY = 1.0f - fy;
        const uint8_t* upper = src.getRow (iy);
        const uint8_t* lower = src.getRow (iy2);
        uint8_t* d = getRow (y) + (size_t) x0 * 4;
        for (const auto& tap : taps)
        {
            // Bytes mixed with weights in 0..1 stay finite and below 256, so a plain conversion is exact.
            for (int c = 0; c < 4; ++c)
            {
                // The horizontal mix is cut to a byte before the vertical one, as in bilinearInto.
                // Keeping the fraction here would make the two bilinear paths differ by one in
                // places.
                const int32_t top = clampByte (
                    (int32_t) ((float) upper[tap.left + c] * tap.rest + (float) upper[tap.right + c] * tap.weight));
                const int32_t bottom = clampByte (
                    (int32_t) ((float) lower[tap.left + c] * tap.rest + (float) lower[tap.right + c] * tap.weight));
                d[c] = (uint8_t) clampByte ((int32_t) ((float) top * restY + (float) bottom * fy));
            }
            d += 4;
        }
    }
}

namespace
{
/** Puts a newWidth x newHeight version of the whole image in place of its pixels, drawn into dstRect
    of the new buffer; the object, its count and its holders stay. */
bool replaceWithResampled (SxImageRgbaBytes& image, int32_t newWidth, int32_t newHeight, const PixelRect& dstRect,
                           int32_t mode)
{
    // The product is taken in 64 bits, because 70000 x 70000 would not fit in 32 and could slip
    // under the limit. On false the image is untouched; a size of zero is accepted.
    if (newWidth < 0 || newHeight < 0 || (int64_t) newWidth * (int64_t) newHeight > SxImageRgbaBytes::maxPixelCount)
        return false;

    SxImageRgbaBytes resized (newWidth, newHeight);
    // Mode 50 changes the size without drawing the old picture into the new buffer.
    if (mode != 50)
        resized.resampleRect (image, PixelRect::wholeImage (image.width, image.height), dstRect, mode);
    // The old buffer leaves with resized, so pointer, sizes and ownership flag must be swapped
    // together to keep describing the same buffer. Row pointers taken before the call no longer
    // belong to the image.
    std::swap (image.pixels, resized.pixels);
    std::swap (image.width, resized.width);
    std::swap (image.height, resized.height);
    std::swap (image.ownsPixels, resized.ownsPixels);
    return true;
}
} // namespace

bool SxImageRgbaBytes::resizeImage (int32_t newWidth, int32_t newHeight, int32_t mode)
{
    // Mode 4 is settled here from the whole widths: 100 to 50 becomes 3. An equal width becomes 1,
    // where resampleRect itself would choose the box average.
    if (mode == 4)
        mode = width > newWidth ? 3 : 1;
    return replaceWithResampled (*this, newWidth, newHeight, PixelRect::wholeImage (newWidth, newHeight), mode);
}

bool SxImageRgbaBytes::resizeToFill (const PixelRect& rect, int32_t mode)
{
    // The edges are inclusive, so 0 to 199 makes an image 200 wide.
    const int32_t targetWidth = truncToInt (rect.right - rect.left + 1.0f);
    const int32_t targetHeight = truncToInt (rect.bottom - rect.top + 1.0f);

    PixelRect dstRect = PixelRect::wholeImage (width, height);
    // An empty image has no aspect to keep, and a zero height would be a division by zero.
    if (width != 0 && height != 0)
    {
        // Cover the target with the aspect kept, centred; the overflow is cut.
        const double aspect = (double) width / (double) height;
        double fittedWidth = targetWidth, fittedHeight = targetHeight;
        // A 400 x 300 image into 200 x 200: fitted to the width it would be only 150 high, so the
        // height rules and the width becomes 266.67. With rect.left at 0, ox is -33.33, and a
        // third of a hundred columns hangs over each side.
        if ((double) targetWidth / aspect < (double) targetHeight)
            fittedWidth = targetHeight * aspect;
        else
            fittedHeight = targetWidth / aspect;
        const double ox = rect.left - (fittedWidth - targetWidth) / 2.0;
        const double oy = rect.top - (fittedHeight - targetHeight) / 2.0;
        dstRect =
            PixelRect ((float) ox, (float) oy, (float) (ox + fittedWidth - 1.0), (float) (oy + fittedHeight - 1.0));
    }
    // dstRect may reach outside the new image; resampleRect cuts what hangs over while keeping the
    // scale of the full rectangle. Mode 4 is passed on as it is and settled there.
    return replaceWithResampled (*this, targetWidth, targetHeight, dstRect, mode);
}
