/*
 * Encodes small in-memory pictures as JPEG, PNG, TIFF, PSD and BMP bytes, so that a decoder's
 * output can be compared with the pixels a file was made from. A raster is built from solid
 * blocks, may be re-ordered to match an EXIF orientation, and then goes through one of the
 * writers, which returns the finished file as a byte vector. JPEG, PNG and TIFF are written by
 * their libraries, while PSD and BMP are laid down byte by byte. The two colour functions at the
 * end build the same profile, so the colours one computes fit the profile the other returns.
 */
#include "PhotoFixtures.h"

#include <cstdio>
#include <functional>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

namespace tessaly::test::fixtures
{
// The block index is the block row times three plus the block column: pixel (17, 9) gives 1 * 3 +
// 2 = 5, the last colour. One and two channels hold grey, the truncated mean of red, green and
// blue, so the first block is (220 + 30 + 30) / 3 = 93; a second channel is then the alpha. Three
// channels drop the alpha.
Raster blocks (int channels)
{
    static const juce::uint16 colours[6][4] = {
        { 220, 30, 30, 255 }, { 30, 200, 40, 200 }, { 40, 50, 210, 128 },
        { 240, 230, 40, 64 }, { 20, 20, 20, 255 },  { 250, 250, 250, 1 },
    };

    Raster r;
    r.width = 24;
    r.height = 16;
    r.channels = channels;
    // at() computes positions from width and channels and does not check bounds, so the sizes are
    // set and the storage made before the first write.
    r.samples.resize ((size_t) r.width * (size_t) r.height * (size_t) channels);

    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const auto* colour = colours[(y / 8) * 3 + x / 8];

            for (int c = 0; c < channels; ++c)
                r.at (x, y, c) = channels <= 2 && c == 0 ? (juce::uint16) ((colour[0] + colour[1] + colour[2]) / 3)
                                 : channels <= 2         ? colour[3]
                                                         : colour[c];
        }

    return r;
}

// Works backwards: from gives, for a stored position, the upright position whose pixel belongs
// there, so each stored pixel is written once. With a 24 x 16 picture and orientation 6 the result
// is 16 x 24, and its corner (0, 0) takes upright (23, 0), the top right corner.
Raster storedForOrientation (const Raster& upright, int orientation)
{
    // The stored picture as the EXIF definition of each orientation describes where its first row
    // and first column lie in the upright picture.
    const int w = upright.width, h = upright.height;
    const bool turned = orientation >= 5;
    // The copy brings channels, bits and a sample vector of the right length, since w * h equals h
    // * w; the loop below overwrites its contents.
    Raster stored = upright;
    stored.width = turned ? h : w;
    stored.height = turned ? w : h;

    // Stays in use for orientation 1. The std::function type is spelled out because each lambda
    // has a type of its own and they must share one variable.
    std::function<std::pair<int, int> (int, int)> from = [] (int x, int y) { return std::pair (x, y); };

    switch (orientation)
    {
        case 2:
            from = [w] (int x, int y) { return std::pair (w - 1 - x, y); };
            break; // mirrored
        case 3:
            from = [w, h] (int x, int y) { return std::pair (w - 1 - x, h - 1 - y); };
            break; // half turn
        case 4:
            from = [h] (int x, int y) { return std::pair (x, h - 1 - y); };
            break; // upside down
        case 5:
            from = [] (int x, int y) { return std::pair (y, x); };
            break; // transposed
        case 6:
            from = [w] (int x, int y) { return std::pair (w - 1 - y, x); };
            break; // a quarter left
        case 7:
            from = [w, h] (int x, int y) { return std::pair (w - 1 - y, h - 1 - x); };
            break; // transversed
        case 8:
            from = [h] (int x, int y) { return std::pair (y, h - 1 - x); };
            break; // a quarter right
        default:
            break;
    }

    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
        {
            const auto [ux, uy] = from (x, y);

            for (int c = 0; c < upright.channels; ++c)
                stored.at (x, y, c) = upright.at (ux, uy, c);
        }

    return stored;
}

