// The 8-bit family: region copy, resampler, resizer and point sampler of SxImageAlphaByte, plus its
// rectangle fill and threshold bounds. Spans are measured without the + 1 of the colour resampler.

#include "imaging/SxAlphaImageOps.h"

#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxRegionCopy.h"
#include "imaging/SxResampleSpans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
inline float wholeNumber (float v) { return (float) truncToInt (v); }

// Reads past an edge repeat the nearest edge pixel. The image must have at least one pixel, or an
// upper limit falls to -1; the callers here test that first.
inline uint8_t at (const SxImageAlphaByte& image, int64_t x, int64_t y)
{
    const int64_t cx = clampTo (x, (int64_t) 0, (int64_t) image.width - 1);
    const int64_t cy = clampTo (y, (int64_t) 0, (int64_t) image.height - 1);
    return image.pixels[(size_t) cy * (size_t) image.width + (size_t) cx];
}

/** The 8-bit bilinear rule. The column is clamped into the image (positions at or past the right edge
    would read the next row) and the weights into 0..256 (positions outside the image would overflow);
    results inside the image are those of the unclamped rule. */
inline uint8_t bilinear8 (const SxImageAlphaByte& image, float x, float y)
{
    const int32_t w = image.width, h = image.height;
    const int32_t iy = clampTo (truncToInt (y), 0, h - 1);
    const int32_t iy2 = clampTo (iy < h - 1 ? iy + 1 : iy, 0, h - 1);
    // Measured from the clamped row: above the image the weight falls to 0, and below it rises to
    // 256 with iy2 equal to iy, so the edge row is returned either way.
    const int32_t wy = clampTo (truncToInt ((y - (float) iy) * 256.0f), 0, 256);
    const int32_t ix = clampTo (truncToInt (x), 0, w - 1);
    const int32_t ix2 = ix < w - 1 ? ix + 1 : ix;
    const int32_t wx = clampTo (truncToInt ((x - std::trunc (x)) * 256.0f), 0, 256);

    const uint8_t* row = image.pixels + (size_t) iy * (size_t) w;
    const uint8_t* row2 = image.pixels + (size_t) iy2 * (size_t) w;
    // The weights sum to 256, so the largest result is (255 * 256 + 127) >> 8 = 255. Adding 127
    // rounds to nearest with an exact half going down: 10 and 11 at weight 128 give 2815 >> 8 =
    // 10.
    const int32_t top = ((row[ix] * (256 - wx) + row[ix2] * wx + 127) >> 8) & 255;
    const int32_t bottom = ((row2[ix] * (256 - wx) + row2[ix2] * wx + 127) >> 8) & 255;
    return (uint8_t) ((top * (256 - wy) + bottom * wy + 127) >> 8);
}

// Weighs the 4 by 4 pixels from one before the truncated position to two after it; at supplies
// repeated edge pixels where the square leaves the image.
uint8_t bicubic8 (const SxImageAlphaByte& image, float x, float y)
{
    const int64_t xi = truncToInt (x);
    const int64_t yi = truncToInt (y);
    const float fx = x - std::trunc (x);
    const float fy = y - std::trunc (y);

    uint8_t taps[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            taps[j * 4 + i] = at (image, xi - 1 + i, yi - 1 + j);

    // The arguments are the distances from the position to the four taps: for fx = 0.25 they are
    // 1.25, 0.25, 0.75 and 1.75.
    const float wx[4] = { sx_detail::cubicWeight (fx + 1.0f), sx_detail::cubicWeight (fx),
                          sx_detail::cubicWeight (1.0f - fx), sx_detail::cubicWeight (2.0f - fx) };
    const float wy[4] = { sx_detail::cubicWeight (fy + 1.0f), sx_detail::cubicWeight (fy),
                          sx_detail::cubicWeight (1.0f - fy), sx_detail::cubicWeight (2.0f - fy) };
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            sum += wy[j] * wx[i] * (float) taps[j * 4 + i];
    // Rounded, then clamped, so a sum outside 0..255 cannot wrap when it is narrowed to a byte.
    return (uint8_t) clampTo (truncToInt (sum + 0.5f), 0, 255);
}
} // namespace

