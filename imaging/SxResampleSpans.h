#pragma once

#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace sx_detail
{
/** Source positions first .. end - 1 that one destination position covers in a box average. */
struct BoxSpan
{
    int64_t first, end;
};

/** The span of destination position p: from a = srcStart + (p - dstStart) x factor while below
    b = srcStart + (p + 1 - dstStart) x factor (or a + 1 when b is not above a), capped at limit. */
inline BoxSpan boxSpan (float srcStart, float dstStart, float factor, int32_t p, int32_t limit)
{
    const float a = srcStart + ((float) p - dstStart) * factor;
    const float b = srcStart + ((float) (p + 1) - dstStart) * factor;
    // An integer k lies below a float end e exactly when it lies below ceil(e).
    const float end = a < b ? b : a + 1.0f;
    return { truncToInt (a), std::min ((int64_t) truncToInt (std::ceil (end)), (int64_t) limit) };
}

/** One destination row of a box average over Channels bytes a pixel: the source rows rows.first ..
    rows.end - 1 are summed per column once, then each destination pixel adds up its column span.
    Positions before the source count, as zeros (they are in the count, not in the sum). Column sums
    are 32-bit when the row span allows it. dst points at the row's first visited pixel. */
template <int Channels, typename Sum>
void boxAverageRow (const uint8_t* src, int32_t srcWidth, const BoxSpan& rows, const std::vector<BoxSpan>& columns,
                    int64_t colMin, int64_t colMax, std::vector<Sum>& columnSums, uint8_t* dst)
{
    const int64_t rowStart = std::max (rows.first, (int64_t) 0);
    const size_t sumCount = (size_t) (colMax - colMin) * Channels;
    columnSums.assign (sumCount, 0);
    const size_t rowBytes = (size_t) srcWidth * Channels;
    for (int64_t k = rowStart; k < rows.end; ++k)
    {
        const uint8_t* s = src + (size_t) k * rowBytes + (size_t) colMin * Channels;
        for (size_t i = 0; i < sumCount; ++i)
            columnSums[i] += s[i];
    }

    const double rowCount = (double) (rows.end - rows.first);
    for (const BoxSpan& col : columns)
    {
        if (col.first >= col.end)
        {
            std::memset (dst, 0, Channels);
            dst += Channels;
            continue;
        }
        uint64_t sum[Channels] = {};
        for (int64_t l = std::max (col.first, (int64_t) 0); l < col.end; ++l)
            for (int c = 0; c < Channels; ++c)
                sum[c] += columnSums[(size_t) (l - colMin) * Channels + (size_t) c];
        const float scale = 1.0f / (float) (rowCount * (double) (col.end - col.first));
        for (int c = 0; c < Channels; ++c)
            dst[c] = (uint8_t) clampTo (truncToInt ((float) sum[c] * scale), 0, 255);
        dst += Channels;
    }
}

/** boxAverageRow with 32-bit column sums whenever the rows cannot overflow them. */
template <int Channels>
void boxAverageRow (const uint8_t* src, int32_t srcWidth, const BoxSpan& rows, const std::vector<BoxSpan>& columns,
                    int64_t colMin, int64_t colMax, std::vector<uint32_t>& sums32, std::vector<uint64_t>& sums64,
                    uint8_t* dst)
{
    if (rows.end - std::max (rows.first, (int64_t) 0) < ((int64_t) 1 << 24))
        boxAverageRow<Channels> (src, srcWidth, rows, columns, colMin, colMax, sums32, dst);
    else
        boxAverageRow<Channels> (src, srcWidth, rows, columns, colMin, colMax, sums64, dst);
}

/** The source columns a set of spans reads: [colMin, colMax), inside 0..width. */
inline void columnExtent (const std::vector<BoxSpan>& columns, int64_t& colMin, int64_t& colMax)
{
    colMin = std::numeric_limits<int64_t>::max();
    colMax = 0;
    for (const auto& col : columns)
        if (col.first < col.end)
        {
            colMin = std::min (colMin, std::max (col.first, (int64_t) 0));
            colMax = std::max (colMax, col.end);
        }
    if (colMin > colMax)
        colMin = colMax = 0;
}

/** The cubic convolution kernel with a = -0.5. */
inline float cubicWeight (float t)
{
    t = std::fabs (t);
    if (t < 1.0f)
        return 1.5f * t * t * t - 2.5f * t * t + 1.0f;
    return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
}
} // namespace sx_detail
