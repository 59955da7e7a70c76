/*
 * Reads and writes PNG through libpng, turning a library or stream error into a longjmp back to
 * the setjmp in decode or encode, which then return false. decodeImage and writeRows create the
 * libpng structures, run one of those two and destroy the structures whether it worked or not.
 * Decoding fills a plain RGBA buffer that toImage converts to a framework image afterwards.
 * Encoding asks a callback for one row at a time, top to bottom; writeImageToStream supplies one
 * that reads from an image.
 */
#include "imaging/SxPNGImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"

#include <png.h>

#include <cmath>

#include <vector>

namespace
{
// Works only while the function that called setjmp is still running, so libpng calls that may fail
// belong inside decode or encode. The message is dropped.
[[noreturn]] void leaveLibrary (png_structp png, png_const_charp) { png_longjmp (png, 1); }

// With no handler given, libpng would print its warnings to stderr.
void ignoreWarning (png_structp, png_const_charp) {}

void readFromStream (png_structp png, png_bytep data, png_size_t length)
{
    auto* input = static_cast<juce::InputStream*> (png_get_io_ptr (png));

    // The callback has no return value and libpng counts on getting the full length, so a short
    // read has to be raised as an error.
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
    // Pointers into pixels, one a row; resizing pixels afterwards would leave them dangling.
    std::vector<png_bytep> rows;
};

bool decode (png_structp png, png_infop info, juce::InputStream& input, Decoded& out)
{
    // setjmp returns 0 on the direct call; an error in a libpng call below comes back here with 1.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &input, readFromStream);
    png_read_info (png, info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &out.width, &out.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    // Tested before the buffer is sized, so a header that claims huge dimensions costs no memory.
    // The product is taken in 64 bits because two sides can overflow 32.
    if (out.width == 0 || out.height == 0 ||
        (juce::int64) out.width * (juce::int64) out.height > SxImageRgbaBytes::maxPixelCount)
        return false;

    // The same conversions as JUCE's decoder, so the pixels match it.
    if (bitDepth == 16)
        png_set_strip_16 (png);

    // Palette indices become RGB and grey samples of 1, 2 or 4 bits become 8.
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    const bool hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    // Turns the transparency chunk into a real alpha channel.
    if (hasTransparency)
        png_set_expand (png);

    // Gives rows without alpha a fourth byte of 0xff and leaves rows with alpha alone, so a pixel
    // takes 4 bytes whatever the file holds. The row size below depends on it.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    const size_t rowBytes = (size_t) out.width * 4;
    out.pixels.resize (rowBytes * out.height);
    out.rows.resize (out.height);

    for (size_t y = 0; y < out.height; ++y)
        out.rows[y] = out.pixels.data() + rowBytes * y;

    // An interlaced file is read in several passes over the same rows, so the whole image has to
    // be in memory.
    png_read_image (png, out.rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end (png, info);
    return true;
}

// Runs after the libpng structures are destroyed, so no longjmp can skip the destructors of the
// image and its bitmap data.
juce::Image toImage (const Decoded& decoded)
{
    const auto width = (int) decoded.width, height = (int) decoded.height;
    // The image is created uncleared, since the loop below writes every pixel.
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
                // The framework keeps ARGB colours multiplied by alpha, PNG keeps them straight:
                // red 255 at alpha 128 is stored as about half.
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
void writeToStream (png_structp png, png_bytep data, png_size_t length)
{
    // Raised as an error so that encoding stops at the first failed write.
    if (! static_cast<juce::OutputStream*> (png_get_io_ptr (png))->write (data, length))
        png_error (png, "write failed");
}

// Given because libpng would otherwise use its own flush, which takes the I/O pointer for a FILE,
// and here it is a juce::OutputStream.
void flushNothing (png_structp) {}

/** Everything that must survive a longjmp lives in the caller's frame. */
bool encode (png_structp png, png_infop info, juce::OutputStream& output, int width, int height,
             const SxPNGImageFormat::WriteSettings& settings, const SxPNGImageFormat::RowSource& fillRow,
             std::vector<png_byte>& row)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_write_fn (png, &output, writeToStream, flushNothing);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8,
                  settings.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    png_color_8 significantBits {};
    significantBits.red = significantBits.green = significantBits.blue = significantBits.alpha = 8;
    png_set_sBIT (png, info, &significantBits);
    png_set_pHYs (png, info, settings.xPixelsPerMetre, settings.yPixelsPerMetre, PNG_RESOLUTION_METER);

    // The const_cast is there because libpng's parameter is not const.
    if (settings.exif.getSize() > 0)
        png_set_eXIf_1 (png, info, (png_uint_32) settings.exif.getSize(),
                        static_cast<png_bytep> (const_cast<void*> (settings.exif.getData())));

    // Chosen for speed: one cheap filter and fast deflate by default; the pixels are the same.
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level (png, juce::jlimit (0, 9, settings.compressionLevel));

    // Sends the chunks set above ahead of the pixels, so settings have to be complete by now and
    // rows may only follow.
    png_write_info (png, info);

    for (int y = 0; y < height; ++y)
    {
        // One buffer serves all rows, so fillRow has to set every byte; whatever it leaves out
        // goes out with the previous row's values.
        fillRow (y, row.data());
        png_write_row (png, row.data());
    }

    // Without the info: what it holds went out before the pixels and must not be written twice.
    png_write_end (png, nullptr);
    return true;
}

/** Row y of a framework image as RGB, or RGBA with alpha (unpremultiplied). */
void fillImageRow (const juce::Image::BitmapData& source, bool hasAlpha, int y, png_byte* out)
{
    // The ARGB branch writes 4 bytes a pixel and the RGB branch 3 without looking at hasAlpha, so
    // hasAlpha has to agree with the format or the row buffer has the wrong size.
    const auto* in = source.getLinePointer (y);

    if (source.pixelFormat == juce::Image::ARGB)
    {
        for (int x = 0; x < source.width; ++x, in += source.pixelStride)
        {
            // A copy, so that unpremultiplying leaves the source image unchanged.
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (in);
            pixel.unpremultiply();
            *out++ = pixel.getRed();
            *out++ = pixel.getGreen();
            *out++ = pixel.getBlue();
            *out++ = pixel.getAlpha();
        }
    }
    else if (source.pixelFormat == juce::Image::RGB)
    {
        for (int x = 0; x < source.width; ++x, in += source.pixelStride)
        {
            const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (in);
            *out++ = pixel->getRed();
            *out++ = pixel->getGreen();
            *out++ = pixel->getBlue();
        }
    }
    else
    {
        // Single channel: JUCE's writer reads these rows as four bytes a pixel; here each pixel
        // is its colour as the framework gives it.
        for (int x = 0; x < source.width; ++x)
        {
            const auto colour = source.getPixelColour (x, y);
            *out++ = colour.getRed();
            *out++ = colour.getGreen();
            *out++ = colour.getBlue();

            if (hasAlpha)
                *out++ = colour.getAlpha();
        }
    }
}
} // namespace

//==============================================================================
juce::String SxPNGImageFormat::getFormatName() { return "PNG"; }

bool SxPNGImageFormat::canUnderstand (juce::InputStream& input)
{
    // Moves the stream on by up to four bytes and does not put it back. The first byte is read but
    // not compared.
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
    // A failed decode may leave the buffers partly filled, so they are converted only when ok is
    // true.
    const bool ok = info != nullptr && decode (png, info, input, decoded);
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);

    return ok ? toImage (decoded) : juce::Image();
}

bool SxPNGImageFormat::writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream)
{
    if (! sourceImage.isValid())
        return false;

    const auto& properties = *sourceImage.getProperties();
    WriteSettings settings;
    settings.hasAlpha = sourceImage.hasAlphaChannel();
    settings.setResolution ((float) properties.getWithDefault ("resX", 72.0f),
                            (float) properties.getWithDefault ("resY", 72.0f));

    // Outlives the writeRows call, which uses the row callback only before it returns; the lambda
    // can therefore capture by reference.
    const juce::Image::BitmapData source (sourceImage, juce::Image::BitmapData::readOnly);
    return writeRows (destStream, source.width, source.height, settings,
                      [&source, &settings] (int y, juce::uint8* row)
                      { fillImageRow (source, settings.hasAlpha, y, row); });
}

