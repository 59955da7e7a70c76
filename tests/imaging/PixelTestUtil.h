#pragma once

#include "harness/TestHarness.h"
#include "imaging/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>

namespace pixeltest
{
/** A pixel value with alpha in the low byte, then red, green, blue. */
constexpr uint32_t argb (uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

inline uint32_t alphaOf (uint32_t p) { return p & 0xffu; }
inline uint32_t redOf (uint32_t p) { return (p >> 8) & 0xffu; }
inline uint32_t greenOf (uint32_t p) { return (p >> 16) & 0xffu; }
inline uint32_t blueOf (uint32_t p) { return (p >> 24) & 0xffu; }

/** A w x h image whose pixel (x, y) is f(x, y). */
template <typename F>
std::unique_ptr<SxImageRgbaBytes> makeImage (int w, int h, F f)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (f (x, y), x, y);
    return image;
}

inline std::unique_ptr<SxImageRgbaBytes> solidImage (int w, int h, uint32_t colour)
{
    return makeImage (w, h, [=] (int, int) { return colour; });
}

/** A w x h mask whose byte (x, y) is f(x, y). */
template <typename F>
std::unique_ptr<SxImageAlphaByte> makeMask (int w, int h, F f)
{
    auto mask = std::make_unique<SxImageAlphaByte> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask->pixels[y * w + x] = (uint8_t) f (x, y);
    return mask;
}

inline uint8_t maskAt (const SxImageAlphaByte& m, int x, int y) { return m.pixels[y * m.width + x]; }

inline bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getPixel (x, y) != b.getPixel (x, y))
                return false;
    return true;
}

/** A real photo from the shared set, decoded by the framework. */
inline std::unique_ptr<SxImageRgbaBytes> loadPhoto (const char* name)
{
    const auto image = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto (name));
    if (! image.isValid())
        return nullptr;
    return std::make_unique<SxImageRgbaBytes> (image);
}
} // namespace pixeltest