void SxImageAlphaByte::fillRect (const PixelRect& rect, uint8_t value)
{
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || ! pixelRange (rect, width, height, x0, y0, x1, y1))
        return;
    for (int32_t y = y0; y <= y1; ++y)
        std::memset (pixels + (size_t) y * (size_t) width + (size_t) x0, value, (size_t) (x1 - x0 + 1));
}

PixelRect SxImageAlphaByte::getBoundsAbove (uint8_t threshold) const
{
    // Starting values that the first hit replaces. When no pixel is above the threshold they are
    // returned as they are, with left at width and right at 0, so left is greater than right in an
    // image that has columns.
    int32_t left = width, top = height, right = 0, bottom = 0;
    for (int32_t y = 0; y < height && pixels != nullptr; ++y)
    {
        const uint8_t* row = pixels + (size_t) y * (size_t) width;
        for (int32_t x = 0; x < width; ++x)
        {
            if (row[x] > threshold)
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
        }
    }
    // Right and bottom are the last matching column and row, not one past them: a single hit at
    // (3, 2) gives (3, 2, 3, 2).
    return { (float) left, (float) top, (float) right, (float) bottom };
}

void copyAlphaImageRegion (SxImageAlphaByte& dst, const SxImageAlphaByte& src, PixelRect& srcRect, float x, float y)
{
    srcRect = PixelRect (wholeNumber (srcRect.left), wholeNumber (srcRect.top), wholeNumber (srcRect.right),
                         wholeNumber (srcRect.bottom));
    sx_detail::copyRegion (dst.pixels, dst.width, dst.height, src.pixels, src.width, src.height, srcRect, x, y, false);
}

void copyFloatMapRegion (FloatMap& dst, const FloatMap& src, const PixelRect& srcRect, float x, float y)
{
    sx_detail::copyRegion (dst.data, dst.width, dst.height, src.data, src.width, src.height, srcRect, x, y, false);
}

uint8_t sampleAlphaImage (const SxImageAlphaByte& image, int32_t mode, float x, float y)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return 0;

    const int32_t w = image.width, h = image.height;
    // The mode numbers differ from those of resampleAlphaImage: 3 is a five-sample mix here and a
    // box average there, and numbers without a case, such as 2, 4 or negative ones, give the
    // bicubic result.
    switch (mode)
    {
        case 0:
        {
            // Index form of the position; a column outside the image is brought to its edge, and the
            // index is kept inside the buffer.
            const int32_t column = truncToInt (x);
            // Without this a column past the edge would spill into the next row: with w = 10, x =
            // 12 and y = 1 the index is 19, the last pixel of row 1, and not 22.
            const float xe = column < 0 ? 0.0f : (column > w - 1 ? (float) (w - 1) : x);
            const int64_t index = truncToInt (y * (float) w + xe);
            return image.pixels[(size_t) clampTo (index, (int64_t) 0, (int64_t) w * h - 1)];
        }
        case 1:
            return bilinear8 (image, x, y);
        case 3:
        {
            const int64_t xi = truncToInt (x), yi = truncToInt (y);
            const int64_t left = std::max (xi, (int64_t) 0), right = std::min (xi, (int64_t) w - 1);
            const int64_t upper = std::max (yi, (int64_t) 0), lower = std::min (yi, (int64_t) h - 1);
            const int32_t c00 = at (image, left, upper), c10 = at (image, right, upper);
            const int32_t c01 = at (image, left, lower), c11 = at (image, right, lower);
            const int32_t centre = at (image, xi, yi);
            // The upper pair, the lower pair and the centre weigh 64, 64 and 128 of 256, so five
            // samples of 200 give 51200 >> 8 = 200.
            return (uint8_t) ((((c00 + c10) / 2) * 64 + (c01 + c11) * 32 + centre * 128) >> 8);
        }
        default:
            return bicubic8 (image, x, y);
    }
}

