// The information window's bar: the two page arrows (a white chevron in a soft dark disc) and the
// page dots, selected (a filled white dot) and not (a hollow grey ring).

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    // Both arrows come from here: pointsRight only swaps the x of tip and tail, so the two are
    // mirror images. The chevron scales with the disc, while the margin and rim stay fixed in
    // pixels.
    void arrow (juce::Graphics& g, int w, int h, bool pointsRight)
    {
        const auto area = juce::Rectangle<float> ((float) w, (float) h);
        // The shorter side sets the disc, with 2 pixels free at each end. A 44 x 60 picture gives
        // a diameter of 40, spanning x 2 to 42 and y 10 to 50.
        const float diameter = juce::jmin (area.getWidth(), area.getHeight()) - 4.0f;
        const auto disc = juce::Rectangle<float> (diameter, diameter).withCentre (area.getCentre());

        g.setGradientFill (juce::ColourGradient (juce::Colour (86, 88, 94), 0.0f, disc.getY(),
                                                 juce::Colour (46, 47, 52), 0.0f, disc.getBottom(), false));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // The stroke is centred on its outline, so insetting by half its width keeps the rim
        // inside the disc.
        g.drawEllipse (disc.reduced (1.0f), 2.0f);

        // For a diameter of 40, reach is 6.4 and rise 10.4: the chevron is 12.8 wide and 20.8 high
        // before its 4.4 pixel stroke.
        const float reach = diameter * 0.16f, rise = diameter * 0.26f;
        const float tipX = disc.getCentreX() + (pointsRight ? reach : -reach);
        const float tailX = disc.getCentreX() + (pointsRight ? -reach : reach);
        juce::Path chevron;
        chevron.startNewSubPath (tailX, disc.getCentreY() - rise);
        chevron.lineTo (tipX, disc.getCentreY());
        chevron.lineTo (tailX, disc.getCentreY() + rise);
        g.setColour (juce::Colours::white);
        g.strokePath (chevron, juce::PathStrokeType (diameter * 0.11f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }

    // A DrawFunction takes only the context and the size, so each direction needs its own wrapper.
    void arrowRight (juce::Graphics& g, int w, int h) { arrow (g, w, h, true); }
    void arrowLeft (juce::Graphics& g, int w, int h) { arrow (g, w, h, false); }

    void dotSelected (juce::Graphics& g, int w, int h)
    {
        const auto dot = juce::Rectangle<float> ((float) w, (float) h).reduced (1.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (dot);
    }

    void dotUnselected (juce::Graphics& g, int w, int h)
    {
        // One pixel more inset than the selected dot, because half of the 2 pixel ring lies
        // outside this outline. In a 20 pixel picture both dots therefore span 1 to 19, and the
        // dot keeps its size when the page changes.
        const auto dot = juce::Rectangle<float> ((float) w, (float) h).reduced (2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (dot);
        g.setColour (juce::Colour (170, 172, 178));
        g.drawEllipse (dot, 2.0f);
    }
} // namespace

std::vector<Drawing> getInfoWizardDrawings()
{
    return {
        { "infowizard.arrow.right", arrowRight, 0, false },
        { "infowizard.arrow.left", arrowLeft, 0, false },
        { "infowizard.dot.selected", dotSelected, 0, false },
        { "infowizard.dot.unselected", dotUnselected, 0, false },
    };
}
} // namespace UiArtDrawings
