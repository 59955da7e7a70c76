#pragma once

#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

//==============================================================================
/**
    A buffer handed to the platform's image writers and printing: width x height pixels, 4 x width
    bytes a row, bytes alpha, red, green, blue, straight alpha (the buffer's own layout).

    The copied form owns its pixels; the borrowed form reads the buffer's memory directly and holds
    a reference on it, so the buffer lives as long as the bitmap does.
*/
class PlatformBitmap
{
public:
    /** A bitmap with its own copy of the pixels; later changes of the buffer do not reach it. */
    static PlatformBitmap copyOf (const SxImageRgbaBytes& image);

    /** A bitmap over the buffer's own pixels; it sees later changes of the buffer. */
    static PlatformBitmap borrow (SxImageRgbaBytes& image);

    PlatformBitmap (PlatformBitmap&&) noexcept = default;
    PlatformBitmap& operator= (PlatformBitmap&&) noexcept = default;
    PlatformBitmap (const PlatformBitmap&) = delete;
    PlatformBitmap& operator= (const PlatformBitmap&) = delete;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    int getLineStride() const noexcept { return width * 4; }
    const juce::uint8* getPixels() const noexcept { return borrowed != nullptr ? borrowed->pixels : copy.get(); }
    bool isBorrowed() const noexcept { return borrowed != nullptr; }

private:
    PlatformBitmap() = default;

    int width = 0, height = 0;
    juce::HeapBlock<juce::uint8> copy;
    SxImageRef<SxImageRgbaBytes> borrowed;
};
