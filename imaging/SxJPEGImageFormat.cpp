/*
 * Turns JPEG bytes into RGB images and rows of RGB bytes into JPEG streams, driving libjpeg so
 * that a fatal library error ends as a false return. In both directions the calling function owns
 * the libjpeg struct, the error handler and the buffers, while a helper holding the setjmp makes
 * the library calls in their required order. The caller then destroys the struct whether or not
 * the helper succeeded. Writing an image first collects settings from its properties, then
 * converts the pixels into one packed RGB buffer in bands, and feeds that buffer row by row to the
 * shared encoder.
 */
#include "imaging/SxJPEGImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace
{
struct ErrorHandler
{
    // Has to stay the first member: leaveLibrary casts the pointer in info->err, which points at
    // this field, back to the whole ErrorHandler.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires its error_exit callback not to return. The jump lands in the setjmp of
// decompress or compress, which then returns false; Destination takes the same way out when the
// stream refuses a write.
[[noreturn]] void leaveLibrary (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<ErrorHandler*> (info->err)->jump, 1);
}

// The standard callback prints to stderr. Warnings, unlike fatal errors, go no further than this,
// so data the library can recover from still decodes.
void ignoreMessage (j_common_ptr) {}

void installHandler (ErrorHandler& handler)
{
    // Fills in every callback, so our two replacements must be set after it.
    jpeg_std_error (&handler.manager);
    handler.manager.error_exit = leaveLibrary;
    handler.manager.output_message = ignoreMessage;
}

/** Everything between setjmp and the library's return lives in this frame or is reached through its
    arguments, so a longjmp skips no destructor of ours. */
bool decompress (jpeg_decompress_struct& info, ErrorHandler& handler, const juce::MemoryBlock& data,
                 juce::Image& result)
{
    // Must run before the first library call, because jpeg_create_decompress can already fail and
    // would otherwise jump through an unset buffer.
    if (setjmp (handler.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    // The library reads the block in place, so data has to outlive the decompression.
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize());
    jpeg_read_header (&info, TRUE);

    // libjpeg has no conversion from CMYK or YCCK to RGB, so such files end here, before an image
    // is allocated.
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB)
        return false;

    // Rows go straight into the framework's RGB pixels, which lie in memory as blue, green, red.
    info.out_color_space = JCS_EXT_BGR;
    // Works out the output size from the header without starting to decode, so it can be checked
    // before memory is taken for the pixels.
    jpeg_calc_output_dimensions (&info);

    const auto width = (int) info.output_width, height = (int) info.output_height;

    // The product is formed in 64 bits: 65,500 x 65,500 is 4,290,250,000, more than an int holds.
    if (width <= 0 || height <= 0 || (juce::int64) width * height > SxImageRgbaBytes::maxPixelCount)
        return false;

    // The pixels are left uncleared, since the loop below writes every row. If an error jumps out
    // midway, the caller's image is partly filled and decodeImage drops it.
    result = juce::Image (juce::Image::RGB, width, height, false, juce::NativeImageType());
    unsigned char* pixels = nullptr;
    int lineStride = 0;

    {
        juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
        pixels = bitmap.data;
        lineStride = bitmap.lineStride;
    }

    jpeg_start_decompress (&info);

    // The library advances output_scanline with each row it delivers, so the field is both loop
    // counter and row index.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels + (size_t) info.output_scanline * (size_t) lineStride;
        jpeg_read_scanlines (&info, &row, 1);
    }

    jpeg_finish_decompress (&info);
    return true;
}

//==============================================================================
using WriteSettings = SxJPEGImageFormat::WriteSettings;

/** The output stream behind libjpeg's destination manager; a failed write leaves the library. */
struct Destination
{
    // First member for the same reason as in ErrorHandler: info->dest points at this field and
    // of() casts it back to the Destination.
    jpeg_destination_mgr manager {};
    juce::OutputStream* output = nullptr;
    // Encoded bytes collect here and reach the stream in blocks of 16,384, followed by one shorter
    // block from terminate.
    unsigned char buffer[16384];

