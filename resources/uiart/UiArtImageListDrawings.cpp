// The image picker: the closed button's placeholder and frame, the item shadow, number badge and
// selection frame, the "Close" button pair, the panel's top strip and the framed inline pieces.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    const juce::Colour turquoise (78, 191, 208);
    const juce::Colour darkPanel (44, 44, 46);

    juce::Rectangle<float> whole (int w, int h) { return { 0.0f, 0.0f, (float) w, (float) h }; }

    // A dark rounded square with a dashed frame and the words, shown while no item is chosen.
    void placeholder (juce::Graphics& g, int w, int h)
    {
        const auto area = whole (w, h).reduced (3.0f);
        g.setColour (juce::Colour (86, 87, 92));
        g.fillRoundedRectangle (area, 8.0f);

        juce::Path frame, dashed;
        frame.addRoundedRectangle (area.reduced (6.0f), 6.0f);
        const float dashes[] = { 6.0f, 4.0f };
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, frame, dashes, 2);
        g.setColour (juce::Colour (170, 172, 176));
        g.fillPath (dashed);

        g.setColour (juce::Colour (235, 235, 235));
        g.setFont (placeholderFont (15.0f));
        g.drawFittedText ("Drag Image Here", area.reduced (14.0f).toNearestInt(), juce::Justification::centred, 3);
    }

    // A light bevelled frame round the closed button's thumbnail.
    void closedFrame (juce::Graphics& g, int w, int h)
    {
        const auto area = whole (w, h);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (area.reduced (1.5f), 6.0f, 3.0f);
        g.setColour (juce::Colour (205, 206, 210));
        g.drawRoundedRectangle (area.reduced (4.0f), 5.0f, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRoundedRectangle (area.reduced (6.0f), 4.0f, 1.0f);
    }

    // A dark square whose alpha falls off towards the edges, laid under each thumbnail.
    void itemShadow (juce::Graphics& g, int w, int h)
    {
        const float inset = (float) w * 0.04f;
        for (int step = 0; step < 12; ++step)
        {
            const auto ring = whole (w, h).reduced (inset + (float) step * (float) w * 0.012f);
            g.setColour (juce::Colours::black.withAlpha (0.06f));
            g.fillRoundedRectangle (ring, (float) w * 0.05f);
        }
    }

    // A round dark badge with a white ring, under the item number.
    void badge (juce::Graphics& g, int w, int h)
    {
        const auto disc = whole (w, h).reduced (2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillEllipse (disc.translated (0.0f, 1.0f));
        g.setColour (juce::Colour (38, 38, 40));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white);
        g.drawEllipse (disc.reduced (2.5f), 4.0f);
    }

    // A turquoise square frame round the chosen thumbnail.
    void selection (juce::Graphics& g, int w, int h)
    {
        g.setColour (turquoise);
        g.drawRect (whole (w, h), 8.0f);
        g.setColour (turquoise.brighter (0.5f));
        g.drawRect (whole (w, h).reduced (8.0f), 2.0f);
    }

    // The "Close" button: a dark rounded bar with a turquoise rim, and the pressed turquoise bar.
    void closeUp (juce::Graphics& g, int w, int h)
    {
        const auto area = whole (w, h).reduced (3.0f);
        g.setColour (juce::Colour (40, 40, 42));
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (turquoise);
        g.drawRoundedRectangle (area, 12.0f, 3.0f);
    }

    void closeDown (juce::Graphics& g, int w, int h)
    {
        const auto area = whole (w, h).reduced (3.0f);
        g.setColour (turquoise);
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (turquoise.brighter (0.4f));
        g.drawRoundedRectangle (area, 12.0f, 2.0f);
    }

    // A dark band fading downwards: the shadow along the panel's top edge.
    void topStrip (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, (float) h, false));
        g.fillRect (0, 0, w, h);
    }

    //==============================================================================
    // The framed inline list: three rows of a left end, a stretched middle and a right end, drawn
    // as one rounded dark frame cut into nine pieces.
    enum class Row
    {
        top,
        middle,
        bottom
    };
    enum class Column
    {
        left,
        middle,
        right
    };

    void framePiece (juce::Graphics& g, int w, int h, Row row, Column column)
    {
        // Where the piece sits inside a frame three pieces wide and three high.
        const float frameW = (float) w * 3.0f, frameH = (float) h * 3.0f;
        const float dx = column == Column::left ? 0.0f : (column == Column::middle ? (float) -w : (float) -w * 2.0f);
        const float dy = row == Row::top ? 0.0f : (row == Row::middle ? (float) -h : (float) -h * 2.0f);
        const auto frame = juce::Rectangle<float> (dx, dy, frameW, frameH).reduced (2.0f);

        g.setColour (darkPanel);
        g.fillRoundedRectangle (frame, 14.0f);
        g.setColour (juce::Colour (96, 97, 100));
        g.drawRoundedRectangle (frame, 14.0f, 2.0f);

        if (row == Row::top)
        {
            // The title strip: a lighter band down to the row's bottom edge.
            g.setColour (juce::Colour (65, 65, 65));
            g.fillRect (juce::Rectangle<float> (dx + 4.0f, (float) h * 0.25f, frameW - 8.0f, (float) h * 0.75f));
        }
    }

    void topLeft (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::top, Column::left); }
    void topMiddle (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::top, Column::middle); }
    void topRight (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::top, Column::right); }
    void middleLeft (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::middle, Column::left); }
    void middleMiddle (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::middle, Column::middle); }
    void middleRight (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::middle, Column::right); }
    void bottomLeft (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::bottom, Column::left); }
    void bottomMiddle (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::bottom, Column::middle); }
    void bottomRight (juce::Graphics& g, int w, int h) { framePiece (g, w, h, Row::bottom, Column::right); }

    // The inset shading round the grid: dark at the top edge, an even dark centre, light at the bottom.
    void insetTop (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f,
                                                 juce::Colour (32, 32, 32), 0.0f, (float) h, false));
        g.fillRect (0, 0, w, h);
    }

    void insetCentre (juce::Graphics& g, int w, int h) { g.fillAll (juce::Colour (32, 32, 32)); }

    void insetBottom (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (32, 32, 32), 0.0f, 0.0f, juce::Colour (70, 70, 72), 0.0f,
                                                 (float) h, false));
        g.fillRect (0, 0, w, h);
    }
} // namespace

