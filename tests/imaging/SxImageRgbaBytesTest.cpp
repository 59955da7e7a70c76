/*
 * Checks byte layout, ownership and naming of the imaging buffers against exact values. Framework
 * images made from known memory bytes are converted and read back as raw bytes, so channel order
 * and rounding show as they lie in memory. The way back is tested twice, as an independent copy
 * and as an image that shares the buffer and holds a reference to it. The rest covers pixel access
 * beyond the edges, deep copies, reference counts under threads, and serial names, whose first
 * values need a process that has made no image yet.
 */
#include "imaging/SxImageRgbaBytes.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Argb = std::array<juce::uint8, 4>; // alpha, red, green, blue as in the buffer

// Reads the bytes as they lie in memory, without getPixel's bounds check, so x and y must be
// inside the image. After an in-place conversion the same four slots hold blue, green, red and
// alpha.
Argb pixelAt (const SxImageRgbaBytes& image, int x, int y)
{
    Argb p {};
    memcpy (p.data(), image.getRow (y) + x * 4, 4);
    return p;
}

std::vector<juce::uint8> bytesOf (const SxImageRgbaBytes& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height * 4 };
}

/** Framework pixel data of a format no conversion knows. */
class UnknownFormatPixelData : public juce::ImagePixelData
{
public:
    UnknownFormatPixelData (int w, int h) : juce::ImagePixelData (juce::Image::UnknownFormat, w, h)
    {
        // The fill is non-zero so that a conversion which copied these bytes would miss the
        // expected zeros.
        bytes.resize ((size_t) w * (size_t) h * 4, 0x5a);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override { return {}; }
    Ptr clone() override { return *new UnknownFormatPixelData (width, height); }
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode) override
    {
        data.data = bytes.data() + (size_t) (y * width + x) * 4;
        data.size = bytes.size();
        data.pixelFormat = juce::Image::UnknownFormat;
        data.lineStride = width * 4;
        data.pixelStride = 4;
    }

    std::vector<juce::uint8> bytes;
};

/** A framework image of the format whose every pixel holds the given memory bytes. */
juce::Image frameworkImage (juce::Image::PixelFormat format, std::vector<juce::uint8> memoryBytes, int w = 3, int h = 2)
{
    if (format == juce::Image::UnknownFormat)
        return juce::Image (juce::ImagePixelData::Ptr (new UnknownFormatPixelData (w, h)));

    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    // memoryBytes must be as long as one pixel of the format: 4 bytes for ARGB, 3 for RGB, 1 for a
    // single channel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            memcpy (data.getPixelPointer (x, y), memoryBytes.data(), memoryBytes.size());

    return image;
}
} // namespace

//==============================================================================
TEST (SxImageRgbaBytesConversion, FromFrameworkImageFormats)
{
    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        std::vector<juce::uint8> memory; // framework byte order: blue, green, red(, alpha)
        Argb expected;
    };

    // Colour is scaled by 255 / alpha, cut down to a whole number and capped at 255. At alpha 4,
    // red 3 gives 765 / 4 = 191; at alpha 100, blue 200 gives 510, which becomes 255. The expected
    // bytes start with alpha, so they stand in reverse of the ARGB memory bytes.
    const Case cases[] = {
        { "ARGB half alpha is un-premultiplied", juce::Image::ARGB, { 64, 64, 64, 128 }, { 128, 127, 127, 127 } },
        { "ARGB low alpha keeps colour order", juce::Image::ARGB, { 1, 2, 3, 4 }, { 4, 191, 127, 63 } },
        { "ARGB colour above alpha is clamped", juce::Image::ARGB, { 200, 10, 90, 100 }, { 100, 229, 25, 255 } },
        { "ARGB alpha 0 drops colour bytes", juce::Image::ARGB, { 10, 20, 30, 0 }, { 0, 0, 0, 0 } },
        { "ARGB opaque copies", juce::Image::ARGB, { 1, 2, 3, 255 }, { 255, 3, 2, 1 } },
        { "RGB becomes opaque", juce::Image::RGB, { 10, 20, 30 }, { 255, 30, 20, 10 } },
        { "single channel becomes opaque grey", juce::Image::SingleChannel, { 77 }, { 255, 77, 77, 77 } },
        { "another format stays zero", juce::Image::UnknownFormat, {}, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Width 3 pads single-channel and RGB rows, so the line stride is exercised.
        const SxImageRgbaBytes image (frameworkImage (c.format, c.memory));
        ASSERT_EQ (image.width, 3);
        ASSERT_EQ (image.height, 2);

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ (pixelAt (image, x, y), c.expected) << "at " << x << ", " << y;
    }

    // A null framework image becomes an empty buffer. The extra parentheses keep this from being
    // parsed as a function declaration.
    const SxImageRgbaBytes fromNull ((juce::Image()));
    EXPECT_EQ (fromNull.width, 0);
    EXPECT_EQ (fromNull.pixels, nullptr);
}

