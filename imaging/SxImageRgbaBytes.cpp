/*
 * Holds the two pixel buffers, four bytes or one byte a pixel, and moves them between memory,
 * framework images, property sets, the old project chunk and swap files. Readers check the stored
 * size against the pixel cap first, then allocate a zeroed buffer and fill it, so the image they
 * return carries a count of 1 that belongs to the caller. Framework images come in two kinds: one
 * copies the pixels premultiplied, the other draws in the buffer itself and holds a reference on
 * it. Converting in place changes the byte layout for good, so anything that needs straight alpha
 * must run before it. Buffers come from calloc and must go back through free.
 */
#include "imaging/SxImageRgbaBytes.h"

#include "imaging/StoredImageValue.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPropertySet.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Shared by all threads, hence atomic. Each SxImageRgbaBytes constructor takes a number, also when
// copying, because the copy constructor delegates to the sized one.
std::atomic<juce::int32> nextImageSerial { 1 };

/** A zeroed buffer for width x height pixels, null when empty; free it with std::free. */
juce::uint8* allocateZeroed (int width, int height, int bytesPerPixel)
{
    // Must come before the casts below: a negative side turned into size_t would become a huge
    // number.
    if (width < 0 || height < 0)
        throw std::bad_alloc();

    // Widened before multiplying: 40000 x 40000 x 4 is 6,400,000,000, which does not fit in an
    // int.
    const auto numBytes = (size_t) width * (size_t) height * (size_t) bytesPerPixel;

    // A 5 x 0 image therefore has a width but null pixels, so code that copies bytes tests the
    // pointer and not the sides.
    if (numBytes == 0)
        return nullptr;

    auto* memory = static_cast<juce::uint8*> (std::calloc (numBytes, 1));

    if (memory == nullptr)
        throw std::bad_alloc();

    return memory;
}

/** Straight alpha, red, green, blue to the framework's premultiplied blue, green, red, alpha; source
    and destination may be the same bytes. */
void premultiplyToFramework (const juce::uint8* source, juce::uint8* destination, size_t numPixels) noexcept
{
    for (size_t i = 0; i < numPixels; ++i, source += 4, destination += 4)
    {
        // All four bytes are read before the first write, because the in-place conversion passes
        // the same address twice and the order is reversed.
        const auto alpha = source[0];
        const auto red = source[1];
        const auto green = source[2];
        const auto blue = source[3];
        const float t = (float) alpha / 255.0f;

        // Fractions are cut, not rounded: blue 200 at alpha 128 gives 100.39, stored as 100. At
        // alpha 255 the factor is exactly 1 and colours pass unchanged; at alpha 0 they all become
        // 0.
        destination[0] = (juce::uint8) (int) ((float) blue * t);
        destination[1] = (juce::uint8) (int) ((float) green * t);
        destination[2] = (juce::uint8) (int) ((float) red * t);
        destination[3] = alpha;
    }
}

// The inverse of premultiplying, in whole numbers; alpha must not be 0. Colour 100 at alpha 128
// gives 25500 / 128 = 199, so a colour that began as 200 returns one lower. The limit of 255
// catches a colour larger than its alpha, such as 100 at alpha 50, which would give 510.
juce::uint8 unpremultiply (juce::uint8 colour, juce::uint8 alpha) noexcept
{
    return (juce::uint8) juce::jmin (255, (int) colour * 255 / (int) alpha);
}

/** Points framework bitmap data at (x, y) of ARGB rows starting at base. */
void describeBitmap (juce::Image::BitmapData& bitmap, juce::uint8* base, int x, int y, int lineStride, int height)
{
    // With 10 pixels a row (stride 40) and 5 rows, pixel (2, 3) is at 8 + 120 = 128, which leaves
    // a size of 200 - 128 = 72 bytes to the buffer's end.
    const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
    bitmap.data = base + offset;
    bitmap.size = (size_t) height * (size_t) lineStride - offset;
    bitmap.pixelFormat = juce::Image::ARGB;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = 4;
}

