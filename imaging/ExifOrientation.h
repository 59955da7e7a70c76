#pragma once

#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

//==============================================================================
/** The EXIF orientation of photos (1 upright; 2-8 mirrored and turned) and its undoing on decode, so
    portrait photos stand upright. */
struct ExifOrientation
{
    /** The orientation tag of an EXIF block (the APP1 content starting with "Exif\0\0", or a bare
        TIFF structure); 1 when absent or unreadable. */
    static int readFromExif (const void* data, size_t size);

    /** The upright picture of one stored with the given orientation: the same image for 1 or an
        unknown value, otherwise a new image (the stored one is let go). */
    static SxImageRef<SxImageRgbaBytes> makeUpright (SxImageRef<SxImageRgbaBytes> stored, int orientation);
};
