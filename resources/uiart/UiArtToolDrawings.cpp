// The canvas tools' buttons: the pan tool, the add-tile click tool and the layers' placement, move-image
// and light tools, each normal, under the pointer and pressed (also shown while the tool is active);
// and the small buttons of the tools' option panels.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    // State affects colours only, so a glyph keeps its place and size in all three. The choices
    // below test for down and then, where it matters, over, and treat the rest as normal; a
    // further value would therefore be drawn as normal without any compile error.
    enum class State
    {
        normal,
        over,
        down
    };

    /** The rounded key every tool button sits on; pressed it is lit turquoise and sunken. */
    juce::Rectangle<float> buttonKey (juce::Graphics& g, State state, int w, int h)
    {
        // The key is 3 smaller than the area on each side, but the corner comes from the full
        // width: a 70 by 70 area gives a 64 by 64 key with a corner of 11.2.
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

        // A dark rim makes the pressed key look sunken, a light one makes the other two look
        // raised.
        g.setColour (state == State::down ? juce::Colours::black.withAlpha (0.45f)
                                          : juce::Colours::white.withAlpha (0.18f));
        // Drawn 1 inside the edge with a thickness of 2, the rim covers exactly the outermost 2
        // pixels of the key and does not spill over it. The corner shrinks by the same 1 to stay
        // parallel.
        g.drawRoundedRectangle (key.reduced (1.0f), corner - 1.0f, 2.0f);
        // The glyphs are placed relative to this rectangle and not to the whole area.
        return key;
    }

    // All three tones are light, because the key is dark in every state.
    juce::Colour glyphColour (State state)
    {
        return state == State::down
                   ? juce::Colour (236, 252, 252)
                   : (state == State::over ? juce::Colour (240, 240, 242) : juce::Colour (196, 198, 204));
    }

    // Four arrows from the centre: moving the view.
    void panGlyph (juce::Graphics& g, State state, int w, int h)
    {
        // This call paints the key as well as measuring it, so it has to come before any part of
        // the glyph, which it would otherwise cover.
        const auto key = buttonKey (g, state, w, h);
        const auto c = key.getCentre();
        // All sizes are shares of the key's width; at 64 the arrows reach 21.76 from the centre,
        // with heads 7.04 long.
        const float reach = key.getWidth() * 0.34f;
        const float head = key.getWidth() * 0.11f;
        const float stem = key.getWidth() * 0.055f;

        juce::Path arrows;
        for (int i = 0; i < 4; ++i)
        {
            juce::Path arrow;
            // One arrow is built pointing up from the origin, where up is negative y. The stem
            // ends where the head begins, so the two meet without a gap.
            arrow.addRectangle (-stem / 2.0f, -reach + head, stem, reach - head);
            arrow.addTriangle (-head, -reach + head, head, -reach + head, 0.0f, -reach);
            // Rotation about the origin comes first and the move to the key's centre second; the
            // other way round, the arrows would swing around the corner of the area.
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
        // Both offsets and both sides are shares of the width, so the tile stays square. It spans
        // 0.2 to 0.66 across and 0.26 to 0.72 down.
        const auto tile =
            juce::Rectangle<float> (key.getX() + unit * 0.2f, key.getY() + unit * 0.26f, unit * 0.46f, unit * 0.46f);

        g.setColour (glyphColour (state));
        g.drawRoundedRectangle (tile, unit * 0.04f, unit * 0.05f);

        // The plus is centred just beyond the tile's top right corner, and its arms run over the
        // outline there in the same colour.
        const auto c = juce::Point<float> (key.getX() + unit * 0.72f, key.getY() + unit * 0.3f);
        const float arm = unit * 0.14f, bar = unit * 0.065f;
        // A corner radius of half the bar's thickness rounds the ends completely. At a unit of 64
        // each bar is 17.92 long and 4.16 thick.
        g.fillRoundedRectangle (c.x - arm, c.y - bar / 2.0f, arm * 2.0f, bar, bar / 2.0f);
        g.fillRoundedRectangle (c.x - bar / 2.0f, c.y - arm, bar, arm * 2.0f, bar / 2.0f);
    }


    /** The glyph's square inside a key that may be wider than tall. */
    juce::Rectangle<float> glyphBox (const juce::Rectangle<float>& key)
    {
        // Taking the shorter side keeps the glyph undistorted: a key of 94 by 64 gives a centred
        // square with sides of 55.04.
        const float side = juce::jmin (key.getWidth(), key.getHeight()) * 0.86f;
        return juce::Rectangle<float> (side, side).withCentre (key.getCentre());
    }

    // An arrow pointer over two overlapping tiles: moving whole pieces.
    void placementGlyph (juce::Graphics& g, State state, int w, int h)
    {
        // The inner call paints the key first, and the square is then measured from what it
        // returns.
        const auto box = glyphBox (buttonKey (g, state, w, h));
        const float u = box.getWidth();
        g.setColour (glyphColour (state));
        // The tiles are outlines only, so the first one shows through where the second overlaps
        // it.
        g.drawRoundedRectangle (box.getX() + u * 0.08f, box.getY() + u * 0.12f, u * 0.42f, u * 0.42f, u * 0.04f,
                                u * 0.05f);
        g.drawRoundedRectangle (box.getX() + u * 0.26f, box.getY() + u * 0.3f, u * 0.42f, u * 0.42f, u * 0.04f,
                                u * 0.05f);

        juce::Path arrow;
        // This is the pointer's tip, and the other corners are offsets from it. The lowest lies at
        // 0.98 of the box and the rightmost at 0.9, so the arrow stays inside.
        const float x = box.getX() + u * 0.56f, y = box.getY() + u * 0.46f;
        arrow.startNewSubPath (x, y);
        arrow.lineTo (x, y + u * 0.46f);
        arrow.lineTo (x + u * 0.12f, y + u * 0.35f);
        arrow.lineTo (x + u * 0.2f, y + u * 0.52f);
        arrow.lineTo (x + u * 0.27f, y + u * 0.48f);
        arrow.lineTo (x + u * 0.19f, y + u * 0.32f);
        arrow.lineTo (x + u * 0.34f, y + u * 0.31f);
        arrow.closeSubPath();
        g.fillPath (arrow);
        // The arrow has the same colour as the tile lines beneath it; this dark edge is what sets
        // it apart from them.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (arrow, juce::PathStrokeType (u * 0.025f));
    }

    // A framed picture (sun and hill) with a double arrow across it: moving the picture inside a piece.
    void moveImageGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto box = glyphBox (buttonKey (g, state, w, h));
        const float u = box.getWidth();
        // The frame is 0.76 of u wide, but the offsets inside it are still shares of u, not of the
        // frame.
        const auto frame = box.reduced (u * 0.12f);
        g.setColour (glyphColour (state));
        g.drawRoundedRectangle (frame, u * 0.04f, u * 0.05f);
        g.fillEllipse (frame.getX() + u * 0.12f, frame.getY() + u * 0.1f, u * 0.14f, u * 0.14f);

        juce::Path hill;
        hill.startNewSubPath (frame.getX(), frame.getBottom());
        hill.lineTo (frame.getX() + u * 0.3f, frame.getY() + u * 0.38f);
        hill.lineTo (frame.getX() + u * 0.48f, frame.getY() + u * 0.56f);
        hill.lineTo (frame.getX() + u * 0.6f, frame.getY() + u * 0.46f);
        hill.lineTo (frame.getRight(), frame.getBottom());
        hill.closeSubPath();
        g.fillPath (hill);

        const auto c = frame.getCentre();
        juce::Path arrows;
        // Two arrows start at the centre and point opposite ways, which forms the double arrow.
        // Each is 0.36 of u long against half a frame of 0.38, so the tips end just short of the
        // frame's edge.
        arrows.addArrow ({ c.x, c.y, c.x + u * 0.36f, c.y }, u * 0.06f, u * 0.16f, u * 0.12f);
        arrows.addArrow ({ c.x, c.y, c.x - u * 0.36f, c.y }, u * 0.06f, u * 0.16f, u * 0.12f);
        // The arrows cross the hill, so they need a colour other than the glyph's. Pressed they
        // turn yellow, since turquoise would sit on a turquoise key.
        g.setColour (state == State::down ? juce::Colour (255, 214, 90) : juce::Colour (81, 196, 212));
        g.fillPath (arrows);
    }

    // A light bulb with rays: the light sources.
    void lightGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto box = glyphBox (buttonKey (g, state, w, h));
        const float u = box.getWidth();
        // The bulb is raised a little to make room for the neck and the base below it.
        const auto c = box.getCentre().translated (0.0f, -u * 0.06f);
        const float r = u * 0.2f;

        g.setColour (state == State::down ? juce::Colour (255, 226, 120) : glyphColour (state));
        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
        // The neck starts at 0.8 of the radius, inside the disc, so no gap shows between them. It
        // ends at 1.6, leaving a narrow slit before the base at 1.7.
        g.fillRect (c.x - r * 0.55f, c.y + r * 0.8f, r * 1.1f, r * 0.8f);
        g.setColour (glyphColour (state).darker (0.4f));
        g.fillRect (c.x - r * 0.45f, c.y + r * 1.7f, r * 0.9f, r * 0.35f);

        g.setColour (glyphColour (state));
        for (int i = 0; i < 7; ++i)
        {
            // Seven rays stand 45 degrees apart. With the quarter turn added below they run
            // clockwise from lower left (225 degrees from the top) over the top at i 3 to lower
            // right (135), leaving out only the straight-down direction, where the neck is.
            const float angle = juce::MathConstants<float>::pi * (0.75f + 0.25f * (float) i);
            const auto from = c.getPointOnCircumference (r * 1.35f, angle + juce::MathConstants<float>::halfPi);
            // The rays start at 1.35 radii, clear of the bulb; with r at 10 they run from 13.5 to
            // 18.5.
            const auto to = c.getPointOnCircumference (r * 1.85f, angle + juce::MathConstants<float>::halfPi);
            g.drawLine ({ from, to }, u * 0.045f);
        }
    }

    /** The flat round key of an options-panel button. */
    juce::Rectangle<float> optionKey (juce::Graphics& g, State state, int w, int h)
    {
        const auto key = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
        g.setColour (state == State::down
                         ? juce::Colour (28, 118, 128)
                         : (state == State::over ? juce::Colour (86, 88, 94) : juce::Colour (62, 63, 68)));
        g.fillRoundedRectangle (key, (float) w * 0.2f);
        // Unlike buttonKey this returns the inner area for the glyph, not the key itself. An area
        // of 40 by 40 gives a 36 by 36 key and a glyph area of 21.6 by 21.6.
        return key.reduced ((float) w * 0.18f);
    }

    // The colour is still set on g when this returns, and editImageGlyph relies on that for its
    // plus. The hill's peak is measured by the width in both directions, so the area should be
    // roughly square.
    void pictureFrame (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
    {
        const float u = area.getWidth();
        g.setColour (colour);
        g.drawRect (area, u * 0.08f);
        juce::Path hill;
        hill.startNewSubPath (area.getX(), area.getBottom());
        hill.lineTo (area.getX() + u * 0.4f, area.getY() + u * 0.4f);
        hill.lineTo (area.getRight(), area.getBottom());
        hill.closeSubPath();
        g.fillPath (hill);
    }

    // A picture with a plus: load a custom picture.
    void editImageGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto area = optionKey (g, state, w, h);
        const float u = area.getWidth();
        // Trimming a quarter off the right and the top moves the picture to the lower left and
        // frees the corner for the plus.
        pictureFrame (g, area.withTrimmedRight (u * 0.25f).withTrimmedTop (u * 0.25f), glyphColour (state));
        const auto c = juce::Point<float> (area.getRight() - u * 0.15f, area.getY() + u * 0.15f);
        // The bars fill the top right corner of the area. With u at 20 they are 6 by 2, one
        // passing above the 15 by 15 picture and the other to its right, so neither touches it.
        g.fillRect (c.x - u * 0.15f, c.y - u * 0.05f, u * 0.3f, u * 0.1f);
        g.fillRect (c.x - u * 0.05f, c.y - u * 0.15f, u * 0.1f, u * 0.3f);
    }

    // A picture struck through: remove the custom picture.
    void deleteImageGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto area = optionKey (g, state, w, h);
        const float u = area.getWidth();
        pictureFrame (g, area.reduced (u * 0.06f), glyphColour (state));
        // The red is the same in every state; only the picture beneath and the key change. The
        // stroke comes last so that it crosses the picture.
        g.setColour (juce::Colour (232, 84, 72));
        g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getY(), u * 0.12f);
    }

    // A circular arrow: back to the defaults.
    void resetGlyph (juce::Graphics& g, State state, int w, int h)
    {
        const auto area = optionKey (g, state, w, h);
        const float u = area.getWidth();
        const auto c = area.getCentre();
        juce::Path arc;
        // The ring leaves a gap of 0.8 radians around the top, from 0.3 before twelve o'clock to
        // 0.5 after it.
        arc.addCentredArc (c.x, c.y, u * 0.4f, u * 0.4f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
        g.setColour (glyphColour (state));
        g.strokePath (arc, juce::PathStrokeType (u * 0.12f));
        // The head sits at the arc's start, not its end, and points anticlockwise into the gap.
        // The 0.5 has to match the start angle above.
        const auto tip = c.getPointOnCircumference (u * 0.4f, 0.5f);
        juce::Path head;
        head.addTriangle (tip.x - u * 0.2f, tip.y - u * 0.16f, tip.x + u * 0.14f, tip.y - u * 0.2f, tip.x,
                          tip.y + u * 0.14f);
        g.fillPath (head);
    }

    // These wrappers fix the state, which leaves the three parameters that the table's functions
    // share.
    void panNormal (juce::Graphics& g, int w, int h) { panGlyph (g, State::normal, w, h); }
    void panOver (juce::Graphics& g, int w, int h) { panGlyph (g, State::over, w, h); }
    void panDown (juce::Graphics& g, int w, int h) { panGlyph (g, State::down, w, h); }
    void addNormal (juce::Graphics& g, int w, int h) { addGlyph (g, State::normal, w, h); }
    void addOver (juce::Graphics& g, int w, int h) { addGlyph (g, State::over, w, h); }
    void addDown (juce::Graphics& g, int w, int h) { addGlyph (g, State::down, w, h); }

// Token pasting builds three wrappers from one prefix, so placement yields placementNormal,
// placementOver and placementDown. The second argument must be a function taking the state after
// the graphics context.
#define TESSALY_UIART_STATES(prefix, glyph)                                                                            \
    void prefix##Normal (juce::Graphics& g, int w, int h) { glyph (g, State::normal, w, h); }                          \
    void prefix##Over (juce::Graphics& g, int w, int h) { glyph (g, State::over, w, h); }                              \
    void prefix##Down (juce::Graphics& g, int w, int h) { glyph (g, State::down, w, h); }
    // The expansions are complete function definitions, so no semicolon follows them.
    TESSALY_UIART_STATES (placement, placementGlyph)
    TESSALY_UIART_STATES (moveImage, moveImageGlyph)
    TESSALY_UIART_STATES (light, lightGlyph)
    TESSALY_UIART_STATES (editImage, editImageGlyph)
    TESSALY_UIART_STATES (deleteImage, deleteImageGlyph)
    TESSALY_UIART_STATES (reset, resetGlyph)
#undef TESSALY_UIART_STATES
} // namespace

