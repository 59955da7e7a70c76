#include "imaging/PlatformBitmap.h"

PlatformBitmap PlatformBitmap::copyOf (const SxImageRgbaBytes& image)
{
    PlatformBitmap bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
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
    image.incRef();
    bitmap.borrowed = &image;
    return bitmap;
}

PlatformBitmap::PlatformBitmap (PlatformBitmap&& other) noexcept
    : width (other.width), height (other.height), copy (std::move (other.copy)),
      borrowed (std::exchange (other.borrowed, nullptr))
{
}

PlatformBitmap& PlatformBitmap::operator= (PlatformBitmap&& other) noexcept
{
    if (this != &other)
    {
        if (borrowed != nullptr)
            borrowed->decRef();

        width = other.width;
        height = other.height;
        copy = std::move (other.copy);
        borrowed = std::exchange (other.borrowed, nullptr);
    }

    return *this;
}

PlatformBitmap::~PlatformBitmap()
{
    if (borrowed != nullptr)
        borrowed->decRef();
}
