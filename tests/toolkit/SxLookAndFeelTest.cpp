// The drawing of the three look-and-feels, called headless on image contexts.

#include "toolkit/SxLookAndFeel.h"
#include "toolkit/PixelChecks.h"
#include "harness/TestHarness.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace juce;
using tessaly::test::colourNear;
using tessaly::test::samePixels;

namespace
{
// With the default transparent clear nothing is filled, so a pixel's alpha shows just what the
// drawing put there. Pass an opaque colour when the drawing has to be compared against a backdrop.
// The software image type keeps the rendering off the platform's native image format.
Image paintWith (int w, int h, const std::function<void (Graphics&)>& draw, Colour clear = Colours::transparentBlack)
{
    Image image (Image::ARGB, w, h, true, SoftwareImageType());
    Graphics g (image);
    if (! clear.isTransparent())
        g.fillAll (clear);
    draw (g);
    return image;
}

// Checks x0 up to but not including x1; an empty range counts as uniform.
bool rowIsUniform (const Image& image, int y, int x0, int x1, Colour colour, int tolerance = 1)
{
    for (int x = x0; x < x1; ++x)
        if (! colourNear (image.getPixelAt (x, y), colour, tolerance))
            return false;
    return true;
}

// Paints a look-and-feel drawing as a component, so a snapshot goes through the shared writer.
struct DrawingComponent : public Component
{
    // Must be set before the component is painted, since calling an empty std::function throws.
    std::function<void (Graphics&)> draw;
    void paint (Graphics& g) override { draw (g); }
};

// Supplies the bar with titles to draw. The popups can stay empty because the tests draw the bar
// and do not open a menu.
struct MenuModel : public MenuBarModel
{
    StringArray getMenuBarNames() override { return { "File", "Edit", "View" }; }
    PopupMenu getMenuForIndex (int, const String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};
} // namespace

TEST (SxMainLookAndFeel, TooltipSizeIsTheLayoutPlusEightAndLongTipsBalanceWithin300)
{
    for (auto text : { String ("Zoom"), String ("Moves the selected tiles to the front of the collage, above every "
                                                "other tile, and keeps their order among themselves") })
    {
        auto layout = SxMainLookAndFeel::layoutTooltipText (text, Colours::black);
        auto size = SxMainLookAndFeel::getTooltipSize (text);

        // The sum is cut to a whole number, not rounded: a layout 31.6 wide gives 39.6 and so a
        // width of 39.
        EXPECT_EQ (size.x, (int) (layout.getWidth() + 8.0f)) << text;
        EXPECT_EQ (size.y, (int) (layout.getHeight() + 8.0f)) << text;
        // The limit applies to the text layout, so the tooltip box around it can be up to 308
        // wide.
        EXPECT_LE (layout.getWidth(), 300.0f);
    }

    auto longLayout = SxMainLookAndFeel::layoutTooltipText (
        "Moves the selected tiles to the front of the collage, above every other tile, and keeps their order "
        "among themselves",
        Colours::black);
    // With a single line the first and last line would be the same one and the balance check below
    // would pass without testing anything.
    ASSERT_GE (longLayout.getNumLines(), 2);
    // Balanced: the last line is not a short leftover.
    auto first = longLayout.getLine (0).getLineBoundsX().getLength();
    auto last = longLayout.getLine (longLayout.getNumLines() - 1).getLineBoundsX().getLength();
    EXPECT_GT (last, first * 0.5f);

    SxMainLookAndFeel lf;
    // The point lies in the upper left half of the area, so the tip goes right and below: 10 + 24
    // = 34 and 10 + 6 = 16.
    auto bounds = lf.getTooltipBounds ("Zoom", { 10, 10 }, { 0, 0, 800, 600 });
    EXPECT_EQ (bounds.getWidth(), SxMainLookAndFeel::getTooltipSize ("Zoom").x);
    EXPECT_EQ (bounds.getPosition(), Point<int> (34, 16)); // the framework's placement, right and below
}

TEST (SxMainLookAndFeel, TooltipFillsDarkGreyWithAWhiteOutlineAndWhiteText)
{
    SxMainLookAndFeel lf;
    auto size = SxMainLookAndFeel::getTooltipSize ("Zoom");
    auto image = paintWith (size.x, size.y, [&] (Graphics& g) { lf.drawTooltip (g, "Zoom", size.x, size.y); });

    EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), Colours::white, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (size.x - 1, size.y / 2), Colours::white, 0));
    // One pixel in from the corner is already the plain fill, so the outline is a single pixel
    // wide.
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 1), Colour (66, 66, 66), 0));

    // The loops start two pixels in to keep the outline out of the count. The fill's brightness is
    // about 0.26, so only pixels almost fully covered by glyphs pass 0.9.
    int whiteInside = 0;
    for (int y = 2; y < size.y - 2; ++y)
        for (int x = 2; x < size.x - 2; ++x)
            whiteInside += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (whiteInside, 10);
}