void SxPNGImageFormat::WriteSettings::setResolution (float resX, float resY)
{
    // Rounds to the nearest whole number: 300 dpi gives 11811.03, plus 0.5 and truncated 11811.
    const auto toMetre = [] (float res) { return std::trunc ((double) res * 39.3701 + 0.5); };
    const double mx = toMetre (resX), my = toMetre (resY);
    // NaN fails the comparisons and infinity exceeds the limit, so neither reaches the integer
    // casts below.
    const bool usable = resX > 0.0f && resY > 0.0f && mx <= 2147483647.0 && my <= 2147483647.0;

    xPixelsPerMetre = usable ? (juce::uint32) mx : 2835;
    yPixelsPerMetre = usable ? (juce::uint32) my : 2835;
}

bool SxPNGImageFormat::writeRows (juce::OutputStream& destStream, int width, int height, const WriteSettings& settings,
                                  const RowSource& fillRow)
{
    // Calling an empty std::function would throw, so it is refused before any libpng structure
    // exists.
    if (width <= 0 || height <= 0 || ! fillRow)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, leaveLibrary, ignoreWarning);

    if (png == nullptr)
        return false;

    auto* info = png_create_info_struct (png);
    // Sized to match what fillRow writes, and owned by this frame so that it is freed after a
    // longjmp out of encode as well. Widening before the multiplication keeps a large width from
    // overflowing int.
    std::vector<png_byte> row ((size_t) width * (settings.hasAlpha ? 4 : 3));

    const bool ok = info != nullptr && encode (png, info, destStream, width, height, settings, fillRow, row);
    png_destroy_write_struct (&png, info != nullptr ? &info : nullptr);
    return ok;
}
