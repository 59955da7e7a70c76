// The settings container: its two forms, the reading rules, the legacy project form, the preset
// kind rule and the thumbnail.

#include "app/SettingsContainer.h"
#include "imaging/SxJPEGImageFormat.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Writes the low byte first, so 7 becomes 07 00 00 00. The cast to unsigned makes the shift plain
// for negative values too: -5 becomes FB FF FF FF.
void appendInt (Bytes& bytes, juce::int32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((juce::uint8) ((juce::uint32) value >> (8 * i)));
}

// The source must not point into the vector itself, because the insert can move its storage.
// Callers pass separate buffers.
void append (Bytes& bytes, const void* data, size_t size)
{
    bytes.insert (bytes.end(), static_cast<const juce::uint8*> (data), static_cast<const juce::uint8*> (data) + size);
}

void append (Bytes& bytes, const juce::MemoryBlock& block) { append (bytes, block.getData(), block.getSize()); }

// The accented text is given as UTF-8 bytes, so a reader or writer that mishandles non-ASCII
// characters shows up when the properties are compared.
SxPropertySet sampleSet()
{
    SxPropertySet set;
    set.setStringValue ("LayerCount", "2");
    set.setStringValue ("ClassName1", "PuzzleLayer");
    set.setStringValue ("Text", juce::String::fromUTF8 ("d\xc3\xa9j\xc3\xa0 vu"));
    return set;
}

// Gives the body alone, with no tag or header in front. Tests use it both to build containers by
// hand and to work out the sizes and offsets a written container must have.
juce::MemoryBlock bodyOf (const SxPropertySet& set, bool compressed)
{
    juce::MemoryOutputStream out;
    compressed ? set.writeToStreamCompressed (out) : set.writeToStream (out);
    return out.getMemoryBlock();
}

// The form comes back beside the result, because tests check it for failed reads as well as for
// good ones.
juce::Result read (const Bytes& bytes, SxPropertySet& body, SettingsContainer::Form& form)
{
    return SettingsContainer::readContainer (bytes.data(), bytes.size(), body, form);
}

/** width x height ARGB pixels of the legacy block, the block header first. */
juce::MemoryBlock legacyBlock (int width, int height, juce::uint8 seed, int pixelBytesMissing = 0)
{
    // The header takes 5 bytes: one byte, then width and height as little-endian 16-bit values. A
    // 3 x 2 block is therefore 5 + 24 = 29 bytes, with its pixels starting at byte 5.
    juce::MemoryOutputStream out;
    out.writeByte (1);
    out.writeShort ((short) width);
    out.writeShort ((short) height);

    // Clamping at 0 lets a negative side through: 3 x -2 x 4 is -24, so only the header is
    // written. The values count up from the seed, so pixels copied from a wrong offset would not
    // match.
    for (int i = 0; i < juce::jmax (0, width * height * 4 - pixelBytesMissing); ++i)
        out.writeByte ((char) (seed + i));

    return out.getMemoryBlock();
}

juce::MemoryBlock compress (const juce::MemoryBlock& data, bool gzip)
{
    juce::MemoryOutputStream out;
    {
        // For zlib, a window of 15 bits gives the zlib wrapper, and adding 16 to it, hence 31,
        // asks for the gzip wrapper around the same kind of data.
        juce::GZIPCompressorOutputStream zip (out, 6, gzip ? 31 : 15);
        zip.write (data.getData(), data.getSize());
        zip.flush();
    }
    // Read only after the inner scope has ended the compressor, so the block holds the complete
    // stream with its trailer.
    return out.getMemoryBlock();
}

/** int32, the plist text with its NUL, then the image chunk with or without "IMAG" and its count. */
Bytes legacyProject (const SxPropertySet& set, const juce::MemoryBlock& compressedImage, bool marked,
                     const juce::String& textOverride = {})
{
    Bytes bytes;
    appendInt (bytes, 7);
    const auto text = textOverride.isNotEmpty() ? textOverride : set.createPlistXml()->toString();
    // The byte count leaves out the terminator, so the + 1 is what puts the NUL into the file.
    // That NUL is the one thing separating the text from the image data.
    append (bytes, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

    if (marked)
    {
        // Four characters without the string's own NUL. The count after them is the compressed
        // size, not the size of the unpacked pixels.
        append (bytes, "IMAG", 4);
        appendInt (bytes, (juce::int32) compressedImage.getSize());
    }

    append (bytes, compressedImage);
    return bytes;
}
} // namespace

