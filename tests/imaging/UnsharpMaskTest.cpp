// The unsharp mask: kernel and box widths, the line passes, the row and column copies.

#include "PixelTestUtil.h"

#include "imaging/UnsharpMask.h"

#include <limits>

using namespace pixeltest;

namespace
{
// Only the red of the middle pixel stands out. Green, blue and alpha are uniform, so sharpening
// must leave them alone.
std::unique_ptr<SxImageRgbaBytes> spotImage()
{
    return makeImage (15, 15, [] (int x, int y) { return argb (255, x == 7 && y == 7 ? 200u : 100u, 60, 30); });
}

// Writes each value four times, once per channel, because the line passes work on four-byte
// pixels.
std::vector<uint8_t> lineOf (std::initializer_list<int> values)
{
    std::vector<uint8_t> line;
    for (int v : values)
        for (int c = 0; c < 4; ++c)
            line.push_back ((uint8_t) v);
    return line;
}

// Reads every fourth byte, which undoes lineOf for the first channel.
std::vector<int> channel0 (const std::vector<uint8_t>& line)
{
    std::vector<int> values;
    for (size_t i = 0; i < line.size(); i += 4)
        values.push_back (line[i]);
    return values;
}
} // namespace

TEST (UnsharpMask, KernelAndBoxWidths)
{
    // The cast widens a float, which is not the same number as the double 0.65, so the kernel is
    // built from the float's value. The seven weights are symmetric and add up to 1 within
    // rounding.
    const auto kernel = buildUnsharpKernel ((double) 0.65f);
    const double expected[] = { 0.043224, 0.122173, 0.209224, 0.250757, 0.209224, 0.122173, 0.043224 };
    ASSERT_EQ (kernel.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR (kernel[i], expected[i], 5e-7) << i;

    // The widths grow by about 1.88 per unit of sigma and are rounded: 18.8 gives 19, 20.7 gives
    // 21 and 19.7 gives 20. Both odd and even widths therefore occur.
    EXPECT_EQ (unsharpBoxWidth (10.0), 19);
    EXPECT_EQ (unsharpBoxWidth (11.0), 21);
    EXPECT_EQ (unsharpBoxWidth (10.5), 20);
    // The cap keeps a huge stored sigma bounded.
    EXPECT_EQ (unsharpBoxWidth (1e300), unsharpBoxWidth (maxUnsharpSigma));
    // A huge negative sigma must not lead to a huge allocation either.
    EXPECT_LE (buildUnsharpKernel (-1e300).size(), (size_t) (4 * maxUnsharpSigma + 8));
}

TEST (UnsharpMask, BoxPassesOddAndEvenWidths)
{
    const auto line = lineOf ({ 0, 90, 0, 0, 30 });
    std::vector<uint8_t> out (line.size(), 77);
    // Each output is the mean of the window's pixels that lie on the line. Width 3 gives (0 + 90)
    // / 2 = 45 at the left end, 90 / 3 = 30 next to it and (0 + 30) / 2 = 15 at the right end.
    boxBlurLine (3, 0, line.data(), out.data(), 5);
    EXPECT_EQ (channel0 (out), (std::vector<int> { 45, 30, 30, 10, 15 }));
    // An even width has no middle, so the third-from-left choice is made by the second argument:
    // -1 averages a pixel with its right neighbour, and 1 below averages it with its left one.
    boxBlurLine (2, -1, line.data(), out.data(), 5);
    EXPECT_EQ (channel0 (out), (std::vector<int> { 45, 45, 0, 15, 30 }));
    boxBlurLine (2, 1, line.data(), out.data(), 5);
    EXPECT_EQ (channel0 (out), (std::vector<int> { 0, 45, 45, 0, 15 }));

    std::vector<uint8_t> untouched (line.size(), 77);
    // An even width with offset 0 names no side, and the output keeps its 77s.
    boxBlurLine (2, 0, line.data(), untouched.data(), 5);
    EXPECT_EQ (channel0 (untouched), (std::vector<int> { 77, 77, 77, 77, 77 }));
}

TEST (UnsharpMask, ShortLinesAreNormalisedByTheEntriesOnThem)
{
    const auto kernel = buildUnsharpKernel ((double) 0.65f);
    const auto line = lineOf ({ 100, 200, 50 });
    std::vector<uint8_t> out (line.size());
    // The kernel is longer than the line. Only the weights that land on a pixel are used, and
    // their sum divides the result: the first pixel is 73.03 / 0.582 = 125.4, which rounds to 125.
    // Without that division the ends would darken.
    convolveLine (kernel.data(), 7, line.data(), out.data(), 3);
    const auto& k = kernel;
    const int first = (int) ((100 * k[3] + 200 * k[4] + 50 * k[5]) / (k[3] + k[4] + k[5]) + 0.5);
    const int middle = (int) ((100 * k[2] + 200 * k[3] + 50 * k[4]) / (k[2] + k[3] + k[4]) + 0.5);
    EXPECT_EQ (channel0 (out),
               (std::vector<int> { first, middle,
                                   (int) ((100 * k[1] + 200 * k[2] + 50 * k[3]) / (k[1] + k[2] + k[3]) + 0.5) }));

    // A constant line must stay constant up to both ends, which holds only if each pixel is
    // divided by the weights it really used.
    const auto flat = lineOf ({ 90, 90, 90, 90, 90, 90, 90, 90, 90, 90 });
    std::vector<uint8_t> flatOut (flat.size());
    convolveLine (kernel.data(), 7, flat.data(), flatOut.data(), 10);
    EXPECT_EQ (flatOut, flat);
}

TEST (UnsharpMask, SharpensASpot)
{
    auto image = spotImage();
    SxImageRgbaBytes sharpened (15, 15);
    // The difference from the blur is scaled by the amount and added. In the middle 200 + 0.65 x
    // 94 = 261, which is clamped to 255. Beside it 100 - 0.65 x 5 = 96.75, which is cut to 96.
    unsharpMask (sharpened, *image, (double) 0.65f, (double) 0.65f);
    // The middle blurs to 106 and is pushed past 255; its right neighbour blurs to 105 and drops to 96.
    EXPECT_EQ (redOf (sharpened.getPixel (7, 7)), 255u);
    EXPECT_EQ (redOf (sharpened.getPixel (8, 7)), 96u);
    // The seven-entry kernel reaches three pixels each way, so this pixel never sees the spot.
    EXPECT_EQ (redOf (sharpened.getPixel (1, 13)), 100u);
    EXPECT_EQ (greenOf (sharpened.getPixel (7, 7)), 60u);
    EXPECT_EQ (alphaOf (sharpened.getPixel (7, 7)), 255u);

    // In place gives the same bytes.
    SxImageRgbaBytes inPlace (*image);
    // Source and target are the same object here, so blurring must not pick up pixels that are
    // already sharpened.
    unsharpMask (inPlace, inPlace, (double) 0.65f, (double) 0.65f);
    EXPECT_TRUE (samePixels (inPlace, sharpened));
}

TEST (UnsharpMask, IdentityCasesAndBadInput)
{
    auto image = spotImage();
    auto uniform = solidImage (9, 30, argb (200, 10, 128, 250));
    // The values cover small kernels as well as odd and even box widths: 10.0 gives 19 and 10.5
    // gives 20.
    for (double sigma : { 0.65, 3.0, 10.0, 10.5, 25.0 })
    {
        SxImageRgbaBytes out (15, 15);
        unsharpMask (out, *image, sigma, 0.0);
        EXPECT_TRUE (samePixels (out, *image)) << "amount 0, sigma " << sigma;
        SxImageRgbaBytes flat (*uniform);
        // A uniform image equals its own blur, so even an amount of 2.5 has no difference to
        // enlarge.
        unsharpMask (flat, flat, sigma, 2.5);
        EXPECT_TRUE (samePixels (flat, *uniform)) << "uniform, sigma " << sigma;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [sigma, amount] : { std::pair { nan, 0.65 }, std::pair { 0.65, inf }, std::pair { -inf, 1.0 } })
    {
        SxImageRgbaBytes out (15, 15);
        // A sigma or amount that is not finite gives a plain copy of the source. The fill
        // beforehand makes sure the match comes from that copy.
        out.fill (argb (1, 2, 3, 4));
        unsharpMask (out, *image, sigma, amount);
        EXPECT_TRUE (samePixels (out, *image));
    }

    // When the sizes differ by even one column, the target is left untouched.
    SxImageRgbaBytes wrongSize (14, 15);
    wrongSize.fill (argb (1, 2, 3, 4));
    unsharpMask (wrongSize, *image, 0.65, 0.65);
    EXPECT_TRUE (samePixels (wrongSize, *solidImage (14, 15, argb (1, 2, 3, 4))));
    // Two images without pixels only have to be accepted.
    SxImageRgbaBytes empty, alsoEmpty;
    unsharpMask (empty, alsoEmpty, 0.65, 0.65);
}

TEST (UnsharpMask, RowAndColumnCopies)
{
    auto image = makeImage (3, 4, [] (int x, int y) { return argb (255, (uint32_t) x, (uint32_t) y, 9); });
    // Column 3 lies just outside a width of 3 and reads as zeros. The starting 1s show that the
    // buffer really was written.
    uint32_t column[4] = { 1, 1, 1, 1 };
    image->readColumn (column, 3);
    EXPECT_EQ (column[0], 0u);
    EXPECT_EQ (column[3], 0u);
    image->readColumn (column, 2);
    EXPECT_EQ (column[3], image->getPixel (2, 3));

    const uint32_t newColumn[4] = { 11, 12, 13, 14 };
    image->writeColumn (newColumn, 0);
    EXPECT_EQ (image->getPixel (0, 2), 13u);

    // Rows are copied as bytes, 3 pixels x 4, whereas the column calls above use one 32-bit value
    // per pixel.
    uint8_t row[12];
    image->readRow (row, 1);
    image->writeRow (row, 3);
    EXPECT_EQ (image->getPixel (2, 3), image->getPixel (2, 1));
}

TEST (UnsharpMask, BaboonForReview)
{
    auto photo = loadPhoto ("baboon.jpg");
    // The pointer is dereferenced below, so a photo that failed to load has to end the test here.
    ASSERT_TRUE (photo);
    SxImageRgbaBytes sharpened (photo->width, photo->height);
    unsharpMask (sharpened, *photo, (double) 0.65f, (double) 0.65f);
    EXPECT_FALSE (samePixels (sharpened, *photo));
    tessaly::test::writeImageForReview (sharpened.createJuceImage(), "baboon-unsharp-0.65.png");
}
