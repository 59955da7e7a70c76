// The source-image wizard's placement tool button: a landscape picture in a dashed frame with corner
// grips (moving and turning a picture laid over the photo), plain and pressed.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    // Both looks share this one body; pressed changes colours only, so the picture does not shift
    // when the button goes down.
    void sourceImageTool (juce::Graphics& g, int w, int h, bool pressed)
    {
        const auto pill = juce::Rectangle<float> ((float) w, (float) h).reduced (2.5f);
        // Corner, frame and picture sizes all derive from the pill's height. With h at 45 the pill
        // is 40 high, the radius 12 and the frame 52 by 28, so the button must be wide enough to
        // hold 1.3 times the pill's height.
        const float radius = pill.getHeight() * 0.3f;

        g.setGradientFill (juce::ColourGradient (
            pressed ? juce::Colour (34, 104, 150) : juce::Colour (78, 80, 86), 0.0f, pill.getY(),
            pressed ? juce::Colour (20, 70, 108) : juce::Colour (50, 51, 56), 0.0f, pill.getBottom(), false));
        g.fillRoundedRectangle (pill, radius);
        g.setColour (pressed ? juce::Colours::black.withAlpha (0.5f) : juce::Colours::white.withAlpha (0.2f));
        // Inset and radius shrink by the same 1.0, which keeps the rim's curve parallel to the
        // pill's edge.
        g.drawRoundedRectangle (pill.reduced (1.0f), radius - 1.0f, 1.5f);

        const auto ink = pressed ? juce::Colour (230, 246, 255) : juce::Colour (205, 207, 212);
        const auto frame =
            juce::Rectangle<float> (pill.getHeight() * 1.3f, pill.getHeight() * 0.7f).withCentre (pill.getCentre());

        // The picture: a sun over two hills, clipped to the frame.
        {
            // The clip must end with this block: the grips drawn later are centred on the frame's
            // corners and lie partly outside it.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (frame.toNearestInt());
            g.setColour (ink.withAlpha (0.35f));
            g.fillRect (frame);
            g.setColour (ink);
            // The sun's offsets follow width and height separately, but its diameter uses the
            // height twice, so it stays round in the wide frame.
            g.fillEllipse (frame.getX() + frame.getWidth() * 0.16f, frame.getY() + frame.getHeight() * 0.16f,
                           frame.getHeight() * 0.28f, frame.getHeight() * 0.28f);
            juce::Path hills;
            hills.startNewSubPath (frame.getX(), frame.getBottom());
            hills.lineTo (frame.getX() + frame.getWidth() * 0.38f, frame.getY() + frame.getHeight() * 0.45f);
            hills.lineTo (frame.getX() + frame.getWidth() * 0.6f, frame.getY() + frame.getHeight() * 0.7f);
            hills.lineTo (frame.getX() + frame.getWidth() * 0.78f, frame.getY() + frame.getHeight() * 0.52f);
            hills.lineTo (frame.getRight(), frame.getY() + frame.getHeight() * 0.8f);
            hills.lineTo (frame.getRight(), frame.getBottom());
            hills.closeSubPath();
            g.fillPath (hills);
        }

        juce::Path outline;
        outline.addRectangle (frame);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        // The dashed stroke is returned as a closed shape, which is why it is filled below and not
        // stroked. The pattern is 4 drawn, 3 skipped, and the final 2 is the length of the dashes
        // array.
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (ink);
        g.fillPath (dashed);

        const float grip = 5.0f;
        // Each grip reaches 2.5 beyond its corner. The colour is set again on every pass because
        // the dark edge replaces it.
        for (auto corner : { frame.getTopLeft(), frame.getTopRight(), frame.getBottomLeft(), frame.getBottomRight() })
        {
            const auto square = juce::Rectangle<float> (grip, grip).withCentre (corner);
            g.setColour (ink);
            g.fillRect (square);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawRect (square, 1.0f);
        }
    }

    void sourceImageNormal (juce::Graphics& g, int w, int h) { sourceImageTool (g, w, h, false); }
    void sourceImageDown (juce::Graphics& g, int w, int h) { sourceImageTool (g, w, h, true); }
} // namespace

std::vector<Drawing> getSourceWizardDrawings()
{
    return {
        { "tool.sourceimage.normal", sourceImageNormal, 0, false },
        { "tool.sourceimage.down", sourceImageDown, 0, false },
    };
}
} // namespace UiArtDrawings
