// Writes the seed corpora of the fuzz targets with the program's own writers:
//   tessaly_fuzz_seeds <corpus folder>
// The output is committed under tests/fuzz/corpus; run again after a stored form changes.

#include "FuzzLayers.h"
#include "FuzzSupport.h"

#include "app/SettingsContainer.h"
#include "app/exchange/ExchangeRequest.h"
#include "app/exchange/HostPixels.h"

#include "imaging/StoredImageValue.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerSaveOptions.h"
#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "resources/pack/ResourcePackWriter.h"
#include "resources/pack/TestResourcePack.h"

#include <stb/stb_image_write.h>
#include <tiffio.h>

#include <iostream>

namespace
{
// Set once in main, before the first seed is written; writeSeed resolves the target folders under
// it.
juce::File corpusRoot;

// Puts the seed in a folder named after its fuzz target, creating the folder on first use and
// replacing a seed of the same name. A failed write is reported on the error stream, and the run
// goes on with the next seed.
void writeSeed (const char* target, const juce::String& name, const void* data, size_t size)
{
    auto folder = corpusRoot.getChildFile (target);
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::cerr << "cannot write " << name << "\n";
}

void writeSeed (const char* target, const juce::String& name, const juce::MemoryBlock& block)
{
    writeSeed (target, name, block.getData(), block.getSize());
}

/** A small picture with a gradient and a soft alpha, so every channel carries something. */
juce::Image samplePicture (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // The factors keep the channels within a byte at the sizes used here. In the largest picture,
    // 6 x 5, the last pixel has red 5 * 40 = 200, green 4 * 50 = 200, blue 5 * 4 * 9 = 180 and
    // alpha 255 - 100 = 155. A much larger picture would wrap around. JUCE stores ARGB
    // premultiplied, so what getPixelAt returns can differ slightly from the colour set here.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 50), (juce::uint8) (x * y * 9),
                                            (juce::uint8) (255 - x * 20)));
    return image;
}

