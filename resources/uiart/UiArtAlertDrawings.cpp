/*
 * Paints a plate of tiles, three gradient pills and a shaded disc, each by a function taking a
 * Graphics and a size, and getAlertDrawings pairs these functions with names. The pills share one
 * routine and differ in colours alone. The icon scales from a design 1024 units wide, whereas
 * pills and knob use fixed insets in pixels. Later layers cover earlier ones, so the order of the
 * drawing calls matters throughout, shadows before bodies.
 */
#include "resources/uiart/UiArtDrawings.h"

// The application icon, the pill buttons of the alerts and the slider knob.

namespace UiArtDrawings
{
namespace
{
    // A pill with a vertical gradient, a soft highlight in its upper half and a thin darker rim.
    void pill (juce::Graphics& g, int w, int h, juce::Colour top, juce::Colour bottom, juce::Colour rim)
    {
        // The 2 pixels left around the pill keep the outer half of the rim, 1 pixel wide, from
        // being cut off at the image edge.
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
        const float radius = box.getHeight() * 0.5f;

        juce::Path shape;
        shape.addRoundedRectangle (box, radius);

        g.setGradientFill (juce::ColourGradient (top, 0.0f, box.getY(), bottom, 0.0f, box.getBottom(), false));
        g.fillPath (shape);

        // The clip keeps the gloss inside the pill and must be undone before the rim, whose outer
        // half lies outside the shape.
        g.saveState();
        g.reduceClipRegion (shape);
        // At h = 44 the box is 40 high: the gloss starts 2 below its top and is 18 high, ending at
        // the middle, where its gradient reaches zero.
        juce::Path gloss;
        gloss.addRoundedRectangle (box.reduced (radius * 0.5f, 2.0f).withHeight (box.getHeight() * 0.45f),
                                   radius * 0.6f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), 0.0f, box.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, box.getCentreY(), false));
        g.fillPath (gloss);
        g.restoreState();