TEST (SxImageRgbaBytesConversion, CreateJuceImagePremultipliesIntoItsOwnCopy)
{
    SxImageRgbaBytes image (256, 2);

    for (int a = 0; a < 256; ++a)
    {
        // The packed value has alpha in its lowest byte, then red, green and blue upwards, so
        // 0x0000ff00 is red alone.
        image.setPixel (0x0000ff00u | (juce::uint32) a, a, 0); // alpha a, red 255, green 0, blue 0
        image.setPixel (0xffffff00u | (juce::uint32) a, a, 1); // alpha a, every colour 255
    }

    auto framework = image.createJuceImage();
    ASSERT_EQ (framework.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (framework.getWidth(), 256);
    ASSERT_EQ (framework.getHeight(), 2);

    {
        const juce::Image::BitmapData data (framework, juce::Image::BitmapData::readOnly);
        const auto* half = data.getPixelPointer (128, 0);
        EXPECT_EQ ((std::vector<juce::uint8> (half, half + 4)), (std::vector<juce::uint8> { 0, 0, 128, 128 }));

        for (int a = 0; a < 256; ++a)
        {
            // Premultiplying 255 must give alpha itself: a plain shift, (255 * 128) >> 8, would
            // give 127.
            const auto* p = data.getPixelPointer (a, 1);
            EXPECT_TRUE (p[0] == a && p[1] == a && p[2] == a && p[3] == a) << "a channel of 255 at alpha " << a;
        }
    }

    // Drawing on the framework image must leave these bytes alone, which shows that it has its own
    // pixels.
    const auto before = bytesOf (image);
    {
        juce::Graphics g (framework);
        g.fillAll (juce::Colours::green);
    }
    EXPECT_EQ (bytesOf (image), before);
    EXPECT_EQ (framework.getPixelAt (3, 1), juce::Colours::green);

    // A clone of the framework image is a copy of the copy, even once the buffer is gone.
    auto* temporary = image.clone();
    auto fromTemporary = temporary->createJuceImage();
    temporary->decRef();
    auto copy = fromTemporary.createCopy();
    EXPECT_EQ (copy.getPixelAt (128, 0).getARGB(), fromTemporary.getPixelAt (128, 0).getARGB());

    EXPECT_TRUE (SxImageRgbaBytes().createJuceImage().isNull());
    EXPECT_TRUE (SxImageRgbaBytes (4, 0).createJuceImage().isNull());
}

TEST (SxImageRgbaBytesConversion, InPlaceImageSharesTheBufferAndKeepsItAlive)
{
    // On the heap because the last decRef deletes the object, and here the framework image
    // outlives the creator's reference.
    auto* image = new SxImageRgbaBytes (4, 3);
    image->setPixel (0x4080ff80u, 1, 1); // alpha 128, red 255, green 128, blue 64
    image->setPixel (0xffffffffu, 2, 2);

    // The bytes are rewritten where they lie, and the returned image takes a second reference to
    // the buffer.
    auto framework = image->convertToJuceImageInPlace();
    ASSERT_TRUE (framework.isValid());
    EXPECT_EQ (image->getReferenceCount(), 2);

    // The bytes now hold the framework's layout: blue, green, red premultiplied, then alpha.
    EXPECT_EQ (pixelAt (*image, 1, 1), (Argb { 32, 64, 128, 128 }));
    EXPECT_EQ (pixelAt (*image, 2, 2), (Argb { 255, 255, 255, 255 }));

    // From here on the raw pointer stays valid only through the reference that framework holds.
    image->decRef(); // the creator lets go; the framework image still holds the buffer

    {
        juce::Graphics g (framework);
        g.setColour (juce::Colours::blue);
        g.fillRect (0, 0, 1, 1);
    }
    EXPECT_EQ (pixelAt (*image, 0, 0), (Argb { 255, 0, 0, 255 }));

    // createCopy adds a reference to the same buffer instead of copying pixels, so a write through
    // shared shows in both image and framework.
    auto shared = framework.createCopy();
    {
        juce::Image::BitmapData data (shared, juce::Image::BitmapData::writeOnly);
        auto* p = data.getPixelPointer (3, 0);
        p[1] = 99;
        p[3] = 255;
    }
    EXPECT_EQ (pixelAt (*image, 3, 0), (Argb { 0, 99, 0, 255 }));
    EXPECT_EQ (framework.getPixelAt (3, 0).getGreen(), 99);
    EXPECT_EQ (image->getReferenceCount(), 2); // the framework image and its clone
}

//==============================================================================
TEST (SxImageRgbaBytesPixels, AccessInsideAndOutside)
{
    SxImageRgbaBytes image (3, 2);
    image.setPixel (0x0000ffffu, 2, 1); // opaque red
    EXPECT_EQ (pixelAt (image, 2, 1), (Argb { 255, 255, 0, 0 }));
    EXPECT_EQ (image.getPixel (2, 1), 0x0000ffffu);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 3.0f, 2.0f));

    const std::pair<int, int> outside[] = { { -1, 0 }, { 3, 0 }, { 0, -1 }, { 0, 2 } };

    for (auto [x, y] : outside)
    {
        SCOPED_TRACE (testing::Message() << x << ", " << y);
        // With white at the nearest pixel inside, a read that clamped its coordinates would return
        // 0xffffffff: (3, 0) would land on (2, 0).
        image.setPixel (0xffffffffu, juce::jlimit (0, 2, x), juce::jlimit (0, 1, y)); // the neighbour inside
        EXPECT_EQ (image.getPixel (x, y), 0u);
        juce::uint8 destination[4] = { 1, 2, 3, 4 };
        // Outside the image getPixel returns 0, but getPixelInto writes nothing, so the caller's
        // bytes stay as they were.
        image.getPixelInto (destination, x, y);
        EXPECT_EQ ((std::vector<juce::uint8> (destination, destination + 4)),
                   (std::vector<juce::uint8> { 1, 2, 3, 4 }));
    }

    juce::uint8 destination[4] = {};
    // The loop did not touch (2, 1), so it still holds opaque red; its alpha goes into the first
    // byte.
    image.getPixelInto (destination, 2, 1);
    EXPECT_EQ (destination[0], 255);
}

