/*
 * Reads and writes stored settings, and makes the thumbnail kept beside them. A file is loaded
 * whole into memory, its first four bytes decide the form, and the body is walked to its end
 * before the property reader touches it. Files with neither tag go to the XML or legacy readers
 * instead. Results are built in local objects and handed to the caller after the last check, so a
 * failed read does not leave half-read settings behind. Writing the full form needs a second visit
 * to the header, because the thumbnail's place is known only once the body is out.
 */
#include "app/SettingsContainer.h"

#include "imaging/SxImageLoading.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPlistReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsContainer
{
namespace
{
    // The full header is the tag and two 4-byte integers, the short one the tag alone.
    constexpr size_t fullHeaderBytes = 12;
    constexpr size_t shortHeaderBytes = 4;

    juce::uint32 readUInt32 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }

    //==============================================================================
    /** Walks a property-pair stream without storing it: true when every pair the count announces is
    there whole. A compressed layer is inflated (within the budget) and walked in turn. */
    bool bodyIsComplete (const juce::uint8* data, size_t size, int depth, juce::int64& inflatedBudget)
    {
        // Even a stream without pairs has its 4-byte count.
        if (size < 4)
            return false;

        auto count = readUInt32 (data);

        if (count == SxPropertySet::compressedMagic)
        {
            // Depth starts at 0, so a limit of N lets N nested compressed layers through and
            // refuses the next.
            if (depth >= SxPropertySet::ReadLimits().maxCompressionDepth)
                return false;

            juce::MemoryInputStream compressed (data + 4, size - 4, false);
            juce::GZIPDecompressorInputStream zlib (compressed);
            juce::MemoryOutputStream inflated;
            char buffer[65536];

            for (;;)
            {
                const auto got = zlib.read (buffer, (int) sizeof (buffer));

                if (got <= 0)
                    break;

                // The budget is one running total for all nested layers, whose outputs stay in
                // memory together during the recursion. It is charged before the chunk is stored,
                // so a small input that inflates enormously stops at the limit.
                inflatedBudget -= got;

                if (inflatedBudget < 0)
                    return false;

                inflated.write (buffer, (size_t) got);
            }

            // A stream cut short inflates as far as it goes; the walk below then finds its pairs short.
            return bodyIsComplete (static_cast<const juce::uint8*> (inflated.getData()), inflated.getDataSize(),
                                   depth + 1, inflatedBudget);
        }

        // The reader takes the count unsigned and stops at the end of the data; so does this walk.
        size_t position = 4;

        for (; count > 0; --count)
        {
            // A pair is two NUL-terminated strings. With a count of 1 and the bytes "a", NUL, "b",
            // NUL, position goes 4, 6, 8; without the last NUL the second search fails.
            for (int part = 0; part < 2; ++part)
            {
                // At the end of the data the search length is 0 and finds nothing, so too large a
                // count fails here instead of reading past the buffer.
                const auto* end = static_cast<const juce::uint8*> (std::memchr (data + position, 0, size - position));

                if (end == nullptr)
                    return false;

                position = (size_t) (end - data) + 1;
            }
        }

        // Bytes after the last pair are accepted, as they must be: in the full form the thumbnail
        // follows the body.
        return true;
    }

    juce::Result failure (const juce::String& reason) { return juce::Result::fail (reason); }
} // namespace

//==============================================================================
Form formOf (const void* data, size_t size) noexcept
{
    if (size < 4)
        return Form::other;

    const auto tag = readUInt32 (static_cast<const juce::uint8*> (data));
    return tag == fullTag ? Form::fullForm : tag == shortTag ? Form::shortForm : Form::other;
}

juce::Result readContainer (const void* data, size_t size, SxPropertySet& body, Form& form)
{
    // Set before any failure can return, since readPresetFile uses it to tell an older form from a
    // damaged container.
    form = formOf (data, size);

    if (form == Form::other)
        return failure ("it is not a settings container");

    // The full form's body starts at byte 12 whatever its two integers say.
    const auto start = form == Form::fullForm ? fullHeaderBytes : shortHeaderBytes;

    if (size < start)
        return failure ("the file is truncated");

    const auto* bytes = static_cast<const juce::uint8*> (data) + start;
    auto budget = SxPropertySet::ReadLimits().maxInflatedBytes;

    // Checked first because the reader would stop quietly at the end of short data and leave body
    // partly filled.
    if (! bodyIsComplete (bytes, size - start, 0, budget))
        return failure ("the settings in it are truncated or damaged");

    juce::MemoryInputStream input (bytes, size - start, false);
    body.readFromStream (input);
    return juce::Result::ok();
}

