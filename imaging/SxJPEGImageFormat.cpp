#include "imaging/SxJPEGImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace
{
struct ErrorHandler
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveLibrary (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<ErrorHandler*> (info->err)->jump, 1);
}

void ignoreMessage (j_common_ptr) {}

void installHandler (ErrorHandler& handler)
{
    jpeg_std_error (&handler.manager);
    handler.manager.error_exit = leaveLibrary;
    handler.manager.output_message = ignoreMessage;
}

/** Everything between setjmp and the library's return lives in this frame or is reached through its
    arguments, so a longjmp skips no destructor of ours. */
bool decompress (jpeg_decompress_struct& info, ErrorHandler& handler, const juce::MemoryBlock& data,
                 juce::Image& result)
{
    if (setjmp (handler.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize());
    jpeg_read_header (&info, TRUE);

    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB)
        return false;

    // Rows go straight into the framework's RGB pixels, which lie in memory as blue, green, red.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions (&info);

    const auto width = (int) info.output_width, height = (int) info.output_height;

    if (width <= 0 || height <= 0 || (juce::int64) width * height > SxImageRgbaBytes::maxPixelCount)
        return false;

    result = juce::Image (juce::Image::RGB, width, height, false, juce::NativeImageType());
    unsigned char* pixels = nullptr;
    int lineStride = 0;

    {
        juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
        pixels = bitmap.data;
        lineStride = bitmap.lineStride;
    }

    jpeg_start_decompress (&info);

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels + (size_t) info.output_scanline * (size_t) lineStride;
        jpeg_read_scanlines (&info, &row, 1);
    }

    jpeg_finish_decompress (&info);
    return true;
}
} // namespace

//==============================================================================
juce::String SxJPEGImageFormat::getFormatName() { return "JPEG"; }

bool SxJPEGImageFormat::canUnderstand (juce::InputStream& input)
{
    return juce::JPEGImageFormat().canUnderstand (input);
}

bool SxJPEGImageFormat::usesFileExtension (const juce::File& file) { return file.hasFileExtension ("jpeg;jpg"); }

juce::Image SxJPEGImageFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock data;
    input.readIntoMemoryBlock (data);

    if (data.isEmpty())
        return {};

    jpeg_decompress_struct info {};
    ErrorHandler handler {};
    installHandler (handler);
    info.err = &handler.manager;

    juce::Image result;
    const bool ok = decompress (info, handler, data, result);
    jpeg_destroy_decompress (&info);

    return ok ? result : juce::Image();
}

bool SxJPEGImageFormat::writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream)
{
    juce::JPEGImageFormat stock;
    stock.setQuality (quality);
    return stock.writeImageToStream (sourceImage, destStream);
}
