#include "resources/uiart/UiArtDrawings.h"

// The tool strip's separator and the preferences panel's rebuild bar.

namespace UiArtDrawings
{
namespace
{
    // A groove: a dark line with a faint light line beside it, fading out at both ends, so it reads
    // as a cut between the tool buttons and the options on the dark strip.
    void toolStripSeparator (juce::Graphics& g, int w, int h)
    {
        const float half = (float) w * 0.5f;
        const auto fade = [h] (juce::Colour c)
        {
            juce::ColourGradient gradient (c.withAlpha (0.0f), 0.0f, 0.0f, c.withAlpha (0.0f), 0.0f, (float) h, false);
            gradient.addColour (0.25, c);
            gradient.addColour (0.75, c);
            return gradient;
        };

        g.setGradientFill (fade (juce::Colour (16, 16, 18)));
        g.fillRect (0.0f, 0.0f, half, (float) h);
        g.setGradientFill (fade (juce::Colour (120, 120, 126)));
        g.fillRect (half, 0.0f, (float) w - half, (float) h);
    }

    // A rounded bar with a vertical gradient, a soft top highlight and a thin rim.
    void bar (juce::Graphics& g, int w, int h, juce::Colour top, juce::Colour bottom, juce::Colour rim)
    {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
        const float radius = 10.0f;

        juce::Path shape;
        shape.addRoundedRectangle (box, radius);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, box.getY(), bottom, 0.0f, box.getBottom(), false));
        g.fillPath (shape);

        g.saveState();
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), 0.0f, box.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, box.getCentreY(), false));
        g.fillRect (box.withHeight (box.getHeight() * 0.5f));
        g.restoreState();

        g.setColour (rim);
        g.strokePath (shape, juce::PathStrokeType (2.0f));
    }

    void rebuildDark (juce::Graphics& g, int w, int h)
    {
        bar (g, w, h, juce::Colour (70, 70, 74), juce::Colour (30, 30, 33), juce::Colour (12, 12, 14));
    }

    void rebuildPressed (juce::Graphics& g, int w, int h)
    {
        bar (g, w, h, juce::Colour (130, 130, 136), juce::Colour (92, 92, 98), juce::Colour (40, 40, 44));
    }
} // namespace

std::vector<Drawing> getToolStripDrawings()
{
    return {
        { "toolstrip.separator", toolStripSeparator, 0, false },
        { "preferences.rebuild.dark", rebuildDark, 1, true },
        { "preferences.rebuild.pressed", rebuildPressed, 1, true },
    };
}
} // namespace UiArtDrawings
