#pragma once

#include <cstddef>
#include <cstdint>

class SxImageAlphaByte;

/** Median of the (2r + 1) x (2r + 1) window around every pixel of interleaved 8-bit data, with the window
    clamped into the image (edge rows and columns repeat). Costs the same per pixel whatever the radius.

    Channel c of pixel x lies at byte x * channels + c of a row. The image is worked in vertical stripes
    whose column histograms fit budgetBytes (1088 bytes a column and channel). Source and destination must
    not overlap. Radii above 32767 are treated as 32767; below 1 the source is copied. */
void medianFilter (const uint8_t* source, uint8_t* destination, int width, int height, int sourceStride,
                   int destinationStride, int radius, int channels, size_t budgetBytes);

/** The median of a mask into a mask of the same size (the two may be one mask). */
void medianFilterMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius);
