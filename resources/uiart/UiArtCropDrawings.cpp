// The crop panel's Apply button (normal and pressed) and the four corner handles of its frame.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    /** A dark rounded button with a light border; pressed is darker with a brighter border. */
    void applyButton (juce::Graphics& g, int w, int h, bool pressed)
    {
        const auto body = juce::Rectangle<float> ((float) w, (float) h).reduced (3.0f);
        const float corner = (float) h * 0.22f;
        const auto top = pressed ? juce::Colour (40, 41, 44) : juce::Colour (78, 80, 86);
        const auto bottom = pressed ? juce::Colour (30, 31, 33) : juce::Colour (52, 53, 57);

        g.setGradientFill (juce::ColourGradient (top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, corner);
        g.setColour (pressed ? juce::Colour (235, 236, 240) : juce::Colour (190, 192, 198));
        g.drawRoundedRectangle (body, corner, 3.0f);
    }

    void applyNormal (juce::Graphics& g, int w, int h) { applyButton (g, w, h, false); }
    void applyPressed (juce::Graphics& g, int w, int h) { applyButton (g, w, h, true); }

    /** A grey disc with a white arrow pointing out of the corner (dx, dy are -1 or +1). */
    void cornerHandle (juce::Graphics& g, int w, int h, float dx, float dy)
    {
        const auto disc = juce::Rectangle<float> ((float) w, (float) h).reduced (2.0f);
        g.setColour (juce::Colour (20, 20, 22).withAlpha (0.55f));
        g.fillEllipse (disc.translated (0.0f, 1.0f));
        g.setColour (juce::Colour (96, 98, 104));
        g.fillEllipse (disc.reduced (1.0f));
        g.setColour (juce::Colour (230, 231, 235));
        g.drawEllipse (disc.reduced (2.0f), 2.0f);

        // The arrow drawn towards the bottom right, then turned to its corner.
        const float u = (float) w / 40.0f;
        juce::Path arrow;
        arrow.startNewSubPath (-7.0f * u, -7.0f * u);
        arrow.lineTo (6.0f * u, 6.0f * u);
        juce::Path head;
        head.addTriangle (8.5f * u, 8.5f * u, -1.0f * u, 7.0f * u, 7.0f * u, -1.0f * u);

        juce::Path both;
        juce::PathStrokeType (3.2f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
            .createStrokedPath (both, arrow);
        both.addPath (head);

        const auto transform = juce::AffineTransform::scale (dx, dy).translated ((float) w * 0.5f, (float) h * 0.5f);
        g.setColour (juce::Colours::white);
        g.fillPath (both, transform);
    }

    void cornerTopLeft (juce::Graphics& g, int w, int h) { cornerHandle (g, w, h, -1.0f, -1.0f); }
    void cornerTopRight (juce::Graphics& g, int w, int h) { cornerHandle (g, w, h, 1.0f, -1.0f); }
    void cornerBottomLeft (juce::Graphics& g, int w, int h) { cornerHandle (g, w, h, -1.0f, 1.0f); }
    void cornerBottomRight (juce::Graphics& g, int w, int h) { cornerHandle (g, w, h, 1.0f, 1.0f); }
} // namespace

std::vector<Drawing> getCropDrawings()
{
    return {
        { "crop.apply.normal", applyNormal, 1, true },
        { "crop.apply.pressed", applyPressed, 1, true },
        { "crop.corner.top.left", cornerTopLeft, 0, false },
        { "crop.corner.top.right", cornerTopRight, 0, false },
        { "crop.corner.bottom.left", cornerBottomLeft, 0, false },
        { "crop.corner.bottom.right", cornerBottomRight, 0, false },
    };
}
} // namespace UiArtDrawings