std::vector<Drawing> getImageListDrawings()
{
    return {
        { "imagelist.placeholder", placeholder, 0, false },
        { "imagelist.closed.frame", closedFrame, 0, false },
        { "imagelist.item.shadow", itemShadow, 0, false },
        { "imagelist.badge", badge, 0, false },
        { "imagelist.selection", selection, 0, false },
        { "imagelist.close.up", closeUp, 0, false },
        { "imagelist.close.down", closeDown, 0, false },
        { "imagelist.top.strip", topStrip, 0, false },
        { "imagelist.framed.top.left", topLeft, 0, false },
        { "imagelist.framed.top.middle", topMiddle, 0, false },
        { "imagelist.framed.top.right", topRight, 0, false },
        { "imagelist.framed.middle.left", middleLeft, 0, false },
        { "imagelist.framed.middle.middle", middleMiddle, 0, false },
        { "imagelist.framed.middle.right", middleRight, 0, false },
        { "imagelist.framed.bottom.left", bottomLeft, 0, false },
        { "imagelist.framed.bottom.middle", bottomMiddle, 0, false },
        { "imagelist.framed.bottom.right", bottomRight, 0, false },
        { "imagelist.inset.top", insetTop, 1, true },
        { "imagelist.inset.centre", insetCentre, 1, true },
        { "imagelist.inset.bottom", insetBottom, 1, true },
    };
}
} // namespace UiArtDrawings
