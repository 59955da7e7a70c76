#pragma once

#include "imaging/PixelRect.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sx_detail
{
/** The unscaled region copy shared by the colour, 8-bit and float-map buffers: srcRect of src lands
    with its top-left on (pointX, pointY) of dst, clipped to both buffers. The colour form takes its
    offsets from the truncated point (trunc(px - left)), the others from the point itself
    (trunc(point.x - left)). Arithmetic is 64-bit so that saturated edges cannot overflow. */
template <typename Element>
void copyRegion (Element* dst, int32_t dstWidth, int32_t dstHeight, const Element* src, int32_t srcWidth,
                 int32_t srcHeight, const PixelRect& srcRect, float pointX, float pointY,
                 bool offsetsFromTruncatedPoint)
{
    if (dst == nullptr || src == nullptr || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;

    const int64_t px = truncToInt (pointX);
    const int64_t py = truncToInt (pointY);
    const int64_t dx =
        offsetsFromTruncatedPoint ? truncToInt ((float) px - srcRect.left) : truncToInt (pointX - srcRect.left);
    const int64_t dy =
        offsetsFromTruncatedPoint ? truncToInt ((float) py - srcRect.top) : truncToInt (pointY - srcRect.top);

    const int64_t x1 =
        std::min ({ (int64_t) truncToInt ((float) dx + srcRect.right), (int64_t) dstWidth - 1, dx + srcWidth - 1 });
    const int64_t y1 =
        std::min ({ (int64_t) truncToInt ((float) dy + srcRect.bottom), (int64_t) dstHeight - 1, dy + srcHeight - 1 });
    const int64_t x0 = std::max ({ px, (int64_t) 0, dx });
    const int64_t y0 = std::max ({ py, (int64_t) 0, dy });

    const bool whole = dstWidth == srcWidth && dstHeight == srcHeight && x0 == 0 && y0 == 0 && x1 + 1 == dstWidth &&
                       y1 + 1 == dstHeight && pointX == 0.0f && pointY == 0.0f;
    if (x0 > x1 || y0 > y1)
        return;

    const size_t count = (size_t) (x1 - x0 + 1);
    const auto rows = [=] (int64_t first, int64_t end)
    {
        if (whole)
            std::memcpy (dst + (size_t) first * (size_t) dstWidth, src + (size_t) first * (size_t) srcWidth,
                         sizeof (Element) * (size_t) dstWidth * (size_t) (end - first));
        else
            for (int64_t y = first; y < end; ++y)
                std::memcpy (dst + (size_t) y * (size_t) dstWidth + (size_t) x0,
                             src + (size_t) (y - dy) * (size_t) srcWidth + (size_t) (x0 - dx),
                             sizeof (Element) * count);
    };
    // A drag's region and a whole image are copied in bands: one thread alone waits on memory. A copy
    // within one buffer stays in row order.
    constexpr int64_t bandedCopyBytes = (int64_t) 1 << 18;
    const int64_t bytes = (int64_t) count * (y1 - y0 + 1) * (int64_t) sizeof (Element);
    if (bytes < bandedCopyBytes || dst == src)
        rows (y0, y1 + 1);
    else
        forEachRowBand ((int) y0, (int) y1, rowBandCount ((int) y0, (int) y1, 8),
                        [&rows] (int, int begin, int end) { rows (begin, end); });
}
} // namespace sx_detail