//==============================================================================
bool writeShortContainer (juce::OutputStream& output, const SxPropertySet& body, bool compressed)
{
    if (! output.writeInt ((int) shortTag))
        return false;

    compressed ? body.writeToStreamCompressed (output) : body.writeToStream (output);
    return true;
}

bool writeFullContainer (juce::OutputStream& output, const SxPropertySet& body, bool compressed,
                         const juce::Image& thumbnail)
{
    const auto start = output.getPosition();

    // The zeros hold the place of the offset and length, which are filled in below.
    if (! output.writeInt ((int) fullTag) || ! output.writeInt (0) || ! output.writeInt (0))
        return false;

    compressed ? body.writeToStreamCompressed (output) : body.writeToStream (output);

    const auto thumbnailStart = output.getPosition();

    if (thumbnail.isValid() && ! writeThumbnailJpeg (output, thumbnail))
        return false;

    const auto end = output.getPosition();

    // The offset is absolute in the file, so a container written after other bytes still points right.
    if (thumbnailStart > std::numeric_limits<juce::int32>::max() || ! output.setPosition (start + 4))
        return false;

    // From position 0, a 100-byte body and a 5000-byte JPEG give offset 112 and length 5000.
    // Without a thumbnail the length is 0, which readThumbnail refuses.
    const bool written = output.writeInt ((int) thumbnailStart) && output.writeInt ((int) (end - thumbnailStart));
    // Returns to the end even when the header write failed, so later output does not land on the
    // body.
    return output.setPosition (end) && written;
}

//==============================================================================
juce::Result readFileBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();

    // Non-blocking, so a FIFO cannot hang the open; fstat then refuses it with folders and devices.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return failure (errno == ENOENT ? juce::String ("the file does not exist")
                                        : "it cannot be opened (" + juce::String (std::strerror (errno)) + ")");

    struct stat info;
    juce::String reason;

    // Asks the open descriptor, not the path, so the file checked is the very one read below. The
    // size is looked at only when fstat has filled info.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        reason = "it is not a regular file";
    else if (info.st_size > maxPictureFileBytes)
        reason = "it is too large";

    if (reason.isEmpty())
    {
        // An empty file succeeds with no bytes and is left for the callers to judge.
        bytes.setSize ((size_t) info.st_size, false);
        size_t done = 0;

        while (done < bytes.getSize())
        {
            // A read may deliver less than asked, so it repeats from where the last one stopped.
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

            // A signal interrupted the call before any data came; that is no error and is tried
            // again.
            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (size_t) got;
        }

        // A file that shrank after fstat ends early and fails here; one that grew is read up to
        // the measured size.
        if (done != bytes.getSize())
            reason = "it cannot be read";
    }

    ::close (fd);

    if (reason.isNotEmpty())
    {
        // Drops a partial read, so a failure leaves no bytes to be mistaken for content.
        bytes.reset();
        return failure (reason);
    }

    return juce::Result::ok();
}

juce::Image readThumbnail (const juce::MemoryBlock& fileBytes)
{
    const auto size = (juce::int64) fileBytes.getSize();

    // The tag proves only four bytes, while the two integers below need all twelve.
    if (formOf (fileBytes.getData(), fileBytes.getSize()) != Form::fullForm || size < (juce::int64) fullHeaderBytes)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (fileBytes.getData());
    // Taken as signed, so values from 0x80000000 up turn negative and are refused below; widened
    // to 64 bits, so offset + length cannot overflow.
    const auto offset = (juce::int64) (juce::int32) readUInt32 (bytes + 4);
    const auto length = (juce::int64) (juce::int32) readUInt32 (bytes + 8);

    // In a file of 5112 bytes, offset 112 with length 5000 just fits; length 5001 gives the null
    // image.
    if (offset < (juce::int64) fullHeaderBytes || length <= 0 || offset + length > size)
        return {};

    juce::MemoryInputStream input (bytes + offset, (size_t) length, false);
    SxJPEGImageFormat jpeg;
    return jpeg.decodeImage (input);
}

juce::Image readThumbnail (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return readFileBytes (file, bytes).wasOk() ? readThumbnail (bytes) : juce::Image();
}

//==============================================================================
bool isLayerPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".prel") ||
           file.getParentDirectory().getFileName() == "Layer_Presets";
}