//==============================================================================
TEST (SettingsContainer, FullFormIsWrittenWithTheSeekBackAndReadsBack)
{
    auto set = sampleSet();
    juce::Image thumbnail (juce::Image::ARGB, 400, 400, true);
    thumbnail.clear (thumbnail.getBounds(), juce::Colours::orange);

    for (const bool compressed : { false, true })
    {
        SCOPED_TRACE (compressed ? "compressed" : "plain");
        juce::MemoryOutputStream out;
        ASSERT_TRUE (SettingsContainer::writeFullContainer (out, set, compressed, thumbnail));
        const auto file = out.getMemoryBlock();
        const auto* bytes = static_cast<const juce::uint8*> (file.getData());

        EXPECT_EQ (std::memcmp (bytes, "VER3", 4), 0);
        // Both header fields are little-endian 32-bit values: the thumbnail's offset at byte 4 and
        // its length at byte 8. The offset depends on the body's size, which differs between the
        // plain and the compressed pass.
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 8);
        // The body starts right after the 12 header bytes and the thumbnail right after the body,
        // so a body of 500 bytes puts the thumbnail at 512. The next check makes the thumbnail the
        // last thing in the file.
        EXPECT_EQ (offset, 12 + (juce::int64) bodyOf (set, compressed).getSize());
        EXPECT_EQ (offset + length, (juce::int64) file.getSize());

        SxPropertySet body;
        SettingsContainer::Form form;
        ASSERT_TRUE (SettingsContainer::readContainer (file.getData(), file.getSize(), body, form).wasOk());
        EXPECT_EQ (form, SettingsContainer::Form::fullForm);
        EXPECT_EQ (body.getAllProperties(), const_cast<SxPropertySet&> (set).getAllProperties());

        const auto back = SettingsContainer::readThumbnail (file);
        ASSERT_TRUE (back.isValid());
        EXPECT_EQ (back.getWidth(), 400);
        // Orange has a red value of 255, so the tolerance accepts 251 and up and leaves room for
        // small coding losses.
        EXPECT_NEAR (back.getPixelAt (200, 200).getRed(), 255, 4);
    }
}

TEST (SettingsContainer, ReadingRules)
{
    auto set = sampleSet();
    const auto plain = bodyOf (set, false);
    const auto packed = bodyOf (set, true);

    struct Case
    {
        const char* name;
        Bytes bytes;
        SettingsContainer::Form form;
        bool reads;
    };

    // Builds containers by hand instead of with the writer, so that header fields can be missing
    // or hold values the writer would not produce.
    const auto make = [] (const char* tag, std::initializer_list<juce::int32> ints, const juce::MemoryBlock& body)
    {
        Bytes bytes;
        append (bytes, tag, 4);
        for (auto i : ints)
            appendInt (bytes, i);
        append (bytes, body);
        return bytes;
    };

    // Only the end is cut off here and in the packed copy below. The tags stay whole, which is why
    // both cases still expect a recognised form although the read fails.
    auto truncated = make ("VER2", {}, plain);
    truncated.resize (truncated.size() - 3);
    auto truncatedPacked = make ("VER3", { 0, 0 }, packed);
    truncatedPacked.resize (truncatedPacked.size() / 2);

    // The tag alone decides the form, and with it whether the body starts at byte 4 or 12. The two
    // fields after VER3 must not affect reading the body, so zeros and nonsense both pass. "tag
    // only" is 4 bytes long and ends before the 12-byte header is complete.
    const std::vector<Case> cases {
        { "VER2 body at byte 4", make ("VER2", {}, plain), SettingsContainer::Form::shortForm, true },
        { "VER3 body at byte 12, zero fields", make ("VER3", { 0, 0 }, plain), SettingsContainer::Form::fullForm,
          true },
        { "VER3 body at byte 12, nonsense fields", make ("VER3", { -5, 999999 }, plain),
          SettingsContainer::Form::fullForm, true },
        { "CPRP after VER2", make ("VER2", {}, packed), SettingsContainer::Form::shortForm, true },
        { "CPRP after VER3", make ("VER3", { 1, 2 }, packed), SettingsContainer::Form::fullForm, true },
        { "truncated plain body", truncated, SettingsContainer::Form::shortForm, false },
        { "truncated compressed body", truncatedPacked, SettingsContainer::Form::fullForm, false },
        { "tag only", make ("VER3", {}, {}), SettingsContainer::Form::fullForm, false },
        { "foreign bytes", make ("GIF8", { 1, 2 }, plain), SettingsContainer::Form::other, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxPropertySet body;
        // A property set beforehand reveals a read that clears or partly fills the set before it
        // fails: the count must still be 1 afterwards.
        body.setStringValue ("kept", "1");
        // Left without a value, so readContainer has to set the form on every path exercised here,
        // failures included, before it is compared below.
        SettingsContainer::Form form;
        const auto result = read (c.bytes, body, form);
        EXPECT_EQ (form, c.form);
        EXPECT_EQ (result.wasOk(), c.reads) << result.getErrorMessage();

        if (c.reads)
            EXPECT_EQ (body.getValue ("Text"), set.getValue ("Text"));
        else
            EXPECT_EQ (body.getAllProperties().size(), 1) << "a failed read leaves the set alone";
    }
}

TEST (SettingsContainer, ShortFormIsTheTagAndTheBody)
{
    auto set = sampleSet();
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SettingsContainer::writeShortContainer (out, set, false));
    const auto file = out.getMemoryBlock();
    const auto body = bodyOf (set, false);

    ASSERT_EQ (file.getSize(), 4 + body.getSize());
    EXPECT_EQ (std::memcmp (file.getData(), "VER2", 4), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (file.getData()) + 4, body.getData(), body.getSize()), 0);
    // Short containers have no offset and length fields. The bytes at 4 and 8 belong to the body
    // and must not be taken for a thumbnail's position.
    EXPECT_FALSE (SettingsContainer::readThumbnail (file).isValid());
}

