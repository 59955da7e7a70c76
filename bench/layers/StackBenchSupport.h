#pragma once

// What the stack benchmarks share: their photos and the process's peak memory.

#include "imaging/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <sys/resource.h>

/** A shared photo scaled with the project's resampler to the size asked; null when it is missing. */
inline SxImageRgbaBytes* makeBenchPhoto (const char* name, int width, int height)
{
    const auto file = juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile (name));
    if (! file.isValid())
        return nullptr;
    auto* photo = new SxImageRgbaBytes (file);
    photo->resizeImage (width, height, 1);
    return photo;
}

inline double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** User and system seconds of every thread of the process so far. */
inline double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1e6 + (double) usage.ru_stime.tv_sec +
           (double) usage.ru_stime.tv_usec / 1e6;
}
