#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessaly::test
{
/** An output stream that accepts only so many bytes, as a full disk or a closed file would. */
class LimitedOutputStream : public juce::OutputStream
{
public:
    explicit LimitedOutputStream (size_t limitToUse) : limit (limitToUse) {}

    bool write (const void* data, size_t numBytes) override
    {
        if (written.getDataSize() + numBytes > limit)
            return false;

        return written.write (data, numBytes);
    }

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) written.getDataSize(); }

    juce::MemoryOutputStream written;

private:
    size_t limit;
};

/** The bytes of an image's pixel memory, row by row over the line stride. */
inline juce::MemoryBlock pixelMemoryOf (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    return { bitmap.data, (size_t) bitmap.lineStride * (size_t) image.getHeight() };
}

/** Whether two images have the same size and the same colour at every pixel. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace tessaly::test
