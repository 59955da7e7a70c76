#pragma once

// Small picture files written with the same libraries the decoders use, so every fixture is made
// here from known pixels and none is taken from elsewhere.

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::test::fixtures
{
using Bytes = std::vector<juce::uint8>;

/** Pixels in memory order red, green, blue(, alpha) or grey(, alpha), rows back to back. */
struct Raster
{
    int width = 0, height = 0, channels = 3, bits = 8;
    std::vector<juce::uint16> samples; // one per channel per pixel, 0-255 or 0-65535

    juce::uint16& at (int x, int y, int c)
    {
        return samples[((size_t) y * (size_t) width + (size_t) x) * (size_t) channels + (size_t) c];
    }
    juce::uint16 at (int x, int y, int c) const
    {
        return samples[((size_t) y * (size_t) width + (size_t) x) * (size_t) channels + (size_t) c];
    }
};

/** 24 x 16 in solid 8 x 8 blocks of six colours: every mirror and turn of it looks different, and
    JPEG keeps solid blocks almost exactly. */
Raster blocks (int channels = 3);

/** The raster mirrored and turned as a camera with the EXIF orientation would have stored it. */
Raster storedForOrientation (const Raster& upright, int orientation);

/** An EXIF block ("Exif\0\0" and a little-endian TIFF structure) holding only the orientation. */
Bytes exifWithOrientation (int orientation);

struct JpegOptions
{
    bool progressive = false;
    bool cmyk = false;          // the raster holds C, M, Y, K
    bool adobeInverted = false; // CMYK written inverted, with Adobe's marker
    Bytes iccProfile;
    int exifOrientation = 0; // 0: no EXIF block
    Bytes app1;              // written as an APP1 segment when not empty (in place of the orientation block)
    int densityUnit = -1;    // -1: the library's JFIF density; else the JFIF unit with the densities below
    int xDensity = 1, yDensity = 1;
};

Bytes writeJpeg (const Raster& raster, const JpegOptions& options = {});

struct PngOptions
{
    bool palette = false; // 8-bit RGBA raster written as a palette with transparency
    Bytes iccProfile;
    int physUnit = -1; // -1: no pHYs chunk; else its unit with the values below
    juce::uint32 xPixelsPerUnit = 0, yPixelsPerUnit = 0;
};

Bytes writePng (const Raster& raster, const PngOptions& options = {});

struct TiffOptions
{
    bool associatedAlpha = false; // the raster's colour is already multiplied by alpha
    int orientation = 1;
    int resolutionUnit = 0; // 0: no resolution tags
    float xResolution = 0.0f, yResolution = 0.0f;
};

Bytes writeTiff (const Raster& raster, const TiffOptions& options = {});

/** A flat 8-bit RGB Photoshop file (raw channels, no layers). */
Bytes writePsd (const Raster& raster);

/** A 24-bit bottom-up BMP. */
Bytes writeBmp (const Raster& raster);

/** A matrix-shaper RGB profile with wide-gamut primaries (gamma 2.2, D65). */
Bytes wideGamutProfile();

/** The sRGB value of a colour in the wide-gamut profile, by Little CMS (the test oracle). */
std::vector<int> wideGamutToSrgb (int red, int green, int blue);
} // namespace tessaly::test::fixtures
