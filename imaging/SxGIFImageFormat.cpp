/*
 * Decodes the first image of a GIF with giflib, which pulls its bytes from a juce::InputStream
 * through a callback. decodeImage opens a handle on the caller's stream, and readFirstImage walks
 * the records up to the first image descriptor, noting the transparent index on the way. The
 * colour indices of the whole image are gathered first and then turned into pixels, so a failed
 * read gives the null image and not a partly filled one.
 */
#include "imaging/SxGIFImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"

#include <gif_lib.h>

#include <vector>

namespace
{
int readFromStream (GifFileType* file, GifByteType* data, int length)
{
    return static_cast<juce::InputStream*> (file->UserData)->read (data, length);
}

struct GifCloser
{
    void operator() (GifFileType* file) const
    {
        int error = 0;
        DGifCloseFile (file, &error);
    }
};

/** The transparent colour index of a graphic control extension, or -1. */
int transparentIndexOf (const GifByteType* block) { return (block[0] >= 4 && (block[1] & 1) != 0) ? block[4] : -1; }

juce::Image readFirstImage (GifFileType* gif)
{
    // A graphic control extension comes ahead of its image, so the index is kept across loop
    // turns; a later extension replaces it, even with -1.
    int transparent = -1;

    for (;;)
    {
        GifRecordType record;

        if (DGifGetRecordType (gif, &record) != GIF_OK)
            return {};

        if (record == TERMINATE_RECORD_TYPE)
            return {};

        if (record == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* block = nullptr;

            if (DGifGetExtension (gif, &code, &block) != GIF_OK)
                return {};

            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
                transparent = transparentIndexOf (block);

            // giflib sets the block to null after the last sub-block. Stopping earlier would make
            // the next record type come from the middle of the extension.
            while (block != nullptr)
                if (DGifGetExtensionNext (gif, &block) != GIF_OK)
                    return {};

            continue;
        }

        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc (gif) != GIF_OK)
            return {};

        const auto width = gif->Image.Width, height = gif->Image.Height;

        // Widening comes before the product: 65535 x 65535 gives 4294836225 instead of overflowing
        // int.
        if (width <= 0 || height <= 0 || (juce::int64) width * height > SxImageRgbaBytes::maxPixelCount)
            return {};

        const auto* colours = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
        std::vector<GifPixelType> indices ((size_t) width * (size_t) height);

        // Interlaced images come in four passes over the rows.
        const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        const int passes = gif->Image.Interlace ? 4 : 1;

        // With 10 interlaced rows the passes fill rows 0 and 8, then 4, then 2 and 6, then the odd
        // ones.
        for (int pass = 0; pass < passes; ++pass)
            for (int y = passes == 1 ? 0 : starts[pass]; y < height; y += passes == 1 ? 1 : steps[pass])
                if (DGifGetLine (gif, indices.data() + (size_t) y * (size_t) width, width) != GIF_OK)
                    return {};

        juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                           juce::NativeImageType());

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const int index = indices[(size_t) y * (size_t) width + (size_t) x];

                // Skipped pixels keep the cleared value: transparent in an ARGB image, black in an
                // RGB one.
                if (index == transparent || colours == nullptr || index >= colours->ColorCount)
                    continue;

                const auto& c = colours->Colors[index];
                image.setPixelAt (x, y, juce::Colour (c.Red, c.Green, c.Blue));
            }
        }

        return image;
    }
}
} // namespace

juce::String SxGIFImageFormat::getFormatName() { return "GIF"; }

// Leaves the stream past the bytes read; findFormatForStream puts it back.
bool SxGIFImageFormat::canUnderstand (juce::InputStream& input)
{
    char header[4];
    return input.read (header, 4) == 4 && header[0] == 'G' && header[1] == 'I' && header[2] == 'F';
}

bool SxGIFImageFormat::usesFileExtension (const juce::File& file) { return file.hasFileExtension ("gif"); }

juce::Image SxGIFImageFormat::decodeImage (juce::InputStream& input)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif (DGifOpen (&input, readFromStream, &error));
    return gif != nullptr ? readFirstImage (gif.get()) : juce::Image();
}

bool SxGIFImageFormat::writeImageToStream (const juce::Image&, juce::OutputStream&) { return false; }