TEST (SxImageRgbaBytesPixels, CopiesAreDeepAndEmptyImagesOwnNothing)
{
    SxImageRgbaBytes original (2, 2);
    original.setPixel (0x11223344u, 1, 1);
    auto* copy = original.clone();
    EXPECT_EQ (copy->getReferenceCount(), 1);
    EXPECT_NE (copy->pixels, original.pixels);
    EXPECT_EQ (bytesOf (*copy), bytesOf (original));
    // A clone copies the pixels but gets a name of its own.
    EXPECT_NE (copy->swapFileName, original.swapFileName);
    copy->setPixel (0, 1, 1);
    EXPECT_EQ (original.getPixel (1, 1), 0x11223344u);
    copy->decRef();

    const SxImageRgbaBytes empty;
    EXPECT_FALSE (empty.ownsPixels);
    EXPECT_EQ (empty.pixels, nullptr);
    EXPECT_EQ (empty.width, 0);

    // A negative side is refused with bad_alloc, while a side of 0 is accepted, as the 4 x 0 image
    // above shows.
    EXPECT_THROW (SxImageRgbaBytes (-1, 4), std::bad_alloc);
    EXPECT_THROW (SxImageAlphaByte (4, -1), std::bad_alloc);
}

TEST (SxImageAlphaByteConversion, CreateJuceImageIsOpaqueGrey)
{
    SxImageAlphaByte mask (3, 2);
    for (int i = 0; i < 6; ++i)
        mask.pixels[i] = (juce::uint8) (i * 50);

    const auto image = mask.createJuceImage();
    ASSERT_EQ (image.getFormat(), juce::Image::ARGB);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const auto v = (juce::uint8) ((y * 3 + x) * 50);
            EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (v, v, v, (juce::uint8) 255));
        }

    auto* copy = mask.clone();
    EXPECT_EQ (copy->pixels[5], 250);
    copy->decRef();
}

