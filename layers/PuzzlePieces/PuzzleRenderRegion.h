#pragma once

#include "imaging/PixelRect.h"

#include <cstdint>

/** Whether a render region and a piece's rectangle share a pixel. The unset region and the all-zero
    region meet nothing; either rectangle inverted meets nothing; touching edges meet (the pixels are
    compared after truncation). */
bool intersectRect (const PixelRect& region, const PixelRect& rect);

/** The piece's stored seed times 100 as the piece renderer seeds with it. Sheet-sized seeds overflow
    a signed product, so it wraps in two's complement as the unsigned product does. */
std::int32_t pieceRenderSeed (std::int32_t seed);
