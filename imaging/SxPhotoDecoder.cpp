/*
 * Decodes pictures held in memory, and camera raw files on disk, into 8-bit images whose pixels
 * are stored as alpha, red, green, blue with straight alpha. decode picks a decoder from the
 * leading bytes, while decodeCameraRaw is a separate entry that decode never reaches. Each decoder
 * reads the header, refuses sizes over the pixel cap before it allocates the picture, decodes, and
 * reorders the samples; the JPEG, PNG and TIFF paths can also convert an embedded profile. Failure
 * gives null with a reason. libjpeg and libpng report errors by long jumps, so what they own sits
 * in state objects whose destructors free it.
 */
#include "imaging/SxPhotoDecoder.h"

#include "imaging/ExifOrientation.h"
#include "imaging/SxColourProfile.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <libraw.h>
#include <png.h>
#include <stb_image.h>
#include <tiffio.h>

namespace
{
// Takes 64-bit sides so that the product of two int sides is not cut to 32 bits. A side of zero or
// less gives false, so this is no test for empty pictures.
bool overPixelCap (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width * height > SxImageRgbaBytes::maxPixelCount;
}

// Divides the alpha back out, rounding down: colour 64 at alpha 128 gives 64 * 255 / 128 = 127. A
// colour above its alpha, such as 200 at 100, would give 510 and is held at 255. Alpha 0 gives 0,
// which also avoids the division by zero.
juce::uint8 unpremultiply (juce::uint8 colour, juce::uint8 alpha) noexcept
{
    return alpha == 0 ? 0 : (juce::uint8) juce::jmin (255, (int) colour * 255 / (int) alpha);
}

/** 16-bit samples to 8 bits, rounded. */
juce::uint8 to8Bits (juce::uint16 sample) noexcept
{
    return (juce::uint8) (((juce::uint32) sample * 255 + 32767) / 65535);
}

// Works in place on alpha-first pixels. Opaque ones are skipped because dividing by 255 would
// leave them as they are. It must run once only, and before convertProfile, which should see the
// real colours.
void unpremultiplyAll (SxImageRgbaBytes& image)
{
    auto* p = image.pixels;

    for (size_t i = 0, n = (size_t) image.width * (size_t) image.height; i < n; ++i, p += 4)
        if (p[0] != 255)
        {
            p[1] = unpremultiply (p[1], p[0]);
            p[2] = unpremultiply (p[2], p[0]);
            p[3] = unpremultiply (p[3], p[0]);
        }
}

/** Converts through the embedded profile unless there is none. */
void convertProfile (SxImageRgbaBytes& image, const std::vector<juce::uint8>& profile)
{
    if (! profile.empty() && image.pixels != nullptr)
        SxColourProfile::convertArgbToSrgb (image.pixels, (size_t) image.width * (size_t) image.height, profile.data(),
                                            profile.size());
}

//==============================================================================
// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
struct JpegState
{
    // The decompressor points into errors and is reached back through client_data, so this object
    // must stay at one address while libjpeg is in use.
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    std::jmp_buf jump;
    // Set once the decompressor exists, so that the destructor destroys only what was created.
    bool created = false;
    // Set by jpegEmitMessage and read after the last scanline, because a warning does not stop
    // libjpeg.
    bool warned = false;
    SxImageRef<SxImageRgbaBytes> image;
    std::vector<juce::uint8> row, cmyk, profile;
    int orientation = 1;

    ~JpegState()
    {
        if (created)
            jpeg_destroy_decompress (&info);
    }
};

// Returns control to the setjmp in decodeJpeg, which then sees 1. It may run only while that call
// is still active and after its setjmp has been reached.
void jpegErrorExit (j_common_ptr info)
{
    auto* state = reinterpret_cast<JpegState*> (info->client_data);
    std::longjmp (state->jump, 1);
}

void jpegEmitMessage (j_common_ptr info, int level)
{
    // Warnings (level -1) are premature ends and corrupt data: the picture is damaged.
    if (level < 0)
        reinterpret_cast<JpegState*> (info->client_data)->warned = true;
}

// Replaces libjpeg's default, which prints to the standard error stream.
void jpegOutputMessage (j_common_ptr) {}

//==============================================================================
struct PngState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    const juce::uint8* data = nullptr;
    // The read cursor of pngRead. It never passes size, so size - position cannot wrap around.
    size_t size = 0, position = 0;
    SxImageRef<SxImageRgbaBytes> image;
    std::vector<png_bytep> rows;
    std::vector<juce::uint8> profile;
    bool tooLarge = false;

