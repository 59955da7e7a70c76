#include "resources/uiart/UiArtDrawings.h"

// The tile selection panel's pictures: the dark strip behind its three buttons, the thin divider
// between panels, and the bring-to-front, send-to-back and clone icons with their pressed looks.

namespace UiArtDrawings
{
namespace
{
    void tileButtonStrip (juce::Graphics& g, int w, int h)
    {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (4.0f, 6.0f);
        juce::Path shape;
        shape.addRoundedRectangle (box, 14.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (58, 58, 62), 0.0f, box.getY(), juce::Colour (30, 30, 33),
                                                 0.0f, box.getBottom(), false));
        g.fillPath (shape);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawLine (box.getX() + 14.0f, box.getY() + 2.0f, box.getRight() - 14.0f, box.getY() + 2.0f, 2.0f);
        g.setColour (juce::Colour (12, 12, 14));
        g.strokePath (shape, juce::PathStrokeType (2.0f));
    }

    // A dark groove over a light line, so it reads as a cut between two panels.
    void tilePanelDivider (juce::Graphics& g, int w, int h)
    {
        const float half = (float) h * 0.5f;
        juce::ColourGradient dark (juce::Colour (16, 16, 18).withAlpha (0.0f), 0.0f, 0.0f,
                                   juce::Colour (16, 16, 18).withAlpha (0.0f), (float) w, 0.0f, false);
        dark.addColour (0.15, juce::Colour (16, 16, 18));
        dark.addColour (0.85, juce::Colour (16, 16, 18));
        g.setGradientFill (dark);
        g.fillRect (0.0f, 0.0f, (float) w, half);
        juce::ColourGradient light (juce::Colour (110, 110, 116).withAlpha (0.0f), 0.0f, 0.0f,
                                    juce::Colour (110, 110, 116).withAlpha (0.0f), (float) w, 0.0f, false);
        light.addColour (0.15, juce::Colour (110, 110, 116));
        light.addColour (0.85, juce::Colour (110, 110, 116));
        g.setGradientFill (light);
        g.fillRect (0.0f, half, (float) w, (float) h - half);
    }

    /** One card of an icon: a rounded square with a rim. */
    void card (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour fill, juce::Colour rim)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (rim);
        g.drawRoundedRectangle (r, 3.0f, 2.5f);
    }

    struct IconLook
    {
        juce::Colour back, front, rim, mark;
    };

    IconLook iconLook (bool pressed)
    {
        if (pressed)
            return { juce::Colour (90, 90, 96), juce::Colour (60, 150, 165), juce::Colour (20, 20, 22),
                     juce::Colour (200, 200, 200) };
        return { juce::Colour (150, 150, 156), juce::Colour (79, 195, 212), juce::Colour (28, 28, 30),
                 juce::Colours::white };
    }

    // Two overlapping cards: the coloured one on top, lower right (front) or behind, upper left (back).
    template <bool pressed, bool toFront>
    void stackIcon (juce::Graphics& g, int w, int h)
    {
        const auto look = iconLook (pressed);
        const float s = (float) juce::jmin (w, h);
        const auto upper = juce::Rectangle<float> (s * 0.12f, s * 0.12f, s * 0.5f, s * 0.5f);
        const auto lower = juce::Rectangle<float> (s * 0.38f, s * 0.38f, s * 0.5f, s * 0.5f);
        if (toFront)
        {
            card (g, upper, look.back, look.rim);
            card (g, lower, look.front, look.rim);
        }
        else
        {
            card (g, lower, look.back, look.rim);
            card (g, upper, look.front, look.rim);
        }
    }

    // A card with its copy beside it and a plus on the copy.
    template <bool pressed>
    void cloneIcon (juce::Graphics& g, int w, int h)
    {
        const auto look = iconLook (pressed);
        const float s = (float) juce::jmin (w, h);
        card (g, { s * 0.1f, s * 0.1f, s * 0.5f, s * 0.5f }, look.back, look.rim);
        const auto copy = juce::Rectangle<float> (s * 0.4f, s * 0.4f, s * 0.5f, s * 0.5f);
        card (g, copy, look.front, look.rim);
        g.setColour (look.mark);
        const auto c = copy.getCentre();
        g.fillRect (c.x - s * 0.14f, c.y - s * 0.035f, s * 0.28f, s * 0.07f);
        g.fillRect (c.x - s * 0.035f, c.y - s * 0.14f, s * 0.07f, s * 0.28f);
    }
} // namespace

std::vector<Drawing> getTilePanelDrawings()
{
    return {
        { "tilepanel.strip", tileButtonStrip, 1, true },
        { "tilepanel.divider", tilePanelDivider, 0, false },
        { "tilepanel.front", stackIcon<false, true>, 0, false },
        { "tilepanel.front.pressed", stackIcon<true, true>, 0, false },
        { "tilepanel.back", stackIcon<false, false>, 0, false },
        { "tilepanel.back.pressed", stackIcon<true, false>, 0, false },
        { "tilepanel.clone", cloneIcon<false>, 0, false },
        { "tilepanel.clone.pressed", cloneIcon<true>, 0, false },
    };
}
} // namespace UiArtDrawings