    static Destination& of (j_compress_ptr info) { return *reinterpret_cast<Destination*> (info->dest); }

    static void init (j_compress_ptr info)
    {
        auto& d = of (info);
        d.manager.next_output_byte = d.buffer;
        d.manager.free_in_buffer = sizeof (d.buffer);
    }

    // Called when the buffer is full. By libjpeg's contract the whole buffer is written here,
    // whatever free_in_buffer says. TRUE reports the bytes as taken; FALSE would ask the encoder
    // to suspend.
    static boolean emptyBuffer (j_compress_ptr info)
    {
        auto& d = of (info);

        if (! d.output->write (d.buffer, sizeof (d.buffer)))
            leaveLibrary (reinterpret_cast<j_common_ptr> (info));

        init (info);
        return TRUE;
    }

    static void terminate (j_compress_ptr info)
    {
        auto& d = of (info);

        // Only the used part is left to write: with 16,000 bytes still free, 384 go out.
        // jpeg_finish_compress triggers this call, so after an earlier failure the bytes still
        // buffered never reach the stream.
        if (! d.output->write (d.buffer, sizeof (d.buffer) - d.manager.free_in_buffer))
            leaveLibrary (reinterpret_cast<j_common_ptr> (info));
    }
};

/** A property as a float; false when absent. */
bool readFloatProperty (const juce::NamedValueSet& properties, const char* name, float& value)
{
    // An absent property leaves value untouched, so the caller's preset survives, such as the 72
    // dpi in readImageProperties.
    if (auto* v = properties.getVarPointer (name))
    {
        value = (float) *v;
        return true;
    }

    return false;
}

/** The nearest integer to a resolution; 0 (out of range) for NaN and infinities. */
int densityOf (float resolution)
{
    // The bound keeps roundToInt inside the range of int. It costs nothing, as setResolution
    // refuses anything over 65,535 anyway: 71.6 gives 72, while 2,000,000 gives 0.
    if (! std::isfinite (resolution) || std::abs (resolution) > 1.0e6f)
        return 0;

    return juce::roundToInt (resolution);
}

void readImageProperties (const juce::Image& image, WriteSettings& settings)
{
    // getProperties gives a null pointer for an invalid image, so the caller has to check isValid
    // first, as writeImageToStream does.
    const auto& properties = *image.getProperties();
    float resX = 72.0f, resY = 72.0f;
    readFloatProperty (properties, "resX", resX);
    readFloatProperty (properties, "resY", resY);
    settings.setResolution (resX, resY);

    // Marker properties without a positive "markerCount" are ignored, because the loop then never
    // runs.
    const int count = properties.getWithDefault ("markerCount", 0);

    for (int i = 0; i < count; ++i)
    {
        // A missing code reads as 0, which is not a writable marker, so the entry is dropped
        // below.
        const int code = properties.getWithDefault ("Marker" + juce::String (i), 0);
        juce::MemoryBlock data;

        // Missing or undecodable text leaves an empty block; a marker with an allowed code is
        // still written, without data.
        if (auto* text = properties.getVarPointer ("MarkerData" + juce::String (i)))
            if (! data.fromBase64Encoding (text->toString()))
                data.reset();

        // The library writes its own JFIF and Adobe segments.
        const bool libraryOwn =
            code == JPEG_APP0 && data.getSize() >= 5 &&
            (std::memcmp (data.getData(), "JFIF\0", 5) == 0 || std::memcmp (data.getData(), "Adobe", 5) == 0);

        // Only application and comment markers are safe to add, each at most 65,533 data bytes.
        const bool writable = (code >= JPEG_APP0 && code <= JPEG_APP0 + 15) || code == JPEG_COM;

        // A segment stores its length in 16 bits and counts the two length bytes as well: 65,533 +
        // 2 = 65,535.
        if (! libraryOwn && writable && data.getSize() <= 65533)
            settings.markers.emplace_back (code, std::move (data));
    }
}

