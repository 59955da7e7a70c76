// Both resampling families, the resizers and the point samplers.

#include "PixelTestUtil.h"

#include "imaging/PixelRect.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxPropertySet.h"

#include <limits>

using namespace pixeltest;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infValue = std::numeric_limits<float>::infinity();

// In small images green identifies the column and blue the row, so a copy shifted by one pixel
// cannot match. The mask keeps larger sizes within a byte by wrapping.
std::unique_ptr<SxImageRgbaBytes> gradientImage (int w, int h)
{
    return makeImage (w, h,
                      [] (int x, int y) {
                          return argb (255, (uint32_t) (x * 13 + y * 7) & 255u, (uint32_t) (x * 3) & 255u,
                                       (uint32_t) (y * 5) & 255u);
                      });
}

/** A 4 x 1 colour row with the given reds (opaque). */
std::unique_ptr<SxImageRgbaBytes> redRow (std::initializer_list<uint32_t> reds)
{
    // An initializer_list has no index operator, hence the vector. The image is as wide as the
    // list is long.
    const std::vector<uint32_t> values (reds);
    return makeImage ((int) values.size(), 1, [&] (int x, int) { return argb (255, values[(size_t) x], 0, 0); });
}
} // namespace

// When source and target spans are equal, the pixels are copied whatever the mode, even for 50 and
// 99, which draw nothing from the source when the sizes differ.
TEST (Resample, EqualSpansCopyExactlyInEveryMode)
{
    auto src = gradientImage (9, 7);
    for (int mode : { 0, 1, 2, 3, 4, 5, 50, 99 })
    {
        auto dst = solidImage (12, 10, argb (1, 2, 3, 4));
        // Both spans are 4 wide and 4 high, that is 5 x 5 pixels. The left edge 3.5 truncates to
        // 3, so source column 2 lands on column 3 and source row 1 on row 4.
        dst->resampleRect (*src, PixelRect (2, 1, 6, 5), PixelRect (3.5f, 4, 7.5f, 8), mode);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
            {
                const bool inside = x >= 3 && x <= 7 && y >= 4 && y <= 8;
                EXPECT_EQ (dst->getPixel (x, y), inside ? src->getPixel (x - 1, y - 3) : argb (1, 2, 3, 4))
                    << "mode " << mode << " at " << x << "," << y;
            }

        SxImageAlphaByte mask (9, 7), out (12, 10);
        // The largest value is 62 x 4 = 248, so all 63 bytes differ and a wrong position is
        // visible.
        for (int i = 0; i < 63; ++i)
            mask.pixels[i] = (uint8_t) (i * 4);
        // These are named variables because the call modifies them; they are rebuilt for each
        // mode.
        PixelRect s (2, 1, 6, 5), d (3, 4, 7, 8);
        resampleAlphaImage (out, mask, s, d, mode);
        EXPECT_EQ (maskAt (out, 3, 4), maskAt (mask, 2, 1)) << mode;
        EXPECT_EQ (maskAt (out, 7, 8), maskAt (mask, 6, 5)) << mode;
        // Column 8 lies just outside the target rectangle, so it keeps the 0 that a new mask
        // starts with.
        EXPECT_EQ (maskAt (out, 8, 8), 0) << mode;
    }
}

TEST (Resample, ResizeModeFourBoxesWhenShrinkingAndInterpolatesWhenGrowing)
{
    auto src = makeImage (4, 4, [] (int x, int y) { return argb (255, (uint32_t) (10 * x + 50 * y), 0, 0); });

    // Resizing changes the image in place, so each half of the test works on its own copy of the
    // source.
    SxImageRgbaBytes shrunk (*src);
    ASSERT_TRUE (shrunk.resizeImage (2, 2, 4));
    ASSERT_EQ (shrunk.width, 2);
    EXPECT_EQ (redOf (shrunk.getPixel (0, 0)), 30u); // (0 + 10 + 50 + 60) / 4
    // The other blocks average the same way: (20 + 30 + 70 + 80) / 4 = 50, then 520 / 4 = 130 and
    // 600 / 4 = 150.
    EXPECT_EQ (redOf (shrunk.getPixel (1, 0)), 50u);
    EXPECT_EQ (redOf (shrunk.getPixel (0, 1)), 130u);
    EXPECT_EQ (redOf (shrunk.getPixel (1, 1)), 150u);
    EXPECT_EQ (alphaOf (shrunk.getPixel (1, 1)), 255u);

    SxImageRgbaBytes grown (*src);
    ASSERT_TRUE (grown.resizeImage (8, 8, 4));
    // Column x maps to x / 2 with no half-pixel offset; the last column clamps onto the edge.
    const uint32_t expectedRow0[] = { 0, 5, 10, 15, 20, 25, 30, 30 };
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ (redOf (grown.getPixel (x, 0)), expectedRow0[x]) << x;
    // Row 1 maps to y = 0.5, halfway between 0 and 50. Pixel (7, 7) maps to (3.5, 3.5) and clamps
    // onto the last source pixel, 30 + 150 = 180.
    EXPECT_EQ (redOf (grown.getPixel (0, 1)), 25u);
    EXPECT_EQ (redOf (grown.getPixel (1, 1)), 30u);
    EXPECT_EQ (redOf (grown.getPixel (7, 7)), 180u);
}

