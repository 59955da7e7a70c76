// The main window's look, pixel by pixel on images: the menu bar, its items, the pop-up menus and
// the bubble.

#include "app/SxMainWindowLookAndFeel.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// Alpha is left out. The channel bytes widen to int before the subtraction, so a difference may go
// below zero.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The lightest pixel of a rectangle: text drawn in a colour reaches it at the strokes' cores. */
juce::Colour lightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // The area must hold at least one pixel. Only lighter pixels replace the first, so over a
    // plain dark base the result equals the base when nothing lighter was drawn; the tests below
    // use that to check that a region has no text.
    juce::Colour best = at (image, area.getX(), area.getY());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (at (image, x, y).getBrightness() > best.getBrightness())
                best = at (image, x, y);

    return best;
}

struct NoMenus : public juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

struct PlainBubble : public juce::BubbleComponent
{
    void getContentSize (int& w, int& h) override { w = h = 10; }
    void paintContent (juce::Graphics&, int, int) override {}
};

juce::Image opaque (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (ShellLookAndFeel, MenuBarAndItems)
{
    SxMainWindowLookAndFeel look;
    tessaly::test::pinTestTypefaces (look);
    // The bar keeps a pointer to the model, so the model is declared first and outlives it.
    NoMenus model;
    juce::MenuBarComponent bar (&model);
    bar.setSize (200, 24);

    // Red is none of the expected colours, so a spot the drawing skipped would show. The inner
    // block ends the Graphics before the pixels are read.
    auto background = opaque (200, 24, juce::Colours::red);
    {
        juce::Graphics g (background);
        look.drawMenuBarBackground (g, 200, 24, false, bar);
    }
    EXPECT_EQ (at (background, 100, 12), juce::Colour (40, 40, 40));

    struct Case
    {
        bool mouseOver, open;
        juce::Colour fill;
    };

    for (const auto& c :
         { Case { true, false, juce::Colour (64, 64, 64) }, Case { false, true, juce::Colour (64, 64, 64) },
           Case { false, false, juce::Colour (40, 40, 40) } })
    {
        auto item = opaque (80, 24, juce::Colour (40, 40, 40));
        {
            juce::Graphics g (item);
            look.drawMenuBarItem (g, 80, 24, 0, "File", c.mouseOver, c.open, true, bar);
        }
        EXPECT_EQ (at (item, 2, 2), c.fill) << c.mouseOver << c.open;
        // Smoothed strokes may fall short of the full text colour: 0xf5 is 245, so with 12 each
        // channel passes from 233 up.
        EXPECT_TRUE (near (lightest (item, item.getBounds()), juce::Colour (0xfff5f5f5), 12)) << c.mouseOver << c.open;
    }

    // A disabled bar draws its text dimmed, without the open fill.
    bar.setEnabled (false);
    auto disabled = opaque (80, 24, juce::Colour (40, 40, 40));
    {
        juce::Graphics g (disabled);
        // Mouse-over and open are both set, so only the disabled bar can account for the missing
        // fill.
        look.drawMenuBarItem (g, 80, 24, 0, "File", true, true, true, bar);
    }
    EXPECT_EQ (at (disabled, 2, 2), juce::Colour (40, 40, 40));
    // Brightness is the largest channel over 255, so 0.7 allows at most 178.
    EXPECT_LT (lightest (disabled, disabled.getBounds()).getBrightness(), 0.7f);
}

TEST (ShellLookAndFeel, PopupMenus)
{
    SxMainWindowLookAndFeel look;
    tessaly::test::pinTestTypefaces (look);

    auto background = opaque (120, 80, juce::Colours::red);
    {
        juce::Graphics g (background);
        look.drawPopupMenuBackground (g, 120, 80);
    }
    EXPECT_EQ (at (background, 60, 40), juce::Colour (64, 64, 64));

    auto drawItem = [&look] (bool active, bool highlighted)
    {
        // The base is the menu background's 64, checked above. A juce::Image shares its pixels
        // when copied, so the returned one holds what g drew.
        auto image = opaque (200, 24, juce::Colour (64, 64, 64));
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, image.getBounds(), false, active, highlighted, false, false, "Open Photo", "Ctrl+O",
                                nullptr, nullptr);
        return image;
    };

    const auto highlighted = drawItem (true, true);
    EXPECT_EQ (at (highlighted, 1, 1), juce::Colour (94, 94, 94));
    EXPECT_TRUE (near (lightest (highlighted, { 30, 0, 100, 24 }), juce::Colour (0xfff5f5f5), 12));

    // The text starts at 5/4 of the height: nothing is drawn left of it.
    const auto plain = drawItem (true, false);
    // The height of 24 times 5/4 is 30. Columns 0 to 28 are checked, which leaves column 29 for a
    // smoothed edge.
    EXPECT_EQ (lightest (plain, { 0, 0, 29, 24 }), juce::Colour (64, 64, 64));
    const auto plainText = lightest (plain, { 30, 0, 100, 24 });

    // Inactive: the same text at opacity 0.3 over the background.
    const auto inactive = drawItem (false, false);
    const auto inactiveText = lightest (inactive, { 30, 0, 100, 24 });
    // For text that reaches 245 this gives 64 + 0.3 * 181 = 118.3.
    const float expected = 64.0f + 0.3f * ((float) plainText.getRed() - 64.0f);
    EXPECT_NEAR ((float) inactiveText.getRed(), expected, 4.0f);

    // The shortcut is right-aligned 8 pixels from the right edge.
    EXPECT_EQ (lightest (plain, { 193, 0, 7, 24 }), juce::Colour (64, 64, 64));
    // The text's right edge is at 200 - 8 = 192, so the strokes are looked for in columns 150 to
    // 192.
    EXPECT_GT (lightest (plain, { 150, 0, 43, 24 }).getBrightness(), 0.5f);

    // The separator: two lines one pixel apart.
    auto separator = opaque (100, 10, juce::Colour (128, 128, 128));
    {
        juce::Graphics g (separator);
        look.drawPopupMenuItem (g, separator.getBounds(), true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    const auto grey = juce::Colour (128, 128, 128);
    // An alpha of 0x33 is 0.2, so black takes 128 down to about 102. On the next row 0x66 is 0.4,
    // and white lifts 128 to about 179.
    EXPECT_EQ (at (separator, 50, 5), grey.overlaidWith (juce::Colour (0x33000000)));
    EXPECT_EQ (at (separator, 50, 6), grey.overlaidWith (juce::Colour (0x66ffffff)));
    EXPECT_EQ (at (separator, 50, 4), grey);
    EXPECT_EQ (at (separator, 50, 7), grey);
    EXPECT_EQ (at (separator, 2, 5), grey);
}

TEST (ShellLookAndFeel, Bubble)
{
    SxMainWindowLookAndFeel look;
    tessaly::test::pinTestTypefaces (look);
    PlainBubble bubble;
    auto image = opaque (120, 80, juce::Colours::black);
    {
        juce::Graphics g (image);
        look.drawBubble (g, bubble, { 60.0f, 75.0f }, { 10.0f, 10.0f, 100.0f, 50.0f });
    }

    // The body spans 10 to 110 across and 10 to 60 down, so this is its centre.
    EXPECT_EQ (at (image, 60, 35), juce::Colour::greyLevel (0.23f));
    // The outline: white at 0.8 over what lies under it, two pixels wide across the top edge.
    const auto outline = at (image, 60, 10);
    // A stroke centred on y = 10 covers 9 to 11, so row 10 lies fully inside it. Over the 0.23
    // fill it comes to about 0.85, over black to 0.8.
    EXPECT_GT (outline.getBrightness(), 0.6f);
    EXPECT_EQ (at (image, 60, 5), juce::Colours::black);
    EXPECT_EQ (at (image, 3, 3), juce::Colours::black);
    // The arrow reaches down to the tip.
    EXPECT_NE (at (image, 60, 70), juce::Colours::black);
}
