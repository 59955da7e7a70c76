#include "imaging/PixelRect.h"

#include "imaging/SxPixelMath.h"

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
    x1 = clampTo (truncToInt (std::floor (rect.right)), -1, width - 1);
    y1 = clampTo (truncToInt (std::floor (rect.bottom)), -1, height - 1);
    return x0 <= x1 && y0 <= y1;
}
