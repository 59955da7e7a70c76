#pragma once

#include "imaging/SxImageRgbaBytes.h"

//==============================================================================
/**
    The decoders behind photo loading: JPEG (libjpeg-turbo: grey, RGB, CMYK and inverted CMYK, ICC
    profile, EXIF orientation), PNG (libpng: 16-bit, palette, grey, iCCP), TIFF (libtiff), camera
    raw (LibRaw, full demosaic with the camera's white balance into sRGB), PSD merged image and BMP
    (stb). Every result is straight alpha, upright and in sRGB.

    A decode gives a new image with count 1, or null and a reason a person can read. No decoder's
    error handling can end the process, and no size from a header is allocated before it is checked
    against SxImageRgbaBytes::maxPixelCount.
*/
struct SxPhotoDecoder
{
    /** Reasons handed to the caller. */
    static constexpr const char* cannotBeRead = "cannot be read";
    static constexpr const char* damaged = "damaged or incomplete";
    static constexpr const char* notAPicture = "not a picture this program reads";
    static constexpr const char* tooLarge = "too large";

    enum class Kind
    {
        unknown,
        jpeg,
        png,
        tiff,
        psd,
        bmp
    };

    /** The kind of picture the bytes start with. */
    static Kind sniff (const void* data, size_t size) noexcept;

    /** Decodes bytes of a sniffed kind; unknown gives null and notAPicture. */
    static SxImageRgbaBytes* decode (const void* data, size_t size, juce::String& reason);

    static SxImageRgbaBytes* decodeJpeg (const void* data, size_t size, juce::String& reason);
    static SxImageRgbaBytes* decodePng (const void* data, size_t size, juce::String& reason);
    static SxImageRgbaBytes* decodeTiff (const void* data, size_t size, juce::String& reason);
    /** PSD merged image and BMP. */
    static SxImageRgbaBytes* decodeWithStb (const void* data, size_t size, juce::String& reason);

    /** Camera raw from a file. */
    static SxImageRgbaBytes* decodeCameraRaw (const juce::File& file, juce::String& reason);

    /** True for the camera raw extensions ("nef", "cr2", ... in any case). */
    static bool isCameraRawExtension (const juce::String& extension);
};
