#include "imaging/SxPNGImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"

#include <png.h>

#include <vector>

namespace
{
[[noreturn]] void leaveLibrary (png_structp png, png_const_charp) { png_longjmp (png, 1); }

void ignoreWarning (png_structp, png_const_charp) {}

void readFromStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* input = static_cast<juce::InputStream*> (png_get_io_ptr (png));

    if (input->read (data, (int) length) != (int) length)
        png_error (png, "truncated");
}

/** What the decode leaves for the caller: everything that must survive a longjmp lives here, in
    the caller's frame, so the unwinding skips no destructor. */
struct Decoded
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<png_byte> pixels; // RGBA, 4 bytes a pixel
    std::vector<png_bytep> rows;
};

bool decode (png_structp png, png_infop info, juce::InputStream& input, Decoded& out)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &input, readFromStream);
    png_read_info (png, info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &out.width, &out.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    if (out.width == 0 || out.height == 0 ||
        (juce::int64) out.width * (juce::int64) out.height > SxImageRgbaBytes::maxPixelCount)
        return false;

    // The same conversions as JUCE's decoder, so the pixels match it.
    if (bitDepth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    const bool hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    if (hasTransparency)
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    const size_t rowBytes = (size_t) out.width * 4;
    out.pixels.resize (rowBytes * out.height);
    out.rows.resize (out.height);

    for (size_t y = 0; y < out.height; ++y)
        out.rows[y] = out.pixels.data() + rowBytes * y;

    png_read_image (png, out.rows.data());
    png_read_end (png, info);
    return true;
}

juce::Image toImage (const Decoded& decoded)
{
    const auto width = (int) decoded.width, height = (int) decoded.height;
    juce::Image image (decoded.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false,
                       juce::NativeImageType());
    image.getProperties()->set ("originalImageHadAlpha", decoded.hasAlpha);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = decoded.rows[(size_t) y];
        auto* destination = bitmap.getLinePointer (y);

        for (int x = 0; x < width; ++x, source += 4, destination += bitmap.pixelStride)
        {
            if (decoded.hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
                pixel->setARGB (source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0, source[0], source[1], source[2]);
            }
        }
    }

    return image;
}
} // namespace

//==============================================================================
juce::String SxPNGImageFormat::getFormatName() { return "PNG"; }

bool SxPNGImageFormat::canUnderstand (juce::InputStream& input)
{
    char header[4];
    return input.read (header, 4) == 4 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

bool SxPNGImageFormat::usesFileExtension (const juce::File& file) { return file.hasFileExtension ("png"); }

juce::Image SxPNGImageFormat::decodeImage (juce::InputStream& input)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leaveLibrary, ignoreWarning);

    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    Decoded decoded;
    const bool ok = info != nullptr && decode (png, info, input, decoded);
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);

    return ok ? toImage (decoded) : juce::Image();
}

bool SxPNGImageFormat::writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream)
{
    // JUCE's writer reads single-channel rows as if they held four bytes a pixel.
    juce::PNGImageFormat stock;
    const bool colour = sourceImage.getFormat() == juce::Image::RGB || sourceImage.getFormat() == juce::Image::ARGB;
    return stock.writeImageToStream (colour ? sourceImage : sourceImage.convertedToFormat (juce::Image::ARGB),
                                     destStream);
}
