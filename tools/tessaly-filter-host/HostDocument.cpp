/*
 * Moves images between PNG files and the host's document, and reads and writes plain files. On the
 * way in, readPng decodes into samples in the file's range and loadPixels converts them to the
 * document's layout, which setLayout must have fixed beforehand. On the way out, documentToPng
 * converts back and writePng encodes. The libpng calls report errors by longjmp, so the functions
 * around them are arranged to keep owned memory in frames that the jump does not skip. Both
 * writers fill a temporary file first and rename it over the target as the last step.
 */
#include "HostDocument.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace tessaly::filterhost
{

unsigned HostDocument::maxSample() const
{
    unsigned largest = 0;
    if (bytesPerSample == 1)
    {
        for (auto value : pixels)
            largest = std::max<unsigned> (largest, value);
        return largest;
    }
    // Samples are copied out because the byte buffer promises no alignment for uint16. An empty
    // document gives 0.
    for (size_t i = 0; i + 1 < pixels.size(); i += 2)
    {
        uint16_t value;
        std::memcpy (&value, pixels.data() + i, 2);
        largest = std::max<unsigned> (largest, value);
    }
    return largest;
}

namespace
{
    struct Layout
    {
        const char* name;
        int16 mode;
        int planes, bytesPerSample;
    };

    // RGB and RGBA share a mode, so only the plane count tells whether there is alpha.
    constexpr Layout layouts[] = {
        { "grey8", kFilterModeGrey8, 1, 1 }, { "rgb8", kFilterModeRGB8, 3, 1 },
        { "rgba8", kFilterModeRGB8, 4, 1 },  { "grey16", kFilterModeGrey16, 1, 2 },
        { "rgb16", kFilterModeRGB16, 3, 2 }, { "rgba16", kFilterModeRGB16, 4, 2 },
    };

    // Rounded conversions between the file's range and the host's (0..255, 0..32768).
    uint16_t toHost (uint16_t value, int fileDepth, int bytesPerSample)
    {
        const uint32_t fileMax = fileDepth == 16 ? 65535u : 255u;
        const uint32_t hostMax = bytesPerSample == 2 ? 32768u : 255u;
        if (fileMax == hostMax)
            return value;
        // Adding half the divisor rounds to nearest. An 8-bit 128 becomes (128 * 32768 + 127) /
        // 255 = 16448, and 255 becomes exactly 32768. The largest product, 65535 * 32768 plus the
        // half, still fits in 32 bits.
        return (uint16_t) ((value * hostMax + fileMax / 2) / fileMax);
    }

    uint16_t toFile (uint16_t value, int bytesPerSample)
    {
        if (bytesPerSample == 1)
            return value;
        // A 16-bit sample can hold more than 32768, and without the clamp such a value would wrap
        // around when cast back to uint16. In range, 16384 becomes 32768 and 32768 becomes 65535.
        const uint32_t clamped = std::min<uint32_t> (value, 32768u);
        return (uint16_t) ((clamped * 65535u + 16384u) / 32768u);
    }

    // Owns the libpng read structs and carries the error text out of the callback. Its address is
    // given to libpng as the error pointer, so it must outlive the png struct. The destructor
    // copes with null members, which is the state writePng leaves them in.
    struct PngReadState
    {
        png_structp png = nullptr;
        png_infop info = nullptr;
        char message[200] = "";
        ~PngReadState() { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }
    };

    // libpng requires that an error handler does not return, so this saves the message and jumps
    // to the setjmp of the current reader or writer. The text is cut to fit the fixed buffer,
    // which avoids allocating just before a jump.
    void pngError (png_structp png, png_const_charp message)
    {
        auto* state = static_cast<PngReadState*> (png_get_error_ptr (png));
        std::snprintf (state->message, sizeof (state->message), "%s", message);
        png_longjmp (png, 1);
    }

    // Passing an empty handler keeps libpng from printing warnings to stderr; decoding carries on.
    void pngWarning (png_structp, png_const_charp) {}

    struct FileCloser
    {
        void operator() (std::FILE* file) const
        {
            if (file != nullptr)
                std::fclose (file);
        }
    };
    using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

    // The name stays in the target's directory, so the rename does not cross file systems. The
    // process id keeps two running processes from sharing a temporary file.
    std::string temporaryNameFor (const std::string& path) { return path + ".partial-" + std::to_string (::getpid()); }
} // namespace

// The document is left untouched when no name matches. Only the description changes here: pixels
// already loaded are not converted.
bool setLayout (HostDocument& document, const std::string& name)
{
    for (const auto& layout : layouts)
    {
        if (name == layout.name)
        {
            document.imageMode = layout.mode;
            document.planes = layout.planes;
            document.bytesPerSample = layout.bytesPerSample;
            return true;
        }
    }
    return false;
}

std::string layoutForPng (int channels, int bitDepth)
{
    // Grey with alpha maps to plain grey because the table has no two-plane layout, so its alpha
    // is dropped on loading.
    const char* base = channels <= 2 ? "grey" : (channels == 3 ? "rgb" : "rgba");
    return std::string (base) + (bitDepth == 16 ? "16" : "8");
}

namespace
{
    /** Whatever decoding allocates lives here, in the caller's frame, so a longjmp out of libpng
        skips no destructor. */
    struct PngBuffers
    {
        std::vector<uint8_t> raw;
        std::vector<png_bytep> rows;
    };

    /** The libpng calls; any error longjmps back to readPng, so this frame holds only plain values. */
    __attribute__ ((noinline)) bool decodePng (PngReadState& state, std::FILE* file, PngBuffers& buffers,
                                               PngPixels& image, std::string& error)
    {
        png_init_io (state.png, file);
        // readPng has already consumed the 8 signature bytes, and libpng must not look for them
        // again.
        png_set_sig_bytes (state.png, 8);
        png_set_user_limits (state.png, 32767, 32767);
        png_read_info (state.png, state.info);

        const auto width = png_get_image_width (state.png, state.info);
        const auto height = png_get_image_height (state.png, state.info);
        if (width == 0 || height == 0 || width > 32767 || height > 32767)
        {
            error = "image of " + std::to_string (width) + " x " + std::to_string (height) +
                    " pixels: a side must be 1 to 32767 pixels";
            return false;
        }
        png_set_expand (state.png); // palette to RGB, low grey depths to 8 bits, tRNS to alpha
        png_set_interlace_handling (state.png);
        // The depth comes from the header before expansion, so 1, 2 and 4 bit files count as 8.
        const int depth = png_get_bit_depth (state.png, state.info) == 16 ? 16 : 8;
        if (depth == 16)
            png_set_swap (state.png); // samples read straight into native little-endian uint16
        // Applies the transformations requested above. The channel count and row size must be
        // asked for after it: a palette image has 1 channel before and 3 or 4 after.
        png_read_update_info (state.png, state.info);
        const int channels = png_get_channels (state.png, state.info);

        const size_t rowBytes = png_get_rowbytes (state.png, state.info);
        // A filter record addresses a block of at most 2^31 - 1 bytes; a larger document cannot be handed
        // out (and a small file must not make us allocate gigabytes before its data runs out).
        if (rowBytes * height > (size_t) INT32_MAX)
        {
            error = "image of " + std::to_string (width) + " x " + std::to_string (height) + " pixels with " +
                    std::to_string (channels) + " channels is larger than 2 GiB";
            return false;
        }
        try
        {
            // Sized before png_read_image, since the row pointers below point into this block and
            // a later resize would leave them dangling. An RGBA image of 20000 x 20000 needs 1.6
            // billion bytes at 8 bits and passes the limit; at 16 bits it needs 3.2 billion and
            // was rejected.
            buffers.raw.resize (rowBytes * height);
            buffers.rows.resize (height);
            image.samples.resize ((size_t) width * (size_t) channels * height);
        }
        catch (const std::bad_alloc&)
        {
            error = "image too large for memory";
            return false;
        }
        for (png_uint_32 y = 0; y < height; ++y)
            buffers.rows[y] = buffers.raw.data() + (size_t) y * rowBytes;
        png_read_image (state.png, buffers.rows.data());
        // Reads on to the end chunk, so a file that breaks off after its pixel data still fails.
        png_read_end (state.png, nullptr);

        for (size_t i = 0; i < image.samples.size(); ++i)
        {
            if (depth == 16)
                std::memcpy (&image.samples[i], buffers.raw.data() + i * 2, 2);
            else
                image.samples[i] = buffers.raw[i];
        }
        image.width = (int) width;
        image.height = (int) height;
        image.channels = channels;
        image.bitDepth = depth;
        return true;
    }
} // namespace

bool readPng (const std::string& path, PngPixels& image, std::string& error)
{
    FilePtr file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
    {
        error = std::strerror (errno);
        return false;
    }
    png_byte signature[8];
    if (std::fread (signature, 1, 8, file.get()) != 8 || png_sig_cmp (signature, 0, 8) != 0)
    {
        error = "not a PNG file";
        return false;
    }

    // Declared after file, so it is destroyed first and libpng lets go of the stream before it is
    // closed.
    PngReadState state;
    state.png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (state.png == nullptr || (state.info = png_create_info_struct (state.png)) == nullptr)
    {
        error = "out of memory";
        return false;
    }
    // These must be declared before setjmp: a jump back then lands where both are alive, and the
    // early return destroys them normally.
    PngBuffers buffers;
    PngPixels decoded;
    if (setjmp (png_jmpbuf (state.png)))
    {
        error = state.message[0] != 0 ? state.message : "damaged PNG data";
        return false;
    }
    if (! decodePng (state, file.get(), buffers, decoded, error))
        return false;
    // The caller's image changes only after a complete decode, so a failure leaves it as it was.
    image = std::move (decoded);
    return true;
}

// Expects samples to hold width x height x channels values, as readPng leaves them. Colour is
// settled first in the file's range, then each plane is scaled to the host's range and stored.
void loadPixels (HostDocument& document, const PngPixels& image)
{
    document.width = image.width;
    document.height = image.height;
    document.pixels.assign (document.rowBytes() * (size_t) document.height, 0);
    const int colourIn = image.channels <= 2 ? 1 : 3;
    const bool alphaIn = image.channels == 2 || image.channels == 4;
    const int colourOut = document.planes >= 3 ? 3 : 1;
    // Full opacity in the host's range, used when the layout has alpha but the file has none.
    const uint16_t opaque = document.bytesPerSample == 2 ? 32768 : 255;

    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const uint16_t* in = image.samples.data() + ((size_t) y * image.width + x) * image.channels;
            uint16_t out[8] {};
            // Colour to grey is the plain mean of the three channels, rounded down: 10, 20 and 40
            // give 23. The sum is an int, so three 16-bit samples cannot overflow it. Grey to
            // colour repeats the one channel three times.
            if (colourOut == 1)
                out[0] = colourIn == 1 ? in[0] : (uint16_t) ((in[0] + in[1] + in[2]) / 3);
            else
                for (int c = 0; c < 3; ++c)
                    out[c] = in[colourIn == 1 ? 0 : c];
            for (int c = 0; c < colourOut; ++c)
                out[c] = toHost (out[c], image.bitDepth, document.bytesPerSample);
            // The alpha sample follows the colour samples, so its index equals the colour count: 1
            // for grey with alpha, 3 for RGBA.
            for (int c = colourOut; c < document.planes; ++c)
                out[c] = alphaIn ? toHost (in[colourIn], image.bitDepth, document.bytesPerSample) : opaque;

            auto* target = document.pixel (x, y);
            for (int c = 0; c < document.planes; ++c)
            {
                if (document.bytesPerSample == 2)
                    std::memcpy (target + c * 2, &out[c], 2);
                else
                    target[c] = (uint8_t) out[c];
            }
        }
    }
}

