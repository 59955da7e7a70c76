#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

//==============================================================================
/**
    JPEG through libjpeg with error handling of our own, and a writer that keeps the resolution and
    extra markers.

    libjpeg's default error handler ends the process, and JUCE's decoder hands control back to
    libjpeg after an error, which libjpeg does not allow; here every error unwinds out of the library
    and gives the null image (or a failed write) instead.
*/
class SxJPEGImageFormat : public juce::ImageFileFormat
{
public:
    /** Quality between 0 and 1; negative means the default, 0.85, which a write then stores here. */
    void setQuality (float newQuality) noexcept { quality = newQuality; }
    float getQuality() const noexcept { return quality; }

    juce::String getFormatName() override;
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;

    /** An RGB image of a colour or grey JPEG; the null image for anything else, for corrupt data and
        for images over the pixel cap. */
    juce::Image decodeImage (juce::InputStream& input) override;

    /** Writes as JUCE's stock writer does (float DCT, optimised Huffman tables, unpremultiplied RGB),
        plus the image's properties: "resX"/"resY" become the JFIF density in dots per inch (both 72
        unless both round into 1..65535), and "markerCount" markers "Marker"i with the block text
        "MarkerData"i are written after the library's own headers (a JFIF or Adobe APP0 is skipped, as
        is a code other than APP0-APP15 or COM, or data over 65,533 bytes). False, with the stream
        holding what was written, when a write fails. */
    bool writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream) override;

    //==============================================================================
    /** What the row-fed writer puts around the pixels. */
    struct WriteSettings
    {
        /** libjpeg's quality, 1 to 100. */
        int quality = 85;
        /** The JFIF density in dots per inch. */
        int xDensity = 72, yDensity = 72;
        /** Marker code and data, written after the library's own headers in this order. */
        std::vector<std::pair<int, juce::MemoryBlock>> markers;

        /** Sets both densities from a resolution in dpi: 72 x 72 unless both round into 1..65535. */
        void setResolution (float resX, float resY);
    };

    /** Fills row y, width x 3 bytes of red, green, blue. */
    using RowSource = std::function<void (int y, juce::uint8* rgb)>;

    /** The one JPEG encoder (float DCT, optimised Huffman tables): every JPEG the program writes goes
        through it. False, with the stream holding what was written, when libjpeg or the stream fails. */
    static bool writeRows (juce::OutputStream& destStream, int width, int height, const WriteSettings& settings,
                           const RowSource& fillRow);

private:
    float quality = -1.0f;
};
