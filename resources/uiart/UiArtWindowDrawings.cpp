/*
 * Draws the window's icons and panel pieces as vector shapes with JUCE, one function per picture,
 * each given a Graphics and a pixel size. The functions keep no state between calls and share only
 * three constant colours, so they may run in any order. Small helpers supply the icon square, the
 * stroke style and arrowheads, and pictures that differ by direction or button state are thin
 * wrappers passing a flag or colours to one shared routine. Many positions are fractions of the
 * size, but stroke widths and some insets are fixed pixels, so a picture's look still depends on
 * the size it is drawn at. The table at the end pairs each picture's name with its function and is
 * the one way out of the unnamed namespace.
 */
#include "resources/uiart/UiArtDrawings.h"

// The main window's top-bar icons, its shadow strip, the effect panel's arrows, splitter and dice
// button, and the named pictures of the text tools.

namespace UiArtDrawings
{
namespace
{
    const juce::Colour ink (222, 222, 222);
    const juce::Colour inkBright (255, 255, 255);
    // Marks the part of a symbol that should stand out, such as an arrowhead or a lit tile,
    // against the grey of ink; it also serves as the whole colour of some pressed states.
    const juce::Colour accent (79, 195, 212);

    // Top-bar icons are 100 x 60 (drawn at 50 x 30): the symbol sits in a 40-pixel square in the middle.
    juce::Rectangle<float> iconBox (int w, int h)
    {
        // The shorter side decides, so the square fits in wide and tall images alike. At 100 x 60
        // the side is 60 * 0.68 = 40.8, which puts the box at x 29.6 to 70.4 and y 9.6 to 50.4.
        const float side = (float) juce::jmin (w, h) * 0.68f;
        return juce::Rectangle<float> (side, side).withCentre ({ (float) w * 0.5f, (float) h * 0.5f });
    }

    // Rounded caps reach half the stroke width past the end points of a line. Callers allow for
    // this by shrinking their box or by ending a line underneath an arrowhead.
    juce::PathStrokeType stroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    // Appends a filled-triangle outline to p without clearing it, so several heads can share one
    // path. The angle is the direction the tip points in, with y growing downwards: 0 is right,
    // half pi is down, pi is left.
    void arrowHead (juce::Path& p, juce::Point<float> tip, float angle, float size)
    {
        // 2.6 radians is about 149 degrees, so both rear corners lie some 31 degrees either side
        // of straight back. With size 10 they sit about 8.6 behind the tip and 5.2 to each side; a
        // shaft must end less than 0.86 * size behind the tip, or a gap shows.
        const auto a = tip + juce::Point<float> (std::cos (angle + 2.6f), std::sin (angle + 2.6f)) * size;
        const auto b = tip + juce::Point<float> (std::cos (angle - 2.6f), std::sin (angle - 2.6f)) * size;
        p.addTriangle (tip, a, b);
    }

    void getPhoto (juce::Graphics& g, int w, int h)
    {
        // An open folder with a picture rising out of it.
        const auto r = iconBox (w, h);
        juce::Path photo;
        photo.addRoundedRectangle (r.getX() + r.getWidth() * 0.22f, r.getY(), r.getWidth() * 0.56f,
                                   r.getHeight() * 0.5f, 2.0f);
        g.setColour (ink);
        g.strokePath (photo, stroke (2.5f));
        // The hill line stays within the frame's 0.22 to 0.78 width and above its lower edge at
        // 0.5, so no clipping is needed.
        juce::Path hill;
        hill.startNewSubPath (r.getX() + r.getWidth() * 0.26f, r.getY() + r.getHeight() * 0.44f);
        hill.lineTo (r.getX() + r.getWidth() * 0.42f, r.getY() + r.getHeight() * 0.22f);
        hill.lineTo (r.getX() + r.getWidth() * 0.56f, r.getY() + r.getHeight() * 0.38f);
        hill.lineTo (r.getX() + r.getWidth() * 0.74f, r.getY() + r.getHeight() * 0.18f);
        g.strokePath (hill, stroke (2.0f));
        // The folder is filled last so that its raised tab, at 0.42 of the height, covers the
        // lower left corner of the picture and makes it look tucked in. Right of the tab the
        // folder starts at 0.52, just under the picture's edge at 0.5.
        juce::Path folder;
        folder.startNewSubPath (r.getX(), r.getY() + r.getHeight() * 0.42f);
        folder.lineTo (r.getX() + r.getWidth() * 0.3f, r.getY() + r.getHeight() * 0.42f);
        folder.lineTo (r.getX() + r.getWidth() * 0.36f, r.getY() + r.getHeight() * 0.52f);
        folder.lineTo (r.getRight(), r.getY() + r.getHeight() * 0.52f);
        folder.lineTo (r.getRight() - r.getWidth() * 0.06f, r.getBottom());
        folder.lineTo (r.getX() + r.getWidth() * 0.06f, r.getBottom());
        folder.closeSubPath();
        g.setColour (accent);
        g.fillPath (folder);
    }