/** A swap file name that stays inside the product data folder. */
bool isPlainFileName (const juce::String& name)
{
    // An empty name or "." would mean the folder itself. The ".." is looked for anywhere, so a
    // name like "a..b" is refused as well.
    return name.isNotEmpty() && name != "." && ! name.containsChar ('/') && ! name.contains ("..");
}

juce::File swapFileFor (const juce::String& name) { return SxPaths::getProductDataFolder().getChildFile (name); }

/** Reads up to numBytes; returns how many came. */
size_t readUpTo (int fd, void* data, size_t numBytes)
{
    auto* bytes = static_cast<char*> (data);
    size_t done = 0;

    while (done < numBytes)
    {
        // One read may deliver less than asked, and systems limit a single call to about 2^31
        // bytes, so the loop asks for at most 2^30 at a time and continues after what came.
        const auto got = ::read (fd, bytes + done, juce::jmin (numBytes - done, (size_t) 1 << 30));

        // A signal interrupted the call before any byte came; that is no failure, so the read is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;

        // End of file and a real error both stop here. The caller can tell them apart from success
        // only by a count below numBytes.
        if (got <= 0)
            break;

        done += (size_t) got;
    }

    return done;
}

/** The image a decoded block describes: without pixels when a side is missing or below 1, null over
    the pixel cap. */
template <class ImageType>
ImageType* imageFromBlock (juce::InputStream& input, int bytesPerPixel, bool useSwapFlag, bool* exactSize = nullptr)
{
    // Set first so that every early return below reports an inexact block.
    if (exactSize != nullptr)
        *exactSize = false;

    const auto header = StoredImageValue::readBlockHeader (input);

    if (! header.hasWidth || header.width < 1)
        return new ImageType (0, 0);

    if (! header.hasHeight || header.height < 1)
        return new ImageType (header.width, 0);

    // Checked before the allocation, so a few header bytes cannot demand an enormous buffer.
    if (header.getPixelCount() > SxImageRgbaBytes::maxPixelCount)
        return nullptr;

    auto* image = new ImageType (header.width, header.height);
    const auto numPixels = (size_t) header.getPixelCount();
    StoredImageValue::readBlockPixels (input, image->pixels, numPixels * (size_t) bytesPerPixel);

    if (exactSize != nullptr)
    {
        // The stream's position counts the bytes read: the header's 5 and every pixel byte, then nothing.
        juce::uint8 extra;
        *exactSize = input.getPosition() == (juce::int64) (5 + numPixels * (size_t) bytesPerPixel) &&
                     input.read (&extra, 1) <= 0;
    }

    // Reverses each pixel's four bytes: blue, green, red, alpha becomes alpha, red, green, blue.
    // It steps by 4 bytes, so useSwapFlag may be true only for images with 4 bytes a pixel. It
    // runs after the size test, which depends on the stream and not on the byte order.
    if (useSwapFlag && header.swapFlag)
        for (auto* p = image->pixels; p != image->pixels + numPixels * 4; p += 4)
        {
            std::swap (p[0], p[3]);
            std::swap (p[1], p[2]);
        }

    return image;
}

