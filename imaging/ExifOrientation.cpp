/*
 * Reads a photo's orientation tag through libexif and rebuilds the pixels so that the picture
 * stands upright. The number from readFromExif is what makeUpright expects, and 1 stands for both
 * "upright" and "could not be read", so a bad block leaves the picture as stored.
 */
#include "imaging/ExifOrientation.h"

#include <libexif/exif-data.h>

int ExifOrientation::readFromExif (const void* data, size_t size)
{
    // The upper limit of 1,048,560 bytes also keeps the cast to unsigned int below from losing
    // bits.
    if (data == nullptr || size < 8 || size > 0xffff * 16)
        return 1;

    auto* exif = exif_data_new_from_data (static_cast<const unsigned char*> (data), (unsigned int) size);

    if (exif == nullptr)
        return 1;

    int orientation = 1;

    // The tag's type and size come from the file, so they are checked before exif_get_short reads
    // two bytes in the block's own byte order.
    if (auto* entry = exif_data_get_entry (exif, EXIF_TAG_ORIENTATION);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
        orientation = exif_get_short (entry->data, exif_data_get_byte_order (exif));

    // The entry belongs to exif, so its value must be read before this release.
    exif_data_unref (exif);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

SxImageRef<SxImageRgbaBytes> ExifOrientation::makeUpright (SxImageRef<SxImageRgbaBytes> stored, int orientation)
{
    if (stored == nullptr || orientation < 2 || orientation > 8 || stored->pixels == nullptr)
        return stored;

    const int w = stored->width, h = stored->height;
    // Orientations 5 to 8 involve a quarter turn, which swaps width and height.
    const bool turned = orientation >= 5;
    auto upright = makeSxImage<SxImageRgbaBytes> (turned ? h : w, turned ? w : h);
    // Whole 32-bit pixels are moved, so the channel order does not matter.
    const auto* source = reinterpret_cast<const juce::uint32*> (stored->pixels);
    auto* dest = reinterpret_cast<juce::uint32*> (upright->pixels);

    // For every upright pixel (x, y), the stored pixel it comes from.
    for (int y = 0; y < upright->height; ++y)
        for (int x = 0; x < upright->width; ++x)
        {
            // For orientation 6 and a stored picture of 4 x 3, the upright one is 3 x 4 and its
            // pixel (0, 0) comes from stored (0, 2), the bottom left corner.
            int sx = x, sy = y;

            switch (orientation)
            {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }

            dest[(size_t) y * (size_t) upright->width + (size_t) x] = source[(size_t) sy * (size_t) w + (size_t) sx];
        }

    return upright;
}