TEST (Resample, BlankAndUnknownModes)
{
    auto src = gradientImage (4, 4);
    SxImageRgbaBytes blank (*src);
    // Mode 50 ignores the source and leaves an image of the new size filled with 0.
    ASSERT_TRUE (blank.resizeImage (3, 5, 50));
    EXPECT_TRUE (samePixels (blank, *solidImage (3, 5, 0)));

    // An unknown mode leaves an existing target untouched. A resize still succeeds and changes the
    // size, but the new pixels stay 0. The spans here differ on purpose, since equal ones would be
    // copied.
    for (int mode : { 6, 99, -1 })
    {
        auto dst = solidImage (8, 8, argb (9, 9, 9, 9));
        dst->resampleRect (*src, PixelRect (0, 0, 3, 3), PixelRect (0, 0, 7, 7), mode);
        EXPECT_TRUE (samePixels (*dst, *solidImage (8, 8, argb (9, 9, 9, 9)))) << mode;

        SxImageRgbaBytes resized (*src);
        ASSERT_TRUE (resized.resizeImage (6, 6, mode));
        EXPECT_TRUE (samePixels (resized, *solidImage (6, 6, 0))) << mode;
    }
}

TEST (Resample, BoxCountsPositionsBeforeTheSourceAsZeros)
{
    auto src = solidImage (2, 2, argb (200, 200, 200, 200));
    auto dst = solidImage (1, 1, 0);
    // Source columns -2 to 1 and rows 0 to 1 make 8 positions for the single target pixel. Four
    // lie inside: 4 x 200 / 8 = 100, in alpha as well as in the colours.
    dst->resampleRect (*src, PixelRect (-2, 0, 1, 1), PixelRect (0, 0, 0, 0), 3);
    EXPECT_EQ (dst->getPixel (0, 0), argb (100, 100, 100, 100));
}

TEST (Resample, NearestMapsWithoutHalfPixelOffset)
{
    auto src = redRow ({ 10, 20, 30, 40 });
    auto dst = solidImage (2, 1, 0);
    // The ratio is 4 / 2 = 2, so columns 0 and 1 read source columns 0 and 2. Sampling at pixel
    // centres would read columns 1 and 3 instead, giving 20 and 40.
    dst->resampleRect (*src, PixelRect (0, 0, 3, 0), PixelRect (0, 0, 1, 0), 0);
    EXPECT_EQ (redOf (dst->getPixel (0, 0)), 10u);
    EXPECT_EQ (redOf (dst->getPixel (1, 0)), 30u);

    // Rows mapped before the source become transparent.
    auto tall = solidImage (2, 2, argb (255, 1, 1, 1));
    auto out = solidImage (2, 4, argb (7, 7, 7, 7));
    // Four source rows go onto two, so target row 0 reads row -2 and becomes 0, while row 1 reads
    // row 0.
    out->resampleRect (*tall, PixelRect (0, -2, 1, 1), PixelRect (0, 0, 1, 1), 0);
    EXPECT_EQ (out->getPixel (0, 0), 0u);
    EXPECT_EQ (out->getPixel (0, 1), argb (255, 1, 1, 1));
}

TEST (Resample, ResizeToFillCentresAndCuts)
{
    auto src = makeImage (200, 100, [] (int x, int y) { return argb (255, (uint32_t) x, (uint32_t) y, 1); });
    SxImageRgbaBytes filled (*src);
    // The height already fits, so the scale is 1 and only the width is cut: 200 - 100 leaves 50
    // columns off each side. With no scaling the pixels must match exactly, shifted by 50.
    ASSERT_TRUE (filled.resizeToFill (PixelRect (0, 0, 99, 99), 4));
    ASSERT_EQ (filled.width, 100);
    ASSERT_EQ (filled.height, 100);
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (filled.getPixel (x, y), src->getPixel (x + 50, y)) << x << "," << y;
}

