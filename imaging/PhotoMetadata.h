#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    What a photo file says about itself beyond its pixels, kept for the photo writers: the document
    resolution and the camera's EXIF block.

    The resolution comes from the JPEG JFIF density, the PNG pHYs chunk or the TIFF resolution tags,
    else from the EXIF resolution; an axis that states none, or a value of 0 or less, gets 72 dpi.
    The EXIF block is kept byte for byte in the JPEG APP1 form ("Exif\0\0" and the TIFF structure; a
    PNG eXIf chunk gets that prefix), and only when libexif reads entries from it.

    Reading never fails: a file that cannot be read, or states nothing, gives 72 x 72 and no block.
*/
struct PhotoMetadata
{
    static constexpr float defaultResolution = 72.0f;
    /** No EXIF block larger than this is kept (a JPEG APP1 segment holds at most 65533 bytes). */
    static constexpr size_t maxExifBytes = 1 << 20;

    float horizontalResolution = defaultResolution;
    float verticalResolution = defaultResolution;
    juce::MemoryBlock exifBlock;

    bool hasCameraMetadata() const noexcept { return exifBlock.getSize() > 0; }

    /** Reads the file's header: markers up to the image data for JPEG, chunks for PNG, the first
        directory for TIFF and the TIFF-based camera raw files. */
    static PhotoMetadata readFromFile (const juce::File& file);

    /** The resolution stated by an EXIF block in the APP1 form: (x, y) in dpi, 0 for an axis without
        one. Zero both ways when libexif reads nothing. */
    static juce::Point<float> readExifResolution (const void* data, size_t size);

    /** True when libexif reads at least one entry from the block (APP1 form). */
    static bool isReadableExif (const void* data, size_t size);
};
