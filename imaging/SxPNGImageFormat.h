#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    PNG through libpng with error handling of our own.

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

    bool writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream) override;
};
