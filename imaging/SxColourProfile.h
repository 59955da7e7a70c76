#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Colour conversion of decoded pictures to sRGB through Little CMS.

    A picture with a profile other than sRGB converts with the perceptual intent and black-point
    compensation. A profile that cannot be parsed, or whose colour space does not match the pixels,
    is ignored and the picture taken as sRGB.
*/
struct SxColourProfile
{
    /** Converts straight alpha, red, green, blue pixels in place from an RGB profile to sRGB; alpha
        is kept. False, pixels unchanged, when the profile is unusable or not RGB. */
    static bool convertArgbToSrgb (juce::uint8* pixels, size_t numPixels, const void* profile, size_t profileSize);

    /** CMYK bytes, 4 a pixel, to opaque alpha, red, green, blue. Through the profile when it is a
        usable CMYK one, else (255 - C)(255 - K) / 255 per channel. Inverted: the bytes are stored
        inverted, as Adobe's marker says. */
    static void convertCmykToArgb (const juce::uint8* cmyk, juce::uint8* argb, size_t numPixels, bool inverted,
                                   const void* profile, size_t profileSize);

    /** Which way a host's pixels go. */
    enum class HostDirection
    {
        toSrgb,
        fromSrgb
    };

    /** A plug-in host's pixels (alpha, red, green, blue bytes) in place between the host's RGB
        profile and sRGB: 8-bit ARGB on both sides, perceptual, no flags, so the alpha bytes are
        never written. False, pixels unchanged, when Little CMS cannot make the transform. One
        transform per call: nothing is shared between threads. */
    static bool convertHostArgb (juce::uint8* pixels, size_t numPixels, const void* profile, size_t profileSize,
                                 HostDirection direction);
};
