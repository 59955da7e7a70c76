// The photo writer at 24 MP (a shared photo scaled up with the project's resampler), each format
// beside a direct call of its library on the same pixels in the same run ("vs_reference"): libjpeg
// at the same quality and coding, libpng at the same level and filter, libtiff LZW, openjp2 with
// the same threads, the two taking turns in each iteration. Both sides encode (the writer's atomic
// store and its fsync are left out; the TIFF and JPEG 2000 references write to a scratch file). The
// message thread's part of a save (the pixel copy) beside a memcpy.

#include "bench/BenchTiming.h"
#include "app/PhotoWriter.h"
#include "imaging/PlatformBitmap.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
SxImageRgbaBytes& photo24MP()
{
    static SxImageRgbaBytes* image = []
    {
        auto* loaded = loadImageFile (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("plant.jpg").getFullPathName());
        loaded->resizeImage (6000, 4000, 1);

        // The scaling leaves column 4 at alpha 254. The references write red, green and blue only,
        // so the writer must see the opaque photo too, or it does the other, transparent job (four
        // channels, the flattening onto white) beside them.
        for (int y = 0; y < loaded->height; ++y)
            for (int x = 0; x < loaded->width; ++x)
                loaded->getRow (y)[x * 4] = 255;

        return loaded;
    }();

    return *image;
}

const PlatformBitmap& bitmap24MP()
{
    static const auto bitmap = PlatformBitmap::copyOf (photo24MP());
    return bitmap;
}

void rgbRow (const PlatformBitmap& b, int y, unsigned char* out)
{
    const auto* in = b.getPixels() + (size_t) y * (size_t) b.getLineStride();

    for (int x = 0; x < b.getWidth(); ++x, in += 4)
    {
        *out++ = in[1];
        *out++ = in[2];
        *out++ = in[3];
    }
}

//==============================================================================
size_t libjpegDirect (const PlatformBitmap& b)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) b.getWidth();
    info.image_height = (JDIMENSION) b.getHeight();
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);
    info.dct_method = JDCT_FLOAT;
    info.optimize_coding = TRUE;
    jpeg_set_quality (&info, 85, TRUE);
    jpeg_start_compress (&info, TRUE);
    std::vector<unsigned char> row ((size_t) b.getWidth() * 3);

    while (info.next_scanline < info.image_height)
    {
        rgbRow (b, (int) info.next_scanline, row.data());
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    free (buffer);
    return size;
}

size_t libpngDirect (const PlatformBitmap& b)
{
    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    png_set_write_fn (
        png, &out,
        [] (png_structp p, png_bytep data, png_size_t length)
        { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
        nullptr);
    png_set_IHDR (png, info, (png_uint_32) b.getWidth(), (png_uint_32) b.getHeight(), 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level (png, 1);
    png_write_info (png, info);
    std::vector<unsigned char> row ((size_t) b.getWidth() * 3);

    for (int y = 0; y < b.getHeight(); ++y)
    {
        rgbRow (b, y, row.data());
        png_write_row (png, row.data());
    }

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return out.getDataSize();
}

size_t libtiffDirect (const PlatformBitmap& b, const juce::File& file)
{
    auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, (uint32_t) b.getWidth());
    TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, (uint32_t) b.getHeight());
    TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize (tiff, 0));
    std::vector<unsigned char> row ((size_t) b.getWidth() * 3);

    for (int y = 0; y < b.getHeight(); ++y)
    {
        rgbRow (b, y, row.data());
        TIFFWriteScanline (tiff, row.data(), (uint32_t) y, 0);
    }

    TIFFClose (tiff);
    return (size_t) file.getSize();
}