PngPixels documentToPng (const HostDocument& document)
{
    PngPixels image;
    image.width = document.width;
    image.height = document.height;
    // A fifth or later plane is not exported, and two planes give grey from the first one.
    image.channels = document.planes >= 4 ? 4 : (document.planes >= 3 ? 3 : 1);
    image.bitDepth = document.bytesPerSample == 2 ? 16 : 8;
    image.samples.resize ((size_t) image.width * image.height * image.channels);
    size_t i = 0;
    for (int y = 0; y < document.height; ++y)
    {
        const uint8_t* row = document.pixels.data() + (size_t) y * document.rowBytes();
        for (int x = 0; x < document.width; ++x)
        {
            // The step uses the document's planes rather than the image's channels, so planes that
            // are not exported are skipped correctly.
            const uint8_t* px = row + (size_t) x * document.planes * document.bytesPerSample;
            for (int c = 0; c < image.channels; ++c)
            {
                uint16_t value = px[c];
                if (document.bytesPerSample == 2)
                    std::memcpy (&value, px + c * 2, 2);
                image.samples[i++] = toFile (value, document.bytesPerSample);
            }
        }
    }
    return image;
}

bool writePng (const std::string& path, const PngPixels& image, std::string& error)
{
    const auto temporary = temporaryNameFor (path);
    bool written = false;
    {
        FilePtr file (std::fopen (temporary.c_str(), "wb"));
        if (file == nullptr)
        {
            error = std::strerror (errno);
            return false;
        }
        PngReadState state; // the same error plumbing; only the write struct differs
        png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
        // Allocated before setjmp, so an encoding error jumps back to a frame where the row still
        // exists and is freed as usual.
        std::vector<uint8_t> row ((size_t) image.width * image.channels * (image.bitDepth / 8));
        if (png != nullptr && info != nullptr && ! setjmp (png_jmpbuf (png)))
        {
            // Indexed by channel count, 1 to 4; the leading 0 only fills the unused slot.
            static constexpr int colourTypes[] = { 0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                                   PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA };
            png_init_io (png, file.get());
            png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, image.bitDepth,
                          colourTypes[image.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                          PNG_FILTER_TYPE_DEFAULT);
            png_write_info (png, info);
            const size_t rowSamples = (size_t) image.width * image.channels;
            for (int y = 0; y < image.height; ++y)
            {
                const uint16_t* in = image.samples.data() + (size_t) y * rowSamples;
                for (size_t i = 0; i < rowSamples; ++i)
                {
                    if (image.bitDepth == 16)
                    {
                        row[i * 2] = (uint8_t) (in[i] >> 8); // PNG stores 16-bit samples big-endian
                        row[i * 2 + 1] = (uint8_t) in[i];
                    }
                    else
                        row[i] = (uint8_t) in[i];
                }
                png_write_row (png, row.data());
            }
            png_write_end (png, nullptr);
            written = true;
        }
        else
            error = state.message[0] != 0 ? state.message : "cannot encode PNG";
        // Runs on success and failure alike, and accepts null when creating the structs failed.
        png_destroy_write_struct (&png, &info);
        if (written && (std::fflush (file.get()) != 0 || std::ferror (file.get()) != 0))
        {
            error = std::strerror (errno);
            written = false;
        }
        // release hands the stream over, so the FilePtr does not close it a second time. Closing
        // by hand is needed because the last buffered bytes can fail here, and the result decides
        // whether the rename may happen. An earlier error text is kept.
        if (std::fclose (file.release()) != 0 && written)
        {
            error = std::strerror (errno);
            written = false;
        }
    }
    // The rename is the point where the target changes. On failure the temporary file is removed,
    // and errno is consulted only if writing had worked, since otherwise the reason is already
    // set.
    if (! written || std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        if (written)
            error = std::strerror (errno);
        std::remove (temporary.c_str());
        return false;
    }
    return true;
}