// Shared by both image types. The compressed form is one block with its own header, passed through
// the decompressor to imageFromBlock; the raw form takes the sides from their own keys and the
// bytes from the data key. Failure differs: the compressed form can return null, the raw form
// returns an image that may be empty. In the raw form exactSize stays false.
template <class ImageType>
ImageType* imageFromPropertySet (const SxPropertySet& set, const juce::String& name, bool raw, int bytesPerPixel,
                                 bool* exactSize = nullptr)
{
    if (exactSize != nullptr)
        *exactSize = false;

    if (! raw)
    {
        juce::MemoryBlock block;

        if (! StoredImageValue::readDataBlock (set, name, block))
            return nullptr;

        // The stream reads the block's memory without copying it, so block must outlive both
        // streams; it is declared before them and so destroyed after them.
        juce::MemoryInputStream compressed (block, false);
        juce::GZIPDecompressorInputStream zlib (compressed);
        return imageFromBlock<ImageType> (zlib, bytesPerPixel, bytesPerPixel == 4, exactSize);
    }

    auto width = StoredImageValue::readRawSide (set, name + "_width");
    auto height = StoredImageValue::readRawSide (set, name + "_height");

    // The product is formed in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the cap.
    // Both sides are cleared together so the image is plainly empty.
    if (width < 0 || height < 0 || (juce::int64) width * (juce::int64) height > SxImageRgbaBytes::maxPixelCount)
        width = height = 0;

    const auto text = set.getValue (name + "_data", {});
    juce::MemoryBlock block;

    // Empty text is no error here: it gives a zeroed image of the stored size. Text that is
    // present but cannot be decoded gives 0 x 0.
    if (text.isNotEmpty() && ! StoredImageValue::decodeBlockText (text, block))
        return new ImageType (0, 0);

    auto* image = new ImageType (width, height);
    const auto numBytes = (size_t) width * (size_t) height * (size_t) bytesPerPixel;

    // Data and size are stored separately and may disagree. Surplus bytes are cut, and pixels the
    // data does not reach keep the 0 from the allocation.
    if (image->pixels != nullptr && block.getSize() > 0)
        memcpy (image->pixels, block.getData(), juce::jmin (numBytes, block.getSize()));

    return image;
}
} // namespace

//==============================================================================
SxSmartPtr::~SxSmartPtr()
{
    // Deleted directly while others still hold it: their pointers now dangle.
    jassert (referenceCount.load() <= 1);
}

// Relaxed order is enough, because whoever adds a reference already has access to a live object
// and nothing else is published through the count.
void SxSmartPtr::incRef() noexcept { referenceCount.fetch_add (1, std::memory_order_relaxed); }

// The caller must not touch the object after this call, since it may be gone.
void SxSmartPtr::decRef() noexcept
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order makes other threads' earlier writes to the object visible before it is
    // destroyed.
    if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        delete this;
}

//==============================================================================
SxImageRgbaBytes::SxImageRgbaBytes() : ownsPixels (false), swapFileName (nextImageSerial.fetch_add (1)) {}

// Keeps ownsPixels at its default of true, even when a side is 0 and the pointer is null; freeing
// null does nothing.
SxImageRgbaBytes::SxImageRgbaBytes (int w, int h)
    : pixels (allocateZeroed (w, h, 4)), width (w), height (h), swapFileName (nextImageSerial.fetch_add (1))
{
}

// The sized constructor runs first and zeroes the buffer. The loops rely on that: fully
// transparent pixels and unknown formats are simply not written.
SxImageRgbaBytes::SxImageRgbaBytes (const juce::Image& image) : SxImageRgbaBytes (image.getWidth(), image.getHeight())
{
    if (pixels == nullptr)
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The source step is taken from the framework, because an RGB pixel need not occupy 4 bytes;
    // the destination step is always 4.
    const auto stride = data.pixelStride;

    for (int y = 0; y < height; ++y)
    {
        const auto* source = data.getLinePointer (y);
        auto* dest = getRow (y);

        switch (data.pixelFormat)
        {
            case juce::Image::RGB:
                for (int x = 0; x < width; ++x, source += stride, dest += 4)
                {
                    // The framework's bytes are read as blue, green, red, so the colours are taken
                    // in reverse.
                    dest[0] = 255;
                    dest[1] = source[2];
                    dest[2] = source[1];
                    dest[3] = source[0];
                }
                break;

            case juce::Image::ARGB:
                for (int x = 0; x < width; ++x, source += stride, dest += 4)
                {
                    const auto alpha = source[3];

                    // Opaque pixels skip the division, which would return the same values: c * 255
                    // / 255 is c.
                    if (alpha == 255)
                    {
                        dest[0] = 255;
                        dest[1] = source[2];
                        dest[2] = source[1];
                        dest[3] = source[0];
                    }
                    else if (alpha != 0)
                    {
                        dest[0] = alpha;
                        dest[1] = unpremultiply (source[2], alpha);
                        dest[2] = unpremultiply (source[1], alpha);
                        dest[3] = unpremultiply (source[0], alpha);
                    }
                }
                break;

            case juce::Image::SingleChannel:
                for (int x = 0; x < width; ++x, source += stride, dest += 4)
                {
                    dest[0] = 255;
                    // The single byte becomes the grey level and not the alpha, so a 0 gives
                    // opaque black.
                    dest[1] = dest[2] = dest[3] = source[0];
                }
                break;

            case juce::Image::UnknownFormat:
            default:
                return;
        }
    }
}

