/*
 * Supplies a table of named painting functions, each drawing into an area w wide and h high whose
 * origin is the top left corner. The two icons are templates on the pressed flag, so every look
 * becomes a function with the same three parameters as the separator and fits the same table
 * column. Both icons take their turquoise from accent and turn white to grey when pressed, while
 * their geometry stays the same. Shapes are painted back to front, so the order of the calls
 * decides what covers what.
 */
#include "resources/uiart/UiArtDrawings.h"

// The puzzle wizard's pictures: the thin line between its sections, the custom-shape icon (a picture
// frame with a plus) and the invert icon (a half-filled jigsaw piece), each with its pressed look.

namespace UiArtDrawings
{
namespace
{
    juce::Colour accent (bool pressed) { return pressed ? juce::Colour (60, 150, 165) : juce::Colour (79, 195, 212); }

    void puzzleSeparator (juce::Graphics& g, int w, int h)
    {
        // The end stops are the same grey at zero alpha, so only the opacity changes along the
        // line. With w at 200 it fades in up to x 20, stays solid to 180 and fades out again.
        juce::ColourGradient fill (juce::Colour (120, 120, 128).withAlpha (0.0f), 0.0f, 0.0f,
                                   juce::Colour (120, 120, 128).withAlpha (0.0f), (float) w, 0.0f, false);
        fill.addColour (0.1, juce::Colour (120, 120, 128));
        fill.addColour (0.9, juce::Colour (120, 120, 128));
        g.setGradientFill (fill);
        g.fillRect (0, 0, w, h);
    }

    template <bool pressed>
    void customShapeIcon (juce::Graphics& g, int w, int h)
    {
        // The margin comes from the width alone but is taken off all four sides: a 50 by 50 area
        // leaves a 38 by 38 box starting at 6.
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced ((float) w * 0.12f);
        g.setColour (pressed ? juce::Colour (170, 170, 170) : juce::Colours::white);
        g.fillRoundedRectangle (box, 4.0f);
        juce::Path hill;
        hill.startNewSubPath (box.getX(), box.getBottom());
        hill.lineTo (box.getX() + box.getWidth() * 0.35f, box.getY() + box.getHeight() * 0.5f);
        hill.lineTo (box.getX() + box.getWidth() * 0.6f, box.getY() + box.getHeight() * 0.75f);
        hill.lineTo (box.getRight(), box.getY() + box.getHeight() * 0.4f);
        hill.lineTo (box.getRight(), box.getBottom());
        hill.closeSubPath();
        g.setColour (juce::Colour (90, 90, 96));
        g.fillPath (hill);
        const float r = box.getWidth() * 0.2f;
        // The badge's centre and radius add up to 0.98 of the box width, so the disc stays just
        // inside the right edge.
        const auto centre = box.getTopLeft() + juce::Point<float> (box.getWidth() * 0.78f, box.getHeight() * 0.22f);
        g.setColour (accent (pressed));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::white);
        g.fillRect (centre.x - r * 0.6f, centre.y - r * 0.15f, r * 1.2f, r * 0.3f);
        g.fillRect (centre.x - r * 0.15f, centre.y - r * 0.6f, r * 0.3f, r * 1.2f);
        // The rim comes last so that it covers the hill's straight sides.
        g.setColour (juce::Colour (20, 20, 22));
        g.drawRoundedRectangle (box, 4.0f, 2.0f);
    }

    template <bool pressed>
    void invertIcon (juce::Graphics& g, int w, int h)
    {
        const float s = (float) juce::jmin (w, h);
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, s, s).reduced (s * 0.18f);
        juce::Path piece;
        piece.addRoundedRectangle (box, 3.0f);
        const float knob = box.getWidth() * 0.16f;
        // Both knobs are centred half a radius outside the body's edge, so they overlap it and
        // stick out by 1.5 radii. At s 50 that is 7.68, within the margin of 9.
        piece.addEllipse (box.getCentreX() - knob, box.getY() - knob * 1.5f, 2.0f * knob, 2.0f * knob);
        piece.addEllipse (box.getRight() - knob * 0.5f, box.getCentreY() - knob, 2.0f * knob, 2.0f * knob);
        g.setColour (pressed ? juce::Colour (170, 170, 170) : juce::Colours::white);
        g.fillPath (piece);
        // The clip confines the accent colour to the left half, and it must be undone before the
        // outline is stroked, or the right half would have no outline.
        g.saveState();
        g.reduceClipRegion (juce::Rectangle<int> (0, 0, w / 2, h));
        g.setColour (accent (pressed));
        g.fillPath (piece);
        g.restoreState();
        g.setColour (juce::Colour (20, 20, 22));
        g.strokePath (piece, juce::PathStrokeType (2.0f));
    }
} // namespace

// The template argument has to agree with the key: true belongs to the names ending in ".pressed".
std::vector<Drawing> getPuzzleWizardDrawings()
{
    return {
        { "puzzlewizard.separator", puzzleSeparator, 0, false },
        { "puzzlewizard.custom", customShapeIcon<false>, 0, false },
        { "puzzlewizard.custom.pressed", customShapeIcon<true>, 0, false },
        { "puzzlewizard.invert", invertIcon<false>, 0, false },
        { "puzzlewizard.invert.pressed", invertIcon<true>, 0, false },
    };
}
} // namespace UiArtDrawings