    void save (juce::Graphics& g, int w, int h)
    {
        // An arrow down into a tray.
        const auto r = iconBox (w, h);
        // The path is left open at the top: two short walls and a floor, without closeSubPath,
        // give the arrow its way in.
        juce::Path tray;
        tray.startNewSubPath (r.getX(), r.getY() + r.getHeight() * 0.6f);
        tray.lineTo (r.getX(), r.getBottom());
        tray.lineTo (r.getRight(), r.getBottom());
        tray.lineTo (r.getRight(), r.getY() + r.getHeight() * 0.6f);
        g.setColour (ink);
        g.strokePath (tray, stroke (3.0f));
        juce::Path arrow;
        arrow.startNewSubPath (r.getCentreX(), r.getY());
        // The shaft stops at 0.62 of the height while the head spans about 0.54 to 0.8, so the
        // rounded end of the shaft is hidden inside the head and the tip stays sharp.
        arrow.lineTo (r.getCentreX(), r.getY() + r.getHeight() * 0.62f);
        g.setColour (accent);
        g.strokePath (arrow, stroke (3.5f));
        juce::Path head;
        arrowHead (head, { r.getCentreX(), r.getY() + r.getHeight() * 0.8f }, juce::MathConstants<float>::halfPi,
                   r.getWidth() * 0.3f);
        g.fillPath (head);
    }

    void crop (juce::Graphics& g, int w, int h)
    {
        // Two interlocking crop marks.
        const auto r = iconBox (w, h).reduced (2.0f);
        // Each mark is an L whose arms run t in from the edges. The two cross at the top left and
        // the bottom right, t from both sides there; at 100 x 60 the box is 36.8 wide and t is
        // about 8.1.
        const float t = r.getWidth() * 0.22f;
        juce::Path p;
        p.startNewSubPath (r.getX() + t, r.getY());
        p.lineTo (r.getX() + t, r.getBottom() - t);
        p.lineTo (r.getRight(), r.getBottom() - t);
        p.startNewSubPath (r.getX(), r.getY() + t);
        p.lineTo (r.getRight() - t, r.getY() + t);
        p.lineTo (r.getRight() - t, r.getBottom());
        g.setColour (ink);
        g.strokePath (p, stroke (3.0f));
    }

    void curvedArrow (juce::Graphics& g, int w, int h, bool clockwise)
    {
        // A hook: up from the bottom, over, and back along the top to the arrowhead. Undo points left.
        const auto r = iconBox (w, h).reduced (3.0f);
        // Maps a fraction along the arrow's direction to an x position: from the left edge for
        // redo, from the right edge for undo. All x values of the hook and head go through it, so
        // one set of numbers draws both icons as exact mirror images.
        const auto x = [&r, clockwise] (float f)
        { return clockwise ? r.getX() + r.getWidth() * f : r.getRight() - r.getWidth() * f; };
        const float top = r.getY() + r.getHeight() * 0.3f;
        juce::Path hook;
        hook.startNewSubPath (x (0.3f), r.getBottom());
        hook.cubicTo (x (0.02f), r.getBottom() - r.getHeight() * 0.2f, x (0.02f), top, x (0.4f), top);
        hook.lineTo (x (0.72f), top);
        g.setColour (ink);
        g.strokePath (hook, stroke (3.0f));
        juce::Path head;
        // The angle is not mirrored by x() and has to be switched by hand. The head reaches back
        // from 0.98 to about 0.69, so the line's end at 0.72 lies under it.
        arrowHead (head, { x (0.98f), top }, clockwise ? 0.0f : juce::MathConstants<float>::pi, r.getWidth() * 0.34f);
        g.setColour (accent);
        g.fillPath (head);
    }

    void undo (juce::Graphics& g, int w, int h) { curvedArrow (g, w, h, false); }
    void redo (juce::Graphics& g, int w, int h) { curvedArrow (g, w, h, true); }