TEST (Resample, ColourSamplerModes)
{
    auto row = makeImage (2, 1, [] (int x, int) { return argb (255, x == 0 ? 0u : 255u, 0, 0); });
    // Bilinear truncates: 127.5 becomes 127. The bicubic and spline modes below round to nearest
    // instead.
    EXPECT_EQ (redOf (row->sampleInterpolated (1, 0.5f, 0.0f)), 127u);
    // Positions outside the image clamp to the nearest edge; NaN counts as 0 and infinity as the
    // last column.
    EXPECT_EQ (row->sampleInterpolated (1, -3.0f, -3.0f), row->getPixel (0, 0));
    EXPECT_EQ (row->sampleInterpolated (1, nanValue, nanValue), row->getPixel (0, 0));
    EXPECT_EQ (row->sampleInterpolated (1, infValue, 0.0f), row->getPixel (1, 0));
    // Nearest truncates the position, so 0.9 still reads column 0.
    EXPECT_EQ (row->sampleInterpolated (0, 0.9f, 0.0f), row->getPixel (0, 0));

    // Reds 0, 100, 200, 100 at x = 1.5: bicubic weights -1/16, 9/16, 9/16, -1/16 give 162.5 -> 163;
    // the smooth spline gives P = 150, Q = 187.5, s = 0.5 -> 168.75 -> 169.
    auto four = redRow ({ 0, 100, 200, 100 });
    EXPECT_EQ (four->sampleInterpolated (2, 1.5f, 0.0f), argb (255, 163, 0, 0));
    EXPECT_EQ (four->sampleInterpolated (3, 1.5f, 0.0f), argb (255, 169, 0, 0));
    // A mode number above the known ones gives the spline result here, while the 8-bit sampler
    // gives the bicubic one for mode 7.
    EXPECT_EQ (four->sampleInterpolated (17, 1.5f, 0.0f), argb (255, 169, 0, 0));
    // At x = 1.25 the bicubic weights -0.0703125, 0.8671875, 0.2265625, -0.0234375 give 129.6875 -> 130.
    EXPECT_EQ (redOf (four->sampleInterpolated (2, 1.25f, 0.0f)), 130u);
    // At a whole position the fraction is 0, so each mode must return the stored pixel unchanged.
    for (int mode : { 0, 1, 2, 3 })
        EXPECT_EQ (four->sampleInterpolated (mode, 2.0f, 0.0f), four->getPixel (2, 0)) << mode;

    // An image without pixels has no edge to clamp onto, so the sampler returns 0.
    SxImageRgbaBytes empty;
    EXPECT_EQ (empty.sampleInterpolated (1, 0.0f, 0.0f), 0u);
}

TEST (Resample, AlphaSamplerModes)
{
    auto pair = makeMask (2, 1, [] (int x, int) { return x == 0 ? 0 : 255; });
    // (255 x 128 + 127) >> 8 = 127, then (127 x 256 + 127) >> 8 = 127.
    EXPECT_EQ (sampleAlphaImage (*pair, 1, 0.5f, 0.0f), 127);
    // Positions at or past the right edge take the last column instead of reading past the row.
    EXPECT_EQ (sampleAlphaImage (*pair, 1, 2.0f, 0.0f), 255);
    EXPECT_EQ (sampleAlphaImage (*pair, 0, 2.0f, 0.0f), 255);
    // NaN goes to column 0 and infinity to the last row, which is the only one here.
    EXPECT_EQ (sampleAlphaImage (*pair, 1, nanValue, infValue), 0);

    // These are the same values as the colour row, 0, 100, 200, 100, so the bicubic results must
    // agree: 163 and 130.
    auto four = makeMask (4, 1, [] (int x, int) { return x == 1 || x == 3 ? 100 : (x == 2 ? 200 : 0); });
    EXPECT_EQ (sampleAlphaImage (*four, 2, 1.5f, 0.0f), 163);
    EXPECT_EQ (sampleAlphaImage (*four, 7, 1.25f, 0.0f), 130);

    // Clamped nearest: every tap lands on the position clamped into the image.
    auto grid = makeMask (3, 2, [] (int x, int y) { return 10 * (x + 1) + 100 * y; });
    // The grid holds 10, 20, 30 above 110, 120, 130. Position (1.7, 0.2) truncates to (1, 0), (-5,
    // 9) clamps to (0, 1) and (40, -2) to (2, 0).
    EXPECT_EQ (sampleAlphaImage (*grid, 3, 1.7f, 0.2f), 20);
    EXPECT_EQ (sampleAlphaImage (*grid, 3, -5.0f, 9.0f), 110);
    EXPECT_EQ (sampleAlphaImage (*grid, 3, 40.0f, -2.0f), 30);
    // Nearest reads the index trunc(y x width + x).
    EXPECT_EQ (sampleAlphaImage (*grid, 0, 2.0f, 1.0f), 130);
}