/** Everything between setjmp and the library's return is reached through the arguments, which live
    in the caller's frame, so a longjmp skips no destructor. */
bool compress (jpeg_compress_struct& info, ErrorHandler& handler, Destination& destination, int width, int height,
               const WriteSettings& settings, const SxJPEGImageFormat::RowSource& fillRow,
               std::vector<unsigned char>& row)
{
    if (setjmp (handler.jump) != 0)
        return false;

    jpeg_create_compress (&info);
    destination.manager.init_destination = Destination::init;
    destination.manager.empty_output_buffer = Destination::emptyBuffer;
    destination.manager.term_destination = Destination::terminate;
    // jpeg_create_compress clears the struct apart from its error and client pointers, so the
    // destination can only be attached after it.
    info.dest = &destination.manager;

    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = 3;
    // jpeg_set_defaults chooses its values by the input colour space, so this has to be set before
    // that call.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);

    // After the defaults, which would reset them.
    info.write_JFIF_header = TRUE;
    // Unit 1 stands for dots per inch.
    info.density_unit = 1;
    // The densities must fit 16 bits. setResolution sees to that; a caller that sets the fields
    // directly has to keep to 1..65535 itself.
    info.X_density = (UINT16) settings.xDensity;
    info.Y_density = (UINT16) settings.yDensity;

    info.dct_method = JDCT_FLOAT;
    // Optimised tables need a second pass over the coefficients, which libjpeg holds in memory
    // until jpeg_finish_compress writes the scan.
    info.optimize_coding = TRUE;
    // Clamped here as well, since callers of writeRows can put any number in the settings. The
    // final TRUE keeps the quantisation values within a baseline JPEG's 8 bits.
    jpeg_set_quality (&info, juce::jlimit (1, 100, settings.quality), TRUE);
    jpeg_start_compress (&info, TRUE);

    // Extra markers are allowed only between jpeg_start_compress and the first row.
    for (auto& [code, data] : settings.markers)
        jpeg_write_marker (&info, code, static_cast<const JOCTET*> (data.getData()), (unsigned int) data.getSize());

    while (info.next_scanline < info.image_height)
    {
        // Rows are asked for once each, from top to bottom, on the calling thread.
        fillRow ((int) info.next_scanline, row.data());
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    return true;
}

/** Row y of a framework image as red, green, blue. */
void fillImageRow (const juce::Image::BitmapData& source, int y, juce::uint8* out)
{
    if (source.pixelFormat == juce::Image::RGB)
    {
        const auto* in = source.getLinePointer (y);

        for (int x = 0; x < source.width; ++x, in += source.pixelStride)
        {
            const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (in);
            *out++ = pixel->getRed();
            *out++ = pixel->getGreen();
            *out++ = pixel->getBlue();
        }
    }
    else if (source.pixelFormat == juce::Image::ARGB)
    {
        // What getPixelColour gives, without its per-pixel format switch.
        const auto* in = source.getLinePointer (y);

        for (int x = 0; x < source.width; ++x, in += source.pixelStride)
        {
            // JPEG has no alpha, so the premultiplied colour is divided back and the alpha
            // dropped: red 64 at alpha 128 becomes 127. Fully transparent pixels come out black.
            const auto pixel = reinterpret_cast<const juce::PixelARGB*> (in)->getUnpremultiplied();
            *out++ = pixel.getRed();
            *out++ = pixel.getGreen();
            *out++ = pixel.getBlue();
        }
    }
    else
    {
        for (int x = 0; x < source.width; ++x)
        {
            const auto colour = source.getPixelColour (x, y);
            *out++ = colour.getRed();
            *out++ = colour.getGreen();
            *out++ = colour.getBlue();
        }
    }
}
} // namespace

//==============================================================================
juce::String SxJPEGImageFormat::getFormatName() { return "JPEG"; }