TEST (SxMainLookAndFeel, PopupBackgroundStripesEveryThirdRow)
{
    SxMainLookAndFeel lf;
    lf.setColour (PopupMenu::backgroundColourId, Colour (40, 40, 40));
    auto image = paintWith (60, 20, [&] (Graphics& g) { lf.drawPopupMenuBackground (g, 60, 20); });

    // The stripe colour is translucent (alpha 0x2b, about 17 percent), so the expected value is
    // its blend over the background. Rows 0, 3, 6 and so on up to 18 carry it, and the tolerance
    // of one level absorbs rounding.
    auto stripe = Colour (40, 40, 40).overlaidWith (Colour (0x2badd8e6));
    for (int y = 0; y < 20; ++y)
        EXPECT_TRUE (rowIsUniform (image, y, 0, 60, y % 3 == 0 ? stripe : Colour (40, 40, 40))) << y;
}

TEST (SxMainLookAndFeel, PopupItemsSeparatorHighlightInactiveTickAndSubMenu)
{
    SxMainLookAndFeel lf;
    lf.setColour (PopupMenu::highlightedBackgroundColourId, Colours::red);
    lf.setColour (PopupMenu::textColourId, Colours::black);
    const Rectangle<int> area (0, 0, 120, 24);
    // The flags are, in order, separator, active, highlighted, ticked and has sub-menu. The
    // backdrop is transparent, so the checks below can read ink from alpha alone.
    auto item = [&] (bool sep, bool active, bool hi, bool tick, bool sub)
    {
        return paintWith (120, 24,
                          [&] (Graphics& g) {
                              lf.drawPopupMenuItem (g, area, sep, active, hi, tick, sub, "Item", {}, nullptr, nullptr);
                          });
    };

    // Separator: the dark line at h/2 and the light one below it, over x 6..114 only.
    auto separator = paintWith (
        120, 10,
        [&] (Graphics& g) {
            // A mid-grey backdrop leaves room for both a darker and a lighter line to show.
            lf.drawPopupMenuItem (g, { 0, 0, 120, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        },
        Colours::grey);
    // The lines are centred on y 5 and 6, so each covers half of the row above it.
    auto grey = Colours::grey.getBrightness();
    EXPECT_TRUE (rowIsUniform (separator, 3, 0, 120, Colours::grey, 0));
    // Row 4 holds half of the dark line and row 6 half of the light one. Row 5 receives half of
    // each, so it is not checked.
    EXPECT_LT (separator.getPixelAt (60, 4).getBrightness(), grey);
    EXPECT_GT (separator.getPixelAt (60, 6).getBrightness(), grey);
    EXPECT_TRUE (rowIsUniform (separator, 7, 0, 120, Colours::grey, 0));
    // These two pixels lie on the rows of the lines but outside x 6..114, which proves the inset
    // at both ends.
    EXPECT_TRUE (colourNear (separator.getPixelAt (4, 4), Colours::grey, 0));
    EXPECT_TRUE (colourNear (separator.getPixelAt (115, 6), Colours::grey, 0));

    // Highlight fills (1, 1, w - 2, h - 2).
    auto highlighted = item (false, true, true, false, false);
    // For a 120 by 24 item the fill is 118 by 22 from (1, 1), so its last pixel is (118, 22) and
    // the outer ring stays transparent.
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_TRUE (colourNear (highlighted.getPixelAt (1, 1), Colours::red, 0));
    EXPECT_TRUE (colourNear (highlighted.getPixelAt (118, 22), Colours::red, 0));
    EXPECT_EQ (highlighted.getPixelAt (119, 23).getAlpha(), 0);

    // Inactive text draws at 0.3 of the active text's coverage.
    auto maxAlpha = [] (const Image& image)
    {
        int m = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                m = jmax (m, (int) image.getPixelAt (x, y).getAlpha());
        return m;
    };
    auto active = item (false, true, false, false, false);
    EXPECT_EQ (maxAlpha (active), 255);
    // 0.3 * 255 = 76.5, which rounds to 77. Comparing the strongest pixel works because the active
    // text reaches full alpha somewhere.
    EXPECT_NEAR (maxAlpha (item (false, false, false, false, false)), 77, 2);

    // Text starts at the left border (h * 5) / 4 = 30; the tick sits left of it; the sub-menu triangle
    // sits at w - 0.6 h = 105.6.
    auto columnHasInk = [] (const Image& image, int x0, int x1)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };
    EXPECT_FALSE (columnHasInk (active, 0, 29));
    EXPECT_TRUE (columnHasInk (active, 30, 40));
    EXPECT_TRUE (columnHasInk (item (false, true, false, true, false), 2, 26));
    // Shows that the text "Item" ends before x 100, so ink found near x 106 in the sub-menu case
    // must come from the triangle.
    EXPECT_FALSE (columnHasInk (active, 100, 120));
    auto sub = item (false, true, false, false, true);
    EXPECT_TRUE (columnHasInk (sub, 106, 110));
    EXPECT_FALSE (columnHasInk (sub, 112, 120));
}

TEST (SxMainLookAndFeel, ScrollArrowsFadeTheBackgroundAndPointTheRightWay)
{
    SxMainLookAndFeel lf;
    lf.setColour (PopupMenu::backgroundColourId, Colours::blue);
    lf.setColour (PopupMenu::textColourId, Colours::white);

    auto up = paintWith (40, 20, [&] (Graphics& g) { lf.drawPopupMenuUpDownArrow (g, 40, 20, true); });
    auto down = paintWith (40, 20, [&] (Graphics& g) { lf.drawPopupMenuUpDownArrow (g, 40, 20, false); });

    // The up arrow's gradient is opaque above the middle and fades toward the bottom; the down arrow's mirrors it.
    EXPECT_EQ (up.getPixelAt (2, 3).getAlpha(), 255);
    EXPECT_LT (up.getPixelAt (2, 17).getAlpha(), 80);
    EXPECT_LT (down.getPixelAt (2, 2).getAlpha(), 80);
    EXPECT_EQ (down.getPixelAt (2, 16).getAlpha(), 255);
    // The background is inset, so the corner stays clear even where the gradient is opaque.
    EXPECT_EQ (up.getPixelAt (0, 0).getAlpha(), 0);

    // The up triangle is wide at y 12 and a point at y 6; its middle is half white over blue.
    auto mix = Colours::blue.overlaidWith (Colours::white.withAlpha (0.5f));
    // Each arrow gets one sample inside its triangle and one just past its point. A triangle drawn
    // upside down would still cover the first sample, so the direction rests on the other checks
    // too.
    EXPECT_TRUE (colourNear (up.getPixelAt (20, 8), mix, 5));
    EXPECT_TRUE (colourNear (up.getPixelAt (20, 4), Colours::blue, 3));
    EXPECT_TRUE (colourNear (down.getPixelAt (20, 10), mix, 5));
    EXPECT_TRUE (colourNear (down.getPixelAt (20, 13), Colours::blue, 3));
}

TEST (SxMainLookAndFeel, MenuBarIsShinyWhileEnabledAndFlatWhileDisabled)
{
    SxMainLookAndFeel lf;
    MenuModel model;
    MenuBarComponent bar (&model);
    bar.setLookAndFeel (&lf);
    bar.setColour (PopupMenu::backgroundColourId, Colour (200, 120, 60));
    bar.setBounds (0, 0, 200, 24);
    // The bar does not use its colour as given: saturation is reduced to 0.9 first, and the
    // expected values below are built on that.
    auto base = Colour (200, 120, 60).withMultipliedSaturation (0.9f);

    auto enabled = paintWith (200, 24, [&] (Graphics& g) { lf.drawMenuBarBackground (g, 200, 24, false, bar); });
    EXPECT_TRUE (colourNear (enabled.getPixelAt (100, 1), base, 4));
    // From the middle row on, a faint blue (alpha 0x11, about 7 percent) lies over the base
    // colour. Rows 11 and 13 therefore differ clearly, where a smooth gradient would not step.
    EXPECT_TRUE (colourNear (enabled.getPixelAt (100, 12), base.overlaidWith (Colour (0x110000ff)), 4));
    EXPECT_FALSE (colourNear (enabled.getPixelAt (100, 11), enabled.getPixelAt (100, 13), 3)); // the shine's step
    // The outline's top edge darkens row 0.
    EXPECT_LT (enabled.getPixelAt (100, 0).getBrightness(), enabled.getPixelAt (100, 1).getBrightness());

    bar.setEnabled (false);
    auto disabled = paintWith (200, 24, [&] (Graphics& g) { lf.drawMenuBarBackground (g, 200, 24, false, bar); });
    // Row 0 is included, so a disabled bar has neither the shine nor the outline.
    for (int y = 0; y < 24; ++y)
        EXPECT_TRUE (rowIsUniform (disabled, y, 0, 200, base, 1)) << y;

    // Items: the highlight while the menu is open, half-alpha text while disabled.
    bar.setEnabled (true);
    bar.setColour (PopupMenu::highlightedBackgroundColourId, Colours::green);
    auto open =
        paintWith (50, 24, [&] (Graphics& g) { lf.drawMenuBarItem (g, 50, 24, 0, "File", false, true, true, bar); });
    EXPECT_TRUE (colourNear (open.getPixelAt (1, 1), Colours::green, 0));
    // The same item is drawn again with the menu still marked as open, to show that the disabled
    // state wins and no highlight is painted.
    bar.setEnabled (false);
    auto off =
        paintWith (50, 24, [&] (Graphics& g) { lf.drawMenuBarItem (g, 50, 24, 0, "File", false, true, true, bar); });
    EXPECT_EQ (off.getPixelAt (1, 1).getAlpha(), 0);
    int maxAlpha = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 50; ++x)
            maxAlpha = jmax (maxAlpha, (int) off.getPixelAt (x, y).getAlpha());
    // Half of 255 is 127.5, so the strongest text pixel is expected near 128.
    EXPECT_NEAR (maxAlpha, 128, 2);
    // The component refers to its look-and-feel without owning it, so it is detached before both
    // go out of scope.
    bar.setLookAndFeel (nullptr);
}

