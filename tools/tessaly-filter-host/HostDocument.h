#pragma once

#include "plugin/hostapi/FilterHostApi.h"

#include <string>
#include <vector>

namespace tessaly::filterhost
{

//==============================================================================
/** The host's open document: interleaved samples (one byte each, or one native uint16 each in the range
    0..32768), an optional selection mask and filter rectangle, and the colour profile's bytes. */
struct HostDocument
{
    int width = 0, height = 0;
    int16 imageMode = kFilterModeRGB8; // what the record reports; the layout follows planes and depth
    int planes = 3;
    int bytesPerSample = 1;
    std::vector<uint8_t> pixels;

    bool haveMask = false;
    std::vector<uint8_t> mask; // width x height bytes, 255 = selected
    Rect filterRect {};        // all 0: the whole image
    std::vector<uint8_t> icc;

    size_t rowBytes() const { return (size_t) width * (size_t) planes * (size_t) bytesPerSample; }
    uint8_t* pixel (int x, int y)
    {
        return pixels.data() + (size_t) y * rowBytes() + (size_t) x * planes * bytesPerSample;
    }
    /** The largest sample value, to check the 16-bit range. */
    unsigned maxSample() const;
};

/** A document layout by name: grey8, rgb8, rgba8, grey16, rgb16, rgba16. False for another name. */
bool setLayout (HostDocument& document, const std::string& name);

/** The layout that matches a PNG's colour type and depth. */
std::string layoutForPng (int channels, int bitDepth);

//==============================================================================
/** A decoded PNG: samples in the file's own range (0..255 or 0..65535), channels interleaved. */
struct PngPixels
{
    int width = 0, height = 0;
    int channels = 0; // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bitDepth = 8;
    std::vector<uint16_t> samples;
};

/** Decodes a PNG (palette and low bit depths expanded). False with a reason for a file that cannot be
    read, is not a whole PNG, or has a side above 32767 pixels (what a filter record can address). */
bool readPng (const std::string& path, PngPixels& image, std::string& error);

/** Fills the document's pixels from the PNG, converting channels and range to its layout. */
void loadPixels (HostDocument& document, const PngPixels& image);

/** The document's pixels as 8- or 16-bit PNG samples (grey, RGB or RGBA by its planes). */
PngPixels documentToPng (const HostDocument& document);

/** Writes a PNG through a temporary file renamed over the target, so a failed write leaves what was there. */
bool writePng (const std::string& path, const PngPixels& image, std::string& error);

/** Reads a whole file of at most maxBytes. */
bool readFileBytes (const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);

/** Writes bytes through a temporary file renamed over the target. */
bool writeFileAtomically (const std::string& path, const void* data, size_t size, std::string& error);

} // namespace tessaly::filterhost