// Eight glyphs in three states make 24 rows. A new glyph needs its drawing function, a line with
// the macro above and three rows here, each pairing the key's ending with the wrapper of the same
// state.
std::vector<Drawing> getToolDrawings()
{
    return {
        { "tool.pan.normal", panNormal, 0, false },
        { "tool.pan.over", panOver, 0, false },
        { "tool.pan.down", panDown, 0, false },
        { "tool.addtile.normal", addNormal, 0, false },
        { "tool.addtile.over", addOver, 0, false },
        { "tool.addtile.down", addDown, 0, false },
        { "tool.placement.normal", placementNormal, 0, false },
        { "tool.placement.over", placementOver, 0, false },
        { "tool.placement.down", placementDown, 0, false },
        { "tool.moveimage.normal", moveImageNormal, 0, false },
        { "tool.moveimage.over", moveImageOver, 0, false },
        { "tool.moveimage.down", moveImageDown, 0, false },
        { "tool.light.normal", lightNormal, 0, false },
        { "tool.light.over", lightOver, 0, false },
        { "tool.light.down", lightDown, 0, false },
        { "toolopt.editimage.normal", editImageNormal, 0, false },
        { "toolopt.editimage.over", editImageOver, 0, false },
        { "toolopt.editimage.down", editImageDown, 0, false },
        { "toolopt.deleteimage.normal", deleteImageNormal, 0, false },
        { "toolopt.deleteimage.over", deleteImageOver, 0, false },
        { "toolopt.deleteimage.down", deleteImageDown, 0, false },
        { "toolopt.reset.normal", resetNormal, 0, false },
        { "toolopt.reset.over", resetOver, 0, false },
        { "toolopt.reset.down", resetDown, 0, false },
    };
}
} // namespace UiArtDrawings
