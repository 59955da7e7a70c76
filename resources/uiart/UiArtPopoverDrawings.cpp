// The pop-over list's row highlight and separator, and the image well's drop placeholder and close badge.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    // One flat grey: the list stretches it over the hovered row.
    void popoverRowHighlight (juce::Graphics& g, int, int) { g.fillAll (juce::Colour (129, 129, 129)); }

    // A dark row over a lighter one, drawn one pixel high between list rows.
    void popoverSeparator (juce::Graphics& g, int w, int h)
    {
        g.setColour (juce::Colour (60, 59, 64));
        g.fillRect (0, 0, w, h / 2);
        g.setColour (juce::Colour (96, 97, 100));
        g.fillRect (0, h / 2, w, h - h / 2);
    }

    // A dashed rounded frame with a plus: where a photo can be dropped.
    void dropPlaceholder (juce::Graphics& g, int w, int h)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (6.0f);
        g.setColour (juce::Colour (46, 47, 50).withAlpha (0.6f));
        g.fillRoundedRectangle (area, 12.0f);

        juce::Path frame;
        frame.addRoundedRectangle (area, 12.0f);
        juce::Path dashed;
        const float dashes[] = { 9.0f, 6.0f };
        juce::PathStrokeType (3.0f).createDashedStroke (dashed, frame, dashes, 2);
        g.setColour (juce::Colour (190, 192, 196));
        g.fillPath (dashed);

        const auto c = area.getCentre();
        const auto arm = area.getWidth() * 0.18f;
        g.fillRoundedRectangle (c.x - arm, c.y - 3.0f, arm * 2.0f, 6.0f, 3.0f);
        g.fillRoundedRectangle (c.x - 3.0f, c.y - arm, 6.0f, arm * 2.0f, 3.0f);
    }

    // A dark disc with a white rim and a white cross.
    void closeBadge (juce::Graphics& g, int w, int h)
    {
        const auto disc = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (disc.translated (0.0f, 1.5f));
        g.setColour (juce::Colour (40, 40, 42));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white);
        g.drawEllipse (disc.reduced (1.5f), 3.0f);

        const auto c = disc.getCentre();
        const auto arm = disc.getWidth() * 0.2f;
        g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, 4.0f);
        g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, 4.0f);
    }
} // namespace

std::vector<Drawing> getPopoverDrawings()
{
    return {
        { "popover.row.highlight", popoverRowHighlight, 0, false },
        { "popover.separator", popoverSeparator, 0, false },
        { "imagewell.drop.placeholder", dropPlaceholder, 0, false },
        { "imagewell.close", closeBadge, 0, false },
    };
}
} // namespace UiArtDrawings