    void magnifier (juce::Graphics& g, int w, int h, bool plus)
    {
        const auto r = iconBox (w, h);
        const float lens = r.getWidth() * 0.62f;
        // The lens sits in the top left of the box, 2 pixels in so that its 3-pixel outline stays
        // inside, and leaves the lower right for the handle.
        const auto circle = juce::Rectangle<float> (r.getX() + 2.0f, r.getY() + 2.0f, lens, lens);
        g.setColour (ink);
        g.drawEllipse (circle, 3.0f);
        juce::Path handle;
        // On the diagonal, a circle's rim lies about 0.146 of its diameter in from the corner of
        // its bounding square. Starting at 0.12 puts the handle right at the rim, and its thick
        // round cap overlaps the ring without reaching far into the glass.
        handle.startNewSubPath (circle.getRight() - lens * 0.12f, circle.getBottom() - lens * 0.12f);
        handle.lineTo (r.getRight() - 1.0f, r.getBottom() - 1.0f);
        g.strokePath (handle, stroke (5.0f));
        juce::Path sign;
        // The horizontal bar is drawn for both icons; plus adds a second sub-path of the same
        // length, so the signs match in size.
        const float arm = lens * 0.26f;
        sign.startNewSubPath (circle.getCentreX() - arm, circle.getCentreY());
        sign.lineTo (circle.getCentreX() + arm, circle.getCentreY());

        if (plus)
        {
            sign.startNewSubPath (circle.getCentreX(), circle.getCentreY() - arm);
            sign.lineTo (circle.getCentreX(), circle.getCentreY() + arm);
        }

        g.setColour (accent);
        g.strokePath (sign, stroke (3.0f));
    }

    void zoomIn (juce::Graphics& g, int w, int h) { magnifier (g, w, h, true); }
    void zoomOut (juce::Graphics& g, int w, int h) { magnifier (g, w, h, false); }

    void original (juce::Graphics& g, int w, int h)
    {
        // Before and after: a frame split down the middle, the left half plain, the right half filled.
        const auto r = iconBox (w, h).reduced (1.0f, 5.0f);
        g.setColour (accent);
        // The filled half goes down first, so the frame and the divider are painted over its edges
        // and keep their full width.
        g.fillRect (r.withTrimmedLeft (r.getWidth() * 0.5f));
        g.setColour (ink);
        g.drawRect (r, 2.5f);
        g.drawLine (r.getCentreX(), r.getY() - 4.0f, r.getCentreX(), r.getBottom() + 4.0f, 2.5f);
    }

    void info (juce::Graphics& g, int w, int h)
    {
        const auto r = iconBox (w, h).reduced (2.0f);
        g.setColour (ink);
        g.drawEllipse (r, 3.0f);
        // The dot is centred at 28% of the height and the stem runs from 42% to 78%. Their widths,
        // 4.5 and 4 pixels, are fixed and do not follow the box.
        g.fillEllipse (
            juce::Rectangle<float> (4.5f, 4.5f).withCentre ({ r.getCentreX(), r.getY() + r.getHeight() * 0.28f }));
        g.fillRoundedRectangle (r.getCentreX() - 2.0f, r.getY() + r.getHeight() * 0.42f, 4.0f, r.getHeight() * 0.36f,
                                1.5f);
    }

    void products (juce::Graphics& g, int w, int h)
    {
        // Four tiles, one lit: the maker's other programs.
        const auto r = iconBox (w, h).reduced (2.0f);
        // Two tiles and one gap fill the width exactly: at 100 x 60 the box is 36.8, so s is (36.8
        // - 4) / 2 = 16.4.
        const float gap = 4.0f, s = (r.getWidth() - gap) * 0.5f;

        for (int i = 0; i < 4; ++i)
        {
            // i % 2 picks the column and i / 2 the row, so the lit tile, i = 1, is the top right
            // one.
            const juce::Rectangle<float> tile (r.getX() + (float) (i % 2) * (s + gap),
                                               r.getY() + (float) (i / 2) * (s + gap), s, s);
            g.setColour (i == 1 ? accent : ink);
            g.fillRoundedRectangle (tile, 2.5f);
        }
    }