TEST (SxNoDisableButton, ADisabledLabelIsPixelEqualToTheEnabledOne)
{
    Label label ("caption", "Blend mode");
    label.setBounds (0, 0, 120, 24);
    label.setColour (Label::textColourId, Colours::white);
    label.setColour (Label::outlineColourId, Colours::orange);
    label.setLookAndFeel (&SxNoDisableButton::getShared());

    // Painted before the label is disabled; this image is the reference for both comparisons
    // below.
    auto enabled = tessaly::test::paintAlone (label);
    label.setEnabled (false);
    auto disabled = tessaly::test::paintAlone (label);
    EXPECT_TRUE (samePixels (enabled, disabled));
    // Guards against two equal but empty images: the outline is really there, in its undimmed
    // colour.
    EXPECT_TRUE (colourNear (disabled.getPixelAt (0, 0), Colours::orange, 0));

    // The stock look does dim it, so the comparison means something.
    label.setLookAndFeel (nullptr);
    LookAndFeel_V2 stock;
    label.setLookAndFeel (&stock);
    // The label is still disabled here, so the only change from the matching image above is the
    // look-and-feel.
    EXPECT_FALSE (samePixels (enabled, tessaly::test::paintAlone (label)));
    // The stock look is declared after the label and so is destroyed before it. Without this reset
    // the label would still be using it at that moment.
    label.setLookAndFeel (nullptr);

    // Repeated calls must hand out the same instance, because labels keep referring to it after
    // the call.
    EXPECT_EQ (&SxNoDisableButton::getShared(), &SxNoDisableButton::getShared());
}

