#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    The one list of image formats every decode of image bytes in the program goes through: PNG,
    JPEG, GIF and "JRA", asked in that order.

    JUCE's own default list is fixed at three formats, so it is not used. The format objects are
    shared and must only be used to decode; a writer makes its own format object.
*/
struct SxImageFormatRegistry
{
    /** The formats in the order they are asked. */
    static juce::Array<juce::ImageFileFormat*> getFormats();

    /** The first format that understands the stream, or none. The stream's position is put back
        after each question. */
    static juce::ImageFileFormat* findFormatForStream (juce::InputStream& input);

    /** The first format whose file extension matches, or none. */
    static juce::ImageFileFormat* findFormatForFileExtension (const juce::File& file);

    /** The image decoded from the stream's current position; the null image when no format
        understands it or it does not decode. */
    static juce::Image loadFrom (juce::InputStream& input);
    static juce::Image loadFrom (const void* data, size_t size);
    static juce::Image loadFrom (const juce::File& file);

    /** Writes the image as "PNG", "JPEG" or "JRA" through a format object of its own (so threads may
        write at once); quality applies to JPEG, negative meaning the default. False for an unknown
        format or a failed write. */
    static bool writeImage (const juce::Image& image, juce::OutputStream& output, const juce::String& formatName,
                            float quality = -1.0f);
};