    void news (juce::Graphics& g, int w, int h)
    {
        // A bell.
        const auto r = iconBox (w, h).reduced (2.0f);
        juce::Path bell;
        bell.startNewSubPath (r.getX() + 2.0f, r.getBottom() - r.getHeight() * 0.2f);
        bell.quadraticTo (r.getX() + r.getWidth() * 0.18f, r.getY() + r.getHeight() * 0.6f,
                          r.getX() + r.getWidth() * 0.2f, r.getY() + r.getHeight() * 0.38f);
        // A quadratic curve is pulled towards its control point without reaching it. With the
        // control 2 pixels above the box, the dome still peaks about 6 pixels below the box's top
        // at 100 x 60.
        bell.quadraticTo (r.getCentreX(), r.getY() - 2.0f, r.getRight() - r.getWidth() * 0.2f,
                          r.getY() + r.getHeight() * 0.38f);
        bell.quadraticTo (r.getRight() - r.getWidth() * 0.18f, r.getY() + r.getHeight() * 0.6f, r.getRight() - 2.0f,
                          r.getBottom() - r.getHeight() * 0.2f);
        bell.closeSubPath();
        g.setColour (ink);
        g.fillPath (bell);
        // The clapper overlaps the bell and has the same colour, so only the part below the bell's
        // lower edge shows as a separate shape.
        g.fillEllipse (
            juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ r.getCentreX(), r.getBottom() - r.getHeight() * 0.1f }));
    }

    // Corner radius and pip size come from the width alone, so the face looks right only in a
    // square or nearly square rectangle. The caller chooses both colours, which lets the plain
    // icon and the effect button share it.
    void dieFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour body, juce::Colour pips)
    {
        g.setColour (body);
        g.fillRoundedRectangle (r, r.getWidth() * 0.18f);
        g.setColour (pips);
        const float d = r.getWidth() * 0.17f;

        // Pip centres are given as fractions of the face, four corners and the middle. Naming the
        // type on the first pair fixes the element type of the list, so the bare braces after it
        // become the same kind of pair.
        for (auto [fx, fy] :
             { std::pair { 0.27f, 0.27f }, { 0.73f, 0.27f }, { 0.5f, 0.5f }, { 0.27f, 0.73f }, { 0.73f, 0.73f } })
            g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (
                { r.getX() + r.getWidth() * fx, r.getY() + r.getHeight() * fy }));
    }

    void randomize (juce::Graphics& g, int w, int h)
    {
        const auto r = iconBox (w, h).reduced (3.0f);
        dieFace (g, r, ink, juce::Colour (50, 50, 50));
    }

    void panCross (juce::Graphics& g, int w, int h, juce::Colour colour)
    {
        // Four arrows out of the middle: moving the picture.
        const auto r = iconBox (w, h).reduced (2.0f);
        const auto c = r.getCentre();
        const float arm = r.getWidth() * 0.5f;
        juce::Path p;
        // The bars stop 4 pixels short of the tips. Their 3-pixel stroke and round caps would
        // otherwise blunt the points; the heads are about 7.7 pixels long, so they cover the bar
        // ends.
        p.startNewSubPath (c.x - arm + 4.0f, c.y);
        p.lineTo (c.x + arm - 4.0f, c.y);
        p.startNewSubPath (c.x, c.y - arm + 4.0f);
        p.lineTo (c.x, c.y + arm - 4.0f);
        g.setColour (colour);
        g.strokePath (p, stroke (3.0f));
        juce::Path heads;

        for (int i = 0; i < 4; ++i)
        {
            // Quarter turns clockwise on screen: i = 0 right, 1 down, 2 left, 3 up. The same angle
            // places the tip at distance arm from the centre and turns the head outwards.
            const float angle = (float) i * juce::MathConstants<float>::halfPi;
            arrowHead (heads, c + juce::Point<float> (std::cos (angle), std::sin (angle)) * arm, angle, 9.0f);
        }

        g.fillPath (heads);
    }

    void panNormal (juce::Graphics& g, int w, int h) { panCross (g, w, h, ink); }
    void panOver (juce::Graphics& g, int w, int h) { panCross (g, w, h, inkBright); }
    void panDown (juce::Graphics& g, int w, int h) { panCross (g, w, h, accent); }

    void topBarShadow (juce::Graphics& g, int w, int h)
    {
        // Black fades from 0.55 opacity at the top edge to none at h, about 0.275 halfway down.
        // Only y varies, so every column of the strip is alike.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, (float) h, false));
        g.fillRect (0, 0, w, h);
    }

    void chevron (juce::Graphics& g, int w, int h, bool right)
    {
        // A dark tab with a chevron: the side of the window where the panel slides.
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced (4.0f, 6.0f);
        g.setColour (juce::Colour (40, 40, 40).withAlpha (0.85f));
        g.fillRoundedRectangle (r, 8.0f);
        const float cx = r.getCentreX(), cy = r.getCentreY(), s = r.getHeight() * 0.28f;
        juce::Path p;
        // dir flips the horizontal offsets only, so the left arrow is the exact mirror of the
        // right one. In a tab 100 high, s is 28: the chevron is 56 tall and its points lie 16.8
        // either side of the centre.
        const float dir = right ? 1.0f : -1.0f;
        p.startNewSubPath (cx - dir * s * 0.6f, cy - s);
        p.lineTo (cx + dir * s * 0.6f, cy);
        p.lineTo (cx - dir * s * 0.6f, cy + s);
        g.setColour (ink);
        g.strokePath (p, stroke (4.0f));
    }

    void arrowRight (juce::Graphics& g, int w, int h) { chevron (g, w, h, true); }
    void arrowLeft (juce::Graphics& g, int w, int h) { chevron (g, w, h, false); }

    void splitterBackground (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (88, 88, 88), 0.0f, 0.0f, juce::Colour (44, 44, 44), 0.0f,
                                                 (float) h, false));
        g.fillRect (0, 0, w, h);
        // The light top row and dark bottom row go over the gradient and give a raised edge.
        // Whole-pixel rectangles keep both lines sharp.
        g.setColour (juce::Colour (110, 110, 110));
        g.fillRect (0, 0, w, 1);
        g.setColour (juce::Colour (24, 24, 24));
        g.fillRect (0, h - 1, w, 1);
    }

    void splitterGrip (juce::Graphics& g, int w, int h)
    {
        // Three ridges, each a light line over a dark one.
        for (int i = 0; i < 3; ++i)
        {
            // The ridges start at 0.2, 0.5 and 0.8 of the height; with h = 30 that is y = 6, 15
            // and 24. Each is 3 pixels thick whatever the height.
            const float y = (float) h * (0.2f + 0.3f * (float) i);
            g.setColour (juce::Colour (200, 200, 200));
            g.fillRect (0.0f, y, (float) w, 2.0f);
            g.setColour (juce::Colour (20, 20, 20));
            g.fillRect (0.0f, y + 2.0f, (float) w, 1.0f);
        }
    }

    void dice (juce::Graphics& g, int w, int h, juce::Colour ring, juce::Colour body)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced (6.0f);
        g.setColour (juce::Colour (30, 30, 30));
        g.fillEllipse (r);
        g.setColour (ring);
        g.drawEllipse (r, 3.0f);
        // Taking 24% of the width off each side leaves a die 52% as wide as the circle. On a
        // square button its corners then lie about 0.37 of the width from the centre, inside the
        // radius of 0.5.
        dieFace (g, r.reduced (r.getWidth() * 0.24f), body, juce::Colour (40, 40, 40));
    }

    void randomizeEffectNormal (juce::Graphics& g, int w, int h) { dice (g, w, h, juce::Colour (120, 120, 120), ink); }
    void randomizeEffectOver (juce::Graphics& g, int w, int h) { dice (g, w, h, accent, inkBright); }
    void randomizeEffectDown (juce::Graphics& g, int w, int h) { dice (g, w, h, accent, accent); }

    //==============================================================================
    // The text tools' named pictures.
    void alignLines (juce::Graphics& g, int w, int h, juce::Justification where)
    {
        g.setColour (ink);
        // Uneven lengths make the alignment visible; equal lines would look the same in all three
        // pictures. Each is a share of 80% of the width, so at w = 100 the lines are 64, 40, 56
        // and 32 long.
        const float lengths[] = { 0.8f, 0.5f, 0.7f, 0.4f };

        for (int i = 0; i < 4; ++i)
        {
            const float len = (float) w * 0.8f * lengths[i];
            // Left lines start at 10% and right lines end at 90%; any other justification is
            // centred. For the 64-pixel line at w = 100 the left edge is 10, 26 or 18.
            const float left = where == juce::Justification::left    ? (float) w * 0.1f
                               : where == juce::Justification::right ? (float) w * 0.9f - len
                                                                     : ((float) w - len) * 0.5f;
            g.fillRoundedRectangle (left, (float) h * (0.18f + 0.2f * (float) i), len, (float) h * 0.08f, 1.5f);
        }
    }

    void alignCentre (juce::Graphics& g, int w, int h) { alignLines (g, w, h, juce::Justification::centred); }
    void alignLeft (juce::Graphics& g, int w, int h) { alignLines (g, w, h, juce::Justification::left); }
    void alignRight (juce::Graphics& g, int w, int h) { alignLines (g, w, h, juce::Justification::right); }

    void pill (juce::Graphics& g, int w, int h, juce::Colour top, juce::Colour bottom)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced (2.0f);
        // The gradient runs between the edges of the inset shape, not of the image, so both end
        // colours are reached on the button itself.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, r.getHeight() * 0.3f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The outline is centred on the shape's edge and reaches 0.75 pixels outwards, which the
        // 2-pixel inset leaves room for.
        g.drawRoundedRectangle (r, r.getHeight() * 0.3f, 1.5f);
    }

    void textColour (juce::Graphics& g, int w, int h)
    {
        g.setColour (ink);
        g.setFont (juce::Font ((float) h * 0.7f, juce::Font::bold));
        g.drawText ("A", 0, 0, w, (int) ((float) h * 0.8f), juce::Justification::centred);
        // The gradient spans the full width but the bar covers only 15% to 85% of it, so the bar
        // begins at a red already mixed with yellow and ends short of pure blue.
        juce::ColourGradient rainbow (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, (float) w, 0.0f, false);
        rainbow.addColour (0.5, juce::Colours::yellow);
        g.setGradientFill (rainbow);
        g.fillRect ((float) w * 0.15f, (float) h * 0.8f, (float) w * 0.7f, (float) h * 0.12f);
    }

    void texturedButton (juce::Graphics& g, int w, int h, bool down)
    {
        pill (g, w, h, down ? juce::Colour (70, 70, 74) : juce::Colour (130, 130, 136),
              down ? juce::Colour (40, 40, 44) : juce::Colour (80, 80, 86));
        // The seed depends on the size alone, so each run yields the same specks, and the raised
        // and pressed pictures of one size share the same grain. At 100 x 60 the seed is 3160.
        juce::Random random (w * 31 + h);
        g.setColour (juce::Colours::white.withAlpha (0.07f));

        // One speck per 40 pixels of area, 150 at 100 x 60. If w or h is zero the loop does not
        // run, so nextInt is not called with an empty range.
        for (int i = 0; i < w * h / 40; ++i)
            g.fillRect ((float) random.nextInt (w), (float) random.nextInt (h), 1.0f, 1.0f);
    }

    void texturedUp (juce::Graphics& g, int w, int h) { texturedButton (g, w, h, false); }
    void texturedDown (juce::Graphics& g, int w, int h) { texturedButton (g, w, h, true); }
    void topButton (juce::Graphics& g, int w, int h)
    {
        pill (g, w, h, juce::Colour (96, 96, 100), juce::Colour (58, 58, 62));
    }
    void topButtonDown (juce::Graphics& g, int w, int h) { pill (g, w, h, accent.darker (0.4f), accent.darker (0.9f)); }

    void calendar (juce::Graphics& g, int w, int h)
    {
        // The inset comes from the width and is applied on both axes, so the margins are equal
        // even when the image is not square.
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced ((float) w * 0.15f);
        g.setColour (ink);
        g.drawRoundedRectangle (r, 3.0f, 2.5f);
        g.setColour (accent);
        // The coloured header is painted over the top of the frame, which is why the frame must be
        // drawn first and ink set again for the day cells.
        g.fillRect (r.withHeight (r.getHeight() * 0.25f));
        g.setColour (ink);

        // Twelve cells under the header: the last column ends at 0.1 + 0.66 + 0.12 = 0.88 of the
        // width and the last row at 0.38 + 0.4 + 0.1 = 0.88 of the height, so the grid stays clear
        // of the frame.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                g.fillRect (r.getX() + r.getWidth() * (0.1f + 0.22f * (float) col),
                            r.getY() + r.getHeight() * (0.38f + 0.2f * (float) row), r.getWidth() * 0.12f,
                            r.getHeight() * 0.1f);
    }

    void crossCircle (juce::Graphics& g, int w, int h, juce::Colour circle, juce::Colour cross)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced ((float) w * 0.12f);
        g.setColour (circle);
        g.fillEllipse (r);
        // Removing 30% on each side leaves a square of 40% of the circle's width for the cross. At
        // 100 x 100 the circle is 76 wide, the cross square 30.4 and the stroke 7, so the round
        // caps end well within the circle.
        const auto x = r.reduced (r.getWidth() * 0.3f);
        juce::Path p;
        p.startNewSubPath (x.getTopLeft());
        p.lineTo (x.getBottomRight());
        p.startNewSubPath (x.getTopRight());
        p.lineTo (x.getBottomLeft());
        g.setColour (cross);
        g.strokePath (p, stroke ((float) w * 0.07f));
    }

    void clearText (juce::Graphics& g, int w, int h) { crossCircle (g, w, h, juce::Colour (110, 110, 110), inkBright); }
    void funClose (juce::Graphics& g, int w, int h) { crossCircle (g, w, h, juce::Colour (50, 50, 50), ink); }
    void funCloseOver (juce::Graphics& g, int w, int h)
    {
        crossCircle (g, w, h, juce::Colour (200, 50, 50), inkBright);
    }

    void keyboard (juce::Graphics& g, int w, int h)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced ((float) w * 0.1f, (float) h * 0.25f);
        g.setColour (ink);
        g.drawRoundedRectangle (r, 3.0f, 2.0f);

        // The six keys of a row end at 0.06 + 0.775 + 0.11 = 0.945 of the width and the second row
        // ends at 0.65 of the height, which leaves the band from 0.75 for the wide key below.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 6; ++col)
                g.fillRect (r.getX() + r.getWidth() * (0.06f + 0.155f * (float) col),
                            r.getY() + r.getHeight() * (0.15f + 0.3f * (float) row), r.getWidth() * 0.11f,
                            r.getHeight() * 0.2f);

        g.fillRect (r.getX() + r.getWidth() * 0.25f, r.getY() + r.getHeight() * 0.75f, r.getWidth() * 0.5f,
                    r.getHeight() * 0.12f);
    }

    void rotate (juce::Graphics& g, int w, int h)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced ((float) w * 0.15f);
        juce::Path arc;
        // JUCE measures arc angles in radians clockwise from twelve o'clock. From 0.4 to 5.6 is
        // roughly 23 to 321 degrees, which leaves a gap at the top for the arrowhead.
        arc.addCentredArc (r.getCentreX(), r.getCentreY(), r.getWidth() * 0.5f, r.getHeight() * 0.5f, 0.0f, 0.4f, 5.6f,
                           true);
        g.setColour (ink);
        g.strokePath (arc, stroke ((float) w * 0.06f));
        // The last point of the arc, at its upper left, is read back from the path, so the head
        // follows if the arc's angles or size change. Its direction does not: -1.2, up and
        // slightly right, has to be adjusted by hand.
        const auto end = arc.getCurrentPosition();
        juce::Path head;
        arrowHead (head, end + juce::Point<float> (0.0f, -(float) w * 0.04f), -1.2f, (float) w * 0.16f);
        g.setColour (accent);
        g.fillPath (head);
    }

    void textBar (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (78, 78, 82), 0.0f, 0.0f, juce::Colour (46, 46, 50), 0.0f,
                                                 (float) h, false));
        g.fillRect (0, 0, w, h);
        g.setColour (juce::Colour (120, 120, 126));
        g.fillRect (0, 0, w, 2);
        g.setColour (juce::Colour (20, 20, 22));
        g.fillRect (0, h - 2, w, 2);
    }

    void editorBackground (juce::Graphics& g, int w, int h)
    {
        // The gradient runs from the top left corner to the bottom right one, unlike the vertical
        // ones used for the bars.
        g.setGradientFill (juce::ColourGradient (juce::Colour (60, 60, 64), 0.0f, 0.0f, juce::Colour (34, 34, 38),
                                                 (float) w, (float) h, false));
        g.fillRect (0, 0, w, h);
        g.setColour (juce::Colours::white.withAlpha (0.04f));

        // Faint lines every 24 pixels from the top edge; a height of 100 gets them at 0, 24, 48,
        // 72 and 96.
        for (int y = 0; y < h; y += 24)
            g.fillRect (0, y, w, 1);
    }

    void editorPanel (juce::Graphics& g, int w, int h)
    {
        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced (4.0f);
        g.setColour (juce::Colour (45, 45, 48));
        g.fillRoundedRectangle (r, 12.0f);
        g.setColour (juce::Colour (90, 90, 96));
        g.drawRoundedRectangle (r, 12.0f, 3.0f);
        g.setColour (juce::Colour (240, 240, 240));
        // The light page starts 4 + 24 = 28 pixels from the left, right and bottom edges and 68
        // from the top, where the extra 40 leave a band of the dark panel. An image must be wider
        // than 56 and taller than 96 for any page to show.
        g.fillRoundedRectangle (r.reduced (24.0f).withTrimmedTop (40.0f), 6.0f);
    }

    void toolTextGlyph (juce::Graphics& g, int w, int h, bool wrap)
    {
        g.setColour (ink);
        g.setFont (juce::Font ((float) h * 0.75f, juce::Font::bold));
        // With wrap the letter is centred in the left two thirds, and the arrow takes the space to
        // the right of it.
        g.drawText ("T", 0, 0, wrap ? w * 2 / 3 : w, h, juce::Justification::centred);

        if (wrap)
        {
            // The line goes right, down and back left like a line break. It ends at 0.72 of the
            // width with the tip at 0.66; at w = 100 that is 6 pixels behind the tip, still under
            // a head almost 7 long.
            juce::Path p;
            p.startNewSubPath ((float) w * 0.7f, (float) h * 0.3f);
            p.lineTo ((float) w * 0.9f, (float) h * 0.3f);
            p.lineTo ((float) w * 0.9f, (float) h * 0.65f);
            p.lineTo ((float) w * 0.72f, (float) h * 0.65f);
            g.setColour (accent);
            g.strokePath (p, stroke (3.0f));
            juce::Path head;
            arrowHead (head, { (float) w * 0.66f, (float) h * 0.65f }, juce::MathConstants<float>::pi, 8.0f);
            g.fillPath (head);
        }
    }

    void toolText (juce::Graphics& g, int w, int h) { toolTextGlyph (g, w, h, false); }
    void toolTextWrap (juce::Graphics& g, int w, int h) { toolTextGlyph (g, w, h, true); }
} // namespace