    // libpng frees the info structure together with the read structure. The info pointer is still
    // null when its creation failed, and is then left out.
    ~PngState()
    {
        if (png != nullptr)
            png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// libpng requires that an error handler does not return; this one jumps to the setjmp in
// decodePng.
void pngError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void pngWarning (png_structp, png_const_charp) {}

// libpng expects exactly the requested number of bytes, so a short read has to be an error. With
// 10 bytes left, a request for 12 ends the decoding and copies nothing.
void pngRead (png_structp png, png_bytep out, png_size_t length)
{
    auto* s = static_cast<PngState*> (png_get_io_ptr (png));

    if (length > s->size - s->position)
        png_error (png, "truncated");

    memcpy (out, s->data + s->position, length);
    s->position += length;
}

//==============================================================================
struct TiffMemory
{
    const juce::uint8* data;
    toff_t size, position = 0;
};

// Unlike pngRead, gives what is left and returns the count, as a file read would: 0 at or past the
// end, 6 when 10 are asked for and 6 remain. libtiff judges a short count itself.
tsize_t tiffRead (thandle_t handle, tdata_t out, tsize_t length)
{
    auto* m = static_cast<TiffMemory*> (handle);
    const auto n = (toff_t) juce::jmax ((tsize_t) 0, length);
    const auto count = m->position >= m->size ? 0 : juce::jmin (n, m->size - m->position);
    memcpy (out, m->data + m->position, (size_t) count);
    m->position += count;
    return (tsize_t) count;
}

tsize_t tiffWrite (thandle_t, tdata_t, tsize_t) { return 0; }

// Allows a position past the end, as file seeking does; tiffRead then finds nothing there.
toff_t tiffSeek (thandle_t handle, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*> (handle);
    const auto base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
    m->position = base + offset;
    return m->position;
}

int tiffClose (thandle_t) { return 0; }
toff_t tiffSize (thandle_t handle) { return static_cast<TiffMemory*> (handle)->size; }
// Reports that mapping is not available, which leaves tiffRead as the way to the data.
int tiffMap (thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap (thandle_t, tdata_t, toff_t) {}
// A result of 1 tells libtiff that the message has been handled, so its global handlers are not
// called as well.
int tiffQuiet (TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the TIFF on every return path of decodeTiff. Closing may call back into the memory
// source, so that must be declared before this handle and outlive it.
struct TiffHandle
{
    ~TiffHandle()
    {
        if (tiff != nullptr)
            TIFFClose (tiff);
    }

    TIFF* tiff = nullptr;
};

/** Reads contiguous 8- or 16-bit RGB(A) and grey(-alpha) strips itself; false for any other layout
    (the caller falls back to libtiff's RGBA reader). */
bool readTiffScanlines (TIFF* tiff, SxImageRgbaBytes& image, int samples, int bits, bool grey, juce::String& reason)
{
    std::vector<juce::uint8> line ((size_t) TIFFScanlineSize (tiff));

    // A scanline shorter than the layout implies would be read past its end. 100 pixels of 3
    // samples at 16 bits need 600 bytes; with fewer, the false result sends the caller to
    // libtiff's own reader.
    if (line.size() < (size_t) image.width * (size_t) samples * (size_t) (bits / 8))
        return false;

    const bool hasAlpha = grey ? samples >= 2 : samples >= 4;
    const int colourSamples = grey ? 1 : 3;

    for (int y = 0; y < image.height; ++y)
    {
        if (TIFFReadScanline (tiff, line.data(), (juce::uint32) y, 0) < 0)
        {
            reason = SxPhotoDecoder::damaged;
            // True means that this function has dealt with the file, not that it succeeded: a
            // filled reason marks the failure, and the caller does not try the other reader.
            return true;
        }

        auto* out = image.getRow (y);

        for (int x = 0; x < image.width; ++x, out += 4)
        {
            auto sample = [&] (int s) -> juce::uint8
            {
                const auto index = (size_t) x * (size_t) samples + (size_t) s;

                if (bits == 8)
                    return line[index];

                // The copy avoids an unaligned 16-bit read from the byte buffer. libtiff has
                // already put the samples into the machine's byte order.
                juce::uint16 v;
                memcpy (&v, line.data() + index * 2, 2);
                return to8Bits (v);
            };

            // Alpha follows the colour samples: index 1 in grey-alpha, index 3 in RGBA. Grey
            // repeats sample 0 in all three colours.
            out[0] = hasAlpha ? sample (colourSamples) : 255;

            for (int c = 0; c < 3; ++c)
                out[1 + c] = sample (grey ? 0 : c);
        }
    }

    return true;
}

/** stb fills what a short file lacks without a word: check that the pixel data is all there. */
bool stbInputIsComplete (const juce::uint8* b, size_t size)
{
    // Big-endian read for PSD fields. Neither this nor le checks bounds, so each use needs a size
    // check before it.
    const auto be = [&] (size_t at, int n) -> juce::uint64
    {
        juce::uint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | b[at + (size_t) i];
        return v;
    };
    const auto le = [&] (size_t at, int n) -> juce::uint64
    {
        juce::uint64 v = 0;
        for (int i = n; --i >= 0;)
            v = (v << 8) | b[at + (size_t) i];
        return v;
    };

    if (size >= 2 && b[0] == 'B' && b[1] == 'M')
    {
        // The furthest header field read below is the four bytes at 30, which end at 34.
        if (size < 34)
            return false;

        const auto offset = le (10, 4), width = le (18, 4), bits = le (28, 2), compression = le (30, 4);
        // A negative height marks a bitmap stored from the top down. Only its magnitude matters
        // for the amount of data.
        auto height = (juce::int64) (juce::int32) le (22, 4);
        height = height < 0 ? -height : height;

        if (compression != 0 && compression != 3)
            return true; // run-length data: stb checks as it goes

        // BMP rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
        // 32 = 3 words, so 12 bytes.
        const auto rowBytes = (width * bits + 31) / 32 * 4;
        return offset + rowBytes * (juce::uint64) height <= size;
    }

    if (size < 26)
        return false;

    const auto channels = be (12, 2), height = be (14, 4), width = be (18, 4), depth = be (22, 2);
    size_t at = 26;

    // Skips the three length-prefixed blocks between the PSD header and the pixels. When all are
    // empty, the position goes 26, 30, 34, 38. A length that points past the end is caught by the
    // next size check.
    for (int section = 0; section < 3; ++section)
    {
        if (at + 4 > size)
            return false;

        at += 4 + (size_t) be (at, 4);
    }

    if (at + 2 > size)
        return false;

    const auto compression = be (at, 2);
    at += 2;
    // PSD stores its channels one after another, so each channel has its own full set of rows: 3
    // channels of height 50 make 150.
    const auto rows = channels * height;

    // Raw data: 150 rows of 100 samples at depth 8 need 15000 bytes. The lower limit of 1 keeps a
    // depth under 8 from counting as no data at all.
    if (compression == 0)
        return at + rows * width * juce::jmax ((juce::uint64) 1, depth / 8) <= size;

    // Compression 1 starts with a table of two-byte packed lengths, one per row. The whole table
    // must be present before the loop reads it, and any other compression is refused.
    if (compression != 1 || at + rows * 2 > size)
        return false;

    juce::uint64 packed = 0;

    for (juce::uint64 row = 0; row < rows; ++row)
        packed += be (at + (size_t) row * 2, 2);

    // The table, and the packed rows whose lengths it gives, must both fit.
    return at + rows * 2 + packed <= size;
}
} // namespace

//==============================================================================
SxPhotoDecoder::Kind SxPhotoDecoder::sniff (const void* data, size_t size) noexcept
{
    const auto* b = static_cast<const juce::uint8*> (data);

    // Four bytes cover every signature below except PNG, which checks for its eight itself.
    if (b == nullptr || size < 4)
        return Kind::unknown;

    if (b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return Kind::jpeg;

    if (size >= 8 && memcmp (b, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::png;

    // The byte order mark decides how the number 42 is stored: little-endian after II, big-endian
    // after MM.
    if ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
        (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))
        return Kind::tiff;

    if (memcmp (b, "8BPS", 4) == 0)
        return Kind::psd;

    if (b[0] == 'B' && b[1] == 'M')
        return Kind::bmp;

    return Kind::unknown;
}

SxImageRgbaBytes* SxPhotoDecoder::decode (const void* data, size_t size, juce::String& reason)
{
    switch (sniff (data, size))
    {
        case Kind::jpeg:
            return decodeJpeg (data, size, reason);
        case Kind::png:
            return decodePng (data, size, reason);
        case Kind::tiff:
            return decodeTiff (data, size, reason);
        case Kind::psd:
        case Kind::bmp:
            return decodeWithStb (data, size, reason);
        case Kind::unknown:
        default:
            break;
    }

    reason = notAPicture;
    return nullptr;
}

//==============================================================================
SxImageRgbaBytes* SxPhotoDecoder::decodeJpeg (const void* data, size_t size, juce::String& reason)
{
    // The upper limit is what a 32-bit length can hold, as unsigned long is only that wide on some
    // platforms.
    if (data == nullptr || size == 0 || size > 0xffffffffu)
    {
        reason = damaged;
        return nullptr;
    }

    // Everything the jump may skip over lives in this heap object, whose destructor cleans up.
    auto state = std::make_unique<JpegState>();
    auto& s = *state;
    // The error manager and client_data must be in place before jpeg_create_decompress, which can
    // already report errors and keeps both when it clears the structure.
    s.info.err = jpeg_std_error (&s.errors);
    s.errors.error_exit = jpegErrorExit;
    s.errors.emit_message = jpegEmitMessage;
    s.errors.output_message = jpegOutputMessage;
    s.info.client_data = &s;

    // Returns 0 on the way in and 1 after jpegErrorExit. It has to come before the first libjpeg
    // call that can fail, as a jump to an unset buffer is undefined.
    if (setjmp (s.jump) != 0)
    {
        reason = damaged;
        return nullptr;
    }

    jpeg_create_decompress (&s.info);
    s.created = true;
    jpeg_mem_src (&s.info, static_cast<const unsigned char*> (data), (unsigned long) size);
    // libjpeg drops application markers unless asked to keep them, and must be asked before the
    // header is read. APP1 carries Exif data, and APP2 the pieces of the colour profile.
    jpeg_save_markers (&s.info, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers (&s.info, JPEG_APP0 + 2, 0xffff);

    if (jpeg_read_header (&s.info, TRUE) != JPEG_HEADER_OK)
    {
        reason = damaged;
        return nullptr;
    }

    if (overPixelCap (s.info.image_width, s.info.image_height))
    {
        reason = tooLarge;
        return nullptr;
    }

    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;

    if (jpeg_read_icc_profile (&s.info, &icc, &iccLength) && icc != nullptr)
    {
        s.profile.assign (icc, icc + iccLength);
        // libjpeg joins the profile pieces into a malloc block that belongs to the caller, hence
        // free and not delete.
        free (icc);
    }

    for (auto* marker = s.info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && memcmp (marker->data, "Exif\0\0", 6) == 0)
            s.orientation = ExifOrientation::readFromExif (marker->data, marker->data_length);

    // libjpeg can turn YCCK into CMYK but neither into RGB, so both come out as CMYK and
    // SxColourProfile does the rest.
    const bool isCmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    const bool isGrey = s.info.jpeg_color_space == JCS_GRAYSCALE;
    s.info.out_color_space = isCmyk ? JCS_CMYK : isGrey ? JCS_GRAYSCALE : JCS_RGB;

    jpeg_start_decompress (&s.info);
    const int width = (int) s.info.output_width, height = (int) s.info.output_height;
    const int components = s.info.output_components;
    s.image = makeSxImage<SxImageRgbaBytes> (width, height);
    s.row.resize ((size_t) width * (size_t) components);

    if (isCmyk)
        s.cmyk.resize ((size_t) width * (size_t) height * 4);

    while (s.info.output_scanline < s.info.output_height)
    {
        // Taken before the read, which moves output_scanline on to the next row.
        const auto y = (int) s.info.output_scanline;
        JSAMPROW row = s.row.data();

        if (jpeg_read_scanlines (&s.info, &row, 1) != 1)
            break;

        // CMYK rows are only gathered here, four bytes per pixel, and converted together after the
        // damage check.
        if (isCmyk)
        {
            memcpy (s.cmyk.data() + (size_t) y * (size_t) width * 4, s.row.data(), (size_t) width * 4);
            continue;
        }

        auto* out = s.image->getRow (y);

        for (int x = 0; x < width; ++x, out += 4)
        {
            const auto* in = s.row.data() + (size_t) x * (size_t) components;
            out[0] = 255;
            out[1] = in[0];
            out[2] = isGrey ? in[0] : in[1];
            out[3] = isGrey ? in[0] : in[2];
        }
    }

    // Reads on to the end marker and can raise a last warning, so warned is tested only after it.
    jpeg_finish_decompress (&s.info);

    if (s.warned)
    {
        reason = damaged;
        return nullptr;
    }

    if (isCmyk)
        SxColourProfile::convertCmykToArgb (s.cmyk.data(), s.image->pixels, (size_t) width * (size_t) height,
                                            s.info.saw_Adobe_marker, s.profile.data(), s.profile.size());
    else
        convertProfile (*s.image, s.profile);

    // Orientation comes last because it can swap width and height, while the steps above rely on
    // the stored layout.
    return ExifOrientation::makeUpright (std::move (s.image), s.orientation).release();
}

//==============================================================================
SxImageRgbaBytes* SxPhotoDecoder::decodePng (const void* data, size_t size, juce::String& reason)
{
    auto state = std::make_unique<PngState>();
    auto& s = *state;
    s.data = static_cast<const juce::uint8*> (data);
    s.size = data != nullptr ? size : 0;
    // Set in advance so that every early return and every jump reports damage. Only success clears
    // it, and tooLarge replaces it.
    reason = damaged;

    s.png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);

    if (s.png == nullptr || (s.info = png_create_info_struct (s.png)) == nullptr)
        return nullptr;

    if (setjmp (png_jmpbuf (s.png)) != 0)
    {
        if (s.tooLarge)
            reason = tooLarge;

        return nullptr;
    }

    png_set_read_fn (s.png, &s, pngRead);
    png_read_info (s.png, s.info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR (s.png, s.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    if (overPixelCap (width, height))
    {
        // The jump carries no cause, so this flag tells the landing point above which reason to
        // give.
        s.tooLarge = true;
        png_error (s.png, "too large");
    }

    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;

    // An sRGB chunk says that the colours need no conversion, so a profile is used only without
    // one. The returned pointer belongs to libpng, hence the copy.
    if (! png_get_valid (s.png, s.info, PNG_INFO_sRGB) &&
        png_get_iCCP (s.png, s.info, &profileName, &compression, &profile, &profileLength) != 0 && profile != nullptr)
        s.profile.assign (profile, profile + profileLength);

    // These requests bring every PNG layout to four 8-bit samples per pixel, alpha first. They
    // take effect during reading and must be made before png_read_update_info.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (s.png);

    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8 (s.png);

    if (png_get_valid (s.png, s.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha (s.png);

    if (bitDepth == 16)
        png_set_scale_16 (s.png);

    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb (s.png);

    // A picture with alpha, its own or from a tRNS chunk, has it moved to the front; any other
    // gets an opaque byte before each pixel.
    if ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (s.png, s.info, PNG_INFO_tRNS))
        png_set_swap_alpha (s.png);
    else
        png_set_filler (s.png, 0xff, PNG_FILLER_BEFORE);

    png_set_interlace_handling (s.png);
    png_read_update_info (s.png, s.info);

    // Guards the writes into the image: libpng fills rows by this byte count, so a width of 100
    // must give exactly 400.
    if (png_get_rowbytes (s.png, s.info) != (size_t) width * 4)
        png_error (s.png, "unexpected layout");

    s.image = makeSxImage<SxImageRgbaBytes> ((int) width, (int) height);
    s.rows.resize (height);

    // An interlaced picture is built up in several passes over the same rows, so libpng needs all
    // the row pointers at once.
    for (png_uint_32 y = 0; y < height; ++y)
        s.rows[y] = s.image->getRow ((int) y);

    png_read_image (s.png, s.rows.data());
    // Reads the chunks after the pixels, so a file cut off there also counts as damaged.
    png_read_end (s.png, nullptr);

    convertProfile (*s.image, s.profile);
    reason = {};
    return s.image.release();
}

//==============================================================================
SxImageRgbaBytes* SxPhotoDecoder::decodeTiff (const void* data, size_t size, juce::String& reason)
{
    reason = damaged;

    if (data == nullptr || size < 8)
        return nullptr;

    TiffMemory memory { static_cast<const juce::uint8*> (data), (toff_t) size };
    auto* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR (options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR (options, tiffQuiet, nullptr);
    // Caps a single libtiff allocation at four bytes for each pixel of the largest picture,
    // whatever sizes the file's tags claim.
    TIFFOpenOptionsSetMaxSingleMemAlloc (options, (tmsize_t) SxImageRgbaBytes::maxPixelCount * 4);

    TiffHandle handle;
    // Mode "r" reads, and "m" turns memory mapping off. The options are needed only for opening
    // and are freed whether it works or not.
    handle.tiff = TIFFClientOpenExt ("photo", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                     tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree (options);
    auto* tiff = handle.tiff;

    if (tiff == nullptr)
        return nullptr;

    juce::uint32 width = 0, height = 0;
    juce::uint16 samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
                 orientation = ORIENTATION_TOPLEFT;
    juce::uint16 extraCount = 0;
    juce::uint16* extraTypes = nullptr;

    if (! TIFFGetField (tiff, TIFFTAG_IMAGEWIDTH, &width) || ! TIFFGetField (tiff, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        return nullptr;

    if (overPixelCap (width, height) || width > 0x7fffffff || height > 0x7fffffff)
    {
        reason = tooLarge;
        return nullptr;
    }

    TIFFGetFieldDefaulted (tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted (tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted (tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted (tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted (tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // Has no default in libtiff: a missing tag leaves 0, which means white is zero, and so rules
    // out the simple path below.
    TIFFGetField (tiff, TIFFTAG_PHOTOMETRIC, &photometric);

    std::vector<juce::uint8> profile;
    juce::uint32 profileLength = 0;
    void* profileData = nullptr;

    // The profile bytes belong to the TIFF handle, so they are copied.
    if (TIFFGetField (tiff, TIFFTAG_ICCPROFILE, &profileLength, &profileData) && profileData != nullptr)
        profile.assign (static_cast<juce::uint8*> (profileData),
                        static_cast<juce::uint8*> (profileData) + profileLength);

    // Associated alpha means that the colours are stored premultiplied. The direct reader leaves
    // them so, and they are divided out after it.
    const bool associatedAlpha = extraCount > 0 && extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
    const bool simple = planar == PLANARCONFIG_CONTIG && ! TIFFIsTiled (tiff) && (bits == 8 || bits == 16) &&
                        ((photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4)) ||
                         (grey && (samples == 1 || samples == 2)));

    auto image = makeSxImage<SxImageRgbaBytes> ((int) width, (int) height);

    juce::String lineReason;

    // The direct reader keeps 8-bit colours as stored, where libtiff's RGBA reader would
    // premultiply by alpha. If it returns false, the image allocated above is reused below.
    if (simple && readTiffScanlines (tiff, *image, samples, bits, grey, lineReason))
    {
        if (lineReason.isNotEmpty())
            return nullptr;

        if (associatedAlpha)
            unpremultiplyAll (*image);

        convertProfile (*image, profile);
        reason = {};
        return ExifOrientation::makeUpright (std::move (image), orientation).release();
    }

    // Every other layout through libtiff's own reader, which turns it upright and premultiplies.
    std::vector<juce::uint32> raster ((size_t) width * (size_t) height);

    if (! TIFFReadRGBAImageOriented (tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return nullptr;

    for (juce::uint32 y = 0; y < height; ++y)
    {
        auto* out = image->getRow ((int) y);

        for (juce::uint32 x = 0; x < width; ++x, out += 4)
        {
            // Each raster value packs the four samples of a pixel, and the TIFFGet macros extract
            // them whatever the machine's byte order.
            const auto p = raster[(size_t) y * width + x];
            out[0] = (juce::uint8) TIFFGetA (p);
            out[1] = (juce::uint8) TIFFGetR (p);
            out[2] = (juce::uint8) TIFFGetG (p);
            out[3] = (juce::uint8) TIFFGetB (p);
        }
    }

    unpremultiplyAll (*image);

    if (! grey && samples >= 3)
        convertProfile (*image, profile);

    reason = {};
    return image.release();
}

//==============================================================================
SxImageRgbaBytes* SxPhotoDecoder::decodeWithStb (const void* data, size_t size, juce::String& reason)
{
    int width = 0, height = 0, components = 0;
    const auto* bytes = static_cast<const stbi_uc*> (data);

    // stb takes the length as an int, hence the limit. Only the header is read here, so the size
    // can be judged before any pixels are decoded.
    if (data == nullptr || size == 0 || size > 0x7fffffff ||
        ! stbi_info_from_memory (bytes, (int) size, &width, &height, &components))
    {
        reason = damaged;
        return nullptr;
    }

    if (overPixelCap (width, height))
    {
        reason = tooLarge;
        return nullptr;
    }

    if (! stbInputIsComplete (bytes, size))
    {
        reason = damaged;
        return nullptr;
    }

    // The last argument asks for four samples per pixel whatever the file holds, which is why the
    // loop below can step by 4.
    auto* rgba = stbi_load_from_memory (bytes, (int) size, &width, &height, &components, 4);

    if (rgba == nullptr)
    {
        reason = damaged;
        return nullptr;
    }

    auto* image = new SxImageRgbaBytes (width, height);
    const auto* in = rgba;
    auto* out = image->pixels;

    for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i, in += 4, out += 4)
    {
        out[0] = in[3];
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
    }

    // stb allocated this buffer, so stb has to free it once the pixels are copied.
    stbi_image_free (rgba);
    reason = {};
    return image;
}

//==============================================================================
bool SxPhotoDecoder::isCameraRawExtension (const juce::String& extension)
{
    // Many raw formats, DNG among them, begin with the TIFF signature, which sniff would report as
    // tiff; the name tells them apart.
    static const juce::StringArray extensions { "nef", "nrw", "cr2", "cr3", "crw", "arw", "srf", "sr2", "dng",
                                                "orf", "raf", "rw2", "rwl", "pef", "srw", "erf", "kdc", "dcr",
                                                "mrw", "3fr", "fff", "iiq", "mos", "mef", "x3f" };
    // Leading dots are dropped and case is ignored, so ".NEF" matches "nef".
    return extensions.contains (extension.trimCharactersAtStart ("."), true);
}

SxImageRgbaBytes* SxPhotoDecoder::decodeCameraRaw (const juce::File& file, juce::String& reason)
{
    auto raw = std::make_unique<LibRaw> (LIBRAW_OPTIONS_NONE);

    if (raw->open_file (file.getFullPathName().toRawUTF8()) != LIBRAW_SUCCESS)
    {
        reason = notAPicture;
        return nullptr;
    }

    // Unpacking allocates the whole stored raw area, which a file can make far larger than the
    // picture it shows.
    const auto& sizes = raw->imgdata.sizes;

    if (overPixelCap (sizes.width, sizes.height) || overPixelCap (sizes.raw_width, sizes.raw_height))
    {
        reason = tooLarge;
        return nullptr;
    }

    auto& params = raw->imgdata.params;
    // These settings steer dcraw_process and must be set before it. As the output is already sRGB,
    // no profile conversion follows.
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 8;

    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
    {
        reason = damaged;
        return nullptr;
    }

    int error = 0;
    auto* processed = raw->dcraw_make_mem_image (&error);

    // Only 8-bit bitmaps of one or three colours fit the copy loop. A refused result still has to
    // be given back to LibRaw.
    if (processed == nullptr || processed->type != LIBRAW_IMAGE_BITMAP || processed->bits != 8 ||
        (processed->colors != 3 && processed->colors != 1))
    {
        if (processed != nullptr)
            LibRaw::dcraw_clear_mem (processed);

        reason = damaged;
        return nullptr;
    }

    // The size comes from the processed picture and not from sizes, as LibRaw may turn it upright
    // and so swap width and height.
    auto* image = new SxImageRgbaBytes (processed->width, processed->height);
    const auto* in = processed->data;
    auto* out = image->pixels;
    const int colours = processed->colors;

    for (size_t i = 0, n = (size_t) processed->width * processed->height; i < n; ++i, in += colours, out += 4)
    {
        out[0] = 255;
        out[1] = in[0];
        // With one colour, index 0 serves all three channels; with three, the indices are 0, 1 and
        // 2.
        out[2] = in[colours == 3 ? 1 : 0];
        out[3] = in[colours == 3 ? 2 : 0];
    }

    LibRaw::dcraw_clear_mem (processed);
    reason = {};
    return image;
}
