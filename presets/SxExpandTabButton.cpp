/*
 * Draws the preset bar's tab as a filled body with a stroked chevron on top, both worked out anew
 * from the button's bounds and state at each paint.
 */
#include "presets/SxExpandTabButton.h"

SxExpandTabButton::SxExpandTabButton() : juce::Button ("presetExpandTab") { setSize (tabWidth, tabHeight); }

void SxExpandTabButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The body runs 6 pixels past the bottom edge, so only its top corners show rounded.
    auto body = juce::Colour (bodyColour);
    // Pressed is tested first, so it wins over hovering.
    if (down)
        body = body.darker (0.15f);
    else if (over)
        body = body.darker (0.07f);

    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h + 6.0f, 6.0f, 6.0f, true, true, false, false);
    g.setColour (body);
    g.fillPath (outline);

    // y grows downwards, so d = -3 puts the chevron's ends at cy + 3 and its tip at cy - 3,
    // pointing up.
    const float d = arrowUp ? -3.0f : 3.0f;
    const float cx = x + w / 2.0f, cy = y + h / 2.0f + 1.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 6.0f, cy - d);
    chevron.lineTo (cx, cy + d);
    chevron.lineTo (cx + 6.0f, cy - d);
    g.setColour (juce::Colour (isEnabled() ? arrowColour : disabledArrowColour));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