// Builds a new list on each call. A new drawing needs an entry here, since its function cannot be
// reached from outside this file otherwise. The strings are written out separately from the
// function names, so renaming a function leaves its picture's name as it was. The text bar is the
// one entry whose last two values are not 0 and false.
std::vector<Drawing> getWindowDrawings()
{
    return {
        { "topbar.getphoto", getPhoto, 0, false },
        { "topbar.save", save, 0, false },
        { "topbar.crop", crop, 0, false },
        { "topbar.undo", undo, 0, false },
        { "topbar.redo", redo, 0, false },
        { "topbar.zoomin", zoomIn, 0, false },
        { "topbar.zoomout", zoomOut, 0, false },
        { "topbar.original", original, 0, false },
        { "topbar.info", info, 0, false },
        { "topbar.products", products, 0, false },
        { "topbar.news", news, 0, false },
        { "topbar.randomize", randomize, 0, false },
        { "topbar.pan.normal", panNormal, 0, false },
        { "topbar.pan.over", panOver, 0, false },
        { "topbar.pan.down", panDown, 0, false },
        { "topbar.shadow", topBarShadow, 0, false },
        { "arrow.right", arrowRight, 0, false },
        { "arrow.left", arrowLeft, 0, false },
        { "splitter.background", splitterBackground, 0, false },
        { "splitter.grip", splitterGrip, 0, false },
        { "randomize.effect.normal", randomizeEffectNormal, 0, false },
        { "randomize.effect.over", randomizeEffectOver, 0, false },
        { "randomize.effect.down", randomizeEffectDown, 0, false },
        { "named.align.center", alignCentre, 0, false },
        { "named.align.left", alignLeft, 0, false },
        { "named.align.right", alignRight, 0, false },
        { "named.butn.text.color", textColour, 0, false },
        { "named.butn.textured.down", texturedDown, 0, false },
        { "named.butn.textured", texturedUp, 0, false },
        { "named.butn.top.down", topButtonDown, 0, false },
        { "named.butn.top", topButton, 0, false },
        { "named.butn.calender", calendar, 0, false },
        { "named.butn.clear.text", clearText, 0, false },
        { "named.butn.keyboard", keyboard, 0, false },
        { "named.funstuff.close.over", funCloseOver, 0, false },
        { "named.funstuff.close", funClose, 0, false },
        { "named.funstuff.rotate", rotate, 0, false },
        { "named.text.bar", textBar, 1, true },
        { "named.text.editor.bkgnd", editorBackground, 0, false },
        { "named.text.editor.panel", editorPanel, 0, false },
        { "named.tool.text", toolText, 0, false },
        { "named.tool.text.wrap", toolTextWrap, 0, false },
    };
}
} // namespace UiArtDrawings
