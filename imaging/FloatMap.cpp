/*
 * Manages the memory of a float field and clears rectangles in it. Construction and assignment set
 * the ownership flag together with the pointer, and release relies on it to decide whether to
 * free.
 */
#include "imaging/FloatMap.h"

#include "imaging/PixelRect.h"

#include <algorithm>
#include <cstring>

FloatMap::FloatMap (std::int32_t mapWidth, std::int32_t mapHeight)
{
    if (mapWidth > 0 && mapHeight > 0)
    {
        data = new float[(size_t) mapWidth * (size_t) mapHeight]();
        width = mapWidth;
        height = mapHeight;
        ownsData = true;
    }
}

// The default member values make this an empty map first, so the release inside the assignment
// frees nothing.
FloatMap::FloatMap (const FloatMap& other) { *this = other; }

FloatMap& FloatMap::operator= (const FloatMap& other)
{
    if (this == &other)
        return *this;

    // The copy is made before the old data goes, so a failed allocation leaves this map unchanged.
    float* copy = nullptr;
    if (! other.isEmpty())
    {
        const auto count = (size_t) other.width * (size_t) other.height;
        copy = new float[count];
        std::memcpy (copy, other.data, count * sizeof (float));
    }

    release();
    data = copy;
    width = copy != nullptr ? other.width : 0;
    height = copy != nullptr ? other.height : 0;
    ownsData = copy != nullptr;
    return *this;
}

FloatMap::~FloatMap() { release(); }

void FloatMap::release() noexcept
{
    // Borrowed data is merely forgotten.
    if (ownsData)
        delete[] data;
    data = nullptr;
    width = 0;
    height = 0;
    ownsData = false;
}

void clearFloatMapRect (FloatMap& map, const PixelRect& rect)
{
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (map.isEmpty() || ! pixelRange (rect, map.width, map.height, x0, y0, x1, y1))
        return;
    // x1 is inclusive, while std::fill wants one past the end.
    for (int y = y0; y <= y1; ++y)
        std::fill (map.getRow (y) + x0, map.getRow (y) + x1 + 1, 0.0f);
}
