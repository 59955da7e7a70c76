/*
 * Measures the label's text by laying it out as a single line of glyphs.
 */
#include "toolkit/SxLabel.h"

SxLabel::SxLabel (const juce::String& name, const juce::String& text)
{
    setName (name);
    setText (text, juce::dontSendNotification);
}

int SxLabel::getTextWidth()
{
    // Taken from the look-and-feel, which may use another font than the one set on the label.
    const auto font = getLookAndFeel().getLabelFont (*this);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, getText(), 0.0f, 0.0f);

    // Including whitespace, so trailing spaces count.
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    return (int) bounds.getWidth() + getBorderSize().getLeft();
}