TEST (SettingsContainer, ThumbnailFieldsOutsideTheFileGiveNoThumbnailButTheBodyReads)
{
    auto set = sampleSet();
    juce::Image thumbnail (juce::Image::RGB, 400, 400, true);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SettingsContainer::writeFullContainer (out, set, false, thumbnail));
    const auto good = out.getMemoryBlock();
    // The true offset is kept so that some cases below can pair it with a bad length, leaving just
    // one field wrong.
    const auto offset = (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + 4);

    // In order: a length that runs past the end, a negative offset, an offset inside the file but
    // within the header, a negative length, and two large values. The last two add up to
    // 4294967294, which does not fit in a signed 32-bit integer, so the range check must not rely
    // on a 32-bit sum.
    for (const auto& fields :
         std::vector<std::pair<juce::int32, juce::int32>> { { offset, (juce::int32) good.getSize() },
                                                            { -4, 10 },
                                                            { 0, 10 },
                                                            { offset, -1 },
                                                            { 0x7fffffff, 0x7fffffff } })
    {
        SCOPED_TRACE (juce::String (fields.first) + ", " + juce::String (fields.second));
        Bytes bytes (static_cast<const juce::uint8*> (good.getData()),
                     static_cast<const juce::uint8*> (good.getData()) + good.getSize());
        // Copies in the machine's own byte order, which matches the file's fields on a
        // little-endian machine.
        std::memcpy (bytes.data() + 4, &fields.first, 4);
        std::memcpy (bytes.data() + 8, &fields.second, 4);

        EXPECT_FALSE (SettingsContainer::readThumbnail (juce::MemoryBlock (bytes.data(), bytes.size())).isValid());
        SxPropertySet body;
        SettingsContainer::Form form;
        // Damage to the thumbnail fields costs only the thumbnail. The body is found without them
        // and must still read.
        EXPECT_TRUE (read (bytes, body, form).wasOk());
        EXPECT_EQ (body.getValue ("ClassName1"), "PuzzleLayer");
    }
}

