#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    JPEG through libjpeg with error handling of our own.

    libjpeg's default error handler ends the process, and JUCE's decoder hands control back to
    libjpeg after an error, which libjpeg does not allow; here every error unwinds out of the library
    and gives the null image (or a failed write) instead.
*/
class SxJPEGImageFormat : public juce::ImageFileFormat
{
public:
    /** Quality between 0 and 1; negative means the writer's default. */
    void setQuality (float newQuality) noexcept { quality = newQuality; }
    float getQuality() const noexcept { return quality; }

    juce::String getFormatName() override;
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;

    /** An RGB image of a colour or grey JPEG; the null image for anything else, for corrupt data and
        for images over the pixel cap. */
    juce::Image decodeImage (juce::InputStream& input) override;

    bool writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream) override;

private:
    float quality = -1.0f;
};