TEST (Resample, AlphaResampleTruncatesRectanglesAndResizes)
{
    auto src = makeMask (10, 10, [] (int x, int y) { return x + 10 * y; });
    SxImageAlphaByte dst (20, 20);
    PixelRect s (0.9f, 1.5f, 9.7f, 9.2f), d (0.2f, 0.8f, 19.9f, 18.6f);
    // The caller's rectangles come back truncated to whole pixels, so 9.7 becomes 9 and 0.9
    // becomes 0. Code that reuses them after the call sees the changed values.
    resampleAlphaImage (dst, *src, s, d, 1);
    EXPECT_EQ (s, PixelRect (0, 1, 9, 9));
    EXPECT_EQ (d, PixelRect (0, 0, 19, 18));

    // 100 -> 50 averages 2 x 2 boxes.
    auto checker = makeMask (100, 100, [] (int x, int y) { return (x + y) % 2 == 0 ? 255 : 0; });
    ASSERT_TRUE (resizeAlphaImage (*checker, 50, 50, 4));
    ASSERT_EQ (checker->width, 50);
    // Each box holds two bytes of 255 and two of 0: 510 / 4 = 127.5, truncated to 127.
    for (int i = 0; i < 50 * 50; ++i)
        ASSERT_EQ (checker->pixels[i], 127) << i;

    // 100 -> 200 interpolates: odd columns fall halfway, (2k x 128 + (2k + 2) x 128 + 127) >> 8 = 2k + 1.
    auto ramp = makeMask (100, 100, [] (int x, int) { return 2 * x; });
    ASSERT_TRUE (resizeAlphaImage (*ramp, 200, 200, 4));
    ASSERT_EQ (ramp->height, 200);
    for (int x = 0; x < 198; ++x)
        ASSERT_EQ (maskAt (*ramp, x, 6), x) << x;
    // Column 199 maps to 99.5, past the last source column, so it repeats the value 2 x 99 = 198
    // instead of rising to 199.
    EXPECT_EQ (maskAt (*ramp, 199, 199), 198);

    // Mode 50 clears the mask. With no byte above 0 the bounds come back inverted, with left and
    // top at the width and height and right and bottom at 0.
    ASSERT_TRUE (resizeAlphaImage (*ramp, 7, 3, 50));
    EXPECT_EQ (ramp->getBoundsAbove (0), PixelRect (7, 3, 0, 0));
}

TEST (Resample, BadInputDoesNothingHarmful)
{
    auto src = gradientImage (5, 5);
    SxImageRgbaBytes image (*src);
    EXPECT_FALSE (image.resizeImage (-1, 4, 1));
    // 2^20 x 2^20 is 2^40 pixels, far beyond an int, so the size must be refused before anything
    // is allocated.
    EXPECT_FALSE (image.resizeImage (1 << 20, 1 << 20, 1));
    EXPECT_FALSE (image.resizeToFill (PixelRect (0, 0, 1e9f, 1e9f), 1));
    // A refused resize must leave size and pixels as they were. This check has to come before the
    // resize to 0 x 0, which is accepted and empties the image.
    EXPECT_TRUE (samePixels (image, *src));
    EXPECT_TRUE (image.resizeImage (0, 0, 1));
    EXPECT_EQ (image.width, 0);
    EXPECT_EQ (image.height, 0);

    auto mask = makeMask (4, 4, [] (int, int) { return 9; });
    EXPECT_FALSE (resizeAlphaImage (*mask, 3, -2, 1));
    EXPECT_EQ (mask->width, 4);

    // Rectangles and positions that are not finite reach no undefined conversion and no wild read.
    const PixelRect wild[] = { { nanValue, nanValue, nanValue, nanValue },
                               { -infValue, -infValue, infValue, infValue },
                               { -1e30f, 0, 1e30f, 3 },
                               { 0.5f, 0, 0.2f, 3 } };
    // Each rectangle serves once as source and once as target. No pixels are compared; the calls
    // only have to return. The last rectangle is reversed, and its whole-pixel width (int) (0.2 -
    // 0.5 + 1) is 0, a possible divisor.
    for (const auto& r : wild)
        for (int mode : { 0, 1, 3, 4 })
        {
            auto dst = solidImage (6, 6, 0);
            dst->resampleRect (*src, r, PixelRect (0, 0, 5, 5), mode);
            dst->resampleRect (*src, PixelRect (0, 0, 4, 4), r, mode);
            SxImageAlphaByte out (6, 6);
            // Fresh copies are needed because the call overwrites its rectangles, and the next
            // mode must start from the same wild values.
            PixelRect a = r, b (0, 0, 5, 5);
            resampleAlphaImage (out, *mask, a, b, mode);
            PixelRect c (0, 0, 3, 3), e = r;
            resampleAlphaImage (out, *mask, c, e, mode);
        }

    SxImageRgbaBytes none;
    auto dst = solidImage (3, 3, argb (1, 1, 1, 1));
    // An empty source must leave the target alone, both when resampling and when compositing with
    // a null second argument.
    dst->resampleRect (none, PixelRect (0, 0, 9, 9), PixelRect (0, 0, 2, 2), 1);
    dst->compositeOver (none, nullptr);
    EXPECT_TRUE (samePixels (*dst, *solidImage (3, 3, argb (1, 1, 1, 1))));
}

