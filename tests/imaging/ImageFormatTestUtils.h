#pragma once

#include "harness/TestHarness.h"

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
} // namespace tessaly::test
