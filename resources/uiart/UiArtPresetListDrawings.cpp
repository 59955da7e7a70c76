// The preset thumbnail list: the shadow under each thumbnail, the delete icon, the favourite hearts and
// the layer-preset badge.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    juce::Rectangle<float> whole (int w, int h) { return { 0.0f, 0.0f, (float) w, (float) h }; }

    // Soft grey rings whose alpha falls off towards the edges; the thumbnail covers its top-left.
    void thumbnailShadow (juce::Graphics& g, int w, int h)
    {
        const auto area = whole (w, h);
        for (int step = 0; step < 14; ++step)
        {
            const auto ring =
                area.reduced ((float) step * (float) w * 0.006f).translated ((float) w * 0.01f, (float) h * 0.01f);
            g.setColour (juce::Colour (20, 20, 22).withAlpha (0.05f));
            g.fillRoundedRectangle (ring, (float) w * 0.03f);
        }
    }

    // A red disc with a white rim and a white cross.
    void deleteIcon (juce::Graphics& g, int w, int h)
    {
        const auto disc = whole (w, h).reduced (3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (disc.translated (0.0f, 1.5f));
        g.setColour (juce::Colour (214, 48, 44));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white);
        g.drawEllipse (disc.reduced (1.5f), 3.0f);

        const auto c = disc.getCentre();
        const float arm = disc.getWidth() * 0.2f;
        juce::Path cross;
        cross.startNewSubPath (c.x - arm, c.y - arm);
        cross.lineTo (c.x + arm, c.y + arm);
        cross.startNewSubPath (c.x + arm, c.y - arm);
        cross.lineTo (c.x - arm, c.y + arm);
        g.strokePath (cross, juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Path heartPath (juce::Rectangle<float> box)
    {
        const float x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
        juce::Path heart;
        heart.startNewSubPath (x + w * 0.5f, y + h * 0.95f);
        heart.cubicTo (x + w * 0.1f, y + h * 0.65f, x - w * 0.02f, y + h * 0.3f, x + w * 0.22f, y + h * 0.12f);
        heart.cubicTo (x + w * 0.36f, y + h * 0.02f, x + w * 0.47f, y + h * 0.12f, x + w * 0.5f, y + h * 0.25f);
        heart.cubicTo (x + w * 0.53f, y + h * 0.12f, x + w * 0.64f, y + h * 0.02f, x + w * 0.78f, y + h * 0.12f);
        heart.cubicTo (x + w * 1.02f, y + h * 0.3f, x + w * 0.9f, y + h * 0.65f, x + w * 0.5f, y + h * 0.95f);
        heart.closeSubPath();
        return heart;
    }

    // A filled red heart with a white edge.
    void heartOn (juce::Graphics& g, int w, int h)
    {
        const auto heart = heartPath (whole (w, h).reduced (4.0f));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (heart, juce::AffineTransform::translation (0.0f, 1.5f));
        g.setColour (juce::Colour (232, 40, 62));
        g.fillPath (heart);
        g.setColour (juce::Colours::white);
        g.strokePath (heart, juce::PathStrokeType (2.5f));
    }

    // The outline of a heart in white, over a faint dark fill so it shows on light thumbnails.
    void heartOff (juce::Graphics& g, int w, int h)
    {
        const auto heart = heartPath (whole (w, h).reduced (4.0f));
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillPath (heart);
        g.setColour (juce::Colours::white);
        g.strokePath (heart, juce::PathStrokeType (3.5f));
    }

    // Two stacked squares on a dark rounded plate: a preset that adds layers.
    void layerBadge (juce::Graphics& g, int w, int h)
    {
        const auto plate = whole (w, h).reduced (2.0f);
        g.setColour (juce::Colour (30, 30, 34).withAlpha (0.8f));
        g.fillRoundedRectangle (plate, 7.0f);

        const float s = plate.getWidth() * 0.46f;
        const juce::Rectangle<float> back (plate.getX() + plate.getWidth() * 0.32f,
                                           plate.getY() + plate.getHeight() * 0.14f, s, s);
        const auto front = back.translated (-plate.getWidth() * 0.18f, plate.getHeight() * 0.22f);
        g.setColour (juce::Colour (78, 191, 208));
        g.fillRoundedRectangle (back, 2.5f);
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (back, 2.5f, 2.0f);
        g.setColour (juce::Colour (238, 238, 240));
        g.fillRoundedRectangle (front, 2.5f);
        g.setColour (juce::Colour (30, 30, 34));
        g.drawRoundedRectangle (front, 2.5f, 2.0f);
    }
} // namespace

std::vector<Drawing> getPresetListDrawings()
{
    return {
        { "presetlist.shadow", thumbnailShadow, 0, false }, { "presetlist.delete", deleteIcon, 0, false },
        { "presetlist.heart.on", heartOn, 0, false },       { "presetlist.heart.off", heartOff, 0, false },
        { "presetlist.layer.badge", layerBadge, 0, false },
    };
}
} // namespace UiArtDrawings
