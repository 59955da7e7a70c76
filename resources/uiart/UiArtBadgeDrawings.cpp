// The placement tool's badges: a grey disc with a white cross (delete), a pencil (edit) or two
// overlapping squares (duplicate), drawn at half size beside a selected placement.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    /** The grey disc with a thin dark rim every badge sits on; returns its centre and radius. */
    juce::Point<float> badgeDisc (juce::Graphics& g, int w, int h, float& radius)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
        radius = area.getWidth() / 2.0f;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (area.translated (0.0f, 1.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (120, 121, 126), 0.0f, area.getY(),
                                                 juce::Colour (78, 79, 84), 0.0f, area.getBottom(), false));
        g.fillEllipse (area);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawEllipse (area.reduced (1.5f), 2.0f);
        return area.getCentre();
    }

    void deleteBadge (juce::Graphics& g, int w, int h)
    {
        float r = 0.0f;
        const auto c = badgeDisc (g, w, h, r);
        const float arm = r * 0.45f;
        juce::Path cross;
        cross.startNewSubPath (c.x - arm, c.y - arm);
        cross.lineTo (c.x + arm, c.y + arm);
        cross.startNewSubPath (c.x + arm, c.y - arm);
        cross.lineTo (c.x - arm, c.y + arm);
        g.setColour (juce::Colours::white);
        g.strokePath (cross,
                      juce::PathStrokeType (r * 0.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void editBadge (juce::Graphics& g, int w, int h)
    {
        float r = 0.0f;
        const auto c = badgeDisc (g, w, h, r);
        // A pencil lying from the lower left to the upper right: body, then its point.
        const float len = r * 1.1f, thick = r * 0.3f;
        juce::Path body;
        body.addRectangle (-len / 2.0f + thick, -thick / 2.0f, len - thick, thick);
        juce::Path tip;
        tip.addTriangle (-len / 2.0f + thick, -thick / 2.0f, -len / 2.0f + thick, thick / 2.0f, -len / 2.0f, 0.0f);
        const auto turn =
            juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f).translated (c.x, c.y);
        g.setColour (juce::Colours::white);
        g.fillPath (body, turn);
        g.fillPath (tip, turn);
    }

    void duplicateBadge (juce::Graphics& g, int w, int h)
    {
        float r = 0.0f;
        const auto c = badgeDisc (g, w, h, r);
        const float side = r * 0.75f, shift = r * 0.22f;
        g.setColour (juce::Colours::white);
        g.drawRect (juce::Rectangle<float> (c.x - side / 2.0f - shift, c.y - side / 2.0f - shift, side, side),
                    r * 0.12f);
        g.fillRect (juce::Rectangle<float> (c.x - side / 2.0f + shift, c.y - side / 2.0f + shift, side, side));
    }
} // namespace

std::vector<Drawing> getBadgeDrawings()
{
    return {
        { "badge.delete", deleteBadge, 0, false },
        { "badge.edit", editBadge, 0, false },
        { "badge.duplicate", duplicateBadge, 0, false },
    };
}
} // namespace UiArtDrawings
