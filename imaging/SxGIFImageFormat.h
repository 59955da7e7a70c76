#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    GIF through giflib: the first image of the file, as JUCE's own decoder gives it (ARGB when the
    image has a transparent colour, else RGB, the size of the image's own descriptor).

    JUCE's decoder reads outside its tables on ordinary files and allocates whatever size a file
    claims; giflib reads robustly, and the size is checked against the pixel cap first.
*/
class SxGIFImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override;
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;

    /** The first image; the null image when the data is not a readable GIF or the image's size is
        not positive or over the pixel cap. */
    juce::Image decodeImage (juce::InputStream& input) override;

    /** GIF is read only. */
    bool writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream) override;
};
