/*
 * Picks a decoder by asking a fixed list of shared format objects, then hands it the stream. The
 * memory and file overloads of loadFrom wrap their source in a stream and join the same path.
 * Writing bypasses the shared list and builds a format object for the call.
 */
#include "imaging/SxImageFormatRegistry.h"

#include "imaging/RAWJuceImageFormat.h"
#include "imaging/SxGIFImageFormat.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPNGImageFormat.h"

namespace
{
struct Formats
{
    SxPNGImageFormat png;
    SxJPEGImageFormat jpeg;
    SxGIFImageFormat gif;
    juce::RAWJuceImageFormat jra;

    // Points at the members above, so a copy of this struct would still refer to the original's
    // formats.
    juce::ImageFileFormat* const list[4] = { &png, &jpeg, &gif, &jra };
};

const Formats& formats()
{
    static const Formats instance;
    return instance;
}
} // namespace

juce::Array<juce::ImageFileFormat*> SxImageFormatRegistry::getFormats()
{
    auto& f = formats();
    return { f.list[0], f.list[1], f.list[2], f.list[3] };
}

juce::ImageFileFormat* SxImageFormatRegistry::findFormatForStream (juce::InputStream& input)
{
    const auto position = input.getPosition();

    for (auto* format : formats().list)
    {
        // The position is restored before the result is looked at, so both the next format and the
        // chosen decoder start at the image's first byte.
        const bool found = format->canUnderstand (input);
        input.setPosition (position);

        if (found)
            return format;
    }

    return nullptr;
}

juce::ImageFileFormat* SxImageFormatRegistry::findFormatForFileExtension (const juce::File& file)
{
    for (auto* format : formats().list)
        if (format->usesFileExtension (file))
            return format;

    return nullptr;
}

juce::Image SxImageFormatRegistry::loadFrom (juce::InputStream& input)
{
    // The first match is final: if its decode fails, no later format is tried.
    if (auto* format = findFormatForStream (input))
        return format->decodeImage (input);

    return {};
}

juce::Image SxImageFormatRegistry::loadFrom (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    // The stream borrows the bytes without copying, so they need to last just for this call.
    juce::MemoryInputStream stream (data, size, false);
    return loadFrom (stream);
}

juce::Image SxImageFormatRegistry::loadFrom (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::BufferedInputStream buffered (stream, 8192);
    return loadFrom (buffered);
}

bool SxImageFormatRegistry::writeImage (const juce::Image& image, juce::OutputStream& output,
                                        const juce::String& formatName, float quality)
{
    // Names match by exact case, so "png" gives false, as does "GIF".
    if (formatName == "PNG")
        return SxPNGImageFormat().writeImageToStream (image, output);

    if (formatName == "JPEG")
    {
        SxJPEGImageFormat jpeg;
        jpeg.setQuality (quality);
        return jpeg.writeImageToStream (image, output);
    }

    if (formatName == "JRA")
        return juce::RAWJuceImageFormat().writeImageToStream (image, output);

    return false;
}
