/*
 * Compares the median filter with two independent answers: a slow count taken from the definition,
 * and OpenCV on a photo. A helper gives the filter a destination with padded rows, checks the
 * padding and returns the pixels alone, so results can be compared whole. The memory budget varies
 * between calls and must not change a single pixel. Extreme sizes and radii follow, then the mask
 * wrapper, which is also run in place.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMedianFilter.h"

#include "harness/TestHarness.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr size_t bytesPerColumn = 1088;

/** The median by its definition: per source pixel, how many window positions clamp onto it, then the
    smallest value whose count at or below exceeds 2r^2 + 2r. */
std::vector<uint8_t> bruteForceMedian (const std::vector<uint8_t>& src, int width, int height, int stride, int channels,
                                       int r)
{
    std::vector<uint8_t> out ((size_t) width * (size_t) height * (size_t) channels);
    auto weights = [r] (int centre, int size)
    {
        // With size 5, centre 0 and r = 2 the positions clamp to 0, 0, 0, 1, 2, which gives the
        // weights 3, 1, 1, 0, 0. Their sum stays 2r + 1.
        std::vector<uint64_t> w ((size_t) size, 0);
        for (int d = -r; d <= r; ++d)
            ++w[(size_t) std::clamp (centre + d, 0, size - 1)];
        return w;
    };
    // The window has 2 * half + 1 positions, so the median is number half + 1 in order: the fifth
    // of nine at r = 1. At r = 32767 there are 4294836225 positions, too many for a signed 32-bit
    // count.
    const uint64_t half = 2 * (uint64_t) r * (uint64_t) r + 2 * (uint64_t) r;
    for (int y = 0; y < height; ++y)
    {
        const auto rows = weights (y, height);
        for (int x = 0; x < width; ++x)
        {
            const auto columns = weights (x, width);
            for (int c = 0; c < channels; ++c)
            {
                // Row weight times column weight is how often the window meets a pixel, so filling
                // the histogram needs no loop over the window itself.
                uint64_t histogram[256] = {};
                for (int j = 0; j < height; ++j)
                    if (rows[(size_t) j] != 0)
                        for (int i = 0; i < width; ++i)
                            histogram[src[(size_t) j * (size_t) stride + (size_t) i * (size_t) channels +
                                          (size_t) c]] += rows[(size_t) j] * columns[(size_t) i];
                uint64_t sum = 0;
                int m = 0;
                // The bins add up to 2 * half + 1, so the sum passes half by bin 255 at the
                // latest.
                while ((sum += histogram[m]) <= half)
                    ++m;
                out[((size_t) y * (size_t) width + (size_t) x) * (size_t) channels + (size_t) c] = (uint8_t) m;
            }
        }
    }
    return out;
}

/** Filters with the given strides and returns the destination's pixels without the padding. */
std::vector<uint8_t> filtered (const std::vector<uint8_t>& src, int width, int height, int srcStride, int channels,
                               int r, size_t budget)
{
    // Five spare bytes per row keep the value 0xab unless the filter writes past a row's last
    // pixel.
    const int dstStride = width * channels + 5;
    std::vector<uint8_t> dst ((size_t) dstStride * (size_t) height, 0xab);
    medianFilter (src.data(), dst.data(), width, height, srcStride, dstStride, r, channels, budget);

    std::vector<uint8_t> packed;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = dst.data() + (size_t) y * (size_t) dstStride;
        packed.insert (packed.end(), row, row + width * channels);
        for (int p = width * channels; p < dstStride; ++p)
            EXPECT_EQ (row[p], 0xab) << "padding written in row " << y;
    }
    return packed;
}

SxImageAlphaByte baboonGrey()
{
    const auto photo = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("baboon.jpg"));
    SxImageAlphaByte grey (photo.getWidth(), photo.getHeight());
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
        {
            const auto c = photo.getPixelAt (x, y);
            // The weights add up to 256, so the shift by 8 keeps white at 255 and the result
            // within a byte.
            grey.pixels[y * grey.width + x] =
                (uint8_t) ((c.getRed() * 77 + c.getGreen() * 150 + c.getBlue() * 29) >> 8);
        }
    return grey;
}
} // namespace

TEST (SxMedianFilter, EqualsBruteForceAcrossStripesChannelsAndStrides)
{
    std::mt19937 rng (77);
    struct Size
    {
        int width, height;
    };
    for (const auto size : { Size { 67, 23 }, Size { 41, 9 }, Size { 5, 30 } })
        for (int channels : { 1, 3 })
            for (int r = 0; r <= 6; ++r)
            {
                // The three padding bytes per row get random values too, so reading them as pixels
                // would disturb the result.
                const int srcStride = size.width * channels + 3;
                std::vector<uint8_t> src ((size_t) srcStride * (size_t) size.height);
                // Few distinct values in places make ties, which only the exact count rule settles.
                for (auto& v : src)
                    v = (uint8_t) (rng() % 4 == 0 ? (rng() % 3) * 100 : rng() & 0xff);

                const auto expected = bruteForceMedian (src, size.width, size.height, srcStride, channels, r);
                // Budgets of 20 to 40 columns are below the widths 67 and 41 but above the widest
                // window, 2 * 6 + 1 = 13 columns.
                const int columnsWorth = 20 + (int) (rng() % 21);
                const auto actual = filtered (src, size.width, size.height, srcStride, channels, r,
                                              (size_t) columnsWorth * bytesPerColumn * (size_t) channels);
                ASSERT_EQ (actual, expected) << size.width << "x" << size.height << ", " << channels
                                             << " channels, r = " << r << ", " << columnsWorth << " columns";
            }
}

