// The canvas tools' buttons: the pan tool and the add-tile click tool, each normal, under the pointer
// and pressed (also shown while the tool is active).

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    enum class State
    {
        normal,
        over,
        down
    };

    /** The rounded key every tool button sits on; pressed it is lit turquoise and sunken. */
    juce::Rectangle<float> buttonKey (juce::Graphics& g, State state, int w, int h)
    {
        const auto key = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (3.0f);
        const float corner = (float) w * 0.16f;

        const auto top = state == State::down
                             ? juce::Colour (28, 118, 128)
                             : (state == State::over ? juce::Colour (92, 94, 100) : juce::Colour (68, 69, 74));
        const auto bottom = state == State::down
                                ? juce::Colour (16, 84, 92)
                                : (state == State::over ? juce::Colour (64, 66, 71) : juce::Colour (44, 45, 49));
        g.setGradientFill (juce::ColourGradient (top, 0.0f, key.getY(), bottom, 0.0f, key.getBottom(), false));
        g.fillRoundedRectangle (key, corner);

        g.setColour (state == State::down ? juce::Colours::black.withAlpha (0.45f)
                                          : juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (key.reduced (1.0f), corner - 1.0f, 2.0f);
        return key;
    }

    juce::Colour glyphColour (State state)
    {
        return state == State::down
                   ? juce::Colour (236, 252, 252)
                   : (state == State::over ? juce::Colour (240, 240, 242) : juce::Colour (196, 198, 204));
    }

    // Four arrows from the centre: moving the view.
    void panGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto key = buttonKey (g, state, w, h);
        const auto c = key.getCentre();
        const float reach = key.getWidth() * 0.34f;
        const float head = key.getWidth() * 0.11f;
        const float stem = key.getWidth() * 0.055f;

        juce::Path arrows;
        for (int i = 0; i < 4; ++i)
        {
            juce::Path arrow;
            arrow.addRectangle (-stem / 2.0f, -reach + head, stem, reach - head);
            arrow.addTriangle (-head, -reach + head, head, -reach + head, 0.0f, -reach);
            arrows.addPath (
                arrow,
                juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::halfPi).translated (c.x, c.y));
        }

        g.setColour (glyphColour (state));
        g.fillPath (arrows);
    }

    // A tile with a plus at its corner: a click adds a tile.
    void addGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto key = buttonKey (g, state, w, h);
        const float unit = key.getWidth();
        const auto tile =
            juce::Rectangle<float> (key.getX() + unit * 0.2f, key.getY() + unit * 0.26f, unit * 0.46f, unit * 0.46f);

        g.setColour (glyphColour (state));
        g.drawRoundedRectangle (tile, unit * 0.04f, unit * 0.05f);

        const auto c = juce::Point<float> (key.getX() + unit * 0.72f, key.getY() + unit * 0.3f);
        const float arm = unit * 0.14f, bar = unit * 0.065f;
        g.fillRoundedRectangle (c.x - arm, c.y - bar / 2.0f, arm * 2.0f, bar, bar / 2.0f);
        g.fillRoundedRectangle (c.x - bar / 2.0f, c.y - arm, bar, arm * 2.0f, bar / 2.0f);
    }

    void panNormal (juce::Graphics& g, int w, int h) { panGlyph (g, State::normal, w, h); }
    void panOver (juce::Graphics& g, int w, int h) { panGlyph (g, State::over, w, h); }
    void panDown (juce::Graphics& g, int w, int h) { panGlyph (g, State::down, w, h); }
    void addNormal (juce::Graphics& g, int w, int h) { addGlyph (g, State::normal, w, h); }
    void addOver (juce::Graphics& g, int w, int h) { addGlyph (g, State::over, w, h); }
    void addDown (juce::Graphics& g, int w, int h) { addGlyph (g, State::down, w, h); }
} // namespace

std::vector<Drawing> getToolDrawings()
{
    return {
        { "tool.pan.normal", panNormal, 0, false }, { "tool.pan.over", panOver, 0, false },
        { "tool.pan.down", panDown, 0, false },     { "tool.addtile.normal", addNormal, 0, false },
        { "tool.addtile.over", addOver, 0, false }, { "tool.addtile.down", addDown, 0, false },
    };
}
} // namespace UiArtDrawings