// Through the sized constructor the copy gets a count of 1, its own serial name and
// deletesSwapFile off, so it never removes the source's swap file.
SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes& other) : SxImageRgbaBytes (other.width, other.height)
{
    if (pixels != nullptr && other.pixels != nullptr)
        memcpy (pixels, other.pixels, (size_t) width * (size_t) height * 4);
}

SxImageRgbaBytes::~SxImageRgbaBytes()
{
    releasePixels();

    if (deletesSwapFile && swapFileName.isNotEmpty())
        deleteTempFile (swapFileName);
}

SxImageRgbaBytes* SxImageRgbaBytes::clone() const { return new SxImageRgbaBytes (*this); }

// Leaves width and height as they were, so a caller that keeps the object alive must set them too.
// A buffer that is not owned is only forgotten, not freed.
void SxImageRgbaBytes::releasePixels() noexcept
{
    if (ownsPixels)
        std::free (pixels);

    pixels = nullptr;
}

void SxImageRgbaBytes::replacePixels (int newWidth, int newHeight)
{
    // Allocated before the old buffer is released: if this throws, the image keeps its pixels and
    // size.
    auto* fresh = allocateZeroed (newWidth, newHeight, 4);
    releasePixels();
    pixels = fresh;
    width = newWidth;
    height = newHeight;
    ownsPixels = true;
}

//==============================================================================
juce::uint32 SxImageRgbaBytes::getPixel (int x, int y) const noexcept
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;

    // Bytes 80 10 20 30 (hex) in memory give 0x30201080, with alpha in the lowest byte whatever
    // the machine's byte order.
    return juce::ByteOrder::littleEndianInt (getRow (y) + (size_t) x * 4);
}

// No bounds check: rows have no padding, so x equal to width would change the first pixel of the
// next row.
void SxImageRgbaBytes::setPixel (juce::uint32 value, int x, int y) noexcept
{
    auto* p = getRow (y) + (size_t) x * 4;
    p[0] = (juce::uint8) value;
    p[1] = (juce::uint8) (value >> 8);
    p[2] = (juce::uint8) (value >> 16);
    p[3] = (juce::uint8) (value >> 24);
}

void SxImageRgbaBytes::getPixelInto (juce::uint8* destination, int x, int y) const noexcept
{
    // The destination is untouched outside the image, so a caller that may ask there must give it
    // a value beforehand.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;

    memcpy (destination, getRow (y) + (size_t) x * 4, 4);
}

juce::Rectangle<float> SxImageRgbaBytes::getBounds() const noexcept
{
    return { 0.0f, 0.0f, (float) width, (float) height };
}

//==============================================================================
juce::Image SxImageRgbaBytes::createJuceImage() const
{
    if (width < 1 || height < 1)
        return {};

    return juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelData (this)));
}

// Call it once for a given content: a second call would take the blue byte for alpha and scramble
// the pixels. The caller keeps its own reference and must still drop it; the framework image takes
// another.
juce::Image SxImageRgbaBytes::convertToJuceImageInPlace()
{
    if (width < 1 || height < 1 || pixels == nullptr)
        return {};

    premultiplyToFramework (pixels, pixels, (size_t) width * (size_t) height);
    return juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (this)));
}

//==============================================================================
bool SxImageRgbaBytes::saveToPropertySet (SxPropertySet& set, const juce::String& name, bool raw) const
{
    return StoredImageValue::write (set, name, pixels, width, height, 4, raw);
}

