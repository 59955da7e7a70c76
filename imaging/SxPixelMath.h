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
