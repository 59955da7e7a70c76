// The layers panel: row bands, name pill, visibility discs, padlock, title-bar buttons and the
// sub-layer effect picker's row and separator.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    /** A row band: the fill, a white divider near the left, eight grip dots at the top centre and, for
        sub-rows, a dark top edge. */
    void rowBand (juce::Graphics& g, int w, int h, juce::Colour fill, bool darkTop)
    {
        // Fills the whole picture, so it has to come first. The bottom line and the grip dots take
        // their shades from the same fill and follow any change of row colour.
        g.fillAll (fill);
        g.setColour (fill.darker (0.25f));
        g.fillRect (0, h - 2, w, 2);

        if (darkTop)
        {
            g.setColour (juce::Colour (70, 70, 70));
            g.fillRect (0, 0, w, 3);
        }

        g.setColour (juce::Colours::white);
        // The x position is fixed and does not depend on the width. Vertically the divider runs
        // from 4 to h - 4, which leaves one pixel below the 3 pixel dark top edge and two above
        // the bottom line.
        g.fillRect (136, 4, 3, h - 8);

        g.setColour (fill.darker (0.5f));
        for (int i = 0; i < 8; ++i)
            g.fillEllipse ((float) (w / 2 - 38 + i * 10), 7.0f, 5.0f, 5.0f);
    }

    const juce::Colour plainRow (214, 214, 214);
    const juce::Colour selectedRow (170, 226, 234);

    void rowPlain (juce::Graphics& g, int w, int h) { rowBand (g, w, h, plainRow, false); }
    void rowSelected (juce::Graphics& g, int w, int h) { rowBand (g, w, h, selectedRow, false); }
    // Sub-rows use the row colours slightly brightened, so changing plainRow or selectedRow
    // carries over to both levels.
    void subRowPlain (juce::Graphics& g, int w, int h) { rowBand (g, w, h, plainRow.brighter (0.05f), true); }
    void subRowSelected (juce::Graphics& g, int w, int h) { rowBand (g, w, h, selectedRow.brighter (0.05f), true); }

    void namePill (juce::Graphics& g, int w, int h)
    {
        g.setColour (juce::Colour (72, 72, 72));
        // The half pixel inset leaves room for the smoothed edge. The radius stays just under half
        // the pill's height: a 24 pixel picture gives a pill 23 high with a radius of 11.
        g.fillRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, (float) h * 0.5f - 1.0f);
    }

    // The rim is what remains of the darker ellipse after a smaller one is painted over it, so the
    // order matters. At 32 x 32 the outer disc is 24 wide and the inner 20, leaving a rim of 2.
    // Unequal sides would give an oval.
    void disc (juce::Graphics& g, int w, int h, juce::Colour colour)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (4.0f);
        g.setColour (colour.darker (0.4f));
        g.fillEllipse (area);
        g.setColour (colour);
        g.fillEllipse (area.reduced (2.0f));
    }

    void visibleOn (juce::Graphics& g, int w, int h) { disc (g, w, h, juce::Colour (81, 196, 212)); }
    void visibleOff (juce::Graphics& g, int w, int h) { disc (g, w, h, juce::Colour (72, 72, 72)); }
    void visibleParentHidden (juce::Graphics& g, int w, int h) { disc (g, w, h, juce::Colour (140, 140, 140)); }

    void padlock (juce::Graphics& g, int w, int h)
    {
        const float fw = (float) w, fh = (float) h;
        g.setColour (juce::Colour (120, 120, 120));
        juce::Path shackle;
        // JUCE measures arc angles clockwise from the top, so minus to plus half pi is the upper
        // half. At 100 x 100 the arc peaks at y 20 and ends at x 28 and 72 on y 42, exactly where
        // the body begins. Move both 0.42 factors together or the shackle comes away from the
        // body.
        shackle.addCentredArc (fw * 0.5f, fh * 0.42f, fw * 0.22f, fh * 0.22f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
        g.strokePath (shackle, juce::PathStrokeType (fw * 0.09f));
        g.fillRoundedRectangle (fw * 0.18f, fh * 0.42f, fw * 0.64f, fh * 0.46f, fw * 0.08f);
        g.setColour (juce::Colour (60, 60, 60));
        // The keyhole is painted last, as the body would otherwise cover it.
        g.fillEllipse (fw * 0.45f, fh * 0.56f, fw * 0.1f, fh * 0.1f);
    }

    // Only the background changes when pressed; the frame and dot stay white in the same place.
    void sourceButton (juce::Graphics& g, int w, int h, bool pressed)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (3.0f);
        g.setColour (pressed ? juce::Colour (50, 50, 50) : juce::Colour (90, 90, 90));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colours::white);
        // The insets add up to 12 pixels from the picture's edge, and the frame grows inwards. At
        // 48 x 48 it spans 12 to 36 with an opening from 15 to 33, and the 8 pixel dot sits in it
        // from 20 to 28. These sizes do not scale, so a much smaller picture would have no room
        // for the dot.
        g.drawRect (area.reduced (9.0f), 3.0f);
        g.fillEllipse (area.getCentreX() - 4.0f, area.getCentreY() - 4.0f, 8.0f, 8.0f);
    }

    void sourceNormal (juce::Graphics& g, int w, int h) { sourceButton (g, w, h, false); }
    void sourcePressed (juce::Graphics& g, int w, int h) { sourceButton (g, w, h, true); }

    /** A title-bar button: a white symbol in the middle of the 70 x 88 picture, dimmer when pressed. */
    template <typename Symbol>
    void titleButton (juce::Graphics& g, int w, int h, bool pressed, Symbol symbol)
    {
        // The colour is set before the symbol runs, and the symbols set none of their own. One
        // that did would lose the dimming of the pressed state.
        g.setColour (pressed ? juce::Colours::white.withAlpha (0.55f) : juce::Colours::white);
        // Symbols get only the centre and use fixed pixel offsets from it, so they keep their size
        // in a larger picture. At 70 x 88 the centre is 35, 44 and the plus sign's bar runs from x
        // 21 to 49.
        symbol (g, (float) w * 0.5f, (float) h * 0.5f);
    }

    void plusSymbol (juce::Graphics& g, float cx, float cy)
    {
        g.fillRect (cx - 14.0f, cy - 3.0f, 28.0f, 6.0f);
        g.fillRect (cx - 3.0f, cy - 14.0f, 6.0f, 28.0f);
    }
    void minusSymbol (juce::Graphics& g, float cx, float cy) { g.fillRect (cx - 14.0f, cy - 3.0f, 28.0f, 6.0f); }
    void squaresSymbol (juce::Graphics& g, float cx, float cy)
    {
        // Two outlines 20 pixels wide, shifted by 10, together cover a 30 pixel square centred on
        // the button. Being unfilled, neither hides the other.
        g.drawRect (juce::Rectangle<float> (cx - 15.0f, cy - 15.0f, 20.0f, 20.0f), 4.0f);
        g.drawRect (juce::Rectangle<float> (cx - 5.0f, cy - 5.0f, 20.0f, 20.0f), 4.0f);
    }
    void fxSymbol (juce::Graphics& g, float cx, float cy)
    {
        g.setFont (juce::Font (26.0f, juce::Font::bold));
        // The text box ends at cx + 12, where the small downward triangle starts. Together they
        // reach 20 pixels to each side of the centre, so the text sits left of the middle on
        // purpose.
        g.drawText ("fx", juce::Rectangle<float> (cx - 20.0f, cy - 16.0f, 32.0f, 30.0f), juce::Justification::centred);
        juce::Path arrow;
        arrow.addTriangle (cx + 12.0f, cy - 2.0f, cx + 20.0f, cy - 2.0f, cx + 16.0f, cy + 4.0f);
        g.fillPath (arrow);
    }

    // Each pair passes the same symbol and differs only in the pressed flag, so the two states
    // cannot drift apart in shape.
    void addNormal (juce::Graphics& g, int w, int h) { titleButton (g, w, h, false, plusSymbol); }
    void addPressed (juce::Graphics& g, int w, int h) { titleButton (g, w, h, true, plusSymbol); }
    void removeNormal (juce::Graphics& g, int w, int h) { titleButton (g, w, h, false, minusSymbol); }
    void removePressed (juce::Graphics& g, int w, int h) { titleButton (g, w, h, true, minusSymbol); }
    void duplicateNormal (juce::Graphics& g, int w, int h) { titleButton (g, w, h, false, squaresSymbol); }
    void duplicatePressed (juce::Graphics& g, int w, int h) { titleButton (g, w, h, true, squaresSymbol); }
    void effectNormal (juce::Graphics& g, int w, int h) { titleButton (g, w, h, false, fxSymbol); }
    void effectPressed (juce::Graphics& g, int w, int h) { titleButton (g, w, h, true, fxSymbol); }

    void pickerRow (juce::Graphics& g, int w, int h)
    {
        g.setColour (juce::Colour (129, 129, 129));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 8.0f);
    }

    void pickerSeparator (juce::Graphics& g, int w, int h)
    {
        g.setColour (juce::Colour (60, 59, 64));
        // For an odd height the lower, lighter band gets the extra pixel: a height of 3 gives 1
        // dark and 2 light, and a height of 1 only the light one.
        g.fillRect (0, 0, w, h / 2);
        g.setColour (juce::Colour (96, 97, 100));
        g.fillRect (0, h / 2, w, h - h / 2);
    }
    /** The shadow under a dragged row: dark at its top edge, fading out downwards. */
    void dragShadow (juce::Graphics& g, int w, int h)
    {
        juce::ColourGradient fall (juce::Colours::black.withAlpha (0.6f), 0.0f, 0.0f,
                                   juce::Colours::black.withAlpha (0.0f), 0.0f, (float) h, false);
        // A straight fade would still be at 0.42 alpha here; the lower 0.32 makes the shadow drop
        // quickly near the row and then trail off. At a height of 20 this stop lies at y 6.
        fall.addColour (0.3, juce::Colours::black.withAlpha (0.32f));
        g.setGradientFill (fall);
        g.fillRect (0, 0, w, h);
    }
} // namespace