TEST (SxComboBoxLookAndFeel, BoxShowsArrowsOnlyWhileEnabledAndTakesItsTextColour)
{
    SxComboBoxLookAndFeel lf;
    ComboBox box;
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 150, 30);
    box.setColour (ComboBox::backgroundColourId, Colour (65, 65, 65));
    box.setColour (ComboBox::arrowColourId, Colour (180, 180, 180));
    box.setColour (ComboBox::textColourId, Colours::yellow);

    // The button area is the 30 by 30 square starting at x 120, so the arrows are centred on (135,
    // 15) and the samples at y 11 and 19 lie four pixels either side of the centre.
    auto draw = [&]
    { return paintWith (150, 30, [&] (Graphics& g) { lf.drawComboBox (g, 150, 30, false, 120, 0, 30, 30, box); }); };

    auto enabled = draw();
    EXPECT_TRUE (colourNear (enabled.getPixelAt (135, 11), Colour (180, 180, 180), 3)); // upper triangle
    EXPECT_TRUE (colourNear (enabled.getPixelAt (135, 19), Colour (180, 180, 180), 3)); // lower triangle
    EXPECT_TRUE (colourNear (enabled.getPixelAt (135, 15), Colour (65, 65, 65), 0));    // the gap between

    box.setEnabled (false);
    auto disabled = draw();
    // A disabled box is plain background from edge to edge: the arrows are gone and no outline is
    // left either.
    for (int y = 0; y < 30; ++y)
        EXPECT_TRUE (rowIsUniform (disabled, y, 0, 150, Colour (65, 65, 65), 0)) << y;

    EXPECT_EQ (lf.getComboBoxTextColour (box), Colours::yellow);
    EXPECT_EQ (lf.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_EQ (lf.getPopupMenuFont().getHeight(), 13.0f);

    Label label;
    lf.positionComboBoxText (box, label);
    // The label is inset by one pixel at the top and left. Its width is 150 + 3 - 30 = 123, the
    // box less its height plus three, and its height is 30 - 2 = 28.
    EXPECT_EQ (label.getBounds(), Rectangle<int> (1, 1, 150 + 3 - 30, 28));

    // The caller owns the returned label, so it goes straight into a unique_ptr.
    std::unique_ptr<Label> textBox (lf.createComboBoxTextBox (box));
    EXPECT_TRUE (textBox->getName().isEmpty() && textBox->getText().isEmpty());
    box.setLookAndFeel (nullptr);
}