        g.setColour (rim);
        g.strokePath (shape, juce::PathStrokeType (2.0f));
    }

    void pillBlue (juce::Graphics& g, int w, int h)
    {
        pill (g, w, h, juce::Colour (72, 150, 240), juce::Colour (24, 92, 200), juce::Colour (14, 58, 140));
    }

    void pillPressed (juce::Graphics& g, int w, int h)
    {
        pill (g, w, h, juce::Colour (150, 200, 255), juce::Colour (90, 160, 245), juce::Colour (50, 110, 200));
    }

    void pillDark (juce::Graphics& g, int w, int h)
    {
        pill (g, w, h, juce::Colour (52, 52, 56), juce::Colour (18, 18, 20), juce::Colour (0, 0, 0));
    }

    // The program's icon: a rounded plate holding a collage of tiles, one of them a jigsaw piece.
    void applicationIcon (juce::Graphics& g, int w, int h)
    {
        // Turns design units into pixels: at 512 x 512, s is 0.5 and the plate, 64 to 960 in the
        // design, covers 32 to 480.
        const float s = (float) juce::jmin (w, h) / 1024.0f;
        const auto plate = juce::Rectangle<float> (64.0f, 64.0f, 896.0f, 896.0f) * s;
        const float corner = 180.0f * s;

        // Shadow under the plate.
        for (int i = 12; i > 0; --i)
        {
            // The layers shrink from 36 to 3 units beyond the plate, so they pile up towards it:
            // one at the outer edge, twelve near the plate, together about 26 percent black.
            g.setColour (juce::Colours::black.withAlpha (0.025f));
            g.fillRoundedRectangle (plate.translated (0.0f, 14.0f * s).expanded ((float) i * 3.0f * s), corner);
        }

        juce::Path platePath;
        platePath.addRoundedRectangle (plate, corner);
        g.setGradientFill (juce::ColourGradient (juce::Colour (38, 44, 56), 0.0f, plate.getY(),
                                                 juce::Colour (14, 16, 22), 0.0f, plate.getBottom(), false));
        g.fillPath (platePath);

        // Tiles on a 3 x 3 grid, each tilted slightly like photos laid on a table.
        const juce::Colour tileColours[] = {
            { 79, 195, 212 }, { 240, 160, 60 },  { 230, 90, 90 },  { 120, 200, 110 }, { 250, 250, 250 },
            { 90, 130, 230 }, { 200, 120, 210 }, { 245, 210, 80 }, { 70, 170, 150 },
        };
        // Radians, at most 0.06 or about 3.4 degrees. Index 4 stands for the centre cell in both
        // arrays, which the loop skips and the jigsaw piece fills.
        const float angles[] = { -0.06f, 0.04f, -0.03f, 0.05f, 0.0f, -0.05f, 0.03f, -0.04f, 0.06f };
        const float cell = 240.0f * s, tile = 210.0f * s;
        const float origin = 512.0f * s - 1.5f * cell;

        g.saveState();
        g.reduceClipRegion (platePath);

        for (int i = 0; i < 9; ++i)
        {
            if (i == 4)
                continue;

            // The grid starts at 512 - 1.5 * 240 = 152 design units. For i = 5, column 2 and row
            // 1, the centre is at 752, 512.
            const float cx = origin + ((float) (i % 3) + 0.5f) * cell;
            const float cy = origin + ((float) (i / 3) + 0.5f) * cell;
            juce::Path t;
            t.addRoundedRectangle (cx - tile * 0.5f, cy - tile * 0.5f, tile, tile, 18.0f * s);
            t.applyTransform (juce::AffineTransform::rotation (angles[i], cx, cy));

            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillPath (t, juce::AffineTransform::translation (0.0f, 8.0f * s));
            g.setGradientFill (juce::ColourGradient (tileColours[i].brighter (0.25f), cx, cy - tile * 0.5f,
                                                     tileColours[i].darker (0.25f), cx, cy + tile * 0.5f, false));
            g.fillPath (t);
        }

        // Lifts the plate clip, which would cut off the outer half of the rim stroked last.
        g.restoreState();

        // The centre tile is a jigsaw piece: knobs out on the right and bottom, sockets on the left and top.
        const float cx = 512.0f * s, cy = 512.0f * s, half = tile * 0.5f, knob = 42.0f * s;
        juce::Path piece;
        piece.startNewSubPath (cx - half, cy - half);
        piece.lineTo (cx - knob, cy - half);
        // Arc angles count clockwise from twelve o'clock, so -pi/2 to pi/2 passes over the top and
        // the arc stands 42 units out of the piece.
        piece.addCentredArc (cx, cy - half, knob, knob, 0.0f, -juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi);
        piece.lineTo (cx + half, cy - half);
        piece.lineTo (cx + half, cy - knob);
        piece.addCentredArc (cx + half, cy, knob, knob, 0.0f, 0.0f, juce::MathConstants<float>::pi);
        piece.lineTo (cx + half, cy + half);
        piece.lineTo (cx + knob, cy + half);
        // Running from pi/2 back to -pi/2 also passes twelve o'clock, which on this edge lies
        // inside the piece, so the arc cuts inwards; the left one, from pi down to 0, does so by
        // way of three o'clock.
        piece.addCentredArc (cx, cy + half, knob, knob, 0.0f, juce::MathConstants<float>::halfPi,
                             -juce::MathConstants<float>::halfPi);
        piece.lineTo (cx - half, cy + half);
        piece.lineTo (cx - half, cy + knob);
        piece.addCentredArc (cx - half, cy, knob, knob, 0.0f, juce::MathConstants<float>::pi, 0.0f);
        piece.closeSubPath();

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillPath (piece, juce::AffineTransform::translation (0.0f, 10.0f * s));
        g.setGradientFill (juce::ColourGradient (juce::Colour (255, 255, 255), cx, cy - half,
                                                 juce::Colour (200, 214, 224), cx, cy + half, false));
        g.fillPath (piece);
        g.setColour (juce::Colour (79, 195, 212));
        g.strokePath (piece, juce::PathStrokeType (10.0f * s));

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.strokePath (platePath, juce::PathStrokeType (6.0f * s));
    }
    // The slider knob: a grey disc lit from the upper left, with a soft shadow to the lower right.
    void sliderKnob (juce::Graphics& g, int w, int h)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
        // Shifted by one pixel to leave 6 pixels on the right and below for the shadow, whose
        // widest layer goes 4.7 right and 5.2 down beyond the disc.
        const auto disc = area.reduced (5.0f).translated (-1.0f, -1.0f);

        for (int i = 4; i > 0; --i)
        {
            g.setColour (juce::Colour (25, 28, 31).withAlpha (0.14f));
            g.fillEllipse (disc.translated (1.5f, 2.0f).expanded ((float) i * 0.8f));
        }

        g.setColour (juce::Colour (223, 224, 224));
        g.fillEllipse (disc);
        // Trimming more on the left and top than on the other sides leaves a wider light edge
        // there.
        g.setColour (juce::Colour (142, 144, 143));
        g.fillEllipse (
            disc.withTrimmedLeft (1.5f).withTrimmedTop (1.5f).withTrimmedRight (0.5f).withTrimmedBottom (0.5f));
    }
} // namespace

std::vector<Drawing> getAlertDrawings()
{
    return {
        { "app.icon", applicationIcon, 0, false },         { "alert.button.blue", pillBlue, 0, false },
        { "alert.button.pressed", pillPressed, 0, false }, { "alert.button.dark", pillDark, 0, false },
        { "slider.knob", sliderKnob, 0, false },
    };
}
} // namespace UiArtDrawings
