// Writes the seed corpora of the fuzz targets with the program's own writers:
//   tessaly_fuzz_seeds <corpus folder>
// The output is committed under tests/fuzz/corpus; run again after a stored form changes.

#include "FuzzLayers.h"
#include "FuzzSupport.h"

#include "imaging/StoredImageValue.h"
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
juce::File corpusRoot;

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
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 50), (juce::uint8) (x * y * 9),
                                            (juce::uint8) (255 - x * 20)));
    return image;
}

SxPropertySet sampleSet()
{
    SxPropertySet set;
    set.setStringValue ("name", "Tessaly");
    set.setIntValue ("count", -3);
    set.setFloatValue ("amount", 0.25f);
    set.setBoolValue ("on", true);
    set.setStringValue ("unicode", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
    return set;
}

juce::MemoryBlock plainStream (const SxPropertySet& set)
{
    juce::MemoryOutputStream out;
    set.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock compressedStream (const SxPropertySet& set, int extraLayers)
{
    juce::MemoryOutputStream out;
    if (extraLayers == 0)
    {
        set.writeToStreamCompressed (out);
        return out.getMemoryBlock();
    }
    out.writeInt ((int) SxPropertySet::compressedMagic);
    {
        juce::GZIPCompressorOutputStream zlib (out, 6, 15);
        const auto inner = compressedStream (set, extraLayers - 1);
        zlib.write (inner.getData(), inner.getSize());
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
    const auto text = set.createPlistXml()->toString();
    writeSeed ("Plist", "plist.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());

    auto* image = new SxImageRgbaBytes (samplePicture (3, 2));
    set.addImage (image, "thumb");
    image->decRef();
    const auto withImage = set.createPlistXml()->toString();
    writeSeed ("Plist", "plist-image.xml", withImage.toRawUTF8(), withImage.getNumBytesAsUTF8());

    SxPropertySet holder;
    holder.setValue ("value", *set.createPlistXml());
    const auto stored = holder.getValue ("value");
    writeSeed ("Plist", "stored-value.xml", stored.toRawUTF8(), stored.getNumBytesAsUTF8());
}

void storedImageSeeds()
{
    auto* image = new SxImageRgbaBytes (samplePicture (5, 4));
    for (const bool raw : { false, true })
    {
        SxPropertySet set;
        image->saveToPropertySet (set, "image", raw);
        juce::MemoryOutputStream out;
        out.writeByte (raw ? 1 : 0);
        set.writeToStream (out);
        writeSeed ("StoredImage", raw ? "raw" : "compressed", out.getMemoryBlock());
    }

    image->writeTempFile ("seed.swap");
    juce::MemoryBlock swap;
    tessaly::fuzz::scratchFolder().getChildFile ("seed.swap").loadFileAsData (swap);
    writeSeed ("SwapFile", "swap", swap);
    image->decRef();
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
        TIFFClose (tiff);
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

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
    stbi_write_bmp_to_func ([] (void* context, void* data, int size)
                            { static_cast<juce::MemoryOutputStream*> (context)->write (data, (size_t) size); },
                            &out, picture.getWidth(), picture.getHeight(), 3, rgb.data());
    return out.getMemoryBlock();
}

/** PhotoFile inputs start with one byte: odd means a camera raw extension. */
void photoSeed (const juce::String& name, const juce::MemoryBlock& bytes, bool cameraRaw = false)
{
    juce::MemoryBlock seed;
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

/** The PNG chunk checksum (CRC-32 of the chunk type and data). */
juce::uint32 pngCrc (const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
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
    for (const int at : { 16, 20 })
    {
        bytes[at] = bytes[at + 1] = 0;
        bytes[at + 2] = bytes[at + 3] = 0xff;
    }
    const auto crc = pngCrc (bytes + 12, 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));
    return png;
}

juce::MemoryBlock hugeJpeg()
{
    auto jpeg = encoded (samplePicture (6, 5), "JPEG");
    auto* bytes = static_cast<juce::uint8*> (jpeg.getData());
    for (size_t i = 2; i + 9 < jpeg.getSize(); ++i)
    {
        if (bytes[i] == 0xff && (bytes[i + 1] == 0xc0 || bytes[i + 1] == 0xc2))
        {
            for (size_t j = 5; j < 9; ++j)
                bytes[i + j] = 0xff;
            break;
        }
    }
    return jpeg;
}

/** Inputs that declare sizes far over the caps: each must be refused at once, allocating nothing. */
void capSeeds()
{
    juce::MemoryOutputStream pairs;
    pairs.writeInt (2000000000);
    pairs.write ("a\0b\0", 4);
    writeSeed ("PropertyStream", "cap-2g-pairs", pairs.getMemoryBlock());

    for (const bool raw : { false, true })
    {
        SxPropertySet set;
        if (raw)
        {
            set.setIntValue ("image_width", 65536);
            set.setIntValue ("image_height", 65536);
            set.setStringValue ("image_data", StoredImageValue::encodeBlockText ("pixels", 6));
        }
        else
        {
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
}

void resourcePackSeeds()
{
    writeSeed ("ResourcePack", "test-pack", TestResourcePack::create());

    ResourcePackWriter small;
    small.setCompressedIndex (true);
    small.setScrambled (true);
    small.addItem ("Papers", "paper.png", encoded (samplePicture (4, 4), "PNG"));
    small.addItem ("Papers", "swatch.jra", encoded (samplePicture (2, 3), "JRA"));
    writeSeed ("ResourcePack", "small-scrambled", small.toMemoryBlock());
}
void layerStackSeeds()
{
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
        auto* m = new SxImageAlphaByte (width, height);
        for (int i = 0; i < width * height; ++i)
            m->pixels[i] = (juce::uint8) (i * 37);
        return m;
    };
    auto* piece = new PuzzlePiecesPlacement();
    piece->center = piece->originalCenter = QuadPoint (8.0f, 6.0f);
    piece->scale = piece->originalScale = QuadPoint (10.0f, 8.0f);
    auto* pieceMask = mask (6, 5);
    piece->setPieceMask (pieceMask);
    pieceMask->decRef();
    piece->update();
    puzzle->tiles.push_back (piece);
    auto* cutout = puzzle->layoutTiles.add (new LayoutPuzzlePiecesPlacement());
    cutout->scale = QuadPoint (5.0f, 4.0f);
    auto* cutoutMask = mask (4, 3);
    cutout->setShapeMask (cutoutMask);
    cutoutMask->decRef();
    auto* conform = mask (3, 3);
    puzzle->getPuzzleSettings().setConformShape (conform);
    conform->decRef();
    writeStack ("puzzle.xml", { new BackgroundLayer(), puzzle });
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tessaly_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    tessaly::fuzz::initialise();
    corpusRoot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    propertyStreamSeeds();
    plistSeeds();
    storedImageSeeds();
    imageFormatSeeds();
    photoFileSeeds();
    resourcePackSeeds();
    tessaly::fuzz::registerRealLayers();
    layerStackSeeds();
    capSeeds();
    return 0;
}