TEST (SxComboBoxLookAndFeel, IdealItemSizes)
{
    SxComboBoxLookAndFeel lf;
    const auto textWidth = Font (13.0f).getStringWidth ("Overlay");

    struct Case
    {
        bool separator;
        int standardHeight, width, height;
    };
    // A separator takes half the standard height (24 gives 12), or 10 when there is none. A text
    // item adds its height on both sides of the text: with 24 that is 48, and without a standard
    // height 13 * 1.3 = 16.9 rounds to 17, adding 34.
    for (auto c : { Case { true, 24, 50, 12 }, Case { true, 0, 50, 10 }, Case { false, 24, textWidth + 48, 24 },
                    Case { false, 0, textWidth + 2 * roundToInt (13.0f * 1.3f), roundToInt (13.0f * 1.3f) } })
    {
        // Starting from -1 makes an output that is left unwritten fail the comparison.
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSize ("Overlay", c.separator, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << c.separator << " " << c.standardHeight;
        EXPECT_EQ (h, c.height) << c.separator << " " << c.standardHeight;
    }

    // A standard height this small shrinks the font before measuring.
    int w = 0, h = 0;
    // The largest font for a height of 10 is 10 / 1.3, about 7.7, which is below the usual 13. At
    // 24 the limit is about 18.5, so the cases above keep the 13 point font.
    lf.getIdealPopupMenuItemSize ("Overlay", false, 10, w, h);
    EXPECT_EQ (h, 10);
    EXPECT_EQ (w, Font (10.0f / 1.3f).getStringWidth ("Overlay") + 20);
}

TEST (SxComboBoxLookAndFeel, ListArrowsAreCyanTrianglesOverAnUnpaintedBackground)
{
    SxComboBoxLookAndFeel lf;
    auto up = paintWith (40, 20, [&] (Graphics& g) { lf.drawPopupMenuUpDownArrow (g, 40, 20, true); });
    // The zero tolerance on a transparent image means the triangle is opaque cyan. The other two
    // samples, left of it and above its point, must stay unpainted.
    EXPECT_TRUE (colourNear (up.getPixelAt (20, 10), Colour (0, 255, 255), 0));
    EXPECT_EQ (up.getPixelAt (2, 10).getAlpha(), 0);
    EXPECT_EQ (up.getPixelAt (20, 4).getAlpha(), 0);
}

TEST (SxComboBoxLookAndFeel, BubbleArrowWidthIsCappedAndTheOutlineIsWhite)
{
    SxComboBoxLookAndFeel lf;
    // drawBubble needs a component to take its colours from. The two overrides exist because they
    // are pure virtual in the base class; the body's size comes from the rectangle passed in the
    // call.
    struct Bubble : public BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (Graphics&, int, int) override {}
    } bubble;
    bubble.setColour (BubbleComponent::backgroundColourId, Colours::black);

    // The tip sits 10 above each body; the arrow's base is min(15, 0.2 w, 0.2 h) wide, so a 40-high body
    // has a narrower arrow than a 100-high one, and beyond that height the arrow stops growing.
    auto arrowInkAt = [&] (float bodyHeight, int y)
    {
        // Row 8 crosses the arrow two pixels above the body, which starts at y 10. With a width of
        // 200 the base is min(15, 40, 0.2 h): 8 for a height of 40, then 15 for both 100 and 300.
        // The image is 320 high so that the tallest body, ending at 310, fits.
        auto image = paintWith (200, 320,
                                [&] (Graphics& g) {
                                    lf.drawBubble (g, bubble, { 100.0f, 0.0f }, { 0.0f, 10.0f, 200.0f, bodyHeight });
                                });
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return std::make_pair (n, image);
    };
    EXPECT_LT (arrowInkAt (40.0f, 8).first, arrowInkAt (100.0f, 8).first);
    EXPECT_EQ (arrowInkAt (100.0f, 8).first, arrowInkAt (300.0f, 8).first);

    auto image = arrowInkAt (40.0f, 8).second;
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 30), Colours::black, 0));
    // The outline is centred on the body's left edge, so part of it falls outside the image; the
    // check asks for more than half brightness instead of pure white.
    EXPECT_GT (image.getPixelAt (0, 30).getBrightness(), 0.5f); // the white outline
}

