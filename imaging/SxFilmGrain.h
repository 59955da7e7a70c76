#pragma once

#include <cstdint>

/*  Film grain: an 8-bit mask of fractal value noise, generated afresh for every render from a seed and
    added to the colour channels of each rendered pixel. The grain never draws from sharedRandom.

    Rows depend only on their absolute row (row origin + row), so a mask filled in several regions
    equals one pass over the whole mask. A grain size or scale that is not a positive finite number
    fills the region with the neutral value 127. */

class SxImageAlphaByte;

/** Writes grain into every byte of the region; its first row is grain row rowOrigin. */
void fillGrainNoise (SxImageAlphaByte& region, std::int32_t seed, float rowOrigin, float grainSize, float scale);

/** Fills the whole mask with grain: the upper half on a "GenerateGrainThread" that fills a borrowed
    view of those rows, the lower half on the calling thread. Returns when both halves are written;
    a mask with no rows or columns is left alone and starts no thread. */
void generateGrain (SxImageAlphaByte& mask, std::int32_t seed, float grainSize, float scale);

/** The same over raw bytes: a region of width bytes a row, rows back to back; its first row is
    grain row rowOrigin. */
void fillGrainNoise (std::uint8_t* bytes, int width, int height, std::int32_t seed, float rowOrigin, float grainSize,
                     float scale);

/** generateGrain over raw bytes. */
void generateGrain (std::uint8_t* bytes, int width, int height, std::int32_t seed, float grainSize, float scale);

/** Writes into columns left..right of rows top..bottom of the mask (clipped to it) the bytes that
    generateGrain writes there over the whole mask; the rest of the mask is left alone. */
void fillGrainNoiseRect (SxImageAlphaByte& mask, std::int32_t seed, int left, int top, int right, int bottom,
                         float grainSize, float scale);

/** Adds one grain byte to red, green and blue of one pixel (alpha, red, green, blue), mixed by the
    strength 0-1; 127 is neutral and alpha never changes. */
inline void applyGrainToPixel (std::uint8_t* pixel, const std::uint8_t* grain, float strength) noexcept
{
    if (strength != strength)
        return;

    const int d = (int) *grain - 127;
    const float keep = 1.0f - strength;
    for (int channel = 1; channel < 4; ++channel)
    {
        const int c = pixel[channel];
        int n = c + d;
        n = n < 0 ? 0 : (n > 255 ? 255 : n);
        const float mixed = (float) c * keep + (float) n * strength;
        pixel[channel] = (std::uint8_t) (mixed >= 255.0f ? 255 : (mixed > 0.0f ? (int) mixed : 0));
    }
}

/** How many grain threads this process has started; lets tests see which fills ran on the caller. */
std::int64_t grainThreadStartCount() noexcept;