SxImageRgbaBytes* SxImageRgbaBytes::createFromPropertySet (const SxPropertySet& set, const juce::String& name, bool raw,
                                                           bool* exactSize)
{
    return imageFromPropertySet<SxImageRgbaBytes> (set, name, raw, 4, exactSize);
}

namespace
{
/** The legacy chunk's compressed data: gzip when it starts with the gzip magic, else zlib. */
SxImageRgbaBytes* readInflatedChunk (juce::InputStream& compressed, bool emptyWithoutSize, bool* exactSize)
{
    // Remembered because looking at the two magic bytes moves the stream, and the decompressor
    // needs them again.
    const auto start = compressed.getPosition();
    juce::uint8 magic[2] {};
    const bool gzip = compressed.read (magic, 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;

    if (! compressed.setPosition (start))
        return nullptr;

    // The decompressor is told not to own the stream, which belongs to the caller.
    juce::GZIPDecompressorInputStream inflated (&compressed, false,
                                                gzip ? juce::GZIPDecompressorInputStream::gzipFormat
                                                     : juce::GZIPDecompressorInputStream::zlibFormat);
    const auto header = StoredImageValue::readBlockHeader (inflated);

    // A chunk behind the "IMAG" marker must have a size, so it gives null here; the bare form
    // accepts a missing size as the empty image.
    if (! header.hasPixels())
        return emptyWithoutSize ? new SxImageRgbaBytes (0, 0) : nullptr;

    if (header.getPixelCount() > SxImageRgbaBytes::maxPixelCount)
        return nullptr;

    auto* image = new SxImageRgbaBytes (header.width, header.height);
    const auto numBytes = (size_t) header.getPixelCount() * 4;
    StoredImageValue::readBlockPixels (inflated, image->pixels, numBytes);

    if (exactSize != nullptr)
    {
        // Exact: the pixels were all there (position counts inflated bytes) and nothing follows.
        juce::uint8 extra;
        *exactSize = inflated.getPosition() == (juce::int64) (5 + numBytes) && inflated.read (&extra, 1) <= 0;
    }

    return image;
}
} // namespace

// Accepts two layouts: the marker "IMAG", a 4-byte little-endian length and the compressed data,
// or the compressed data alone. Without the marker the stream goes back to where it started. The
// result is null when the stream cannot seek, the length is unusable, the data is short or the
// size is over the cap.
SxImageRgbaBytes* SxImageRgbaBytes::readProjectImageChunk (juce::InputStream& input, bool* exactSize)
{
    if (exactSize != nullptr)
        *exactSize = false;

    const auto start = input.getPosition();
    juce::uint8 marker[4];

    if (input.read (marker, 4) == 4 && memcmp (marker, "IMAG", 4) == 0)
    {
        juce::uint8 lengthBytes[4];

        if (input.read (lengthBytes, 4) != 4)
            return nullptr;

        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (lengthBytes);
        const auto remaining = input.getNumBytesRemaining();

        // A length with its top bit set turns negative and is refused. A negative remaining means
        // that the stream does not know its length; the test is then left to the read below.
        if (length <= 0 || (remaining >= 0 && length > remaining))
            return nullptr;

        // Read in pieces rather than trusting the length with one allocation.
        juce::MemoryOutputStream chunk;

        if (chunk.writeFromInputStream (input, length) != length)
            return nullptr;

        // Reads the chunk's memory without a copy, so chunk must stay alive until the inflating is
        // done.
        juce::MemoryInputStream compressed (chunk.getData(), chunk.getDataSize(), false);
        return readInflatedChunk (compressed, false, exactSize);
    }

    if (! input.setPosition (start))
        return nullptr;

    return readInflatedChunk (input, true, exactSize);
}

//==============================================================================
bool SxImageRgbaBytes::writeTempFile (const juce::String& fileName) const
{
    // The swap file keeps each side in 16 bits.
    if (! isPlainFileName (fileName) || width > maxStoredSide || height > maxStoredSide)
        return false;

    const auto target = swapFileFor (fileName);
    juce::uint8 header[4];
    // Width then height, low byte first: 800 x 600 is stored as 20 03 58 02 (hex). The pixels
    // follow in their memory order.
    header[0] = (juce::uint8) (width & 0xff);
    header[1] = (juce::uint8) ((width >> 8) & 0xff);
    header[2] = (juce::uint8) (height & 0xff);
    header[3] = (juce::uint8) ((height >> 8) & 0xff);

    // An image without pixels writes its header alone; readTempFile later refuses such a file
    // because a side is 0.
    const auto numBytes = pixels != nullptr ? (size_t) width * (size_t) height * 4 : 0;

    return SxAtomicFile::writeWithDescriptor (
               target,
               [&] (int fd) {
                   return SxAtomicFile::writeAll (fd, header, sizeof (header)) &&
                          SxAtomicFile::writeAll (fd, pixels, numBytes);
               },
               SxAtomicFile::Access::ownerOnly)
        .wasOk();
}

bool SxImageRgbaBytes::readTempFile (const juce::String& fileName, bool deleteAfterRead)
{
    // The old image is dropped before anything is checked, so every failure leaves 0 x 0. The
    // serial name goes too and is not given back on success.
    releasePixels();
    width = height = 0;
    ownsPixels = true;
    swapFileName = {};
    deletesSwapFile = false;

    if (! isPlainFileName (fileName))
        return false;

    const auto file = swapFileFor (fileName);
    // O_NONBLOCK keeps the open from waiting if the name is a pipe, which the regular-file test
    // then refuses. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info;
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    juce::uint8 header[4];

    ok = ok && readUpTo (fd, header, 4) == 4;
    // Read as signed 16-bit numbers, so a stored side of 32768 or more becomes negative and fails
    // the test below. This matches the limit of 32767 when writing.
    const int w = ok ? (juce::int16) juce::ByteOrder::littleEndianShort (header) : 0;
    const int h = ok ? (juce::int16) juce::ByteOrder::littleEndianShort (header + 2) : 0;
    // The cap still matters with 16-bit sides: 20000 x 20000 is 400,000,000 pixels, above 2^28.
    ok = ok && w > 0 && h > 0 && (juce::int64) w * (juce::int64) h <= maxPixelCount;

    if (ok)
    {
        replacePixels (w, h);
        // One byte is enough to count as success; the rest of the zeroed buffer stays transparent
        // black.
        ok = readUpTo (fd, pixels, (size_t) w * (size_t) h * 4) > 0;

        // No pixel byte came, so the buffer just made is dropped and the image is empty again.
        if (! ok)
            replacePixels (0, 0);
    }

    ::close (fd);

    // Done after the close and only on success, so a file that could not be read remains.
    if (ok && deleteAfterRead)
        file.deleteFile();

    return ok;
}

void SxImageRgbaBytes::deleteTempFile (const juce::String& fileName)
{
    if (isPlainFileName (fileName))
        swapFileFor (fileName).deleteFile();
}

//==============================================================================
SxImageAlphaByte::SxImageAlphaByte() = default;

SxImageAlphaByte::SxImageAlphaByte (int w, int h) : pixels (allocateZeroed (w, h, 1)), width (w), height (h) {}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte& other) : SxImageAlphaByte (other.width, other.height)
{
    if (pixels != nullptr && other.pixels != nullptr)
        memcpy (pixels, other.pixels, (size_t) width * (size_t) height);
}