//==============================================================================
TEST (SettingsContainerLegacy, OpensInEitherWrapperWithOrWithoutTheMarker)
{
    auto set = sampleSet();
    const auto block = legacyBlock (3, 2, 10);

    for (const bool gzip : { false, true })
        for (const bool marked : { true, false })
        {
            SCOPED_TRACE (juce::String (gzip ? "gzip" : "zlib") + (marked ? " with IMAG" : " bare"));
            // Nothing tells the reader which of the four combinations it gets. It has to recognise
            // the marker and the wrapper from the bytes themselves.
            const auto bytes = legacyProject (set, compress (block, gzip), marked);
            SxPropertySet body;
            SxImageRef<SxImageRgbaBytes> original;
            const auto result = SettingsContainer::readLegacyProject (bytes.data(), bytes.size(), body, original);
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (body.getAllProperties(), const_cast<SxPropertySet&> (set).getAllProperties());
            // An ASSERT, because the lines below dereference the image and a null one has to end
            // the test here.
            ASSERT_NE (original, nullptr);
            EXPECT_EQ (original->width, 3);
            EXPECT_EQ (original->height, 2);
            // Skips the 5 header bytes and compares 3 x 2 x 4 = 24 pixel bytes, so the pixels must
            // arrive in the order they were stored, with no channels swapped.
            EXPECT_EQ (std::memcmp (original->pixels, static_cast<const char*> (block.getData()) + 5, 24), 0);
        }
}