// The block is 32 bytes: 6 for the prefix, 8 for the TIFF header, 2 for the entry count, 12 for
// the entry and 4 for the next offset. Offsets count from the first 'I', not from the 'E', so the
// directory at 8 starts at byte 14. The value field is four bytes wide and a SHORT sits in its
// first two, low byte first, which is why the orientation comes before the zeros.
Bytes exifWithOrientation (int orientation)
{
    return { 'E',
             'x',
             'i',
             'f',
             0,
             0,
             'I',
             'I',
             42,
             0,
             8,
             0,
             0,
             0, // little-endian TIFF header, first IFD at 8
             1,
             0, // one entry
             0x12,
             0x01,
             3,
             0,
             1,
             0,
             0,
             0, // orientation, SHORT, count 1
             (juce::uint8) orientation,
             0,
             0,
             0, // its value
             0,
             0,
             0,
             0 }; // no next IFD
}

//==============================================================================
Bytes writeJpeg (const Raster& raster, const JpegOptions& options)
{
    // The error manager must live as long as info, which keeps a pointer to it. The calls below
    // follow the order libjpeg needs: input format, defaults, overrides, start, markers,
    // scanlines, finish.
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    // With a null buffer the library allocates its own and grows it as needed. Both variables have
    // their final values after jpeg_finish_compress, and the memory is left to this function to
    // free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);

    info.image_width = (JDIMENSION) raster.width;
    info.image_height = (JDIMENSION) raster.height;
    info.input_components = raster.channels;
    // Must be set before jpeg_set_defaults, which derives the file's colour space and component
    // table from it.
    info.in_color_space = options.cmyk ? JCS_CMYK : raster.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 100, TRUE);

    if (options.cmyk)
    {
        // Choosing the CMYK colour space turns the Adobe marker on, so the next line has to come
        // after it; otherwise plain CMYK would carry the marker too.
        jpeg_set_colorspace (&info, JCS_CMYK);
        info.write_Adobe_marker = options.adobeInverted ? TRUE : FALSE;
    }

    // Without chroma subsampling a block edge does not smear colour into its neighbour, and the 8
    // x 8 blocks of the test picture coincide with JPEG's transform blocks. This follows the
    // colour space calls because they set the factors themselves.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;

    if (options.progressive)
        jpeg_simple_progression (&info);

    // 0 is a real JFIF unit (the densities then give just an aspect ratio), so a negative value
    // means "not set".
    if (options.densityUnit >= 0)
    {
        info.density_unit = (UINT8) options.densityUnit;
        info.X_density = (UINT16) options.xDensity;
        info.Y_density = (UINT16) options.yDensity;
    }

    jpeg_start_compress (&info, TRUE);

    // Markers may be written after the start of compression and before the first scanline. A given
    // APP1 payload replaces the orientation block, so the file does not get both.
    if (! options.app1.empty())
        jpeg_write_marker (&info, JPEG_APP0 + 1, options.app1.data(), (unsigned int) options.app1.size());
    else if (options.exifOrientation > 0)
    {
        const auto exif = exifWithOrientation (options.exifOrientation);
        jpeg_write_marker (&info, JPEG_APP0 + 1, exif.data(), (unsigned int) exif.size());
    }

    if (! options.iccProfile.empty())
        jpeg_write_icc_profile (&info, options.iccProfile.data(), (unsigned int) options.iccProfile.size());

    std::vector<JSAMPLE> row ((size_t) raster.width * (size_t) raster.channels);

    for (int y = 0; y < raster.height; ++y)
    {
        for (size_t i = 0; i < row.size(); ++i)
        {
            // Samples are cut to 8 bits here, so the raster must hold values up to 255. In the
            // inverted form full ink is stored as 0, and a value of 60 is written as 195.
            const auto v = (JSAMPLE) raster.samples[(size_t) y * row.size() + i];
            row[i] = options.cmyk && options.adobeInverted ? (JSAMPLE) (255 - v) : v;
        }

        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    // Destroying the compressor does not free the output buffer, so the bytes are copied first and
    // the buffer freed by hand.
    Bytes bytes (buffer, buffer + size);
    free (buffer);
    return bytes;
}

