// The working-image fit shared by the controller, the project reader and the render command.

#include "imaging/WorkingImageFit.h"

#include <gtest/gtest.h>

TEST (WorkingImageFit, SizesInsideTheBounds)
{
    // The extents act as the distance between first and last pixel, so the long side becomes 1400
    // + 1 = 1401. The short side follows from the same distances: for 6000 x 4000 it is 3999 *
    // 1400 / 5999 = 933, plus 1. A side of 1 has distance 0 and gives no ratio, so such an image
    // keeps its size.
    const juce::Rectangle<int> product { 0, 0, 1400, 1400 }, generic { 0, 0, 1300, 1300 };

    const struct
    {
        int width, height;
        juce::Rectangle<int> bounds;
        int fittedWidth, fittedHeight;
    } cases[] = {
        { 6000, 4000, product, 1401, 934 },
        { 3000, 4000, product, 1050, 1401 },
        { 4000, 3000, product, 1401, 1050 },
        { 700, 700, product, 1401, 1401 }, // small photos grow
        { 1, 4000, product, 1, 4000 },
        { 4000, 1, product, 4000, 1 }, // a side of 1 keeps its size
        { 2, 2, product, 1401, 1401 },
        { 6000, 4000, generic, 1301, 867 },
        { 4000, 6000, generic, 867, 1301 },
        { 1401, 1401, product, 1401, 1401 },
        // The bound's offset does not matter, only its extents.
        { 6000, 4000, { 100, 50, 1400, 1400 }, 1401, 934 },
    };

    for (const auto& c : cases)
    {
        const auto fitted = fitWorkingImageSize (c.width, c.height, c.bounds);
        EXPECT_EQ (fitted, juce::Point<int> (c.fittedWidth, c.fittedHeight))
            << c.width << " x " << c.height << " in " << c.bounds.toString();
    }
}

TEST (WorkingImageFit, WorkingImageIsTheWholeOriginalResampled)
{
    // The gradient runs from 0 to 255 along each axis, so the corners differ and a shifted or
    // cropped result would not match them.
    SxImageRgbaBytes original (600, 400);

    for (int y = 0; y < original.height; ++y)
        for (int x = 0; x < original.width; ++x)
            original.setPixel (0xff000000u | (juce::uint32) ((x * 255 / 599) << 16) | (juce::uint32) (y * 255 / 399), x,
                               y);

    for (const int mode : { 1, 3 })
    {
        // Each pass hands the returned pointer to a reference object, which looks after it until
        // the pass ends.
        SxImageRef<SxImageRgbaBytes> working (
            SxImageRef<SxImageRgbaBytes>::adopt (makeWorkingImage (original, { 0, 0, 1400, 1400 }, mode)));
        ASSERT_NE (working, nullptr);
        EXPECT_EQ (working->width, 1401);
        // 399 * 1400 / 599 truncates to 932.
        EXPECT_EQ (working->height, 933);

        // The reference result maps the whole original onto the whole target with one direct
        // resampling call. Comparing all bytes, four per pixel, shows that the working image adds
        // no step of its own.
        SxImageRgbaBytes expected (1401, 933);
        expected.resampleRect (original, PixelRect::wholeImage (600, 400), PixelRect::wholeImage (1401, 933), mode);
        EXPECT_EQ (std::memcmp (working->pixels, expected.pixels, (size_t) 1401 * 933 * 4), 0) << "mode " << mode;
        // The corners reach the original's corners.
        EXPECT_EQ (working->getPixel (0, 0), original.getPixel (0, 0));
        EXPECT_EQ (working->getPixel (1400, 932), original.getPixel (599, 399));
    }

    // An original without pixels gives a null pointer, not a blank image of the fitted size.
    SxImageRgbaBytes empty;
    EXPECT_EQ (makeWorkingImage (empty, { 0, 0, 1400, 1400 }, 1), nullptr);
}
