// Fills, copies and the straight-alpha compositing rules of SxImageRgbaBytes.

#include "imaging/SxImageRgbaBytes.h"

#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxRegionCopy.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>

namespace
{
// Composites of fewer pixels are not worth the kept threads.
constexpr std::int64_t parallelCompositePixels = 1 << 16;

// Byte positions inside a pixel.
constexpr int alphaByte = 0;

/** Columns and rows a compositing rule may touch: the rectangle (the whole overlap when none), limited
    to the overlap of every image taking part (width and height are the smallest of their sizes).
    Callers are meant to pass rectangles already clipped; one that reaches outside trips an assertion. */
bool compositeRange (const PixelRect* rect, int32_t width, int32_t height, int32_t& x0, int32_t& y0, int32_t& x1,
                     int32_t& y1)
{
    const auto area = rect != nullptr ? *rect : PixelRect::wholeImage (width, height);
    // The bounds come back inclusive: callers loop with <= and count x1 - x0 + 1 columns. On false
    // they return at once and never read the four values.
    const bool any = pixelRange (area, width, height, x0, y0, x1, y1);
    // Right and bottom are inclusive too, so each must lie below the size: in an image 100 wide,
    // 99 passes and 100 trips. An empty range is let through unchecked. In a build without
    // assertions only the limits given to pixelRange hold.
    jassert (rect == nullptr || ! any ||
             (truncToInt (area.left) >= 0 && truncToInt (area.top) >= 0 && area.right < (float) width &&
              area.bottom < (float) height));
    return any;
}

// Writes the low byte first by shifting, so the result does not depend on the machine's byte
// order: 0x332211FF becomes FF, 11, 22, 33. The low byte therefore lands on alphaByte, and the
// colour channels follow it.
inline void colourBytes (uint32_t colour, uint8_t* bytes)
{
    bytes[0] = (uint8_t) (colour & 0xffu);
    bytes[1] = (uint8_t) ((colour >> 8) & 0xffu);
    bytes[2] = (uint8_t) ((colour >> 16) & 0xffu);
    bytes[3] = (uint8_t) ((colour >> 24) & 0xffu);
}
} // namespace

void SxImageRgbaBytes::clear()
{
    // Widening to size_t before multiplying keeps large images from overflowing 32-bit arithmetic:
    // 40000 x 20000 x 4 is 3,200,000,000 bytes, more than an int32_t can hold.
    if (pixels != nullptr && width > 0 && height > 0)
        std::memset (pixels, 0, (size_t) width * (size_t) height * 4);
}

void SxImageRgbaBytes::fill (uint32_t colour)
{
    // Replaces every pixel, alpha included, with no blending. The size test matters because a
    // negative width would turn into a huge count once cast to size_t.
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    uint8_t bytes[4];
    colourBytes (colour, bytes);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        std::memcpy (pixels + i * 4, bytes, 4);
}

void SxImageRgbaBytes::fillRect (PixelRect& rect, uint32_t colour)
{
    // The caller's own rectangle is passed on for clipping, and this happens before the null test,
    // so it may come back changed even when nothing is painted.
    clipRectToBounds (rect, PixelRect::wholeImage (width, height));
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || ! pixelRange (rect, width, height, x0, y0, x1, y1))
        return;
    uint8_t bytes[4];
    colourBytes (colour, bytes);
    // A drag clears its region of a spare image each frame: the first row is filled pixel by pixel and
    // copied to the others (a clear is one memset a row).
    const size_t rowBytes = (size_t) (x1 - x0 + 1) * 4;
    uint8_t* first = getRow (y0) + (size_t) x0 * 4;
    // memset can only repeat a single byte, so it serves colours whose four bytes agree, such as 0
    // for a clear. A colour such as 0x808080FF has to be copied as whole pixels.
    const bool oneByte = bytes[0] == bytes[1] && bytes[1] == bytes[2] && bytes[2] == bytes[3];
    if (oneByte)
        std::memset (first, bytes[0], rowBytes);
    else
        for (size_t i = 0; i < rowBytes; i += 4)
            std::memcpy (first + i, bytes, 4);
    // The first row must be complete before this runs, because every other row copies from it,
    // possibly on several threads at once. Here end is exclusive, so the direct call passes y1 +
    // 1, while forEachRowBand is given y1 itself. For a rectangle one row high, begin equals end
    // and nothing more is written.
    const auto rows = [this, first, x0, rowBytes, oneByte, value = bytes[0]] (int begin, int end)
    {
        for (int32_t y = begin; y < end; ++y)
        {
            uint8_t* row = getRow (y) + (size_t) x0 * 4;
            if (oneByte)
                std::memset (row, value, rowBytes);
            else
                std::memcpy (row, first, rowBytes);
        }
    };
    // One thread alone waits on memory.
    if ((std::int64_t) (x1 - x0 + 1) * (y1 - y0) < parallelCompositePixels)
        rows (y0 + 1, y1 + 1);
    else
        forEachRowBand (y0 + 1, y1, rowBandCount (y0 + 1, y1, 8),
                        [&rows] (int, int begin, int end) { rows (begin, end); });
}