TEST (SettingsContainerLegacy, BadInputIsRefusedWithAReason)
{
    auto set = sampleSet();
    const auto good = compress (legacyBlock (3, 2, 10), true);
    // The IMAG count still states the full size, so the chunk claims 6 bytes more than the file
    // has. A gzip trailer is 8 bytes long, so the cut falls inside it and the packed pixels
    // themselves are still complete.
    auto cut = legacyProject (set, good, true);
    cut.resize (cut.size() - 6);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };

    // The entries built with legacyProject each spoil one thing and keep the rest good, so a
    // refusal points at that one fault. A 3 x 2 image needs exactly 24 pixel bytes; 23 and 25 are
    // both refused. With zero width, the empty pixel data agrees with the header, so the size
    // itself has to be rejected.
    const std::vector<Case> cases {
        { "text that is not XML", legacyProject (set, good, true, "hello, not xml") },
        { "text with a DOCTYPE",
          legacyProject (set, good, true, "<!DOCTYPE plist [<!ENTITY a \"b\">]><plist><dict/></plist>") },
        { "pixels one short", legacyProject (set, compress (legacyBlock (3, 2, 10, 1), false), false) },
        { "pixels one too many", legacyProject (set,
                                                compress (
                                                    []
                                                    {
                                                        auto b = legacyBlock (3, 2, 10);
                                                        // Appends a single byte after the last pixel, making
                                                        // the unpacked block 30 bytes instead of 29.
                                                        b.append ("x", 1);
                                                        return b;
                                                    }(),
                                                    true),
                                                false) },
        { "zero width", legacyProject (set, compress (legacyBlock (0, 2, 10), false), true) },
        { "negative height", legacyProject (set, compress (legacyBlock (3, -2, 10), false), false) },
        { "truncated chunk", cut },
        { "no NUL after the text",
          []
          {
              Bytes b;
              appendInt (b, 0);
              // The buffer ends right after the 7 characters, so the search for the NUL has to
              // stop at the given size and not run on past it.
              append (b, "<plist>", 7);
              return b;
          }() },
        { "three bytes", Bytes { 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxPropertySet body;
        body.setStringValue ("kept", "1");
        SxImageRef<SxImageRgbaBytes> original;
        const auto result = SettingsContainer::readLegacyProject (c.bytes.data(), c.bytes.size(), body, original);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        // A refused project leaves both outputs as they were: no image is handed over and the set
        // keeps its one earlier property.
        EXPECT_EQ (original, nullptr);
        EXPECT_EQ (body.getAllProperties().size(), 1);
    }
}

//==============================================================================
TEST (SettingsContainerPresets, KindRule)
{
    const auto root = juce::File ("/presets");
    // A .prel file counts in either letter case. A .pre file counts only when its immediate parent
    // folder is named Layer_Presets with exactly that spelling, so a subfolder or a lower-case
    // name does not qualify. Only the last extension matters, as x.prel.pre shows.
    const std::vector<std::pair<juce::File, bool>> cases {
        { root.getChildFile ("x.prel"), true },
        { root.getChildFile ("x.PREL"), true },
        { root.getChildFile ("Layer_Presets/x.pre"), true },
        { root.getChildFile ("layer_presets/x.pre"), false },
        { root.getChildFile ("Layer_Presets/sub/x.pre"), false },
        { root.getChildFile ("x.pre"), false },
        { root.getChildFile ("x.prel.pre"), false },
    };

    for (const auto& [file, layerPreset] : cases)
        EXPECT_EQ (SettingsContainer::isLayerPresetFile (file), layerPreset) << file.getFullPathName();
}

TEST (SettingsContainerPresets, FileFormsAndFilesThatAreNotPresets)
{
    // Picks a name not yet in use, so files left behind by an earlier run that stopped at a failed
    // ASSERT cannot disturb this one.
    const auto folder = tessaly::test::getTemporaryHome().getChildFile ("presets").getNonexistentSibling();
    ASSERT_TRUE (folder.createDirectory());
    auto set = sampleSet();

    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    juce::MemoryOutputStream ver2, ver3;
    SettingsContainer::writeShortContainer (ver2, set, true);
    // An empty image stands for a preset without a thumbnail, and its body must still read.
    SettingsContainer::writeFullContainer (ver3, set, false, {});
    const auto xmlText = set.createPlistXml()->toString();

    const auto ver2File = write ("a.pre", ver2.getMemoryBlock());
    const auto ver3File = write ("b.pre", ver3.getMemoryBlock());
    // Stores exactly the UTF-8 bytes with no NUL at the end, as an ordinary text file would have.
    const auto xmlFile = write ("c.pre", juce::MemoryBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()));
    const auto foreignFile = write ("d.pre", juce::MemoryBlock ("<svg></svg>", 11));
    auto truncatedBytes = ver3.getMemoryBlock();
    // The loss has to reach the body to make the read fail, since a bad thumbnail alone does not.
    // That is why the container written without an image is the one cut short.
    truncatedBytes.setSize (truncatedBytes.getSize() - 5);
    const auto truncatedFile = write ("e.pre", truncatedBytes);
    const auto folderPreset = folder.getChildFile ("f.pre");
    ASSERT_TRUE (folderPreset.createDirectory());
    const auto fifo = folder.getChildFile ("g.pre");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does here. The reader must turn it down before opening it, or the test would hang instead of
    // failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        bool allowXml;
        bool reads;
    };

    // The same XML file appears twice, so only the flag explains the different outcome. The flag
    // concerns plain XML alone: the VER3 container reads with it off.
    for (const auto& c : std::vector<Case> { { ver2File, true, true },
                                             { ver3File, false, true },
                                             { xmlFile, true, true },
                                             { xmlFile, false, false },
                                             { foreignFile, true, false },
                                             { truncatedFile, true, false },
                                             { folderPreset, true, false },
                                             { fifo, true, false },
                                             { folder.getChildFile ("missing.pre"), true, false } })
    {
        SCOPED_TRACE (c.file.getFileName() + (c.allowXml ? " (xml allowed)" : ""));
        SxPropertySet body;
        const auto result = SettingsContainer::readPresetFile (c.file, body, c.allowXml);
        EXPECT_EQ (result.wasOk(), c.reads) << result.getErrorMessage();
        // Checks the set as well as the result, so a failed read that had already stored the
        // layer's class name would be caught.
        EXPECT_EQ (body.getValue ("ClassName1"), c.reads ? "PuzzleLayer" : "");
    }

    folder.deleteRecursively();
}

//==============================================================================
namespace
{
/** Vertical stripes, 10 pixels each, colour by stripe index (red = index, opaque). */
SxImageRgbaBytes stripes (int width, int height)
{
    SxImageRgbaBytes image (width, height);

    // Red holds the column index and green the row index, so both directions of a crop can be
    // checked. Red sits in bits 8 to 15, green in 16 to 23 and alpha in the lowest byte: pixel
    // (250, 30) is 0x000319ff. An index must fit in one byte, which holds for sides up to 2560.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel (0xffu | ((juce::uint32) (x / 10) << 8) | ((juce::uint32) (y / 10) << 16), x, y);

    return image;
}
} // namespace