size_t openjp2Direct (const PlatformBitmap& b, float psnr, const juce::File& file)
{
    opj_image_cmptparm_t parameters[3] {};

    for (auto& p : parameters)
    {
        p.dx = p.dy = 1;
        p.w = (OPJ_UINT32) b.getWidth();
        p.h = (OPJ_UINT32) b.getHeight();
        p.prec = 8;
    }

    auto* image = opj_image_create (3, parameters, OPJ_CLRSPC_SRGB);
    image->x1 = (OPJ_UINT32) b.getWidth();
    image->y1 = (OPJ_UINT32) b.getHeight();

    for (int y = 0; y < b.getHeight(); ++y)
    {
        const auto* in = b.getPixels() + (size_t) y * (size_t) b.getLineStride();
        const auto offset = (size_t) y * (size_t) b.getWidth();

        for (int x = 0; x < b.getWidth(); ++x, in += 4)
            for (int c = 0; c < 3; ++c)
                image->comps[c].data[offset + (size_t) x] = in[c + 1];
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters (&settings);
    settings.tcp_numlayers = 1;
    settings.irreversible = 1;
    settings.cp_fixed_quality = 1;
    settings.tcp_distoratio[0] = psnr;
    auto* codec = opj_create_compress (OPJ_CODEC_J2K);
    opj_setup_encoder (codec, &settings, image);
    opj_codec_set_threads (codec, (int) std::max (1u, std::thread::hardware_concurrency()));
    auto* stream = opj_stream_create_default_file_stream (file.getFullPathName().toRawUTF8(), OPJ_FALSE);
    opj_start_compress (codec, image, stream);
    opj_encode (codec, stream);
    opj_end_compress (codec, stream);
    opj_stream_destroy (stream);
    opj_destroy_codec (codec);
    opj_image_destroy (image);
    return (size_t) file.getSize();
}

//==============================================================================
/** The writer and its library take turns in every iteration, so a machine that other work slows
    down slows both alike; "vs_reference" is the writer's time over the library's. */
void writeAgainst (benchmark::State& state, PhotoWriter::Format format, const std::function<void()>& reference)
{
    const auto& bitmap = bitmap24MP();
    PhotoWriter::Options options;
    options.format = format;
    options.quality = 0.85f;

    const auto own = [&]
    {
        juce::MemoryBlock bytes;
        const auto result = PhotoWriter::encode (bitmap, options, bytes);
        benchmark::DoNotOptimize (result.wasOk());
        state.counters["MB"] = (double) bytes.getSize() / 1.0e6;
    };

    // Once each first: the libraries' first calls set up tables.
    reference();
    own();

    double ownSeconds = 0, referenceSeconds = 0;

    for (auto _ : state)
    {
        referenceSeconds += bestSecondsOf (reference, 1);
        ownSeconds += bestSecondsOf (own, 1);
    }

    const auto n = (double) std::max<int64_t> (1, state.iterations());
    state.counters["own ms"] = ownSeconds / n * 1.0e3;
    state.counters["reference ms"] = referenceSeconds / n * 1.0e3;
    state.counters["vs_reference"] = ownSeconds / referenceSeconds;
}

juce::File scratch (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

void BM_PhotoWriterJpeg24MP (benchmark::State& state)
{
    writeAgainst (state, PhotoWriter::Format::jpeg, [] { benchmark::DoNotOptimize (libjpegDirect (bitmap24MP())); });
}

void BM_PhotoWriterPng24MP (benchmark::State& state)
{
    writeAgainst (state, PhotoWriter::Format::png, [] { benchmark::DoNotOptimize (libpngDirect (bitmap24MP())); });
}

void BM_PhotoWriterTiff24MP (benchmark::State& state)
{
    const auto file = scratch ("photo-writer-bench-direct.tiff");
    writeAgainst (state, PhotoWriter::Format::tiff,
                  [&] { benchmark::DoNotOptimize (libtiffDirect (bitmap24MP(), file)); });
    file.deleteFile();
}

void BM_PhotoWriterJpeg2000_24MP (benchmark::State& state)
{
    const auto file = scratch ("photo-writer-bench-direct.j2k");
    const float psnr = PhotoWriter::jpeg2000TargetPsnr (0.85f);
    writeAgainst (state, PhotoWriter::Format::jpeg2000,
                  [&] { benchmark::DoNotOptimize (openjp2Direct (bitmap24MP(), psnr, file)); });
    file.deleteFile();
}

/** The message thread's part of a standalone save: the copy handed to the encode thread. */
void BM_SaveMessageThreadCopy24MP (benchmark::State& state)
{
    auto& image = photo24MP();
    const size_t bytes = (size_t) image.width * (size_t) image.height * 4;
    std::vector<unsigned char> destination (bytes);
    const double referenceSeconds = bestSecondsOf (
        [&]
        {
            std::memcpy (destination.data(), image.pixels, bytes);
            benchmark::ClobberMemory();
        },
        10);
    runAgainst (state, referenceSeconds,
                [&]
                {
                    auto copy = PlatformBitmap::copyOf (image);
                    benchmark::DoNotOptimize (copy.getPixels());
                });
}
} // namespace

BENCHMARK (BM_PhotoWriterJpeg24MP)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_PhotoWriterPng24MP)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PhotoWriterTiff24MP)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PhotoWriterJpeg2000_24MP)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_SaveMessageThreadCopy24MP)->Unit (benchmark::kMillisecond)->Iterations (10);
