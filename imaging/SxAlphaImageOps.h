#pragma once

#include "imaging/PixelRect.h"

#include <cstdint>

class SxImageAlphaByte;

/** The 8-bit form of SxImageRgbaBytes::copyRect. srcRect is first truncated in place to whole numbers. */
void copyAlphaImageRegion (SxImageAlphaByte& dst, const SxImageAlphaByte& src, PixelRect& srcRect, float x, float y);

/** Draws srcRect of src scaled into dstRect of dst (modes: 0 nearest, 1 bilinear with 8-bit weights,
    2 bicubic, 3 box, 4 box when shrinking else bilinear; others draw nothing). Both rectangles are
    truncated in place to whole numbers first. */
void resampleAlphaImage (SxImageAlphaByte& dst, const SxImageAlphaByte& src, PixelRect& srcRect, PixelRect& dstRect,
                         int32_t mode);

/** Replaces the image's bytes by a width x height version, keeping the object (count and holders).
    Mode 50 leaves the new bytes blank. False, and the image unchanged, for a negative size or one over
    the pixel cap. */
bool resizeAlphaImage (SxImageAlphaByte& image, int32_t width, int32_t height, int32_t mode);

/** The value at a fractional position (modes: 0 nearest, 1 bilinear with 8-bit weights, 2 bicubic,
    3 clamped nearest, others bicubic). Every read is clamped into the image. */
uint8_t sampleAlphaImage (const SxImageAlphaByte& image, int32_t mode, float x, float y);

struct FloatMap;

/** The float-map form of SxImageRgbaBytes::copyRect (offsets from the point itself). */
void copyFloatMapRegion (FloatMap& dst, const FloatMap& src, const PixelRect& srcRect, float x, float y);