bool readFileBytes (const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& error)
{
    FilePtr file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
    {
        error = std::strerror (errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread (buffer, 1, sizeof (buffer), file.get())) > 0)
    {
        // Checked before appending, so bytes never grows past the limit; a file of exactly
        // maxBytes is accepted. On failure bytes may hold the part read so far.
        if (bytes.size() + got > maxBytes)
        {
            error = "larger than " + std::to_string (maxBytes) + " bytes";
            return false;
        }
        bytes.insert (bytes.end(), buffer, buffer + got);
    }
    // fread gives 0 both at the end and on an error, so the two are told apart here.
    if (std::ferror (file.get()) != 0)
    {
        error = std::strerror (errno);
        return false;
    }
    return true;
}

bool writeFileAtomically (const std::string& path, const void* data, size_t size, std::string& error)
{
    const auto temporary = temporaryNameFor (path);
    FilePtr file (std::fopen (temporary.c_str(), "wb"));
    if (file == nullptr)
    {
        error = std::strerror (errno);
        return false;
    }
    // The flush brings buffered write errors out before the rename. A size of 0 counts as written
    // and produces an empty file.
    const bool written = std::fwrite (data, 1, size, file.get()) == size && std::fflush (file.get()) == 0;
    // Closed even when writing failed, and before the rename, so the target never takes over a
    // file that is still being filled.
    const bool closed = std::fclose (file.release()) == 0;
    if (! written || ! closed || std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        error = std::strerror (errno);
        std::remove (temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tessaly::filterhost
