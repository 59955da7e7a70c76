/*
 * Clips, unites and converts inclusive float rectangles for code that walks pixels. Clipping and
 * uniting both treat the inverted default and four zeros as unset.
 */
#include "imaging/PixelRect.h"

#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>

void clipRectToBounds (PixelRect& rect, const PixelRect& bounds)
{
    if (rect == PixelRect::empty() || rect == PixelRect (0.0f, 0.0f, 0.0f, 0.0f))
    {
        rect = bounds;
        return;
    }

    // Operands ordered so that a NaN edge ends on the bound rather than staying NaN.
    auto maxOf = [] (float bound, float v) { return bound < v ? v : bound; };
    auto minOf = [] (float bound, float v) { return v < bound ? v : bound; };

    // With bounds 0 to 99, a rectangle from 150 to 200 ends with left and right both 99.
    rect.left = minOf (bounds.right, maxOf (bounds.left, rect.left));
    rect.right = maxOf (bounds.left, minOf (bounds.right, rect.right));
    rect.top = minOf (bounds.bottom, maxOf (bounds.top, rect.top));
    rect.bottom = maxOf (bounds.top, minOf (bounds.bottom, rect.bottom));
}

bool pixelRange (const PixelRect& rect, int32_t width, int32_t height, int32_t& x0, int32_t& y0, int32_t& x1,
                 int32_t& y1)
{
    if (width <= 0 || height <= 0)
        return false;

    // A column c is visited while c <= right, that is up to floor(right).
    x0 = clampTo (truncToInt (rect.left), 0, width);
    y0 = clampTo (truncToInt (rect.top), 0, height);
    // Floor matters below zero: -0.5 must give -1, where truncation would give 0 and visit a
    // column. The limits let the range invert: at width 10, a rectangle from 12 to 15 gives x0 =
    // 10 and x1 = 9, so the result is false.
    x1 = clampTo (truncToInt (std::floor (rect.right)), -1, width - 1);
    y1 = clampTo (truncToInt (std::floor (rect.bottom)), -1, height - 1);
    return x0 <= x1 && y0 <= y1;
}

void uniteRects (PixelRect& into, const PixelRect& rect)
{
    const auto unset = [] (const PixelRect& r)
    { return r == PixelRect::empty() || r == PixelRect (0.0f, 0.0f, 0.0f, 0.0f); };
    // Inverted rectangles are dropped, since their edges would still widen the union.
    if (unset (rect) || rect.left > rect.right || rect.top > rect.bottom)
        return;
    if (unset (into))
    {
        into = rect;
        return;
    }
    into = PixelRect (std::min (into.left, rect.left), std::min (into.top, rect.top), std::max (into.right, rect.right),
                      std::max (into.bottom, rect.bottom));
}
