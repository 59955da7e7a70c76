#pragma once

#include <cstdint>

/*  A float field of width x height values, rows back to back: the height fields of the renderers and
    the lighting passes. A map made with a size owns its zero-filled data; one that borrows data (ownsData
    clear) never frees it. */
struct FloatMap
{
    float* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool ownsData = false;

    FloatMap() noexcept = default;

    /** Owned, zero-filled; a size below 1 on either side gives an empty map. */
    FloatMap (std::int32_t mapWidth, std::int32_t mapHeight);

    /** A deep copy that owns its data. */
    FloatMap (const FloatMap& other);
    FloatMap& operator= (const FloatMap& other);

    ~FloatMap();

    float* getRow (std::int32_t y) const noexcept { return data + (std::int64_t) y * width; }
    float getValue (std::int32_t x, std::int32_t y) const noexcept { return data[(std::int64_t) y * width + x]; }
    void setValue (std::int32_t x, std::int32_t y, float value) noexcept { data[(std::int64_t) y * width + x] = value; }

    bool isEmpty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }

private:
    void release() noexcept;
};

/** The map's bilinear value at a fractional point (the last row and column repeat), 0 outside it. */
inline float sampleFloatMapBilinear (const FloatMap& f, float x, float y) noexcept
{
    if (! (x >= 0.0f && y >= 0.0f && x < (float) f.width && y < (float) f.height))
        return 0.0f;
    const int x0 = (int) x, y0 = (int) y;
    const int x1 = x0 < f.width - 1 ? x0 + 1 : x0;
    const int y1 = y0 < f.height - 1 ? y0 + 1 : y0;
    const float fx = x - (float) x0, fy = y - (float) y0;
    const float* r0 = f.getRow (y0);
    const float* r1 = f.getRow (y1);
    const float upper = r0[x0] * (1.0f - fx) + r0[x1] * fx;
    const float lower = r1[x0] * (1.0f - fx) + r1[x1] * fx;
    return upper * (1.0f - fy) + lower * fy;
}

struct PixelRect;

/** Sets to 0 the values a walk of rect visits (see pixelRange). */
void clearFloatMapRect (FloatMap& map, const PixelRect& rect);