TEST (SxComboBoxLookAndFeel, FontPreviewUsesTheInstalledTypefaceAndGathersTheListOnce)
{
    // The test main installs only the embedded DejaVu Sans.
    EXPECT_EQ (SxComboBoxLookAndFeel::getPreviewFont ("dejavu sans").getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (SxComboBoxLookAndFeel::getPreviewFont ("NoSuchFont").getTypefaceName(), Font().getTypefaceName());

    SxComboBoxLookAndFeel preview (true), plain (false);
    const Rectangle<int> area (0, 0, 160, 26);
    auto draw = [&] (SxComboBoxLookAndFeel& lf, const String& text)
    {
        return paintWith (
            160, 26,
            [&] (Graphics& g)
            { lf.drawPopupMenuItem (g, area, false, true, false, false, false, text, {}, nullptr, nullptr); });
    };
    // The preview face is the default size, taller than the plain list's 13.
    EXPECT_FALSE (samePixels (draw (preview, "DejaVu Sans"), draw (plain, "DejaVu Sans")));
    // An item too short for the font shrinks it to height / 1.3.
    const Rectangle<int> shortArea (0, 0, 160, 10);
    auto shortItem = [&] (const String& text)
    {
        return paintWith (160, 10,
                          [&] (Graphics& g)
                          {
                              preview.drawPopupMenuItem (g, shortArea, false, true, false, false, false, text, {},
                                                         nullptr, nullptr);
                              g.setFont (Font (10.0f / 1.3f));
                          });
    };
    // Compared with an empty image, this shows that an unknown font name in a very short item
    // still produces visible text.
    EXPECT_FALSE (samePixels (shortItem ("NoSuchFont"), paintWith (160, 10, [] (Graphics&) {})));

    // Read last, after the lookups and the preview drawings, so gathering the list again for each
    // of them would push the count above one.
    EXPECT_EQ (SxComboBoxLookAndFeel::getFontListGatherCount(), 1);
}

TEST (SxLookAndFeelSnapshots, TooltipPopupMenuMenuBarAndComboBox)
{
    SxMainLookAndFeel lf;
    lf.setColour (PopupMenu::backgroundColourId, Colour (58, 58, 58));
    lf.setColour (PopupMenu::textColourId, Colours::white);
    lf.setColour (PopupMenu::highlightedBackgroundColourId, Colour (119, 119, 119));
    lf.setColour (PopupMenu::highlightedTextColourId, Colours::white);

    const String tip = "Drag a photo here or click to choose one";
    auto size = SxMainLookAndFeel::getTooltipSize (tip);
    DrawingComponent tooltip;
    tooltip.setSize (size.x, size.y);
    tooltip.draw = [&] (Graphics& g) { lf.drawTooltip (g, tip, size.x, size.y); };
    EXPECT_TRUE (tessaly::test::writeSnapshot (tooltip, "tooltip.png").existsAsFile());

    DrawingComponent menu;
    // Five text rows of 24 and one separator of 12 make 132. This must match the rows listed in
    // the drawing below, or the last ones are cut off.
    menu.setSize (200, 5 * 24 + 12);
    menu.draw = [&] (Graphics& g)
    {
        lf.drawPopupMenuBackground (g, 200, menu.getHeight());
        struct Row
        {
            const char* text;
            bool separator, active, highlighted, ticked, sub;
        };
        int y = 0;
        for (auto r :
             { Row { "Open...", false, true, false, false, false }, Row { "Grid", false, true, false, true, false },
               Row { "", true, true, false, false, false }, Row { "Recent", false, true, true, false, true },
               Row { "Revert", false, false, false, false, false }, Row { "Export", false, true, false, false, true } })
        {
            auto h = r.separator ? 12 : 24;
            // setOrigin adds to the current origin, and y is already the distance from the top.
            // Without restoring the state each time, the offsets 0, 24 and 48 would pile up and
            // put the third row at 72.
            Graphics::ScopedSaveState state (g);
            g.setOrigin ({ 0, y });
            // Only the first row has a shortcut text; the others pass an empty one.
            lf.drawPopupMenuItem (g, { 0, 0, 200, h }, r.separator, r.active, r.highlighted, r.ticked, r.sub, r.text,
                                  String (r.text) == "Open..." ? "Ctrl+O" : "", nullptr, nullptr);
            y += h;
        }
    };
    EXPECT_TRUE (tessaly::test::writeSnapshot (menu, "popup-menu.png").existsAsFile());

    MenuModel model;
    MenuBarComponent bar (&model);
    bar.setLookAndFeel (&lf);
    bar.setBounds (0, 0, 240, 24);
    // The bar takes its colours from the look-and-feel set up at the top, as none are set on the
    // bar itself.
    EXPECT_TRUE (tessaly::test::writeSnapshot (bar, "menu-bar.png").existsAsFile());
    bar.setLookAndFeel (nullptr);

    SxComboBoxLookAndFeel comboLf;
    comboLf.setColour (PopupMenu::backgroundColourId, Colour (65, 65, 65));
    comboLf.setColour (PopupMenu::highlightedBackgroundColourId, Colour (119, 119, 119));
    comboLf.setColour (PopupMenu::textColourId, Colours::white);
    comboLf.setColour (PopupMenu::highlightedTextColourId, Colours::white);
    ComboBox box;
    box.setLookAndFeel (&comboLf);
    box.setColour (ComboBox::backgroundColourId, Colour (65, 65, 65));
    box.setColour (ComboBox::arrowColourId, Colour (180, 180, 180));
    box.setColour (ComboBox::textColourId, Colours::white);
    box.addItemList ({ "Normal", "Multiply", "Screen" }, 1);
    // Item ids count from 1, so id 2 selects "Multiply". No change message is sent, as the test
    // needs just the displayed text.
    box.setSelectedId (2, dontSendNotification);
    box.setBounds (0, 0, 160, 26);
    EXPECT_TRUE (tessaly::test::writeSnapshot (box, "combo-box.png").existsAsFile());
    // Detached before the look-and-feel goes out of scope, as with the menu bar above.
    box.setLookAndFeel (nullptr);
}
