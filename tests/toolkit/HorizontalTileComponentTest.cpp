/*
 * Checks how a strip divides its width between a left, a middle and a right image, and what it
 * then paints. The slices are compared as rectangles for a range of widths, and from 60 pixels up
 * the strip is also rendered into a software image and sampled at its seams. Solid red, green and
 * blue sources show which image a pixel came from.
 */
#include "toolkit/HorizontalTileComponent.h"

#include <gtest/gtest.h>

namespace
{
juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// Per-channel tolerance for the resampled edges.
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // The largest difference among the four channels decides, so a colour that is off by 2
    // everywhere passes and one that is off by 3 in a single channel fails.
    const int d = std::max (
        { std::abs (actual.getAlpha() - expected.getAlpha()), std::abs (actual.getRed() - expected.getRed()),
          std::abs (actual.getGreen() - expected.getGreen()), std::abs (actual.getBlue() - expected.getBlue()) });
    if (d <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " vs " << expected.toDisplayString (true);
}

juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (HorizontalTileComponent, EndsTakeHalfTheirImageWidthAndTheMiddleStretches)
{
    const auto red = juce::Colours::red, green = juce::Colour (0xff00ff00), blue = juce::Colours::blue;
    HorizontalTileComponent strip (solid (52, 54, red), solid (118, 54, green), solid (52, 54, blue));

    // The left end is served first. At width 40 it keeps its 26 pixels and the right end gets the
    // remaining 14; at width 20 it takes everything. At 256 the middle gets 256 - 26 - 26 = 204.
    struct Case
    {
        int width, left, middle, right;
    };

    // Narrower than both ends together: the ends give way, never a negative slice.
    const Case cases[] = { { 60, 26, 8, 26 }, { 256, 26, 204, 26 }, { 600, 26, 548, 26 },
                           { 40, 26, 0, 14 }, { 20, 20, 0, 0 },     { 0, 0, 0, 0 } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE ("width " + std::to_string (k.width));
        strip.setSize (k.width, 27);

        juce::Rectangle<int> l, m, r;
        strip.getSliceBounds (l, m, r);
        EXPECT_EQ (l, juce::Rectangle<int> (0, 0, k.left, 27));
        EXPECT_EQ (m, juce::Rectangle<int> (k.left, 0, k.middle, 27));
        EXPECT_EQ (r, juce::Rectangle<int> (k.width - k.right, 0, k.right, 27));

        // Below 60 the middle slice is empty in these cases, so there is no green pixel to sample,
        // and width 0 leaves no image to render.
        if (k.width < 60)
            continue;

        const auto image = render (strip);
        // Samples both sides of each seam: at width 256, x 25 is red and 26 green, 229 is green
        // and 230 blue.
        for (int y : { 0, 13, 26 })
        {
            EXPECT_TRUE (near (image.getPixelAt (0, y), red));
            EXPECT_TRUE (near (image.getPixelAt (k.left - 1, y), red));
            EXPECT_TRUE (near (image.getPixelAt (k.left, y), green));
            EXPECT_TRUE (near (image.getPixelAt (k.width - k.right - 1, y), green));
            EXPECT_TRUE (near (image.getPixelAt (k.width - k.right, y), blue));
            EXPECT_TRUE (near (image.getPixelAt (k.width - 1, y), blue));
        }
    }
}

TEST (HorizontalTileComponent, NullImagesDrawNothing)
{
    HorizontalTileComponent strip ({}, {}, {});
    strip.setSize (100, 27);
    // The image starts fully transparent, so an alpha of 0 means nothing was painted there.
    const auto image = render (strip);

    for (int x = 0; x < 100; x += 9)
        EXPECT_EQ (image.getPixelAt (x, 10).getAlpha(), 0);
}
