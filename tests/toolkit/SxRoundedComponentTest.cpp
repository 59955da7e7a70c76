/*
 * Draws the rounded box off screen and compares single pixels with the expected fill, band, title
 * and outline colours, for the flat style 0 and the shadowed style 1. renderAt sets the size and
 * then draws, so the body bounds and shadow image read afterwards belong to the same layout as the
 * pixels. Fixed sample points hold for the 400 x 197 size; the others are offsets from the body,
 * which moves with the style.
 */
#include "toolkit/SxRoundedComponent.h"

#include "PixelChecks.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using tessaly::test::colourNear;

namespace
{
// The outline is white at alpha 0xcc, or 80 percent, so it looks different over the fill than over
// nothing: a red of 53 becomes about 53 + 0.8 * 202 = 215.
const juce::Colour fill (0xff353535), band (0xff3d3d3d), title (77, 77, 77), outline (0xccffffff);

// The white outline over the grey fill, as it lands on the inner half of the stroke.
juce::Colour outlineOverFill() { return fill.overlaidWith (outline); }

juce::Image renderAt (SxRoundedComponent& c, int w, int h)
{
    c.setSize (w, h);
    return tessaly::test::renderWithSoftwareRenderer (c);
}
} // namespace

TEST (SxRoundedComponent, PlainStyleAtTheAboutBoxSize)
{
    SxRoundedComponent plain ("aboutBoxRounded", false, false, 0, false, 10.0f);
    const auto image = renderAt (plain, 400, 197);

    EXPECT_EQ (plain.getBodyBounds(), juce::Rectangle<float> (2, 2, 396, 193));
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 100), fill));
    // The stroke is centred on the body's edge at y = 2 and covers 0.5 to 3.5. Row 1 therefore has
    // nothing beneath the outline, while row 2 has the fill.
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 1), outline)) << "the outer half of the 3-px outline";
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 2), outlineOverFill()));
    EXPECT_TRUE (colourNear (image.getPixelAt (397, 100), outlineOverFill()));
    EXPECT_TRUE (colourNear (image.getPixelAt (398, 100), outline));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (2, 194).getAlpha(), 0) << "rounded bottom corner";
    EXPECT_EQ (image.getPixelAt (200, 100 + 80), fill) << "no band";
    EXPECT_TRUE (plain.getShadowImage().isNull()) << "style 0 has no shadow";
    tessaly::test::writeSnapshot (plain, "rounded-style0.png");
}

TEST (SxRoundedComponent, BandsAndSquareBottomCorners)
{
    for (juce::uint8 style : { 0, 1 })
    {
        SCOPED_TRACE ("style " + std::to_string (style));
        SxRoundedComponent c ("rounded", true, true, style, true, 10.0f);
        const auto image = renderAt (c, 400, 197);
        // The body spans rows 2 to 195 in style 0 and 30 to 167 in style 1, so the band at rows
        // 137 to 167 ends well above the bottom of the first and exactly at the bottom of the
        // second.
        const auto body = c.getBodyBounds().toNearestInt();

        // Title band: the top 25 pixels of the body, square at the bottom.
        EXPECT_TRUE (colourNear (image.getPixelAt (200, body.getY() + 12), title));
        // Close to the lower left end of the title band, where a rounded corner would leave the
        // fill showing.
        EXPECT_TRUE (colourNear (image.getPixelAt (body.getX() + 3, body.getY() + 23), title));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, body.getY() + 27), fill));

        // Bottom band from height - 60 to height - 30, clipped to the outline.
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 150), band));
        EXPECT_TRUE (colourNear (image.getPixelAt (200, 136), fill));

        if (style == 1)
        {
            // The body starts at x = 30, so x = 27 lies in the shadow; a band painted across the
            // full width would give a red of 61 here.
            EXPECT_LT (image.getPixelAt (27, 150).getRed(), 30) << "the band stops at the outline";
        }

        // Square bottom corners: the corner of the body is filled, not cut away.
        // (In style 1 the bottom band reaches down to the body's bottom.)
        EXPECT_TRUE (colourNear (image.getPixelAt (body.getX() + 2, body.getBottom() - 3), style == 0 ? fill : band));

        tessaly::test::writeSnapshot (c, "rounded-style" + juce::String (style) + "-bands.png");
    }
}

TEST (SxRoundedComponent, ShadowedStyleMakesItsShadowAtTheFirstRealSizeAndAgainOnResize)
{
    SxRoundedComponent c ("aboutBoxRounded", false, false, 1, false, 10.0f);
    EXPECT_TRUE (c.getShadowImage().isNull()) << "laid out at 0 x 0 first";

    const auto image = renderAt (c, 400, 197);
    EXPECT_EQ (c.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 400, 197));
    // Style 1 insets the body by 30 on all sides to leave room for the shadow: 400 - 60 = 340 and
    // 197 - 60 = 137.
    EXPECT_EQ (c.getBodyBounds(), juce::Rectangle<float> (30, 30, 340, 137));

    // Soft black around the box, fading outwards; the fill inside.
    const auto near = image.getPixelAt (27, 100), far = image.getPixelAt (18, 100);
    EXPECT_GT (near.getAlpha(), far.getAlpha());
    EXPECT_GT (far.getAlpha(), 0);
    EXPECT_GT (near.getAlpha(), 25);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_LT (near.getRed(), 5);
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 100), fill));
    tessaly::test::writeSnapshot (c, "rounded-style1.png");

    c.setSize (300, 150);
    EXPECT_EQ (c.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 300, 150));

    c.setSize (0, 0);
    EXPECT_EQ (c.getShadowImage().getWidth(), 300) << "an empty size keeps the last shadow";
}

TEST (SxRoundedComponent, TooSmallForItsInsetGivesAnEmptyBody)
{
    SxRoundedComponent c ("rounded", true, false, 1, true, 10.0f);
    const auto image = renderAt (c, 60, 197);
    EXPECT_EQ (c.getBodyBounds().getWidth(), 0.0f);
    EXPECT_EQ (c.getBodyBounds().getHeight(), 137.0f);
    EXPECT_EQ (image.getWidth(), 60);

    // 40 - 60 and 20 - 60 are both negative; the size stops at zero while the position stays at
    // the inset.
    renderAt (c, 40, 20);
    EXPECT_EQ (c.getBodyBounds(), juce::Rectangle<float> (30, 30, 0, 0));
}