TEST (SettingsContainerThumbnail, CoversTheSquareWithTheMiddleOfTheRender)
{
    // Wide: the middle 500 columns (250..749) fill the square; tall: the middle 500 rows.
    {
        // The short side sets the scale, 400 / 500 = 0.8, and 250 columns are dropped on each
        // side. Output column 399 falls near 250 + 399 x 1.25 = 748.75, in stripe 74. The
        // tolerance of 1 allows for blending with a neighbouring stripe.
        const auto thumb = SettingsContainer::makeThumbnail (stripes (1000, 500));
        ASSERT_EQ (thumb.getWidth(), 400);
        ASSERT_EQ (thumb.getHeight(), 400);
        EXPECT_NEAR (thumb.getPixelAt (0, 200).getRed(), 25, 1);   // column 250 / 10
        EXPECT_NEAR (thumb.getPixelAt (399, 200).getRed(), 74, 1); // column 749 / 10
        EXPECT_NEAR (thumb.getPixelAt (200, 0).getGreen(), 0, 1);
        EXPECT_NEAR (thumb.getPixelAt (200, 399).getGreen(), 49, 1);
    }
    {
        // The same sums with the axes swapped: now 250 rows go at the top and bottom, while the
        // full width is kept.
        const auto thumb = SettingsContainer::makeThumbnail (stripes (500, 1000));
        EXPECT_NEAR (thumb.getPixelAt (200, 0).getGreen(), 25, 1);
        EXPECT_NEAR (thumb.getPixelAt (200, 399).getGreen(), 74, 1);
        EXPECT_NEAR (thumb.getPixelAt (0, 200).getRed(), 0, 1);
        EXPECT_NEAR (thumb.getPixelAt (399, 200).getRed(), 49, 1);
    }
}

TEST (SettingsContainerThumbnail, TransparencyShowsGreyAndAZeroSideDrawsNothing)
{
    // The left half is never written, and the test relies on it being transparent as constructed.
    SxImageRgbaBytes halfClear (200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x)
            halfClear.setPixel (0xff0000ffu, x, y); // opaque blue on the right half

    juce::MemoryOutputStream jpeg;
    ASSERT_TRUE (SettingsContainer::writeThumbnailJpeg (jpeg, SettingsContainer::makeThumbnail (halfClear)));
    // The stream reads the JPEG's memory without copying it, so that output stream must stay alive
    // and unchanged while decoding.
    juce::MemoryInputStream in (jpeg.getData(), jpeg.getDataSize(), false);
    const auto decoded = SxJPEGImageFormat().decodeImage (in);
    ASSERT_TRUE (decoded.isValid());
    // The 200-pixel image is doubled in size, so column 50 comes from about 25 in the clear half
    // and column 350 from about 175 in the blue one. Both lie well away from the edge at 200,
    // where JPEG coding would mix the colours.
    const auto grey = decoded.getPixelAt (50, 200);
    EXPECT_NEAR (grey.getRed(), 127, 3);
    EXPECT_NEAR (grey.getGreen(), 127, 3);
    EXPECT_NEAR (grey.getBlue(), 127, 3);
    EXPECT_GT (decoded.getPixelAt (350, 200).getBlue(), 240);

    // The JFIF density says 72 dpi: units 1 at byte 13, then 72 and 72 big-endian.
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    // Guards the indexing below, which reads up to byte 17.
    ASSERT_GT (jpeg.getDataSize(), 18u);
    EXPECT_EQ (std::memcmp (bytes + 6, "JFIF", 4), 0);
    EXPECT_EQ (bytes[13], 1);
    EXPECT_EQ ((bytes[14] << 8) | bytes[15], 72);
    EXPECT_EQ ((bytes[16] << 8) | bytes[17], 72);

    // A zero side leaves no scale to compute, since it would mean dividing by zero. The result
    // must still be a usable image, opaque black rather than the grey shown for transparency.
    for (const auto& size : std::vector<std::pair<int, int>> { { 0, 0 }, { 0, 50 }, { 50, 0 } })
    {
        SxImageRgbaBytes empty (size.first, size.second);
        const auto thumb = SettingsContainer::makeThumbnail (empty);
        ASSERT_TRUE (thumb.isValid());
        EXPECT_EQ (thumb.getPixelAt (0, 0), juce::Colours::black);
        // JUCE returns a transparent colour for positions outside an image, so this check also
        // proves that the thumbnail is at least 400 x 400.
        EXPECT_EQ (thumb.getPixelAt (399, 399), juce::Colours::black);
    }
}