void SxImageRgbaBytes::copyFrom (const SxImageRgbaBytes& other)
{
    // A copy onto itself has to stop here, since memcpy must not be given overlapping ranges.
    if (&other == this || pixels == nullptr || other.pixels == nullptr)
        return;
    if (other.width == width && other.height == height)
    {
        std::memcpy (pixels, other.pixels, (size_t) width * (size_t) height * 4);
        return;
    }
    // With different sizes only the shared top left part is copied and the remaining pixels keep
    // their values: an 80 x 60 source changes 80 x 50 pixels of a 100 x 50 image.
    const int32_t w = std::min (width, other.width);
    const int32_t h = std::min (height, other.height);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy (getRow (y), other.getRow (y), (size_t) w * 4);
}

void SxImageRgbaBytes::copyFromAlphaImage (const SxImageAlphaByte& mask)
{
    if (pixels == nullptr || mask.pixels == nullptr)
        return;
    const int32_t w = std::min (width, mask.width);
    const int32_t h = std::min (height, mask.height);
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* d = getRow (y);
        // Mask rows hold one byte a pixel and follow each other without padding, so the row step
        // is the mask's own width, not the smaller common width w.
        const uint8_t* s = mask.pixels + (size_t) y * (size_t) mask.width;
        for (int32_t x = 0; x < w; ++x, d += 4)
        {
            // The mask value turns into an opaque grey, not into alpha: a mask byte of 64 gives
            // the pixel 255, 64, 64, 64.
            d[0] = 255;
            d[1] = d[2] = d[3] = s[x];
        }
    }
}

void SxImageRgbaBytes::copyRect (const SxImageRgbaBytes& src, const PixelRect& srcRect, float x, float y)
{
    static_assert (sizeof (uint32_t) == 4, "a pixel is one 32-bit element");
    // With the bytes handed over as 32-bit elements, both sizes and the position x, y count pixels
    // rather than bytes.
    sx_detail::copyRegion (reinterpret_cast<uint32_t*> (pixels), width, height,
                           reinterpret_cast<const uint32_t*> (src.pixels), src.width, src.height, srcRect, x, y, true);
}

void SxImageRgbaBytes::compositeOver (const SxImageRgbaBytes& src, const PixelRect* rect)
{
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || src.pixels == nullptr ||
        ! compositeRange (rect, std::min (width, src.width), std::min (height, src.height), x0, y0, x1, y1))
        return;
    // Pixels meet at equal coordinates in both images; there is no offset between them. A band
    // writes only its own rows and reads the same rows of src, so bands need no lock. A 256 x 256
    // area is exactly 65536 pixels and goes in bands, while 255 x 256 stays on the calling thread.
    const auto rows = [this, &src, x0, x1] (int begin, int end)
    {
        for (int32_t y = begin; y < end; ++y)
        {
            uint8_t* d = getRow (y) + (size_t) x0 * 4;
            const uint8_t* s = src.getRow (y) + (size_t) x0 * 4;
            for (int32_t x = x0; x <= x1; ++x, d += 4, s += 4)
                drawOver (d, s, s[alphaByte]);
        }
    };
    // Each row is its own: a layer's whole-image or drag-region composite goes in bands.
    if ((std::int64_t) (x1 - x0 + 1) * (y1 - y0 + 1) < parallelCompositePixels)
        rows (y0, y1 + 1);
    else
        forEachRowBand (y0, y1, rowBandCount (y0, y1, 8), [&rows] (int, int begin, int end) { rows (begin, end); });
}

