#pragma once

#include <cstdint>
#include <functional>

struct FloatMap;
struct PixelRect;
class SxImageAlphaByte;

/*  Filters of 8-bit masks and float height fields shared by the lighting passes and the renderers.
    Source and destination may be the same buffer; buffers of different sizes are worked over their
    overlap. A rectangle (inclusive, null for none) limits the written area. Radii that are negative,
    NaN or infinite copy the source. */

/** The profile through which bevelMask shapes its heights. */
class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;

    /** The profile value (clamped to 0-1 by the caller) of a normalised bevel value 0-1 at a pixel. */
    virtual float bevelProfile (float value, float column, float row, float scale) = 0;
};

/** Box average of radius trunc(radius + 0.5), normalised at the borders; a radius below 1 copies. The
    cost per pixel does not depend on the radius. */
void boxBlurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, const PixelRect* rect, float radius);

/** A smooth blur built from box blurs: whole radii below 3 are one box, fractional ones a blend of the two
    neighbouring boxes, larger radii two boxes of half the radius. */
void blurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius);

/** The same blur written only inside rect, with the same bytes there as the whole-mask blur; it reads the
    source only near rect. The source and destination must be different masks of one size. */
void blurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, const PixelRect& rect, float radius);

/** How far beyond its rectangle the blur of a width x height mask reads the source. */
int blurMaskReach (float radius, int width, int height) noexcept;

/** The rectangle blur of a width x height mask held in parts: the source holds the mask's pixels from
    (sourceLeft, sourceTop) on, at least rect grown by blurMaskReach inside the mask, the destination
    those from (destinationLeft, destinationTop) on, at least rect. The borders are the whole mask's, so
    the bytes are those of the whole-mask blur. */
void blurMaskWindow (const SxImageAlphaByte& source, int sourceLeft, int sourceTop, SxImageAlphaByte& destination,
                     int destinationLeft, int destinationTop, int width, int height, const PixelRect& rect,
                     float radius);

/** blurMaskWindow, then rows (begin, end) for bands of rect's rows, each called once the band's rows of the
    destination are made and on the thread that made them; the bands together hold every row of rect
    once. */
void blurMaskWindowThen (const SxImageAlphaByte& source, int sourceLeft, int sourceTop, SxImageAlphaByte& destination,
                         int destinationLeft, int destinationTop, int width, int height, const PixelRect& rect,
                         float radius, const std::function<void (int begin, int end)>& rows);

/** Separable raised-cosine weighted average of radius trunc(radius + 0.5), normalised at the borders. */
void blurFloatMap (const FloatMap& source, FloatMap& destination, const PixelRect* rect, float radius);

/** The bevel map of the source's shape: each pixel gets the height of a cone of the radius centred on the
    nearest edge pixel (255 at the edge, 0 at the radius) through the optional profile. With outward
    the result lies outside the shape, else inside it. */
void bevelMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, std::int32_t radius, bool outward,
                SxBevelCallback* profile);