void resampleAlphaImage (SxImageAlphaByte& dst, const SxImageAlphaByte& src, PixelRect& srcRect, PixelRect& dstRect,
                         int32_t mode)
{
    // Done before the early returns, so the caller's rectangles come back with whole-number edges
    // even when nothing is drawn.
    srcRect = PixelRect (wholeNumber (srcRect.left), wholeNumber (srcRect.top), wholeNumber (srcRect.right),
                         wholeNumber (srcRect.bottom));
    dstRect = PixelRect (wholeNumber (dstRect.left), wholeNumber (dstRect.top), wholeNumber (dstRect.right),
                         wholeNumber (dstRect.bottom));

    if (dst.pixels == nullptr || src.pixels == nullptr || dst.width <= 0 || dst.height <= 0 || src.width <= 0 ||
        src.height <= 0)
        return;

    // Writing into the buffer being read would feed new pixels into later samples, so the source
    // is copied first. The inner call sees two different objects and does not come back here.
    if (&src == &dst)
    {
        SxImageAlphaByte copy (src.width, src.height);
        std::memcpy (copy.pixels, src.pixels, (size_t) src.width * (size_t) src.height);
        resampleAlphaImage (dst, copy, srcRect, dstRect, mode);
        return;
    }

    const float srcSpanX = srcRect.right - srcRect.left, srcSpanY = srcRect.bottom - srcRect.top;
    const float dstSpanX = dstRect.right - dstRect.left, dstSpanY = dstRect.bottom - dstRect.top;
    // Equal spans need no resampling. This comes before the mode test, so an unknown mode still
    // copies.
    if (truncToInt (srcSpanX) == truncToInt (dstSpanX) && truncToInt (srcSpanY) == truncToInt (dstSpanY))
    {
        copyAlphaImageRegion (dst, src, srcRect, dstRect.left, dstRect.top);
        return;
    }

    const int32_t x0 = std::max (truncToInt (dstRect.left), 0);
    const int32_t y0 = std::max (truncToInt (dstRect.top), 0);
    // x1 and y1 are the last pixels drawn: a right edge of 100 in an image 100 wide gives 99.
    const int32_t x1 = std::min (truncToInt (dstRect.right), dst.width - 1);
    const int32_t y1 = std::min (truncToInt (dstRect.bottom), dst.height - 1);
    if (mode < 0 || mode > 4 || x1 < x0 || y1 < y0)
        return;

    // Mode 4 averages when the width does not grow and is otherwise bilinear; the heights play no
    // part in the choice.
    const bool box = mode == 3 || (mode == 4 && dstSpanX <= srcSpanX);

    if (box)
    {
        // Factors from the float spans themselves (no + 1); a zero destination span counts as 1. Reads
        // before the source take its first row or column.
        const float fx = srcSpanX / (dstSpanX != 0.0f ? dstSpanX : 1.0f);
        // 200 source rows onto 50 destination rows give fy = 4, the source rows per destination
        // row.
        const float fy = srcSpanY / (dstSpanY != 0.0f ? dstSpanY : 1.0f);

        std::vector<sx_detail::BoxSpan> columns ((size_t) (x1 - x0 + 1));
        for (int32_t x = x0; x <= x1; ++x)
            columns[(size_t) (x - x0)] = sx_detail::boxSpan (srcRect.left, dstRect.left, fx, x, src.width);

        int64_t colMin, colMax;
        sx_detail::columnExtent (columns, colMin, colMax);
        // Whole-row averaging is used only when no box starts before the source; the slower loop
        // below handles the rest.
        const bool columnsInside =
            std::all_of (columns.begin(), columns.end(), [] (const sx_detail::BoxSpan& c) { return c.first >= 0; });
        std::vector<uint32_t> sums32;
        std::vector<uint64_t> sums64;

        for (int32_t y = y0; y <= y1; ++y)
        {
            const auto rows = sx_detail::boxSpan (srcRect.top, dstRect.top, fy, y, src.height);
            const int64_t rowFirst = rows.first, rowEnd = rows.end;
            // A row without source rows leaves the destination as it was, whereas a column without
            // source columns is set to 0 further down.
            if (rowFirst >= rowEnd)
                continue;
            if (columnsInside && rowFirst >= 0)
            {
                sx_detail::boxAverageRow<1> (src.pixels, src.width, rows, columns, colMin, colMax, sums32, sums64,
                                             dst.pixels + (size_t) y * (size_t) dst.width + (size_t) x0);
                continue;
            }
            // Rows before the source read row 0, so it weighs once more for each of them.
            const int64_t extraRows = std::max ((int64_t) 0, std::min (rowEnd, (int64_t) 0) - rowFirst);
            // A box of rows from -2 up to but not including 3 has 2 extra rows and starts reading
            // at 0.
            const int64_t rowStart = std::max (rowFirst, (int64_t) 0);

            uint8_t* d = dst.pixels + (size_t) y * (size_t) dst.width;
            for (int32_t x = x0; x <= x1; ++x)
            {
                const sx_detail::BoxSpan& col = columns[(size_t) (x - x0)];
                if (col.first >= col.end)
                {
                    d[x] = 0;
                    continue;
                }
                const int64_t extraColumns = std::max ((int64_t) 0, std::min (col.end, (int64_t) 0) - col.first);
                const int64_t colStart = std::max (col.first, (int64_t) 0);

                auto rowSum = [&] (int64_t k)
                {
                    const uint8_t* s = src.pixels + (size_t) k * (size_t) src.width;
                    uint64_t sum = 0;
                    for (int64_t l = colStart; l < col.end; ++l)
                        sum += s[l];
                    return (double) sum + (double) extraColumns * (double) s[0];
                };

                double sum = 0.0;
                if (extraRows == 0 && extraColumns == 0)
                {
                    uint64_t exact = 0;
                    for (int64_t k = rowStart; k < rowEnd; ++k)
                    {
                        const uint8_t* s = src.pixels + (size_t) k * (size_t) src.width;
                        for (int64_t l = colStart; l < col.end; ++l)
                            exact += s[l];
                    }
                    sum = (double) exact;
                }
                else
                {
                    for (int64_t k = std::max (rowStart, (int64_t) 0); k < std::max (rowEnd, (int64_t) 0); ++k)
                        sum += rowSum (k);
                    sum += (double) extraRows * rowSum (0);
                }
                const double count = (double) (rowEnd - rowFirst) * (double) (col.end - col.first);
                // The average is truncated, not rounded: a sum of 7 over 4 pixels gives 1.
                d[x] = (uint8_t) clampTo (truncToInt ((float) sum * (1.0f / (float) count)), 0, 255);
            }
        }
        return;
    }

    // Positions from spans without the + 1; a caller passing (0, 0, width, height) gets the exact ratio.
    const int32_t dw = std::max (truncToInt (dstSpanX), 1);
    const int32_t dh = std::max (truncToInt (dstSpanY), 1);
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* d = dst.pixels + (size_t) y * (size_t) dst.width;
        // Maps the pixel's own coordinate, not its centre: 100 source rows onto 200 put row 50 at
        // 25 when both rectangles start at 0.
        const float sy = srcSpanY * ((float) y - dstRect.top) / (float) dh + srcRect.top;
        for (int32_t x = x0; x <= x1; ++x)
        {
            const float sx = srcSpanX * ((float) x - dstRect.left) / (float) dw + srcRect.left;
            switch (mode)
            {
                case 0:
                    d[x] = at (src, truncToInt (sx), truncToInt (sy));
                    break;
                case 2:
                    d[x] = bicubic8 (src, sx, sy);
                    break;
                // Mode 1 and an enlarging mode 4 end here; mode 3 has already taken the box path.
                default:
                    d[x] = bilinear8 (src, sx, sy);
                    break;
            }
        }
    }
}

bool resizeAlphaImage (SxImageAlphaByte& image, int32_t width, int32_t height, int32_t mode)
{
    if (width < 0 || height < 0 || (int64_t) width * (int64_t) height > SxImageRgbaBytes::maxPixelCount)
        return false;

    SxImageAlphaByte resized (width, height);
    // Mode 50 skips the resampling: the image only takes the new buffer and size.
    if (mode != 50)
    {
        // A changed width settles mode 4 here; with an equal width resampleAlphaImage makes the
        // choice and averages.
        if (mode == 4 && width != image.width)
            mode = width < image.width ? 3 : 1;
        PixelRect srcRect ((float) 0, 0.0f, (float) image.width, (float) image.height);
        PixelRect dstRect ((float) 0, 0.0f, (float) width, (float) height);
        resampleAlphaImage (resized, image, srcRect, dstRect, mode);
    }
    // The image is changed only from here on, by swapping, so a refused size leaves it untouched;
    // the old buffer leaves with resized at the end of the function.
    std::swap (image.pixels, resized.pixels);
    std::swap (image.width, resized.width);
    std::swap (image.height, resized.height);
    return true;
}
