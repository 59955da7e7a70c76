/*
 * Converts decoded or host pixels between an embedded colour profile and sRGB with Little CMS.
 * Each public function silences the library's log, opens the profile through a scoped handle,
 * checks its colour space, builds a transform, runs it over the pixels in chunks and deletes it.
 * The two ARGB functions return false before touching a pixel if any step up to the transform
 * fails; the CMYK one falls back to plain arithmetic instead. Apart from the log handler, which is
 * set once for the process, no state outlives a call.
 */
#include "imaging/SxColourProfile.h"

#include <lcms2.h>

namespace
{
// Closes the profile on every return path. The profile is null when the data was refused or could
// not be parsed, so test it before use.
struct ProfileHandle
{
    // An ICC header alone takes 128 bytes, so anything shorter cannot be a profile. The upper
    // limit of 64 MiB also keeps the cast to 32 bits lossless.
    ProfileHandle (const void* data, size_t size)
        : profile (data != nullptr && size >= 128 && size < (size_t) 1 << 26
                       ? cmsOpenProfileFromMem (data, (cmsUInt32Number) size)
                       : nullptr)
    {
    }

    ~ProfileHandle()
    {
        if (profile != nullptr)
            cmsCloseProfile (profile);
    }

    cmsHPROFILE profile;
};

/** Little CMS reports broken profiles through a process-wide handler; silence it once. */
void silenceLittleCms()
{
    // Initialisation of a function-local static runs once even when several threads arrive
    // together, so later calls cost only a check.
    static const bool once = []
    {
        cmsSetLogErrorHandler ([] (cmsContext, cmsUInt32Number, const char*) {});
        return true;
    }();
    juce::ignoreUnused (once);
}

/** A transform from the profile to sRGB, or null when it cannot be made. */
cmsHTRANSFORM makeTransform (cmsHPROFILE source, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                             cmsUInt32Number extraFlags)
{
    auto* srgb = cmsCreate_sRGBProfile();
    auto* transform = cmsCreateTransform (source, inputFormat, srgb, outputFormat, INTENT_PERCEPTUAL,
                                          cmsFLAGS_BLACKPOINTCOMPENSATION | extraFlags);
    // The finished transform no longer needs the profile, so it is closed here whether or not the
    // transform was made.
    cmsCloseProfile (srgb);
    return transform;
}
} // namespace

bool SxColourProfile::convertArgbToSrgb (juce::uint8* pixels, size_t numPixels, const void* profileData,
                                         size_t profileSize)
{
    silenceLittleCms();
    const ProfileHandle handle (profileData, profileSize);

    if (handle.profile == nullptr || cmsGetColorSpace (handle.profile) != cmsSigRgbData)
        return false;

    // Without the copy flag Little CMS leaves extra channels such as alpha out of the output.
    auto* transform = makeTransform (handle.profile, TYPE_ARGB_8, TYPE_ARGB_8, cmsFLAGS_COPY_ALPHA);

    if (transform == nullptr)
        return false;

    // Counted in pixels. Little CMS takes a 32-bit count, so chunks let numPixels be any size_t.
    constexpr size_t chunk = 1 << 16;

    for (size_t done = 0; done < numPixels; done += chunk)
    {
        const auto count = (cmsUInt32Number) juce::jmin (chunk, numPixels - done);
        // Source and destination may be the same memory because both formats use 4 bytes a pixel.
        cmsDoTransform (transform, pixels + done * 4, pixels + done * 4, count);
    }

    cmsDeleteTransform (transform);
    return true;
}

bool SxColourProfile::convertHostArgb (juce::uint8* pixels, size_t numPixels, const void* profileData,
                                       size_t profileSize, HostDirection direction)
{
    silenceLittleCms();
    const ProfileHandle handle (profileData, profileSize);

    // A grey or CMYK profile cannot describe ARGB bytes: Little CMS would refuse it anyway.
    if (handle.profile == nullptr || cmsGetColorSpace (handle.profile) != cmsSigRgbData)
        return false;

    auto* srgb = cmsCreate_sRGBProfile();
    const bool toSrgb = direction == HostDirection::toSrgb;
    // Built here rather than with makeTransform, which fixes sRGB as the destination and adds
    // black-point compensation. The direction only swaps the two profiles.
    auto* transform = cmsCreateTransform (toSrgb ? handle.profile : srgb, TYPE_ARGB_8, toSrgb ? srgb : handle.profile,
                                          TYPE_ARGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile (srgb);

    if (transform == nullptr)
        return false;

    constexpr size_t chunk = 1 << 20;

    for (size_t done = 0; done < numPixels; done += chunk)
    {
        const auto count = (cmsUInt32Number) juce::jmin (chunk, numPixels - done);
        cmsDoTransform (transform, pixels + done * 4, pixels + done * 4, count);
    }

    cmsDeleteTransform (transform);
    return true;
}

void SxColourProfile::convertCmykToArgb (const juce::uint8* cmyk, juce::uint8* argb, size_t numPixels, bool inverted,
                                         const void* profileData, size_t profileSize)
{
    silenceLittleCms();
    const ProfileHandle handle (profileData, profileSize);
    cmsHTRANSFORM transform = nullptr;

    // A profile of another colour space leaves the transform null, which leads to the arithmetic
    // at the end.
    if (handle.profile != nullptr && cmsGetColorSpace (handle.profile) == cmsSigCmykData)
        transform = makeTransform (handle.profile, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, TYPE_RGB_8, 0);

    if (transform != nullptr)
    {
        constexpr size_t chunk = 4096;
        // The transform yields 3 bytes a pixel and the destination needs 4, so each chunk passes
        // through this 12288-byte buffer and is spread out with opaque alpha.
        juce::HeapBlock<juce::uint8> rgb (chunk * 3);

        for (size_t done = 0; done < numPixels; done += chunk)
        {
            const auto count = juce::jmin (chunk, numPixels - done);
            cmsDoTransform (transform, cmyk + done * 4, rgb, (cmsUInt32Number) count);

            for (size_t i = 0; i < count; ++i)
            {
                auto* out = argb + (done + i) * 4;
                out[0] = 255;
                out[1] = rgb[i * 3];
                out[2] = rgb[i * 3 + 1];
                out[3] = rgb[i * 3 + 2];
            }
        }

        cmsDeleteTransform (transform);
        return;
    }

    for (size_t i = 0; i < numPixels; ++i, cmyk += 4, argb += 4)
    {
        // Inverted bytes already hold 255 - C and 255 - K.
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        argb[0] = 255;

        // For plain bytes C = 51 and K = 102, k is 153 and the channel is 204 * 153 / 255 = 122,
        // rounded down. The product is formed in int, so it cannot overflow a byte before the
        // division.
        for (int c = 0; c < 3; ++c)
            argb[1 + c] = (juce::uint8) ((inverted ? cmyk[c] : 255 - cmyk[c]) * k / 255);
    }
}