//==============================================================================
Bytes writePng (const Raster& raster, const PngOptions& options)
{
    Bytes out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // The lambda must convert to a plain function pointer and so captures nothing; it finds the
    // output vector through the io pointer.
    png_set_write_fn (
        png, &out,
        [] (png_structp p, png_bytep data, png_size_t length)
        {
            auto* target = static_cast<Bytes*> (png_get_io_ptr (p));
            target->insert (target->end(), data, data + length);
        },
        nullptr);

    // Indexed by channel count, which makes slot 0 a filler.
    static const int colourTypes[] = { 0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                       PNG_COLOR_TYPE_RGB_ALPHA };
    // The palette form needs four 8-bit channels. These three vectors grow together, so a key's
    // position in entries is also its palette index. An 8-bit index allows at most 256 different
    // colours.
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    std::vector<juce::uint32> entries;

    if (options.palette)
    {
        for (size_t i = 0; i < raster.samples.size(); i += 4)
        {
            // Packs the four samples into one number for comparison: { 40, 50, 210, 128 } becomes
            // 0x80d23228. Alpha is part of the key, so equal colours with different alpha get
            // separate entries.
            const auto key = (juce::uint32) raster.samples[i] | ((juce::uint32) raster.samples[i + 1] << 8) |
                             ((juce::uint32) raster.samples[i + 2] << 16) |
                             ((juce::uint32) raster.samples[i + 3] << 24);

            if (std::find (entries.begin(), entries.end(), key) == entries.end())
            {
                entries.push_back (key);
                palette.push_back ({ (png_byte) raster.samples[i], (png_byte) raster.samples[i + 1],
                                     (png_byte) raster.samples[i + 2] });
                alphas.push_back ((png_byte) raster.samples[i + 3]);
            }
        }

        png_set_IHDR (png, info, (png_uint_32) raster.width, (png_uint_32) raster.height, 8, PNG_COLOR_TYPE_PALETTE,
                      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE (png, info, palette.data(), (int) palette.size());
        png_set_tRNS (png, info, alphas.data(), (int) alphas.size(), nullptr);
    }
    else
    {
        png_set_IHDR (png, info, (png_uint_32) raster.width, (png_uint_32) raster.height, raster.bits,
                      colourTypes[raster.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                      PNG_FILTER_TYPE_DEFAULT);
    }

    // Ancillary data has to be attached before png_write_info, which writes the chunks that
    // precede the pixels.
    if (! options.iccProfile.empty())
        png_set_iCCP (png, info, "wide", 0, options.iccProfile.data(), (png_uint_32) options.iccProfile.size());

    if (options.physUnit >= 0)
        png_set_pHYs (png, info, options.xPixelsPerUnit, options.yPixelsPerUnit, options.physUnit);

    png_write_info (png, info);

    for (int y = 0; y < raster.height; ++y)
    {
        Bytes row;

        for (int x = 0; x < raster.width; ++x)
        {
            if (options.palette)
            {
                // Built the same way as above, or the search would miss. Since entries was filled
                // from these same samples, find stops at a real entry.
                const auto key = (juce::uint32) raster.at (x, y, 0) | ((juce::uint32) raster.at (x, y, 1) << 8) |
                                 ((juce::uint32) raster.at (x, y, 2) << 16) |
                                 ((juce::uint32) raster.at (x, y, 3) << 24);
                row.push_back ((juce::uint8) (std::find (entries.begin(), entries.end(), key) - entries.begin()));
                continue;
            }

            for (int c = 0; c < raster.channels; ++c)
            {
                const auto v = raster.at (x, y, c);

                // PNG stores 16-bit samples high byte first: 0x1234 goes out as 0x12, 0x34.
                if (raster.bits == 16)
                    row.push_back ((juce::uint8) (v >> 8));

                row.push_back ((juce::uint8) v);
            }
        }

        png_write_row (png, row.data());
    }

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return out;
}

//==============================================================================
Bytes writeTiff (const Raster& raster, const TiffOptions& options)
{
    // TIFFOpen works on a path, so the picture goes through a temporary file that is read back and
    // deleted.
    const auto file = juce::File::createTempFile (".tif");
    auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    const bool grey = raster.channels <= 2;
    const bool alpha = raster.channels == 2 || raster.channels == 4;

    TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, (juce::uint32) raster.width);
    TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, (juce::uint32) raster.height);
    TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, (juce::uint16) raster.channels);
    TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, (juce::uint16) raster.bits);
    TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // This writes just the tag; the pixels must already be in stored order, as
    // storedForOrientation returns them.
    TIFFSetField (tiff, TIFFTAG_ORIENTATION, (juce::uint16) options.orientation);
    // Splits a 16-row picture into four strips, so a reader has to join them.
    TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, (juce::uint32) 4);

    if (options.resolutionUnit != 0)
    {
        TIFFSetField (tiff, TIFFTAG_RESOLUTIONUNIT, (juce::uint16) options.resolutionUnit);
        TIFFSetField (tiff, TIFFTAG_XRESOLUTION, options.xResolution);
        TIFFSetField (tiff, TIFFTAG_YRESOLUTION, options.yResolution);
    }

    // Grey accounts for one sample and RGB for three; a sample beyond that has to be declared, and
    // its type says whether the colour is multiplied by alpha. Nothing is multiplied here, so the
    // raster must already match the option.
    if (alpha)
    {
        juce::uint16 extra[] = { (juce::uint16) (options.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA
                                                                         : EXTRASAMPLE_UNASSALPHA) };
        TIFFSetField (tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }

    const auto perRow = (size_t) raster.width * (size_t) raster.channels;

    for (int y = 0; y < raster.height; ++y)
    {
        if (raster.bits == 16)
        {
            std::vector<juce::uint16> row (raster.samples.begin() + (long) (y * perRow),
                                           raster.samples.begin() + (long) ((y + 1) * perRow));
            TIFFWriteScanline (tiff, row.data(), (juce::uint32) y, 0);
        }
        else
        {
            Bytes row (perRow);
            for (size_t i = 0; i < perRow; ++i)
                row[i] = (juce::uint8) raster.samples[y * perRow + i];
            TIFFWriteScanline (tiff, row.data(), (juce::uint32) y, 0);
        }
    }

    // Closing flushes the last strip and writes the directory, so the file must not be read before
    // this.
    TIFFClose (tiff);
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    file.deleteFile();
    auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

//==============================================================================
namespace
{
    // Writes the highest byte first: 24 in four bytes is 0, 0, 0, 24. The value is 64 bits wide so
    // that the shift of 40 for a six-byte field stays within the type.
    void putBigEndian (Bytes& out, juce::uint64 value, int numBytes)
    {
        for (int i = numBytes; --i >= 0;)
            out.push_back ((juce::uint8) (value >> (8 * i)));
    }

    // Writes the lowest byte first: 1206 (0x4b6) in four bytes is 0xb6, 0x04, 0, 0.
    void putLittleEndian (Bytes& out, juce::uint32 value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            out.push_back ((juce::uint8) (value >> (8 * i)));
    }
} // namespace

// Needs an 8-bit raster with at least three channels and leaves out a fourth. The part before the
// pixels is 40 bytes: a 26-byte header, three empty sections of 4 bytes each and the 2-byte
// compression field.
Bytes writePsd (const Raster& raster)
{
    Bytes out { '8', 'B', 'P', 'S' };
    putBigEndian (out, 1, 2); // version
    putBigEndian (out, 0, 6); // reserved
    putBigEndian (out, 3, 2); // channels
    putBigEndian (out, (juce::uint32) raster.height, 4);
    putBigEndian (out, (juce::uint32) raster.width, 4);
    putBigEndian (out, 8, 2); // depth
    putBigEndian (out, 3, 2); // RGB
    putBigEndian (out, 0, 4); // colour mode data
    putBigEndian (out, 0, 4); // image resources
    putBigEndian (out, 0, 4); // layers and masks
    putBigEndian (out, 0, 2); // raw image data, one plane per channel

    // Planes follow each other whole: for 24 x 16 the green one starts at 40 + 384 = 424.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < raster.height; ++y)
            for (int x = 0; x < raster.width; ++x)
                out.push_back ((juce::uint8) raster.at (x, y, c));

    return out;
}

Bytes writeBmp (const Raster& raster)
{
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 and takes 12, while a
    // width of 24 needs 72 and takes 72.
    const auto rowBytes = (juce::uint32) ((raster.width * 3 + 3) & ~3);
    const auto imageBytes = rowBytes * (juce::uint32) raster.height;
    Bytes out { 'B', 'M' };
    putLittleEndian (out, 54 + imageBytes, 4);
    putLittleEndian (out, 0, 4);
    // The pixels start after the 14-byte file header and the 40-byte information header.
    putLittleEndian (out, 54, 4);
    putLittleEndian (out, 40, 4);
    // The width lands at byte 18 and the height at byte 22. A positive height means that the
    // bottom row comes first, which the loop below keeps to.
    putLittleEndian (out, (juce::uint32) raster.width, 4);
    putLittleEndian (out, (juce::uint32) raster.height, 4);
    putLittleEndian (out, 1, 2);
    putLittleEndian (out, 24, 2);
    putLittleEndian (out, 0, 4);
    putLittleEndian (out, imageBytes, 4);
    putLittleEndian (out, 2835, 4);
    putLittleEndian (out, 2835, 4);
    putLittleEndian (out, 0, 4);
    putLittleEndian (out, 0, 4);

    for (int y = raster.height; --y >= 0;)
    {
        for (int x = 0; x < raster.width; ++x)
            for (int c = 3; --c >= 0;)
                out.push_back ((juce::uint8) raster.at (x, y, c));

        for (auto i = (juce::uint32) raster.width * 3; i < rowBytes; ++i)
            out.push_back (0);
    }

    return out;
}

//==============================================================================
namespace
{
    // Returns an open profile that the caller must close. One gamma curve serves all three
    // channels, so it is freed once.
    cmsHPROFILE makeWideGamut()
    {
        const cmsCIExyY d65 { 0.3127, 0.3290, 1.0 };
        const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
        auto* gamma = cmsBuildGamma (nullptr, 2.2);
        cmsToneCurve* curves[] = { gamma, gamma, gamma };
        auto* profile = cmsCreateRGBProfile (&d65, &primaries, curves);
        cmsFreeToneCurve (gamma);
        return profile;
    }
} // namespace

Bytes wideGamutProfile()
{
    auto* profile = makeWideGamut();
    cmsUInt32Number size = 0;
    // Without a buffer the call just reports the size needed; the second call fills a vector of
    // that size.
    cmsSaveProfileToMem (profile, nullptr, &size);
    Bytes bytes (size);
    cmsSaveProfileToMem (profile, bytes.data(), &size);
    cmsCloseProfile (profile);
    return bytes;
}

// Uses the relative colorimetric intent, so a decoder's result is comparable when it converts in
// the same way. Inputs must be 0 to 255, as they are cut to a byte.
std::vector<int> wideGamutToSrgb (int red, int green, int blue)
{
    auto* wide = makeWideGamut();
    auto* srgb = cmsCreate_sRGBProfile();
    auto* transform = cmsCreateTransform (wide, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const juce::uint8 in[3] = { (juce::uint8) red, (juce::uint8) green, (juce::uint8) blue };
    juce::uint8 out[3] = {};
    // The count is in pixels, not bytes.
    cmsDoTransform (transform, in, out, 1);
    cmsDeleteTransform (transform);
    cmsCloseProfile (srgb);
    cmsCloseProfile (wide);
    return { out[0], out[1], out[2] };
}
} // namespace tessaly::test::fixtures