// Covers the string, integer, float and boolean setters, with a negative number and with text
// outside ASCII, so the readers meet more than the simplest values.
SxPropertySet sampleSet()
{
    SxPropertySet set;
    set.setStringValue ("name", "Tessaly");
    set.setIntValue ("count", -3);
    set.setFloatValue ("amount", 0.25f);
    set.setBoolValue ("on", true);
    // Holds UTF-8 sequences of two and of three bytes.
    set.setStringValue ("unicode", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
    return set;
}

juce::MemoryBlock plainStream (const SxPropertySet& set)
{
    juce::MemoryOutputStream out;
    set.writeToStream (out);
    return out.getMemoryBlock();
}

// Recurses once per extra layer. With 0 it is the writer's own compressed form; with 2 that form
// is wrapped twice more, each time as the magic number followed by a zlib stream of the inner
// result.
juce::MemoryBlock compressedStream (const SxPropertySet& set, int extraLayers)
{
    juce::MemoryOutputStream out;
    if (extraLayers == 0)
    {
        set.writeToStreamCompressed (out);
        return out.getMemoryBlock();
    }
    // The magic number stays outside the compressed data, at the front of each layer.
    out.writeInt ((int) SxPropertySet::compressedMagic);
    {
        juce::GZIPCompressorOutputStream zlib (out, 6, 15);
        const auto inner = compressedStream (set, extraLayers - 1);
        zlib.write (inner.getData(), inner.getSize());
        // In JUCE, flushing this stream finishes the zlib data, so it has to come after the last
        // write.
        zlib.flush();
    }
    return out.getMemoryBlock();
}

void propertyStreamSeeds()
{
    const auto set = sampleSet();
    writeSeed ("PropertyStream", "plain", plainStream (set));
    writeSeed ("PropertyStream", "compressed", compressedStream (set, 0));
    writeSeed ("PropertyStream", "nested", compressedStream (set, 2));
    writeSeed ("PropertyStream", "empty", plainStream (SxPropertySet()));
}

void plistSeeds()
{
    auto set = sampleSet();
    // Taken before the picture is added, so the first seed is a plist without image data.
    const auto text = set.createPlistXml()->toString();
    writeSeed ("Plist", "plist.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());

    set.addImage (makeSxImage<SxImageRgbaBytes> (samplePicture (3, 2)).get(), "thumb");
    const auto withImage = set.createPlistXml()->toString();
    writeSeed ("Plist", "plist-image.xml", withImage.toRawUTF8(), withImage.getNumBytesAsUTF8());

    SxPropertySet holder;
    // Stores the whole plist as a value inside another set; reading it back as text gives the form
    // that the Plist target passes through getXmlValue.
    holder.setValue ("value", *set.createPlistXml());
    const auto stored = holder.getValue ("value");
    writeSeed ("Plist", "stored-value.xml", stored.toRawUTF8(), stored.getNumBytesAsUTF8());
}

void storedImageSeeds()
{
    auto image = makeSxImage<SxImageRgbaBytes> (samplePicture (5, 4));
    for (const bool raw : { false, true })
    {
        SxPropertySet set;
        image->saveToPropertySet (set, "image", raw);
        juce::MemoryOutputStream out;
        // The StoredImage target takes its form from the lowest bit of the first byte and parses
        // the rest: 1 is raw, 0 is compressed.
        out.writeByte (raw ? 1 : 0);
        set.writeToStream (out);
        writeSeed ("StoredImage", raw ? "raw" : "compressed", out.getMemoryBlock());
    }

    // The swap writer takes a bare name, and the file is then picked up from the scratch folder,
    // which is the product data folder.
    image->writeTempFile ("seed.swap");
    juce::MemoryBlock swap;
    tessaly::fuzz::scratchFolder().getChildFile ("seed.swap").loadFileAsData (swap);
    writeSeed ("SwapFile", "swap", swap);
}

juce::MemoryBlock encoded (const juce::Image& image, const char* format)
{
    juce::MemoryOutputStream out;
    SxImageFormatRegistry::writeImage (image, out, format);
    return out.getMemoryBlock();
}

/** The smallest GIF (one transparent pixel, with a graphic control extension): no writer of ours
    makes GIF, so the bytes are spelled out. */
juce::MemoryBlock gifBytes()
{
    static const juce::uint8 bytes[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                         0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                         0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                         0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };
    return juce::MemoryBlock (bytes, sizeof (bytes));
}

void imageFormatSeeds()
{
    const auto picture = samplePicture (6, 5);
    for (const auto* format : { "PNG", "JPEG", "JRA" })
        writeSeed ("ImageFormats", juce::String (format).toLowerCase(), encoded (picture, format));
    writeSeed ("ImageFormats", "gif", gifBytes());
}

// Goes through a scratch file because TIFFOpen works on a path. Alpha is left out: the picture is
// written as three 8-bit samples per pixel.
juce::MemoryBlock tiffBytes (const juce::Image& picture)
{
    const auto file = tessaly::fuzz::scratchFolder().getChildFile ("seed.tif");
    if (auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w"))
    {
        const auto w = picture.getWidth(), h = picture.getHeight();
        TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip holds the whole picture.
        TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, h);
        std::vector<juce::uint8> row ((size_t) w * 3);
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                row[(size_t) x * 3] = c.getRed();
                row[(size_t) x * 3 + 1] = c.getGreen();
                row[(size_t) x * 3 + 2] = c.getBlue();
            }
            TIFFWriteScanline (tiff, row.data(), (uint32_t) y, 0);
        }
        // Closing writes out what libtiff still holds, the directory included, so the file can be
        // read back only after this.
        TIFFClose (tiff);
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Packs the pixels as tight RGB triples, top row first, as stb expects them, and drops the alpha.
juce::MemoryBlock bmpBytes (const juce::Image& picture)
{
    std::vector<juce::uint8> rgb;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            rgb.insert (rgb.end(), { c.getRed(), c.getGreen(), c.getBlue() });
        }
    juce::MemoryOutputStream out;
    // The writer may call back several times with parts of the file. The lambda has to be a plain
    // function without captures, so the output stream travels through the context pointer.
    stbi_write_bmp_to_func ([] (void* context, void* data, int size)
                            { static_cast<juce::MemoryOutputStream*> (context)->write (data, (size_t) size); },
                            &out, picture.getWidth(), picture.getHeight(), 3, rgb.data());
    return out.getMemoryBlock();
}

/** PhotoFile inputs start with one byte: odd means a camera raw extension. */
void photoSeed (const juce::String& name, const juce::MemoryBlock& bytes, bool cameraRaw = false)
{
    juce::MemoryBlock seed;
    // The explicit length of 1 is what gets the zero byte appended, since a zero would otherwise
    // just end the string. The target strips this byte before it writes the file.
    seed.append (cameraRaw ? "\x01" : "\x00", 1);
    seed.append (bytes.getData(), bytes.getSize());
    writeSeed ("PhotoFile", name, seed);
}

void photoFileSeeds()
{
    const auto picture = samplePicture (6, 5);
    photoSeed ("png", encoded (picture, "PNG"));
    photoSeed ("jpeg", encoded (picture, "JPEG"));
    photoSeed ("tiff", tiffBytes (picture));
    photoSeed ("bmp", bmpBytes (picture));
    // LibRaw reads TIFF-based raw containers: the TIFF under a raw extension reaches its parser.
    photoSeed ("raw-tiff", tiffBytes (picture), true);
}

//==============================================================================
/** Big-endian fields, as PSD stores every number. */
void putBigEndian (std::vector<juce::uint8>& out, juce::uint32 value, int bytes)
{
    // Counts down so that the highest byte goes first: value 3 in two bytes gives 0, 3. Bits above
    // the requested width are dropped.
    while (--bytes >= 0)
        out.push_back ((juce::uint8) (value >> (8 * bytes)));
}

/** PackBits for one row: runs of three or more equal bytes become a repeat (header 1 - count),
    everything else literal copies (header count - 1), at most 128 bytes each. */
void packBits (const juce::uint8* row, size_t length, std::vector<juce::uint8>& out)
{
    // Length of the run of equal bytes starting at i, at least 1, cut at 128 and at the end of the
    // row.
    const auto runAt = [&] (size_t i)
    {
        size_t run = 1;
        while (i + run < length && run < 128 && row[i + run] == row[i])
            ++run;
        return run;
    };

    for (size_t i = 0; i < length;)
    {
        if (const auto run = runAt (i); run >= 3)
        {
            // The header 1 - count is stored as an unsigned byte, hence 257 - run: a run of 3
            // gives 254 and a run of 128 gives 129.
            out.push_back ((juce::uint8) (257 - run));
            out.push_back (row[i]);
            i += run;
            continue;
        }

        const auto start = i;
        // Collects literals until a run of three begins, the row ends or 128 bytes are reached.
        // The first byte is taken without a test, as its run is already known to be shorter than
        // three, and this guarantees progress. For A A B B B the literal stops at the first B,
        // giving 1, A, A and then 254, B.
        while (i < length && i - start < 128 && (i == start || runAt (i) < 3))
            ++i;
        // At most 127 here, while repeats start at 129, so the header 128, a no-op in PackBits, is
        // not produced.
        out.push_back ((juce::uint8) (i - start - 1));
        out.insert (out.end(), row + start, row + i);
    }
}

/** A flat 8-bit RGB (or RGBA) PSD: header, empty colour-mode, resource and layer sections, then the
    merged image as one plane per channel, raw or PackBits with a table of row byte counts. */
juce::MemoryBlock psdBytes (const juce::Image& picture, bool withAlpha, bool runLength)
{
    const auto w = picture.getWidth(), h = picture.getHeight();
    const int channels = withAlpha ? 4 : 3;
    std::vector<juce::uint8> out { '8', 'B', 'P', 'S' };
    putBigEndian (out, 1, 2); // version
    putBigEndian (out, 0, 4); // six reserved bytes
    putBigEndian (out, 0, 2);
    putBigEndian (out, (juce::uint32) channels, 2);
    putBigEndian (out, (juce::uint32) h, 4);
    putBigEndian (out, (juce::uint32) w, 4);
    putBigEndian (out, 8, 2);                     // bits per channel
    putBigEndian (out, 3, 2);                     // RGB colour mode
    for (int section = 0; section < 3; ++section) // colour-mode data, image resources, layers: empty
        putBigEndian (out, 0, 4);
    // Compression of the merged image: 1 is PackBits, 0 is raw.
    putBigEndian (out, runLength ? 1 : 0, 2);

    // The rows are collected first because the table of their packed lengths must stand in front
    // of all the pixel data.
    std::vector<std::vector<juce::uint8>> rows;
    // Channels form the outer loop because the format stores one whole plane after another rather
    // than interleaved pixels.
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
        {
            std::vector<juce::uint8> row;
            for (int x = 0; x < w; ++x)
            {
                const auto p = picture.getPixelAt (x, y);
                row.push_back (c == 0 ? p.getRed() : c == 1 ? p.getGreen() : c == 2 ? p.getBlue() : p.getAlpha());
            }
            if (runLength)
            {
                std::vector<juce::uint8> packed;
                packBits (row.data(), row.size(), packed);
                // Each row is packed on its own, so no run crosses a row end and each length in
                // the table describes one row.
                row = std::move (packed);
            }
            rows.push_back (std::move (row));
        }

    // One two-byte count per row and channel: four rows in four channels make 16 entries. Raw data
    // has no table.
    if (runLength)
        for (const auto& row : rows)
            putBigEndian (out, (juce::uint32) row.size(), 2);
    for (const auto& row : rows)
        out.insert (out.end(), row.begin(), row.end());
    return juce::MemoryBlock (out.data(), out.size());
}

/** A picture with flat runs along its rows beside a gradient, so PackBits writes both kinds of packet.
    Its alpha is all or nothing: under partial alpha a PSD's merged image is matted with white. */
juce::Image bandedPicture (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // At width 12, columns 0 to 5 share one colour, 6 to 10 are a gradient and 11 is transparent.
    // In row 1 the red plane is six times 60, packed as 251, 60, and then the six literals 120,
    // 140, 160, 180, 200, 0 behind a header of 5.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              x < width / 2    ? juce::Colour ((juce::uint8) (y * 60), 200, 40)
                              : x == width - 1 ? juce::Colours::transparentBlack
                                               : juce::Colour ((juce::uint8) (x * 20), (juce::uint8) (y * 50),
                                                               (juce::uint8) (x * y)));
    return image;
}