//==============================================================================
namespace
{
// The counter is atomic because the destructor runs on whichever thread drops the last reference.
struct CountedBuffer : SxSmartPtr
{
    explicit CountedBuffer (std::atomic<int>& d) : deletions (d) {}
    ~CountedBuffer() override { ++deletions; }
    std::atomic<int>& deletions;
};
} // namespace

TEST (SxSmartPtrCounting, LastDecRefDeletes)
{
    std::atomic<int> deletions { 0 };
    auto* buffer = new CountedBuffer (deletions);
    EXPECT_EQ (buffer->getReferenceCount(), 1);
    buffer->incRef();
    buffer->decRef();
    EXPECT_EQ (deletions, 0);
    EXPECT_EQ (buffer->getReferenceCount(), 1);
    buffer->decRef();
    EXPECT_EQ (deletions, 1);
}

TEST (SxSmartPtrCounting, ThreadsTakingAndDroppingReferencesDeleteOnce)
{
    constexpr int numThreads = 8;
    std::atomic<int> deletions { 0 };
    auto* buffer = new CountedBuffer (deletions);

    // Taken before a thread starts, so the count is 9 and cannot reach 0 while a thread has still
    // to begin.
    for (int i = 0; i < numThreads; ++i)
        buffer->incRef(); // one for each thread, released as its last act

    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [buffer]
            {
                for (int k = 0; k < 20000; ++k)
                {
                    // The thread's own reference keeps the count at 1 or more through this loop,
                    // even after the creator has let go.
                    buffer->incRef();
                    buffer->decRef();
                }

                buffer->decRef();
            });

    buffer->decRef(); // the creator's own reference, while the threads still run

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (deletions, 1);
}

TEST (SxImageRgbaBytesSerial, FirstImageOfARunIsNamedOne)
{
    // A fresh process: this test's program has made images before.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child process runs the program anew, so numbering starts over, and the empty image uses
    // up number 1. _Exit skips exit handlers, so the cleanup is called by hand before it. The
    // pattern alone would also match "serials 1,20"; the exit code demands the exact names.
    EXPECT_EXIT (
        {
            const SxImageRgbaBytes first;
            const SxImageRgbaBytes second (2, 2);
            const auto names = first.swapFileName + "," + second.swapFileName;
            std::fprintf (stderr, "serials %s\n", names.toRawUTF8());
            tessaly::test::cleanUpEnvironment();
            std::_Exit (names == "1,2" ? 0 : 1);
        },
        testing::ExitedWithCode (0), "serials 1,2");
}

TEST (SxImageRgbaBytesSerial, ThreadsConstructingImagesGetUniqueNames)
{
    constexpr int numThreads = 8, perThread = 10000;
    std::vector<std::vector<juce::String>> names (numThreads);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [&names, i]
            {
                // Each thread fills just its own list, and the outer vector has its full size
                // beforehand, so no lock is needed.
                names[(size_t) i].reserve (perThread);

                for (int k = 0; k < perThread; ++k)
                {
                    const SxImageRgbaBytes image (1, 1);
                    names[(size_t) i].push_back (image.swapFileName);
                }
            });

    for (auto& t : threads)
        t.join();

    std::set<juce::String> unique;
    for (const auto& list : names)
        unique.insert (list.begin(), list.end());

    // The set drops duplicates, so one repeated name would make it smaller than 80000, even if the
    // first owner was already destroyed.
    EXPECT_EQ (unique.size(), (size_t) numThreads * perThread);
}
