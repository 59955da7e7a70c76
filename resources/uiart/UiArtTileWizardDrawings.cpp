/*
 * Supplies a table of named painting functions for a strip, two icons and a divider, all sharing
 * the same three parameters. The icons scale with the shorter side of their area and are laid out
 * from its top left corner, while the strip and the divider stretch with it. The pressed looks are
 * template instances that differ in colour only, with iconColour giving the turquoise to both
 * icons. Each function sets its colours before it paints, so none depends on what another left
 * behind.
 */
#include "resources/uiart/UiArtDrawings.h"

#include <tuple>

// The tile wizard's pictures: the strip behind its title and two buttons, the reset icon (a circular
// arrow over scattered cards), the grid icon (three by three cards) with their pressed looks, and the
// line above the shape picker.

namespace UiArtDrawings
{
namespace
{
    void wizardStrip (juce::Graphics& g, int w, int h)
    {
        // The inset leaves room for the rim, which is stroked along the box's edge and so reaches
        // 1 pixel outside it.
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (4.0f, 6.0f);
        juce::Path shape;
        shape.addRoundedRectangle (box, 16.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (62, 62, 68), 0.0f, box.getY(), juce::Colour (28, 28, 31),
                                                 0.0f, box.getBottom(), false));
        g.fillPath (shape);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // The highlight is shortened by 16 at both ends, the same as the corner radius, so it
        // stays on the straight part of the top edge. It covers 1 to 3 pixels below that edge,
        // just under the inner half of the rim.
        g.drawLine (box.getX() + 16.0f, box.getY() + 2.0f, box.getRight() - 16.0f, box.getY() + 2.0f, 2.0f);
        g.setColour (juce::Colour (10, 10, 12));
        g.strokePath (shape, juce::PathStrokeType (2.0f));
    }

    // These are the same two tones as accent in the puzzle wizard's drawings, so a change of shade
    // has to be made in both places.
    juce::Colour iconColour (bool pressed)
    {
        return pressed ? juce::Colour (60, 150, 165) : juce::Colour (79, 195, 212);
    }

    template <bool pressed>
    void resetIcon (juce::Graphics& g, int w, int h)
    {
        const float s = (float) juce::jmin (w, h);
        const auto c = juce::Point<float> (s * 0.5f, s * 0.5f);
        const float r = s * 0.34f;
        juce::Path arc;
        // Angles run clockwise from twelve o'clock, so the ring starts at 0.6 radians and stops
        // 0.2 short of a full turn, leaving a gap of 0.8 around the top. With s at 100 the radius
        // is 34 and the 9 wide stroke reaches 38.5 from the centre.
        arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.2f, true);
        g.setColour (pressed ? juce::Colour (200, 200, 200) : juce::Colours::white);
        g.strokePath (arc,
                      juce::PathStrokeType (s * 0.09f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The arrow head at the arc's end, pointing on round the circle.
        const float end = juce::MathConstants<float>::twoPi - 0.2f;
        // The angle must equal the one at which the arc ends, or the head would come away from the
        // ring.
        const auto tip = c.getPointOnCircumference (r, end);
        juce::Path head;
        head.addTriangle (tip.x - s * 0.16f, tip.y - s * 0.02f, tip.x + s * 0.06f, tip.y - s * 0.16f, tip.x + s * 0.06f,
                          tip.y + s * 0.12f);
        g.fillPath (head);
        // Two small cards inside: a loose scatter.
        g.setColour (iconColour (pressed));
        juce::Path cards;
        // The card is built around the origin so that each rotation below turns it about its own
        // middle before it is moved into place.
        cards.addRectangle (-s * 0.08f, -s * 0.06f, s * 0.16f, s * 0.12f);
        g.fillPath (cards, juce::AffineTransform::rotation (0.4f).translated (c.x - s * 0.06f, c.y - s * 0.04f));
        g.fillPath (cards, juce::AffineTransform::rotation (-0.3f).translated (c.x + s * 0.07f, c.y + s * 0.07f));
    }

    template <bool pressed>
    void gridIcon (juce::Graphics& g, int w, int h)
    {
        const float s = (float) juce::jmin (w, h);
        const float cell = s * 0.25f, gap = s * 0.06f;
        // Three cells and two gaps take 0.87 of s, and the rest is split between both sides. With
        // s at 100 the grid runs from 6.5 to 93.5.
        const float start = (s - (3.0f * cell + 2.0f * gap)) * 0.5f;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
            {
                const juce::Rectangle<float> r (start + (float) col * (cell + gap), start + (float) row * (cell + gap),
                                                cell, cell);
                // An even sum of row and column picks the accent: the four corners and the middle,
                // five cells against four.
                g.setColour ((row + col) % 2 == 0 ? iconColour (pressed)
                                                  : (pressed ? juce::Colour (170, 170, 170) : juce::Colours::white));
                g.fillRoundedRectangle (r, 2.0f);
                g.setColour (juce::Colour (20, 20, 22));
                g.drawRoundedRectangle (r, 2.0f, 1.5f);
            }
    }

    // A dark groove over a light line, fading out at both ends.
    void wizardDivider (juce::Graphics& g, int w, int h)
    {
        const float half = (float) h * 0.5f;
        // Both tuples must have the same type to form one list, hence the cast on h. The second
        // band takes whatever the first leaves, so the two always fill the full height, odd values
        // included.
        for (auto [colour, top, height] : { std::tuple { juce::Colour (14, 14, 16), 0.0f, half },
                                            std::tuple { juce::Colour (115, 115, 122), half, (float) h - half } })
        {
            juce::ColourGradient fill (colour.withAlpha (0.0f), 0.0f, 0.0f, colour.withAlpha (0.0f), (float) w, 0.0f,
                                       false);
            fill.addColour (0.1, colour);
            fill.addColour (0.9, colour);
            g.setGradientFill (fill);
            g.fillRect (0.0f, top, (float) w, height);
        }
    }
} // namespace

// The key's ".pressed" ending and the template argument must be kept in step by hand.
std::vector<Drawing> getTileWizardDrawings()
{
    return {
        { "tilewizard.strip", wizardStrip, 1, true },
        { "tilewizard.reset", resetIcon<false>, 0, false },
        { "tilewizard.reset.pressed", resetIcon<true>, 0, false },
        { "tilewizard.grid", gridIcon<false>, 0, false },
        { "tilewizard.grid.pressed", gridIcon<true>, 0, false },
        { "tilewizard.divider", wizardDivider, 0, false },
    };
}
} // namespace UiArtDrawings