/** A tiny DNG: one 16-bit raw image (a 2 x 2 colour filter pattern, or three linear samples per
    pixel) with the tags the raw decoder needs to process it (DNG version, camera model, colour
    matrix, white balance, white level). LibRaw turns down raw images under 22 pixels a side, so it
    is 24 x 24. */
juce::MemoryBlock dngBytes (bool linear)
{
    constexpr int size = 24;
    // The linear form interleaves three samples per pixel; the filter pattern form has a single
    // one.
    const int samples = linear ? 3 : 1;
    const auto file = tessaly::fuzz::scratchFolder().getChildFile ("seed.dng");
    auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    if (tiff == nullptr)
        return {};

    static const juce::uint8 version[] = { 1, 4, 0, 0 };
    static const juce::uint16 patternSize[] = { 2, 2 };
    static const juce::uint8 pattern[] = { 0, 1, 1, 2 }; // red, green / green, blue
    static const float matrix[] = { 0.9f, -0.2f, -0.1f, -0.3f, 1.2f, 0.1f, 0.f, 0.1f, 0.6f };
    static const float neutral[] = { 0.5f, 1.f, 0.7f };
    // The highest 12-bit value. The sample loop below wraps at 4096, so no sample exceeds this
    // level.
    static const juce::uint32 white[] = { 4095 };
    static const juce::uint32 activeArea[] = { 0, 0, size, size }; // top, left, bottom, right

    TIFFSetField (tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, linear ? 34892 /* linear raw */ : PHOTOMETRIC_CFA);
    TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (tiff, TIFFTAG_MAKE, "Tessaly");
    TIFFSetField (tiff, TIFFTAG_MODEL, "Seed");
    // TIFFSetField takes variable arguments, so the compiler can't check them. Tags of fixed
    // length, such as this one, take only the pointer, while those of variable length take a count
    // first. The element type of each array must also be the one libtiff expects for the tag.
    TIFFSetField (tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField (tiff, TIFFTAG_UNIQUECAMERAMODEL, "Tessaly Seed");
    // A filter pattern only has meaning with one sample per pixel, so the linear form leaves these
    // tags out.
    if (! linear)
    {
        TIFFSetField (tiff, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
        TIFFSetField (tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    }
    TIFFSetField (tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField (tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
    TIFFSetField (tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField (tiff, TIFFTAG_WHITELEVEL, 1, white);
    TIFFSetField (tiff, TIFFTAG_ACTIVEAREA, activeArea);

    // One strip: this LibRaw reads uncompressed raw data row after row, not tile by tile.
    TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, size);
    std::vector<juce::uint16> row ((size_t) (size * samples));
    for (int y = 0; y < size; ++y)
    {
        // Dividing by samples gives the pixel and the remainder gives its channel. In the linear
        // form the last sample of the last row is 23 * 150 + 23 * 97 + 2 * 700 = 7081, which wraps
        // to 2985.
        for (int x = 0; x < size * samples; ++x)
            row[(size_t) x] = (juce::uint16) (((x / samples) * 150 + y * 97 + (x % samples) * 700) % 4096);
        TIFFWriteScanline (tiff, row.data(), (juce::uint32) y, 0);
    }
    // The file is complete only once it is closed, so reading it back has to wait until here.
    TIFFClose (tiff);

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** The DNG seed claiming a raw size of side x side, lossless-JPEG compressed, with its visible area
    still 24 x 24: LibRaw allocates the whole raw size as it unpacks. Fields patched in place in the
    first (little-endian) directory. */
juce::MemoryBlock dngWithRawSize (juce::uint16 side)
{
    // Starts from the filter pattern form. The pixel data stays that of the small image; only
    // directory entries change.
    auto dng = dngBytes (false);
    auto* b = static_cast<juce::uint8*> (dng.getData());
    // Reads n bytes at an offset, lowest byte first in the file: 0x18, 0x00 gives 24. Mode "w"
    // makes libtiff write in the machine's own byte order, so this relies on a little-endian
    // machine.
    const auto le = [b] (size_t at, int n)
    {
        juce::uint32 v = 0;
        for (int i = n; --i >= 0;)
            v = (v << 8) | b[at + (size_t) i];
        return v;
    };
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    const auto directory = le (4, 4);
    for (juce::uint32 i = 0, n = le (directory, 2); i < n; ++i)
    {
        // A directory is a two-byte count followed by entries of 12 bytes: tag at 0, type at 2,
        // value count at 4 and the value itself at 8.
        const auto entry = directory + 2 + i * 12;
        const auto tag = le (entry, 2);
        if ((tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH || tag == TIFFTAG_COMPRESSION) &&
            le (entry + 2, 2) == TIFF_SHORT)
        {
            // The type test above lets through only 16-bit values, which fit the two bytes written
            // here. 7 is TIFF's code for JPEG compression; a side of 30000, or 0x7530, is stored
            // as 0x30, 0x75.
            const juce::uint16 value = tag == TIFFTAG_COMPRESSION ? 7 : side;
            b[entry + 8] = (juce::uint8) value;
            b[entry + 9] = (juce::uint8) (value >> 8);
        }
    }
    return dng;
}

/** Photo seeds that must decode (a seed the loader turns down leaves its decoder unfuzzed), the PSD
    ones to exactly their picture: PSD, camera raw, and the image-format registry behind the decoders. */
bool decodingPhotoSeeds()
{
    struct Seed
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool cameraRaw;
        // An invalid picture means that the seed only has to decode, without a comparison of
        // pixels.
        juce::Image picture, withAlpha; // a PSD seed's picture; its alpha is kept when withAlpha is set
    };
    const auto plain = samplePicture (6, 5), banded = bandedPicture (12, 4);
    const Seed seeds[] = {
        { "psd-raw", psdBytes (plain, false, false), false, plain, {} },
        { "psd-rle-alpha", psdBytes (banded, true, true), false, banded, banded },
        { "dng-cfa", dngBytes (false), true, {}, {} },
        { "dng-linear", dngBytes (true), true, {}, {} },
        { "gif", gifBytes(), false, {}, {} },
        { "jra", encoded (plain, "JRA"), false, {}, {} },
    };

    // The decoded image holds four bytes per pixel in the order alpha, red, green, blue. Without
    // withAlpha the alpha must be 255, because that PSD was written with three channels. The
    // colours are compared with getPixelAt, the same call that supplied the PSD writer, so
    // rounding from premultiplied storage affects both sides alike.
    const auto samePixels = [] (const SxImageRgbaBytes& image, const Seed& seed)
    {
        if (image.width != seed.picture.getWidth() || image.height != seed.picture.getHeight())
            return false;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const auto c = seed.picture.getPixelAt (x, y);
                const auto* p = image.getRow (y) + x * 4;
                if (p[0] != (seed.withAlpha.isValid() ? c.getAlpha() : 255) || p[1] != c.getRed() ||
                    p[2] != c.getGreen() || p[3] != c.getBlue())
                    return false;
            }
        return true;
    };

    bool allDecode = true;
    for (const auto& seed : seeds)
    {
        // The seed is written before the check, so one that fails to decode still lies in the
        // corpus for inspection.
        photoSeed (seed.name, seed.bytes, seed.cameraRaw);
        const auto file =
            tessaly::fuzz::scratchFolder().getChildFile (juce::String ("check.") + (seed.cameraRaw ? "dng" : "img"));
        // Writes the bytes without the leading selector byte, since here the file extension is
        // chosen directly: dng for camera raw, img otherwise.
        file.replaceWithData (seed.bytes.getData(), seed.bytes.getSize());
        juce::String reason;
        const auto image = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (file.getFullPathName(), &reason));
        if (image == nullptr || image->pixels == nullptr || (seed.picture.isValid() && ! samePixels (*image, seed)))
        {
            std::cerr << "seed " << seed.name << " does not decode as written: " << reason << "\n";
            // The loop goes on after a failure, so a single run reports all seeds that don't
            // decode. The result ends up in the exit code of main.
            allDecode = false;
        }
        file.deleteFile();
    }
    return allDecode;
}

/** The PNG chunk checksum (CRC-32 of the chunk type and data). */
juce::uint32 pngCrc (const juce::uint8* bytes, size_t size)
{
    // Starts from all ones and complements the result at the end, as the PNG checksum requires.
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        // Works from the lowest bit up, with the polynomial in reflected form. Subtracting the
        // lowest bit from zero gives a mask of all ones or all zeros, so the polynomial is applied
        // only when that bit was set.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/** Our own PNG and JPEG with their headers changed to claim 65535 x 65535 pixels. */
juce::MemoryBlock hugePng()
{
    auto png = encoded (samplePicture (6, 5), "PNG");
    auto* bytes = static_cast<juce::uint8*> (png.getData());
    // In a PNG the signature takes bytes 0 to 7, the header chunk's length 8 to 11 and its type 12
    // to 15. The width then stands at 16 and the height at 20, both big-endian, so 0, 0, 0xff,
    // 0xff reads as 65535.
    for (const int at : { 16, 20 })
    {
        bytes[at] = bytes[at + 1] = 0;
        bytes[at + 2] = bytes[at + 3] = 0xff;
    }
    // The checksum covers the 4 type bytes and the 13 data bytes from offset 12, and is stored
    // right behind them at 29. With the old value, a decoder that verifies checksums would turn
    // the file down as damaged before it looked at the size.
    const auto crc = pngCrc (bytes + 12, 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));
    return png;
}

juce::MemoryBlock hugeJpeg()
{
    auto jpeg = encoded (samplePicture (6, 5), "JPEG");
    auto* bytes = static_cast<juce::uint8*> (jpeg.getData());
    // Begins behind the two-byte start marker. The bound keeps the furthest byte written, i + 8,
    // inside the block.
    for (size_t i = 2; i + 9 < jpeg.getSize(); ++i)
    {
        // 0xc0 marks a baseline frame header and 0xc2 a progressive one; both keep the picture
        // size in the same place.
        if (bytes[i] == 0xff && (bytes[i + 1] == 0xc0 || bytes[i + 1] == 0xc2))
        {
            // The marker takes two bytes, the segment length two and the precision one, so the
            // height is at offsets 5 and 6 and the width at 7 and 8.
            for (size_t j = 5; j < 9; ++j)
                bytes[i + j] = 0xff;
            // Only the first match is changed; going on could alter compressed data that happens
            // to hold the same bytes.
            break;
        }
    }
    return jpeg;
}

/** Inputs that declare sizes far over the caps: each must be refused at once, allocating nothing. */
void capSeeds()
{
    juce::MemoryOutputStream pairs;
    // Claims two billion pairs while a single one follows, so a reader that reserved room by the
    // count would ask for a huge block.
    pairs.writeInt (2000000000);
    // The length is given because the text holds zeros: these are the two terminated strings "a"
    // and "b".
    pairs.write ("a\0b\0", 4);
    writeSeed ("PropertyStream", "cap-2g-pairs", pairs.getMemoryBlock());

    for (const bool raw : { false, true })
    {
        SxPropertySet set;
        if (raw)
        {
            // 65536 * 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits, so a size check
            // done in 32-bit arithmetic would let it through. The data itself is only six bytes.
            set.setIntValue ("image_width", 65536);
            set.setIntValue ("image_height", 65536);
            set.setStringValue ("image_data", StoredImageValue::encodeBlockText ("pixels", 6));
        }
        else
        {
            // The number before the dot is 2^32, one more than an unsigned 32-bit integer holds;
            // cut to 32 bits it would read as 0.
            set.setStringValue ("image_data", "4294967296.AAAAAAAA");
        }
        juce::MemoryOutputStream out;
        out.writeByte (raw ? 1 : 0);
        set.writeToStream (out);
        writeSeed ("StoredImage", raw ? "cap-raw-65536-square" : "cap-block-4g", out.getMemoryBlock());
    }

    writeSeed ("ImageFormats", "cap-png-65535-square", hugePng());
    writeSeed ("ImageFormats", "cap-jpeg-65535-square", hugeJpeg());
    photoSeed ("cap-png-65535-square", hugePng());
    photoSeed ("cap-jpeg-65535-square", hugeJpeg());
    // The side has to fit the 16-bit fields that are patched, which 30000 does.
    photoSeed ("cap-dng-raw-30000-square", dngWithRawSize (30000), true);
}

void resourcePackSeeds()
{
    writeSeed ("ResourcePack", "test-pack", TestResourcePack::create());

    // A second, small pack with both the compressed index and scrambling turned on. Its two items
    // are pictures in different formats, so the target's image read has something to decode in
    // each.
    ResourcePackWriter small;
    small.setCompressedIndex (true);
    small.setScrambled (true);
    small.addItem ("Papers", "paper.png", encoded (samplePicture (4, 4), "PNG"));
    small.addItem ("Papers", "swatch.jra", encoded (samplePicture (2, 3), "JRA"));
    writeSeed ("ResourcePack", "small-scrambled", small.toMemoryBlock());
}
void layerStackSeeds()
{
    // Saves the given layers on top of the photo layer that PhotoStack appends itself, so the
    // stored stack starts with a photo. The stack goes away when the lambda returns, so each call
    // needs layers created for it, and they must not be used afterwards.
    const auto writeStack = [] (const juce::String& name, std::initializer_list<Layer*> layers)
    {
        tessaly::fuzz::PhotoStack stack;
        for (auto* layer : layers)
            stack.manager->appendLayer (layer);
        SxPropertySet stored;
        stack.manager->saveLayers (stored, LayerSaveOptions());
        const auto text = stored.createPlistXml()->toString();
        writeSeed ("LayerStack", name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    writeStack ("background.xml", { new BackgroundLayer() });
    writeStack ("photo-joiner.xml", { new PhotoJoiner() });
    writeStack ("both.xml", { new BackgroundLayer(), new PhotoJoiner() });

    // A puzzle with one masked piece, one cut-out and a conform shape, so every mask form is seeded.
    auto* puzzle = new PuzzlePiecesPro();
    const auto mask = [] (int width, int height)
    {
        auto m = makeSxImage<SxImageAlphaByte> (width, height);
        // The cast wraps the values at 256, so index 7 gives 259 - 256 = 3. As 37 is odd, the
        // values repeat only after 256 pixels, and in these small masks no two pixels are alike.
        for (int i = 0; i < width * height; ++i)
            m->pixels[i] = (juce::uint8) (i * 37);
        return m;
    };
    auto* piece = new PuzzlePiecesPlacement();
    // (8, 6) is the middle of the 16 x 12 photo in PhotoStack.
    piece->center = piece->originalCenter = QuadPoint (8.0f, 6.0f);
    piece->scale = piece->originalScale = QuadPoint (10.0f, 8.0f);
    piece->setPieceMask (mask (6, 5).get());
    piece->update();
    puzzle->tiles.push_back (piece);
    auto* cutout = puzzle->layoutTiles.add (new LayoutPuzzlePiecesPlacement());
    cutout->scale = QuadPoint (5.0f, 4.0f);
    cutout->setShapeMask (mask (4, 3).get());
    puzzle->getPuzzleSettings().setConformShape (mask (3, 3).get());
    // Comes last because the puzzle must be complete before it is appended and saved.
    writeStack ("puzzle.xml", { new BackgroundLayer(), puzzle });
}

/** Exchange requests in every layout of the host table: small, padded rows, one with a mask. */
void exchangeRequestSeeds()
{
    const SxImageRgbaBytes picture (samplePicture (6, 5));
    // Modes 1 and 10 are grey with 8 and 16 bits per sample, 3 and 11 are RGB with 8 and 16. The
    // padding is the number of spare bytes at the end of each pixel row.
    const struct
    {
        const char* name;
        int mode, planes, padding;
        bool mask;
    } layouts[] = { { "grey8-1", 1, 1, 1, false },   { "grey8-2", 1, 2, 0, false },  { "grey16-1", 10, 1, 0, false },
                    { "grey16-2", 10, 2, 3, false }, { "rgb8-3", 3, 3, 2, false },   { "rgb8-4-mask", 3, 4, 0, true },
                    { "rgb8-5", 3, 5, 0, false },    { "rgb16-3", 11, 3, 0, false }, { "rgb16-4-mask", 11, 4, 2, true },
                    { "rgb16-5", 11, 5, 0, false } };

    for (const auto& layout : layouts)
    {
        ExchangeRequest request;
        request.name = "Tessaly Pro";
        auto& h = request.header;
        // The index of the last plane rather than their number: three planes give 2.
        h.inHiPlane = layout.planes - 1;
        h.left = 3, h.top = 2;
        // Right and bottom lie one past the last pixel. The offset of (3, 2) turns the 6 x 5
        // picture into the rectangle 3 to 9 by 2 to 7, so mixing up a position and a size shows.
        h.right = 3 + picture.getWidth(), h.bottom = 2 + picture.getHeight();
        h.imageMode = layout.mode;
        // Modes from 10 up take two bytes per sample. For rgb16-4-mask that is 6 * 4 * 2 + 2 = 50
        // bytes, for grey8-1 it is 6 * 1 * 1 + 1 = 7.
        h.inRowBytes = picture.getWidth() * layout.planes * (layout.mode >= 10 ? 2 : 1) + layout.padding;
        // The size is worked out from the header, so the rectangle, planes and row bytes must be
        // set before this.
        request.pixels.setSize ((size_t) h.getPixelBlockSize(), true);

        if (layout.mask)
        {
            h.haveMask = 1;
            // The mask covers a smaller rectangle inside the picture, one pixel in on each side: 4
            // to 8 by 3 to 6, thus 4 x 3 pixels.
            h.maskLeft = 4, h.maskTop = 3, h.maskRight = h.right - 1, h.maskBottom = h.bottom - 1;
            // One spare byte per row, 5 for a width of 4, so a reader that takes the width as the
            // row step goes wrong.
            h.maskRowBytes = h.maskRight - h.maskLeft + 1;
            request.mask.setSize ((size_t) h.getMaskBlockSize(), false);
            request.mask.fillWith (200);
            request.actionText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<actionData/>";
        }

        // Encoding reads the layout from the request, so the header has to be complete by now; the
        // result replaces the zeroed block. The ExchangeRequest target later compares the size of
        // this block with what it writes back.
        request.pixels = HostPixels::encode (picture, nullptr, request);
        juce::MemoryOutputStream out;
        request.write (out);
        writeSeed ("ExchangeRequest", layout.name, out.getMemoryBlock());
    }
}
/** Settings containers: both forms (plain and compressed bodies, one with a thumbnail) and the legacy
    project form in both wrappers. */
void settingsContainerSeeds()
{
    SxPropertySet set;
    set.setStringValue ("LayerCount", "1");
    set.setStringValue ("ClassName1", "PuzzleLayer");
    set.setStringValue ("doc_WidthDPI", "300");

    juce::MemoryOutputStream shortPlain, shortPacked, full;
    SettingsContainer::writeShortContainer (shortPlain, set, false);
    SettingsContainer::writeShortContainer (shortPacked, set, true);
    const SxImageRgbaBytes picture (samplePicture (6, 5));
    juce::Image thumbnail (juce::Image::RGB, 8, 8, true);
    SettingsContainer::writeFullContainer (full, set, false, thumbnail);
    writeSeed ("SettingsContainer", "ver2-plain", shortPlain.getMemoryBlock());
    writeSeed ("SettingsContainer", "ver2-cprp", shortPacked.getMemoryBlock());
    writeSeed ("SettingsContainer", "ver3-thumbnail", full.getMemoryBlock());

    for (const bool gzip : { false, true })
    {
        juce::MemoryOutputStream block;
        // The picture chunk is a byte, the width and height as 16-bit little-endian numbers and
        // then the pixels at four bytes each. For 6 x 5 that makes 1 + 4 + 120 = 125 bytes before
        // compression.
        block.writeByte (1);
        block.writeShort ((short) picture.getWidth());
        block.writeShort ((short) picture.getHeight());
        block.write (picture.pixels, (size_t) picture.getWidth() * (size_t) picture.getHeight() * 4);

        juce::MemoryOutputStream compressed;
        {
            // Window bits of 15 give a zlib wrapper; adding 16, hence 31, gives a gzip one. The
            // stream sits in its own scope because its destructor finishes the data, and the
            // length written below must count the finished bytes.
            juce::GZIPCompressorOutputStream zip (compressed, 9, gzip ? 31 : 15);
            zip.write (block.getData(), block.getDataSize());
        }

        juce::MemoryOutputStream legacy;
        legacy.writeInt (0);
        const auto text = set.createPlistXml()->toString();
        // The extra byte is the terminating zero of the text, which separates it from the chunk
        // that follows.
        legacy.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        legacy.write ("IMAG", 4);
        // The length is that of the compressed bytes, not of the picture they unpack to.
        legacy.writeInt ((int) compressed.getDataSize());
        legacy << compressed.getMemoryBlock();
        writeSeed ("SettingsContainer", gzip ? "legacy-gzip" : "legacy-zlib", legacy.getMemoryBlock());
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tessaly_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    // Must come first: it sets up the private data folder that the scratch files go to and starts
    // JUCE, which the pictures need.
    tessaly::fuzz::initialise();
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it stands.
    corpusRoot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    propertyStreamSeeds();
    plistSeeds();
    storedImageSeeds();
    imageFormatSeeds();
    photoFileSeeds();
    // The result is kept for the end, so the remaining seeds are written even when a photo seed
    // doesn't decode.
    const bool photoSeedsDecode = decodingPhotoSeeds();
    resourcePackSeeds();
    tessaly::fuzz::registerRealLayers();
    layerStackSeeds();
    capSeeds();
    exchangeRequestSeeds();
    settingsContainerSeeds();
    // 1 tells the caller that at least one checked photo seed failed to decode; wrong usage gives
    // 2.
    return photoSeedsDecode ? 0 : 1;
}
