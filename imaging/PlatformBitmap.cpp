/*
 * Builds bitmaps that either copy an image's pixels or share them through a counted reference.
 */
#include "imaging/PlatformBitmap.h"

PlatformBitmap PlatformBitmap::copyOf (const SxImageRgbaBytes& image)
{
    PlatformBitmap bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    // Widened before multiplying, so large images do not overflow int.
    const auto numBytes = (size_t) image.width * (size_t) image.height * 4;

    if (numBytes > 0 && image.pixels != nullptr)
    {
        bitmap.copy.malloc (numBytes);
        memcpy (bitmap.copy.get(), image.pixels, numBytes);
    }

    return bitmap;
}

PlatformBitmap PlatformBitmap::borrow (SxImageRgbaBytes& image)
{
    PlatformBitmap bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    // Retaining adds a reference, so the caller keeps its own.
    bitmap.borrowed = SxImageRef<SxImageRgbaBytes>::retain (&image);
    return bitmap;
}
