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
