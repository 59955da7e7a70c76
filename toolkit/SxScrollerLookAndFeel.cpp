/*
 * Draws a scroll bar as a background fill and a rounded thumb built up in three passes over one
 * path: the thumb colour, a faint gradient clipped to half the bar, and a thin outline. The size
 * methods tell the framework how much room the bar, its smallest thumb and its end buttons take,
 * derived from the bar's thickness except for the default width of zero.
 */
#include "toolkit/SxScrollerLookAndFeel.h"

void SxScrollerLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) {}

void SxScrollerLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                           int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                           bool, bool)
{
    g.fillAll (scrollbar.findColour (juce::ScrollBar::backgroundColourId));

    // A bar 16 thick gets an inset of 2 on each side and a 12-pixel thumb; one of 10 gets 1 and 8.
    const float indent = juce::jmin (width, height) > 15 ? 1.0f : 0.0f;
    const float thumbIndent = indent + 1.0f;
    const float thumbIndentx2 = thumbIndent * 2.0f;

    juce::Path thumbPath;
    juce::Rectangle<float> glossArea;
    juce::ColourGradient gloss;

    if (isScrollbarVertical)
    {
        // With no thumb the path stays empty, and the passes below draw nothing.
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle ((float) x + thumbIndent, (float) thumbStartPosition + thumbIndent,
                                           (float) width - thumbIndentx2, (float) thumbSize - thumbIndentx2,
                                           ((float) width - thumbIndentx2) * 0.5f);

        gloss = juce::ColourGradient (juce::Colour (0x10000000), (float) x + (float) width * 0.6f, 0.0f,
                                      juce::Colours::transparentBlack, (float) (x + width), 0.0f, false);
        glossArea = { (float) x + (float) width * 0.5f, (float) y, (float) width * 0.5f, (float) height };
    }
    else
    {
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle ((float) thumbStartPosition + thumbIndent, (float) y + thumbIndent,
                                           (float) thumbSize - thumbIndentx2, (float) height - thumbIndentx2,
                                           ((float) height - thumbIndentx2) * 0.5f);

        gloss = juce::ColourGradient (juce::Colour (0x10000000), 0.0f, (float) y + (float) height * 0.6f,
                                      juce::Colours::transparentBlack, 0.0f, (float) (y + height), false);
        glossArea = { (float) x, (float) y + (float) height * 0.5f, (float) width, (float) height * 0.5f };
    }

    g.setColour (scrollbar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (thumbPath);

    {
        // Restores the full clip at the end of the block; otherwise half the outline would be cut
        // away.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (glossArea.getSmallestIntegerContainer());
        g.setGradientFill (gloss);
        g.fillPath (thumbPath);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumbPath, juce::PathStrokeType (0.4f));
}

int SxScrollerLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollbar)
{
    // The smaller side serves as the thickness, whichever way the bar lies: 10 by 200 gives a
    // thumb of at least 20.
    return juce::jmin (scrollbar.getWidth(), scrollbar.getHeight()) * 2;
}

int SxScrollerLookAndFeel::getDefaultScrollbarWidth() { return 0; }

int SxScrollerLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& scrollbar)
{
    return 2 + (scrollbar.isVertical() ? scrollbar.getWidth() : scrollbar.getHeight());
}
