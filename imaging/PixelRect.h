#pragma once

#include <cstdint>

/** A rectangle in pixel coordinates, inclusive on all sides: it covers the columns left..right and
    the rows top..bottom, so the whole of a w x h image is (0, 0, w - 1, h - 1). */
struct PixelRect
{
    float left = 50000.0f;
    float top = 50000.0f;
    float right = -50000.0f;
    float bottom = -50000.0f;

    PixelRect() = default;
    PixelRect (float l, float t, float r, float b) : left (l), top (t), right (r), bottom (b) {}

    /** The unset rectangle (50000, 50000, -50000, -50000) from which dirty regions grow. */
    static PixelRect empty() { return {}; }

    /** The whole of an image of the given size. */
    static PixelRect wholeImage (int32_t width, int32_t height)
    {
        return { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f };
    }

    bool operator== (const PixelRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!= (const PixelRect& o) const { return ! (*this == o); }
};

/** Clamps rect into bounds. The unset rectangle and a rectangle of four zeros become bounds; a rectangle
    wholly outside is squeezed onto the nearest edge row or column rather than emptied. */
void clipRectToBounds (PixelRect& rect, const PixelRect& bounds);

/** The integer columns x0..x1 and rows y0..y1 that a rectangle walk visits (first column trunc(left),
    then while the column is not greater than right), limited to 0..width - 1 and 0..height - 1.
    False when nothing is left to visit. */
bool pixelRange (const PixelRect& rect, int32_t width, int32_t height, int32_t& x0, int32_t& y0, int32_t& x1,
                 int32_t& y1);

/** Grows into to hold rect as well; an unset or inverted rect adds nothing, and an unset into becomes rect. */
void uniteRects (PixelRect& into, const PixelRect& rect);
