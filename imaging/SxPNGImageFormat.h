#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

//==============================================================================
/**
    PNG through libpng with error handling of our own, and a writer that keeps the resolution.

    JUCE's decoder returns to libpng from its error callback, which libpng does not allow, so a
    corrupt file can crash it; here an error unwinds out of the library and gives the null image.
    Decoded pixels are those of JUCE's decoder: 8 bits a channel, ARGB when the file has alpha or
    a transparency chunk, else RGB.
*/
class SxPNGImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override;
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;

    /** The decoded image; the null image for corrupt or truncated data and images over the pixel cap. */
    juce::Image decodeImage (juce::InputStream& input) override;

    /** Writes 8-bit RGB, or RGBA (unpremultiplied) for images with alpha, with a pHYs chunk from the
        image's "resX" and "resY" properties: trunc(res x 39.3701 + 0.5) pixels a metre (2835 at the
        default 72; 2835 for both when either is 0 or below). Filter and deflate level are chosen for
        speed. False, with the stream holding what was written, when a write fails. */
    bool writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream) override;

    //==============================================================================
    /** What the row-fed writer puts around the pixels. */
    struct WriteSettings
    {
        /** RGBA rows (straight alpha) when set, else RGB. */
        bool hasAlpha = false;
        /** The pHYs chunk, pixels a metre. */
        juce::uint32 xPixelsPerMetre = 2835, yPixelsPerMetre = 2835;
        /** zlib's level, 0 to 9. */
        int compressionLevel = 1;
        /** An eXIf chunk with these bytes (the TIFF structure, no "Exif" prefix) when not empty. */
        juce::MemoryBlock exif;

        /** The pHYs values from a resolution in dpi: trunc(res x 39.3701 + 0.5) with res read as
            float; 2835 for both when either is not above 0, not finite, or beyond the chunk's range. */
        void setResolution (float resX, float resY);
    };

    /** Fills row y: width x 4 bytes red, green, blue, alpha with alpha, else width x 3. */
    using RowSource = std::function<void (int y, juce::uint8* row)>;

    /** The one PNG encoder: 8 bits a channel, one cheap filter (sub). Every PNG the program writes
        goes through it. False, with the stream holding what was written, when libpng or the stream
        fails. */
    static bool writeRows (juce::OutputStream& destStream, int width, int height, const WriteSettings& settings,
                           const RowSource& fillRow);
};
