#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
//==============================================================================
/**
    The raw image format "JRA": the bytes 'J', 'R', 'A', then width, height and an alpha flag (1 unless
    the pixel format is RGB) as int32 little-endian, then the pixel rows exactly as the image holds
    them in memory (ARGB: blue, green, red, alpha, premultiplied, on this little-endian platform).

    The reader always expects ARGB rows of width x 4 bytes.
*/
class RAWJuceImageFormat : public ImageFileFormat
{
public:
    String getFormatName() override;

    /** True when the stream starts with 'J', 'R', 'A'. */
    bool canUnderstand (InputStream& input) override;

    /** True for the extension "jra". */
    bool usesFileExtension (const File& file) override;

    /** An ARGB image of the header's size; the null image when no pixel byte could be read or the
        header's size is not positive or over the pixel cap. Pixels past a short read stay clear. */
    Image decodeImage (InputStream& input) override;

    /** Writes the header and the rows; false at the first write that fails. */
    bool writeImageToStream (const Image& sourceImage, OutputStream& destStream) override;
};
} // namespace juce