void SxImageRgbaBytes::compositeOverWithOpacity (const SxImageRgbaBytes& src, const PixelRect* rect, float opacity)
{
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || src.pixels == nullptr ||
        ! compositeRange (rect, std::min (width, src.width), std::min (height, src.height), x0, y0, x1, y1))
        return;
    // Opacity is brought to the byte scale once, before the loops, so that each pixel needs
    // integer arithmetic only. An opacity of 1 gives 255.
    const uint32_t o = truncToLowByte ((double) (opacity * 255.0f));
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* d = getRow (y) + (size_t) x0 * 4;
        const uint8_t* s = src.getRow (y) + (size_t) x0 * 4;
        for (int32_t x = x0; x <= x1; ++x, d += 4, s += 4)
        {
            // The source alpha and the opacity multiply into one strength. It reaches 255 only
            // when both are 255: 255 x 254 is 64770, which gives 254. The plain copy below is thus
            // kept for opaque pixels at full opacity.
            const uint32_t e = div255 ((uint32_t) s[alphaByte] * o);
            if (e == 255)
                std::memcpy (d, s, 4);
            else
                drawOver (d, s, e);
        }
    }
}

void SxImageRgbaBytes::compositeOverThroughMask (const SxImageRgbaBytes& src, const SxImageAlphaByte& mask,
                                                 const PixelRect* rect)
{
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || src.pixels == nullptr || mask.pixels == nullptr ||
        ! compositeRange (rect, std::min ({ width, src.width, mask.width }),
                          std::min ({ height, src.height, mask.height }), x0, y0, x1, y1))
        return;
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* d = getRow (y) + (size_t) x0 * 4;
        const uint8_t* s = src.getRow (y) + (size_t) x0 * 4;
        // Unlike d and s, this pointer stays at the start of its row and is indexed by x, so x0
        // must not be added to it as well.
        const uint8_t* m = mask.pixels + (size_t) y * (size_t) mask.width;
        for (int32_t x = x0; x <= x1; ++x, d += 4, s += 4)
        {
            const uint32_t n = (uint32_t) m[x] * s[alphaByte];
            // Below 255 the strength e would be 0 and the pixel would not change. Skipping it also
            // protects the division: with e at least 1, the combined alpha a is at least 1, even
            // over a transparent destination.
            if (n < 255)
                continue;
            // This rule works in double precision with rounding, unlike the integer "over" rule.
            const double e = std::floor ((double) n / 255.0);
            const double a = (255.0 - d[alphaByte]) * e / 255.0 + d[alphaByte];
            // This is the share the destination keeps, equal to its alpha times (1 - e / 255).
            // Over an opaque pixel with e = 128, a is 255 and w is 127, so colour 200 over 0 gives
            // 25600 / 255 + 0.5 = 100.89, stored as 100. Over a transparent pixel w is 0 and the
            // source colour is taken unchanged.
            const double w = a - e;
            const double k = 1.0 / a;
            for (int c = 1; c < 4; ++c)
                d[c] = (uint8_t) clampTo (truncToInt ((d[c] * w + s[c] * e) * k + 0.5), 0, 255);
            // Alpha is cut while the colours above are rounded: destination alpha 100 with e = 128
            // gives 177.8, stored as 177.
            d[alphaByte] = (uint8_t) clampTo (truncToInt (a), 0, 255);
        }
    }
}

void SxImageRgbaBytes::compositeColorThroughMask (uint32_t colour, const SxImageAlphaByte& mask, const PixelRect* rect)
{
    int32_t x0, y0, x1, y1;
    if (pixels == nullptr || mask.pixels == nullptr ||
        ! compositeRange (rect, std::min (width, mask.width), std::min (height, mask.height), x0, y0, x1, y1))
        return;
    uint8_t s[4];
    colourBytes (colour, s);
    // The colour's alpha scales the mask: at alpha 255 the factor is 1 and a mask byte of 90 is
    // used as 90, while at alpha 0 every strength is 0.
    const float colourAlpha = (float) s[alphaByte] / 255.0f;
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* d = getRow (y) + (size_t) x0 * 4;
        const uint8_t* m = mask.pixels + (size_t) y * (size_t) mask.width;
        for (int32_t x = x0; x <= x1; ++x, d += 4)
            drawOver (d, s, truncToLowByte ((double) (colourAlpha * (float) m[x])));
    }
}

void SxImageRgbaBytes::flattenOntoColor (uint32_t colour)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    uint8_t background[4];
    colourBytes (colour, background);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + i * 4;
        // The pixel is drawn over a private copy of the background, because drawOver writes to its
        // first argument and p must stay readable as the source. The background keeps the alpha
        // byte the caller gave; it is not forced to 255.
        uint8_t d[4];
        std::memcpy (d, background, 4);
        drawOver (d, p, p[alphaByte]);
        std::memcpy (p, d, 4);
    }
}