SxImageAlphaByte::~SxImageAlphaByte() { std::free (pixels); }

SxImageAlphaByte* SxImageAlphaByte::clone() const { return new SxImageAlphaByte (*this); }

// As in the four-byte image, the new buffer is made first, so a failed allocation leaves the old
// mask whole. There is no ownership flag: this type always frees its pixels.
void SxImageAlphaByte::replacePixels (int newWidth, int newHeight)
{
    auto* fresh = allocateZeroed (newWidth, newHeight, 1);
    std::free (pixels);
    pixels = fresh;
    width = newWidth;
    height = newHeight;
}

juce::Image SxImageAlphaByte::createJuceImage() const
{
    if (width < 1 || height < 1)
        return {};

    // Not cleared, since the loops below write every pixel. The software type keeps the pixels in
    // ordinary memory.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = getRow (y);
        auto* dest = data.getLinePointer (y);

        for (int x = 0; x < width; ++x, dest += data.pixelStride)
        {
            dest[0] = dest[1] = dest[2] = source[x];
            // With alpha 255 the premultiplied and straight values are the same, so the bytes need
            // no scaling.
            dest[3] = 255;
        }
    }

    return image;
}

bool SxImageAlphaByte::saveToPropertySet (SxPropertySet& set, const juce::String& name, bool raw) const
{
    return StoredImageValue::write (set, name, pixels, width, height, 1, raw);
}