TEST (SxMedianFilter, StripeGuardsAndLargeRadii)
{
    std::mt19937 rng (3);
    struct Case
    {
        const char* name;
        int width, height, r;
        size_t budget;
        int oracleRadius;
    };
    // A budget of 1 << 19 bytes is worth 481 columns, more than the widest image here, so those
    // cases turn on size and radius. The others give 3, 0 and 4 columns where the windows span 19,
    // 5 and 7.
    const Case cases[] = {
        { "no wider than 2r", 12, 40, 7, 1 << 19, 7 },
        { "budget below 2r + 1 columns", 90, 12, 9, 3 * bytesPerColumn, 9 },
        { "zero budget", 30, 7, 2, 0, 2 },
        { "radius beyond the image", 7, 5, 100, 1 << 19, 100 },
        { "radius above 32767 is clamped", 3, 2, 40000, 1 << 19, 32767 },
        { "one pixel", 1, 1, 4, 1 << 19, 4 },
        { "one row", 33, 1, 3, 4 * bytesPerColumn, 3 },
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> src ((size_t) c.width * (size_t) c.height);
        for (auto& v : src)
            v = (uint8_t) (rng() & 0xff);
        const auto expected = bruteForceMedian (src, c.width, c.height, c.width, 1, c.oracleRadius);
        EXPECT_EQ (filtered (src, c.width, c.height, c.width, 1, c.r, c.budget), expected) << c.name;
    }

    // Nothing happens below 1 x 1.
    uint8_t untouched[4] = { 1, 2, 3, 4 };
    // The output starts at the third byte, which a width or height of 0 must leave alone.
    medianFilter (untouched, untouched + 2, 0, 2, 1, 1, 1, 1, 1 << 19);
    medianFilter (untouched, untouched + 2, 2, 0, 2, 2, 1, 1, 1 << 19);
    EXPECT_EQ (untouched[2], 3);
}

TEST (SxMedianFilter, SimpleImagesAndOneMaskForBoth)
{
    SxImageAlphaByte constant (40, 30);
    // Edges repeat the nearest pixel. If the outside counted as 0, the corner at r = 5 would have
    // only 36 of 121 positions at 77 and come out black.
    std::fill (constant.pixels, constant.pixels + 40 * 30, 77);
    SxImageAlphaByte out (40, 30);
    medianFilterMask (constant, out, 5);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 40 * 30, [] (uint8_t v) { return v == 77; }));

    SxImageAlphaByte dot (40, 30);
    dot.pixels[15 * 40 + 20] = 255;
    // The dot fills at most one window position, 1 of 9 at r = 1, so it cannot reach the middle of
    // the order.
    for (int r : { 1, 2, 9 })
    {
        SxImageAlphaByte result (40, 30);
        medianFilterMask (dot, result, r);
        EXPECT_TRUE (std::all_of (result.pixels, result.pixels + 40 * 30, [] (uint8_t v) { return v == 0; })) << r;
    }

    SxImageAlphaByte copy (40, 30);
    medianFilterMask (dot, copy, 0);
    EXPECT_EQ (copy.pixels[15 * 40 + 20], 255);

    // In place: the same as into another mask.
    auto photo = baboonGrey();
    SxImageAlphaByte separate (photo.width, photo.height);
    // This must run first, because the in-place call overwrites its source.
    medianFilterMask (photo, separate, 3);
    medianFilterMask (photo, photo, 3);
    EXPECT_TRUE (std::equal (photo.pixels, photo.pixels + photo.width * photo.height, separate.pixels));

    SxImageAlphaByte wrongSize (5, 5);
    medianFilterMask (dot, wrongSize, 1);
    EXPECT_EQ (wrongSize.pixels[0], 0);
}

TEST (SxMedianFilter, EqualsOpenCvOnAPhoto)
{
    const auto grey = baboonGrey();
    // The Mat borrows the pixels without copying them, so grey has to outlive it.
    const cv::Mat source (grey.height, grey.width, CV_8UC1, grey.pixels);
    for (int r : { 1, 3, 14 })
    {
        cv::Mat expected;
        // OpenCV takes the full window width, here 3, 7 and 29, and repeats edge pixels as well.
        cv::medianBlur (source, expected, 2 * r + 1);

        SxImageAlphaByte ours (grey.width, grey.height);
        medianFilterMask (grey, ours, r);
        int differing = 0;
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x)
                differing += ours.pixels[y * grey.width + x] != expected.at<uint8_t> (y, x) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "r = " << r;

        if (r == 14)
            tessaly::test::writeImageForReview (ours.createJuceImage(), "median-baboon-r14.png");
    }
}