// The composite roles share the routines of the ordinary rows, so a change to rowPlain or
// rowSelected shows in both. Give a composite role its own function if it should look different.
std::vector<Drawing> getLayerDrawings()
{
    return {
        { "layers.row.plain", rowPlain, 0, false },
        { "layers.row.selected", rowSelected, 0, false },
        { "layers.row.composite.plain", rowPlain, 0, false },
        { "layers.row.composite.selected", rowSelected, 0, false },
        { "layers.subrow.plain", subRowPlain, 0, false },
        { "layers.subrow.selected", subRowSelected, 0, false },
        { "layers.name.pill", namePill, 0, false },
        { "layers.visible.on", visibleOn, 0, false },
        { "layers.visible.off", visibleOff, 0, false },
        { "layers.visible.parenthidden", visibleParentHidden, 0, false },
        { "layers.lock", padlock, 0, false },
        { "layers.source.normal", sourceNormal, 0, false },
        { "layers.source.pressed", sourcePressed, 0, false },
        { "layers.button.effect.normal", effectNormal, 0, false },
        { "layers.button.effect.pressed", effectPressed, 0, false },
        { "layers.button.add.normal", addNormal, 0, false },
        { "layers.button.add.pressed", addPressed, 0, false },
        { "layers.button.remove.normal", removeNormal, 0, false },
        { "layers.button.remove.pressed", removePressed, 0, false },
        { "layers.button.duplicate.normal", duplicateNormal, 0, false },
        { "layers.button.duplicate.pressed", duplicatePressed, 0, false },
        { "layers.picker.row", pickerRow, 0, false },
        { "layers.picker.separator", pickerSeparator, 0, false },
        { "layers.drag.shadow", dragShadow, 0, false },
    };
}
} // namespace UiArtDrawings