SxImageAlphaByte* SxImageAlphaByte::createFromPropertySet (const SxPropertySet& set, const juce::String& name, bool raw)
{
    return imageFromPropertySet<SxImageAlphaByte> (set, name, raw, 1);
}

//==============================================================================
ImageRGBAPixelData::ImageRGBAPixelData (const SxImageRgbaBytes* sourceImage)
    : juce::ImagePixelData (juce::Image::ARGB, sourceImage->width, sourceImage->height),
      lineStride (sourceImage->width * 4), source (sourceImage)
{
    // Zeroed so that a source without pixels shows as transparent. At least one row is allocated
    // even when the height is 0.
    imageData.allocate ((size_t) lineStride * (size_t) juce::jmax (height, 1), true);

    if (sourceImage->pixels != nullptr)
        premultiplyToFramework (sourceImage->pixels, imageData, (size_t) width * (size_t) height);
}

ImageRGBAPixelData::ImageRGBAPixelData (const ImageRGBAPixelData& other)
    : juce::ImagePixelData (juce::Image::ARGB, other.width, other.height), lineStride (other.lineStride),
      source (other.source)
{
    const auto numBytes = (size_t) lineStride * (size_t) juce::jmax (height, 1);
    // Not cleared, because the copy fills the whole block. The bytes are already premultiplied and
    // must not be converted again.
    imageData.allocate (numBytes, false);
    memcpy (imageData, other.imageData, numBytes);
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelData::createLowLevelContext()
{
    // Listeners are told before drawing starts, as whoever asks for a context is expected to
    // change the pixels.
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone() { return *new ImageRGBAPixelData (*this); }

std::unique_ptr<juce::ImageType> ImageRGBAPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                               juce::Image::BitmapData::ReadWriteMode mode)
{
    describeBitmap (bitmap, imageData, x, y, lineStride, height);

    // Any mode but readOnly hands out bytes that may be written, so listeners hear of a change
    // when the access begins.
    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* sourceImage)
    : juce::ImagePixelData (juce::Image::ARGB, sourceImage->width, sourceImage->height),
      lineStride (sourceImage->width * 4), source (SxImageRef<SxImageRgbaBytes>::retain (sourceImage))
{
}

// Destroying source drops its reference, which deletes the buffer here if no one else holds it.
ImageRGBAPixelDataNoCopy::~ImageRGBAPixelDataNoCopy() = default;

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataNoCopy::createLowLevelContext()
{
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

// Takes one more reference and converts nothing, since the bytes are already in the framework's
// layout.
juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone() { return *new ImageRGBAPixelDataNoCopy (source.get()); }

std::unique_ptr<juce::ImageType> ImageRGBAPixelDataNoCopy::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelDataNoCopy::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                     juce::Image::BitmapData::ReadWriteMode mode)
{
    // The pointer is fetched from the buffer at each call, while stride and height were fixed at
    // construction. The buffer must therefore keep its size as long as a framework image lies over
    // it.
    describeBitmap (bitmap, source->pixels, x, y, lineStride, height);

    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}
