#pragma once

#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

/** The cubic convolution kernel with a = -0.5. */
inline float cubicWeight (float t)
{
    t = std::fabs (t);
    if (t < 1.0f)
        return 1.5f * t * t * t - 2.5f * t * t + 1.0f;
    return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
}
} // namespace sx_detail