TEST (Resample, RealPhotoDownAndUpForReview)
{
    auto photo = loadPhoto ("building.jpg");
    // loadPhoto returns null when the file can't be decoded, so this stops the test before the
    // pointer is used.
    ASSERT_TRUE (photo);
    SxImageRgbaBytes down (*photo);
    ASSERT_TRUE (down.resizeImage (photo->width / 3, photo->height / 3, 4));
    SxImageRgbaBytes up (down);
    ASSERT_TRUE (up.resizeImage (photo->width, photo->height, 1));

    // Shrinking averages, so the mean brightness stays within a level or two.
    auto meanRed = [] (const SxImageRgbaBytes& image)
    {
        double sum = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                sum += redOf (image.getPixel (x, y));
        return sum / (image.width * image.height);
    };
    // The enlarged image is made from the shrunk one, so it carries the error of both steps and
    // gets the wider tolerance.
    EXPECT_NEAR (meanRed (down), meanRed (*photo), 2.0);
    EXPECT_NEAR (meanRed (up), meanRed (*photo), 3.0);

    tessaly::test::writeImageForReview (down.createJuceImage(), "building-box-down.png");
    tessaly::test::writeImageForReview (up.createJuceImage(), "building-bilinear-up.png");
}

TEST (Resample, ResizingKeepsTheObjectAndItsHolders)
{
    const auto image = makeSxImage<SxImageRgbaBytes> (8, 6);
    const auto secondHolder = image;
    const auto name = image->swapFileName;
    // Resizing swaps the pixels inside the same object, so both holders see the new size and the
    // count stays at 2. The file name was copied beforehand to show that it survives too.
    ASSERT_TRUE (image->resizeImage (4, 3, 4));
    ASSERT_TRUE (image->resizeToFill (PixelRect (0, 0, 9, 9), 1));
    EXPECT_EQ (image->width, 10);
    EXPECT_EQ (image->getReferenceCount(), 2);
    EXPECT_EQ (image->swapFileName, name);

    const auto mask = makeSxImage<SxImageAlphaByte> (5, 5);
    const auto secondMaskHolder = mask;
    ASSERT_TRUE (resizeAlphaImage (*mask, 9, 2, 1));
    EXPECT_EQ (mask->width, 9);
    EXPECT_EQ (mask->getReferenceCount(), 2);
}

TEST (Resample, APropertySetHoldingTheImageSeesTheNewSize)
{
    SxPropertySet set;
    const auto imageHeld = makeSxImage<SxImageRgbaBytes> (8, 6);
    const auto maskHeld = makeSxImage<SxImageAlphaByte> (8, 6);
    auto* image = imageHeld.get();
    auto* mask = maskHeld.get();
    set.addImage (image, "picture");
    set.addAlphaImage (mask, "mask");
    // The counts are taken after the set has been given the images, so any reference it holds is
    // included; resizing must neither add nor drop one.
    const int imageCount = image->getReferenceCount(), maskCount = mask->getReferenceCount();

    ASSERT_TRUE (image->resizeImage (3, 2, 4));
    ASSERT_TRUE (resizeAlphaImage (*mask, 20, 30, 4));
    // The set still finds the same object under its name, so it needs no update after a resize.
    EXPECT_EQ (set.getImage ("picture"), image);
    EXPECT_EQ (set.getImage ("picture")->width, 3);
    EXPECT_EQ (set.getAlphaImage ("mask")->height, 30);
    EXPECT_EQ (image->getReferenceCount(), imageCount);
    EXPECT_EQ (mask->getReferenceCount(), maskCount);
}