bool SxJPEGImageFormat::canUnderstand (juce::InputStream& input)
{
    // Recognises the same streams as JUCE's own format; decodeImage can still refuse one of them,
    // a CMYK file for example.
    return juce::JPEGImageFormat().canUnderstand (input);
}

bool SxJPEGImageFormat::usesFileExtension (const juce::File& file) { return file.hasFileExtension ("jpeg;jpg"); }

juce::Image SxJPEGImageFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock data;
    // The memory source needs the complete file in one block.
    input.readIntoMemoryBlock (data);

    if (data.isEmpty())
        return {};

    // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and does nothing, if
    // creation itself failed.
    jpeg_decompress_struct info {};
    ErrorHandler handler {};
    installHandler (handler);
    // Set before the struct is created, because jpeg_create_decompress already reports its errors
    // through it.
    info.err = &handler.manager;

    juce::Image result;
    const bool ok = decompress (info, handler, data, result);
    // Needed after a failure too: the jump out of the library releases none of its memory.
    jpeg_destroy_decompress (&info);

    return ok ? result : juce::Image();
}

bool SxJPEGImageFormat::writeImageToStream (const juce::Image& sourceImage, juce::OutputStream& destStream)
{
    if (! sourceImage.isValid())
        return false;

    // The stock quality rule: a negative quality becomes 0.85 and stays in the format object.
    if (quality < 0.0f)
        quality = 0.85f;

    WriteSettings settings;
    // A quality of 0 becomes 1, and 1.5 becomes 100.
    settings.quality = juce::jlimit (1, 100, juce::roundToInt (quality * 100.0f));
    readImageProperties (sourceImage, settings);

    const juce::Image::BitmapData source (sourceImage, juce::Image::BitmapData::readOnly);
    if (source.width <= 0 || source.height <= 0 || source.width > JPEG_MAX_DIMENSION ||
        source.height > JPEG_MAX_DIMENSION)
        return false;

    // Unpremultiplying rows costs as much as the encoder's own pass over them and needs no order, so the
    // rows are made side by side first and the encoder only reads them.
    const size_t rowBytes = (size_t) source.width * 3;
    std::vector<juce::uint8> rgb (rowBytes * (size_t) source.height);
    // Each band writes only its own rows of rgb and merely reads the source, so no lock is needed.
    forEachRowBand (0, source.height - 1, rowBandCount (0, source.height - 1, 16),
                    [&] (int, int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                            fillImageRow (source, y, rgb.data() + rowBytes * (size_t) y);
                    });
    return writeRows (destStream, source.width, source.height, settings,
                      [&rgb, rowBytes] (int y, juce::uint8* row)
                      { std::memcpy (row, rgb.data() + rowBytes * (size_t) y, rowBytes); });
}

void SxJPEGImageFormat::WriteSettings::setResolution (float resX, float resY)
{
    const int x = densityOf (resX), y = densityOf (resY);

    // Both densities are taken or neither: 299.7 and 300.2 give 300 x 300, while 300 and NaN give
    // 72 x 72, as densityOf turns NaN into 0.
    if (x >= 1 && x <= 65535 && y >= 1 && y <= 65535)
        xDensity = x, yDensity = y;
    else
        xDensity = yDensity = 72;
}

bool SxJPEGImageFormat::writeRows (juce::OutputStream& destStream, int width, int height, const WriteSettings& settings,
                                   const RowSource& fillRow)
{
    // An empty fillRow would throw when called in the middle of the encoding, so it is refused
    // before the library starts.
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION || ! fillRow)
        return false;

    std::vector<unsigned char> row ((size_t) width * 3);
    Destination destination;
    destination.output = &destStream;

    jpeg_compress_struct info {};
    ErrorHandler handler {};
    installHandler (handler);
    info.err = &handler.manager;

    const bool ok = compress (info, handler, destination, width, height, settings, fillRow, row);
    jpeg_destroy_compress (&info);
    return ok;
}