void SxImageRgbaBytes::multiplyAlpha (const SxImageRgbaBytes& other, const PixelRect* rect)
{
    if (pixels == nullptr || other.pixels == nullptr)
        return;
    PixelRect area = rect != nullptr ? *rect : PixelRect::wholeImage (width, height);
    clipRectToBounds (area, PixelRect::wholeImage (width, height));
    int32_t x0, y0, x1, y1;
    // The second limit is the size of the other image: pixels beyond its edge keep their alpha
    // rather than being cleared.
    if (! pixelRange (area, std::min (width, other.width), std::min (height, other.height), x0, y0, x1, y1))
        return;
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* d = getRow (y) + (size_t) x0 * 4;
        const uint8_t* s = other.getRow (y) + (size_t) x0 * 4;
        // Only alpha changes; straight colours need no adjustment. Alpha 200 with a factor byte of
        // 128 gives 100.39, stored as 100, and a factor byte of 255 leaves it as it was.
        for (int32_t x = x0; x <= x1; ++x, d += 4, s += 4)
            d[alphaByte] = (uint8_t) truncToInt ((float) d[alphaByte] * ((float) s[alphaByte] / 255.0f));
    }
}

void SxImageRgbaBytes::copyToJuceImage (juce::Image& image, PixelRect& rect, bool notify) const
{
    clipRectToBounds (rect, PixelRect::wholeImage (width, height));
    // An image in another format is left alone, and this return also skips the change message.
    if (pixels == nullptr || ! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;

    int32_t x0, y0, x1, y1;
    if (pixelRange (rect, std::min (width, image.getWidth()), std::min (height, image.getHeight()), x0, y0, x1, y1))
    {
        // Opened read-only so that the framework announces no change before the pixels are written;
        // the one change message follows below when asked for.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int32_t y = y0; y <= y1; ++y)
        {
            const uint8_t* s = getRow (y) + (size_t) x0 * 4;
            auto* d =
                reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y) + (size_t) x0 * (size_t) data.pixelStride);
            for (int32_t x = x0; x <= x1; ++x, s += 4, ++d)
            {
                // Pixels here carry straight colours, while PixelARGB holds colours already
                // multiplied by alpha, hence the products below. Colour 200 at alpha 128 gives
                // (25600 + 127) >> 8 = 100. The result cannot exceed alpha, as premultiplied
                // pixels require: colour 255 at alpha 1 gives 382 >> 8 = 1.
                const uint32_t a = s[alphaByte];
                if (a == 0)
                    d->setARGB (0, 0, 0, 0);
                else if (a == 255) // the shift by 8 below would show opaque white as 254
                    d->setARGB (255, s[1], s[2], s[3]);
                else
                    d->setARGB ((uint8_t) a, (uint8_t) ((s[1] * a + 127) >> 8), (uint8_t) ((s[2] * a + 127) >> 8),
                                (uint8_t) ((s[3] * a + 127) >> 8));
            }
        }
    }

    // Sent once a call, even when the range was empty and no pixel was written. The BitmapData has
    // already gone out of scope, so listeners run after it is released.
    if (notify)
        image.getPixelData()->sendDataChangeMessage();
}

void SxImageRgbaBytes::readRow (juce::uint8* destination, int y) const
{
    // The destination must have room for width x 4 bytes. For a row outside the image it is left
    // untouched, so the caller cannot count on zeros.
    if (pixels != nullptr && y >= 0 && y < height)
        std::memcpy (destination, getRow (y), (size_t) width * 4);
}

void SxImageRgbaBytes::writeRow (const juce::uint8* source, int y)
{
    if (pixels != nullptr && y >= 0 && y < height)
        std::memcpy (getRow (y), source, (size_t) width * 4);
}

void SxImageRgbaBytes::readColumn (juce::uint32* destination, int x) const
{
    // The destination needs one element for each row. The column is not tested here, so an x
    // outside the image is left to getPixel.
    for (int32_t i = 0; i < height; ++i)
        destination[i] = getPixel (x, i);
}

void SxImageRgbaBytes::writeColumn (const juce::uint32* source, int x)
{
    // The column is tested once for the whole loop; source must hold height values.
    if (pixels == nullptr || x < 0 || x >= width)
        return;
    for (int32_t i = 0; i < height; ++i)
        setPixel (source[i], x, i);
}