juce::Result readPresetFile (const juce::File& file, SxPropertySet& body, bool allowXml)
{
    juce::MemoryBlock bytes;

    if (auto read = readFileBytes (file, bytes); read.failed())
        return read;

    Form form;
    // Filled in place of body, which is assigned only on success.
    SxPropertySet read;
    auto result = readContainer (bytes.getData(), bytes.getSize(), read, form);

    // Only a file with neither tag is tried as XML. A damaged container keeps its own failure
    // reason.
    if (form == Form::other)
    {
        if (! allowXml)
            return failure ("it is not a layer preset");

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
        const auto xml = SxPlistReader::parse (text);

        if (xml == nullptr || ! xml->hasTagName ("plist"))
            return failure ("it is not a preset file");

        read.restoreFromPlistXml (*xml);
        // Replaces the failure readContainer returned for this form.
        result = juce::Result::ok();
    }

    if (result.wasOk())
        body = read;

    return result;
}

//==============================================================================
juce::Result readLegacyProject (const void* data, size_t size, SxPropertySet& body,
                                SxImageRef<SxImageRgbaBytes>& original)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size < 4)
        return failure ("the file is truncated");

    const auto* textStart = bytes + 4;
    // The search stays inside the buffer; with exactly four bytes its length is 0 and it finds
    // nothing.
    const auto* nul = static_cast<const juce::uint8*> (std::memchr (textStart, 0, size - 4));

    if (nul == nullptr)
        return failure ("it is not a project file");

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (textStart), (int) (nul - textStart));
    const auto xml = SxPlistReader::parse (text);

    if (xml == nullptr || ! xml->hasTagName ("plist"))
        return failure ("it is not a project file");

    // With the NUL at byte 104 the image chunk starts at 105. A NUL in the last byte leaves an
    // empty chunk.
    const auto chunkStart = (size_t) (nul - bytes) + 1;
    juce::MemoryInputStream chunk (bytes + chunkStart, size - chunkStart, false);
    bool exactSize = false;
    auto image = SxImageRef<SxImageRgbaBytes>::adopt (SxImageRgbaBytes::readProjectImageChunk (chunk, &exactSize));

    if (image == nullptr || image->width < 1 || image->height < 1)
        return failure ("its image is missing or damaged");

    // Getting an image back does not prove its data had the right length, so that is checked
    // separately.
    if (! exactSize)
        return failure ("its image is truncated or damaged");

    SxPropertySet read;
    read.restoreFromPlistXml (*xml);
    // Both outputs change only now, so settings and image always come from the same project.
    body = read;
    original = std::move (image);
    return juce::Result::ok();
}

//==============================================================================
juce::Image makeThumbnail (const SxImageRgbaBytes& render)
{
    constexpr float side = (float) thumbnailSide;
    const auto w = render.width;
    const auto h = render.height;

    SxImageRgbaBytes scaled (thumbnailSide, thumbnailSide);
    scaled.fill (0x000000ffu); // opaque black

    PixelRect target (0.0f, 0.0f, (float) w - 1.0f, (float) h - 1.0f);

    // A zero side would mean dividing by zero here.
    if (w != 0 && h != 0)
    {
        const float aspect = (float) w / (float) h;
        // Cover the square: the longer side overflows and is cut equally on both sides.
        const float targetWidth = side / aspect < side ? side * aspect : side;
        const float targetHeight = side / aspect < side ? side : side / aspect;
        // An 800 x 400 render has aspect 2: it is scaled to 800 x 400 with left -200 and top 0, so
        // x runs from -200 to 599 and 200 columns fall off each side. A 400 x 800 one loses 200
        // rows at top and bottom instead.
        const float left = (side - targetWidth) / 2.0f;
        const float top = (side - targetHeight) / 2.0f;
        target = PixelRect (left, top, left + targetWidth - 1.0f, top + targetHeight - 1.0f);
    }

    scaled.resampleRect (render, PixelRect::wholeImage (w, h), target, 3);

    SxImageRgbaBytes thumbnail (thumbnailSide, thumbnailSide);
    // The opaque base leaves no transparency in the result, which JPEG could not store.
    thumbnail.fill (0x7f7f7fffu); // opaque grey 127
    thumbnail.compositeOver (scaled);
    return thumbnail.createJuceImage();
}

bool writeThumbnailJpeg (juce::OutputStream& output, const juce::Image& thumbnail)
{
    // A juce::Image shares its pixel data and properties with its copies, so the resolution is set
    // on a real duplicate and the caller's image stays unchanged.
    auto image = thumbnail.createCopy();
    image.getProperties()->set ("resX", 72);
    image.getProperties()->set ("resY", 72);

    SxJPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);
    return jpeg.writeImageToStream (image, output);
}
} // namespace SettingsContainer
