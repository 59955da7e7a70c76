#pragma once

#include <cstdint>
#include <limits>

// Integer helpers shared by the pixel algorithms.

/** The integer nearest to x / 255 for every product of two bytes (0..65025). */
inline uint32_t div255 (uint32_t x) { return (x + ((x + 128) >> 8) + 128) >> 8; }

/** Truncation toward zero that saturates: NaN gives 0, values beyond the int32 range give its ends.
    Every float-to-integer step of the image code goes through here, so stored or computed values
    that are not finite never reach an undefined conversion. */
inline int32_t truncToInt (double v)
{
    if (! (v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return (int32_t) v;
}

/** The low byte of the saturated truncation (the "low byte of trunc(...)" of the compositing rules). */
inline uint8_t truncToLowByte (double v) { return (uint8_t) ((uint32_t) truncToInt (v) & 0xffu); }

/** v clamped into lo..hi. */
template <typename T>
inline T clampTo (T v, T lo, T hi)
{
    return v < lo ? lo : (hi < v ? hi : v);
}

/** A float clamped into lo..hi with NaN going to lo. */
inline float clampFloat (float v, float lo, float hi)
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

/** The integer "over" rule: source colour s with effective alpha e onto destination d. */
inline void drawOver (uint8_t* d, const uint8_t* s, uint32_t e)
{
    if (e == 0)
        return;
    if (e == 255)
    {
        d[0] = 255;
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
        return;
    }
    const uint32_t m = div255 ((uint32_t) d[0] * (255u - e));
    const uint32_t a = e + m;
    const float k = (float) (1.0 / (double) a);
    for (int c = 1; c < 4; ++c)
        d[c] = (uint8_t) truncToInt ((float) ((uint32_t) s[c] * e + (uint32_t) d[c] * m) * k);
    d[0] = (uint8_t) a;
}
