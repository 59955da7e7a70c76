#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include <algorithm>
#include <cmath>

bool intersectRect (const PixelRect& region, const PixelRect& rect)
{
    if (region == PixelRect::empty() || region == PixelRect (0.0f, 0.0f, 0.0f, 0.0f))
        return false;

    if (region.left > region.right || region.top > region.bottom || rect.left > rect.right || rect.top > rect.bottom)
        return false;

    for (const float value :
         { region.left, region.top, region.right, region.bottom, rect.left, rect.top, rect.right, rect.bottom })
        if (! std::isfinite (value))
            return false;

    // Truncated in doubles: no float-to-integer conversion can overflow.
    const auto truncated = [] (float value) { return std::trunc ((double) value); };
    return std::min (truncated (region.bottom), truncated (rect.bottom)) >=
               std::max (truncated (region.top), truncated (rect.top)) &&
           std::min (truncated (region.right), truncated (rect.right)) >=
               std::max (truncated (region.left), truncated (rect.left));
}

std::int32_t pieceRenderSeed (std::int32_t seed) { return (std::int32_t) ((std::uint32_t) seed * 100u); }
