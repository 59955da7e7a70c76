/*
 * Builds the table that pairs names of control images with the functions that paint them.
 * getControlDrawings only stores the functions; painting happens when one is later called with a
 * graphics context and the image's width and height. Buttons and segments pass their slice to
 * barShape for the outline, then to fillBar for gradient, highlight and border, and segments may
 * add a divider. Template arguments fix the state and slice, so one body serves many entries under
 * the same three-argument signature. The functions keep no state between calls and share only the
 * turquoise constant.
 */
#include "resources/uiart/UiArtDrawings.h"

// Buttons, checkbox, segmented controls and tabs. Sliced images are drawn as one long shape of which
// each image shows its own end or its middle, so the slices join without a seam.

namespace UiArtDrawings
{
namespace
{
    // Accent shared by the pressed button's border, the segments that are on, the scroll line and
    // the outline of the pressed home tab, so a change here recolours them together.
    const juce::Colour turquoise (79, 195, 212);

    // Which part of a bar an image shows. An end slice is rounded only if the bar is rounded on
    // that side; otherwise it is shaped just like the middle.
    enum class Slice
    {
        leftEnd,
        middle,
        rightEnd
    };

    // A bar reaching past the image on the sides it continues to, so only its own ends are rounded.
    juce::Path barShape (Slice slice, int w, int h, float radius, bool roundLeft, bool roundRight)
    {
        // Far enough outside the image that the bar's far side and its border stroke cannot show.
        // With a radius of 10 this is 34 pixels, with 8 it is 28.
        const float overhang = 3.0f * radius + 4.0f;
        float x = 0.0f, width = (float) w;

        // The left side stays inside the image only for a rounded left end. Moving x back also
        // needs the extra width, or the right side would move left by the same amount.
        if (slice != Slice::leftEnd || ! roundLeft)
        {
            x -= overhang;
            width += overhang;
        }

        // The right side needs only more width, as x is unaffected. A middle slice takes both
        // branches: with w = 20 and radius 10 it starts at x = -34 and is 88 wide.
        if (slice != Slice::rightEnd || ! roundRight)
            width += overhang;

        juce::Path path;
        // The 1 pixel inset leaves room for the outer half of a 2 pixel border, which is centred
        // on the outline. The four flags are top left, top right, bottom left and bottom right, so
        // each side's pair must agree.
        path.addRoundedRectangle (x + 1.0f, 1.0f, width - 2.0f, (float) h - 2.0f, radius, radius,
                                  roundLeft && slice == Slice::leftEnd, roundRight && slice == Slice::rightEnd,
                                  roundLeft && slice == Slice::leftEnd, roundRight && slice == Slice::rightEnd);
        return path;
    }

    // Paints a bar in a fixed order: gradient, highlight, border. The border comes last so that it
    // covers the fill's edge and the part of the highlight beneath it.
    void fillBar (juce::Graphics& g, const juce::Path& shape, int h, juce::Colour top, juce::Colour bottom,
                  juce::Colour border, float borderWidth)
    {
        // Runs over the image height and not the outline's, so slices of equal height get the same
        // shade on each row and match where they meet.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
        g.fillPath (shape);

        // A faint highlight along the upper edge.
        g.saveState();
        // Keeps the highlight inside rounded corners. The clip is undone before the border is
        // stroked, since it would cut off the outer half of that line.
        g.reduceClipRegion (shape);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        // The width is simply larger than the images; clipping trims it. The strip covers y = 1 to
        // 3, but a 2 pixel border around an outline at y = 1 covers y = 0 to 2, so only the row
        // below the border shows clearly.
        g.fillRect (0.0f, 1.0f, 10000.0f, 2.0f);
        g.restoreState();

        g.setColour (border);
        g.strokePath (shape, juce::PathStrokeType (borderWidth));
    }

    //==============================================================================
    template <bool Pressed, Slice Part>
    void threeImageButton (juce::Graphics& g, int w, int h)
    {
        // Both ends are rounded here, so only the slice decides which corners appear. The three
        // images must share one height for their gradients and borders to line up.
        const auto shape = barShape (Part, w, h, 10.0f, true, true);

        // Pressed turns the shading over, darker at the top (44 to 58) instead of lighter (92 to
        // 64), which makes the button look sunken, and swaps the black border for turquoise.
        if (Pressed)
            fillBar (g, shape, h, juce::Colour (44, 44, 44), juce::Colour (58, 58, 58), turquoise.withAlpha (0.85f),
                     2.0f);
        else
            fillBar (g, shape, h, juce::Colour (92, 92, 92), juce::Colour (64, 64, 64),
                     juce::Colours::black.withAlpha (0.6f), 2.0f);
    }

    // Paints both states with one geometry, so the highlight does not shift or change size on a
    // press. Its colours are translucent, black for pressed and white for hover, so whatever lies
    // behind shows through.
    void menuHighlight (juce::Graphics& g, int w, int h, bool pressed)
    {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (3.0f);

        if (pressed)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, box.getY(),
                                                     juce::Colours::black.withAlpha (0.30f), 0.0f, box.getBottom(),
                                                     false));
            g.fillRoundedRectangle (box, 10.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // Inset by half the line width and with the radius cut by the same 1 pixel, so the 2
            // pixel outline's outer edge falls exactly on the filled box with its radius of 10.
            g.drawRoundedRectangle (box.reduced (1.0f), 9.0f, 2.0f);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), 0.0f, box.getY(),
                                                     juce::Colours::white.withAlpha (0.08f), 0.0f, box.getBottom(),
                                                     false));
            g.fillRoundedRectangle (box, 10.0f);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.drawRoundedRectangle (box.reduced (1.0f), 9.0f, 2.0f);
        }
    }

    void menuHighlightHover (juce::Graphics& g, int w, int h) { menuHighlight (g, w, h, false); }
    void menuHighlightPressed (juce::Graphics& g, int w, int h) { menuHighlight (g, w, h, true); }

    void menuBadge (juce::Graphics& g, int w, int h)
    {
        const auto disc = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (236, 72, 64), 0.0f, disc.getY(),
                                                 juce::Colour (186, 34, 30), 0.0f, disc.getBottom(), false));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white);
        // The ring is inset by half its width, so it lies within the disc and ends at its rim
        // instead of spilling into the 1 pixel margin.
        g.drawEllipse (disc.reduced (1.0f), 2.0f);
    }

    //==============================================================================
    // The box is dark (it tints to pure turquoise), the check mark white (it stays white).
    void checkboxFrame (juce::Graphics& g, int w, int h)
    {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (26, 26, 26), 0.0f, box.getY(), juce::Colour (40, 40, 40),
                                                 0.0f, box.getBottom(), false));
        g.fillRoundedRectangle (box, 3.0f);
    }

    void checkboxBox (juce::Graphics& g, int w, int h) { checkboxFrame (g, w, h); }

    void checkboxCheck (juce::Graphics& g, int w, int h)
    {
        // Starts from the same frame as the empty box, so ticking changes nothing but the mark.
        checkboxFrame (g, w, h);
        juce::Path tick;
        // The points and the line width are fractions of the image, so the tick scales with it. At
        // 40 by 40 it runs from (9.6, 20.8) down to (17.2, 28.8) and up to (31.2, 11.2), 5.2
        // pixels thick.
        tick.startNewSubPath ((float) w * 0.24f, (float) h * 0.52f);
        tick.lineTo ((float) w * 0.43f, (float) h * 0.72f);
        tick.lineTo ((float) w * 0.78f, (float) h * 0.28f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType ((float) w * 0.13f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    //==============================================================================
    enum class Kind
    {
        left,
        centre,
        right
    };

    // One segment of a joined row: the outer ends of the row are rounded, and each segment but the
    // last closes with a divider line on its right.
    template <Kind K, bool On, Slice Part>
    void segment (juce::Graphics& g, int w, int h)
    {
        // Only the outer side of the row's first and last segment is rounded. A centre segment
        // gets neither, so both of its end slices run past the image with square corners and show
        // no side border of their own.
        const bool roundLeft = K == Kind::left;
        const bool roundRight = K == Kind::right;
        const auto shape = barShape (Part, w, h, 8.0f, roundLeft, roundRight);

        // The on colours come from the accent: darker divides each channel by one plus the amount,
        // so turquoise's green of 195 becomes about 156 at the top and 111 at the bottom.
        if (On)
            fillBar (g, shape, h, turquoise.darker (0.25f), turquoise.darker (0.75f),
                     juce::Colours::black.withAlpha (0.6f), 2.0f);
        else
            fillBar (g, shape, h, juce::Colour (70, 70, 70), juce::Colour (48, 48, 48),
                     juce::Colours::black.withAlpha (0.6f), 2.0f);

        // These right ends continue past the image, so their own border is out of view and the
        // divider takes its place. The last segment has a real rounded border there and needs
        // none.
        if (K != Kind::right && Part == Slice::rightEnd)
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            // Leaves out the top and bottom 2 pixels, where the border already lies, so the two
            // translucent blacks do not add up to darker spots.
            g.fillRect (w - 2, 2, 2, h - 4);
        }
    }

    //==============================================================================
    void scrollTopLine (juce::Graphics& g, int w, int h)
    {
        g.setGradientFill (juce::ColourGradient (turquoise.withAlpha (0.0f), 0.0f, 0.0f, turquoise.withAlpha (0.0f),
                                                 (float) w, 0.0f, false));
        // Transparent at both ends and full between the two added stops. In an image 100 wide the
        // line fades in up to x = 20, stays solid to 80 and fades out again by 100.
        juce::ColourGradient line (turquoise.withAlpha (0.0f), 0.0f, 0.0f, turquoise.withAlpha (0.0f), (float) w, 0.0f,
                                   false);
        line.addColour (0.2, turquoise);
        line.addColour (0.8, turquoise);
        g.setGradientFill (line);
        g.fillRect (0, 0, w, h);
    }

    void scrollFrame (juce::Graphics& g, int w, int h)
    {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (box.reduced (1.0f), 7.0f, 2.0f);
    }

    // State is fixed at compile time and selects both the disc behind the chevron and the
    // chevron's strength. The chevron has a fixed pixel size: 26 high plus a 6 pixel rounded
    // stroke, so it needs an image at least 32 high to avoid being cut.
    template <bool PointsLeft, int State> // 0 normal, 1 hover, 2 pressed
    void arrow (juce::Graphics& g, int w, int h)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);

        // The normal state leaves the background clear. The disc is painted before the chevron so
        // that it lies underneath.
        if (State == 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillEllipse (area.reduced (6.0f));
        }
        else if (State == 1)
        {
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillEllipse (area.reduced (6.0f));
        }

        const float cx = area.getCentreX(), cy = area.getCentreY();
        const float dx = PointsLeft ? 7.0f : -7.0f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - dx, cy - 13.0f);
        chevron.lineTo (cx + dx, cy);
        chevron.lineTo (cx - dx, cy + 13.0f);

        // Hover is brightest, normal a little weaker and pressed the dimmest, which goes with the
        // dark disc of that state.
        const float alpha = State == 0 ? 0.75f : State == 1 ? 1.0f : 0.55f;
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.strokePath (chevron,
                      juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    //==============================================================================
    // A house: the page's default tab.
    template <bool Pressed>
    void homeTab (juce::Graphics& g, int w, int h)
    {
        // The house is laid out on a 48 by 48 grid scaled by the shorter side, so it keeps its
        // proportions. It is placed from the top left corner, so spare room in an oblong image
        // ends up at the right or the bottom.
        const float s = (float) juce::jmin (w, h) / 48.0f;
        juce::Path house;
        // Starts at the roof's peak and goes clockwise. The step up to y = 30 between x = 28 and x
        // = 20 cuts the doorway out of the outline, and closing the path draws the left roof
        // slope.
        house.startNewSubPath (24.0f * s, 8.0f * s);
        house.lineTo (42.0f * s, 24.0f * s);
        house.lineTo (37.0f * s, 24.0f * s);
        house.lineTo (37.0f * s, 40.0f * s);
        house.lineTo (28.0f * s, 40.0f * s);
        house.lineTo (28.0f * s, 30.0f * s);
        house.lineTo (20.0f * s, 30.0f * s);
        house.lineTo (20.0f * s, 40.0f * s);
        house.lineTo (11.0f * s, 40.0f * s);
        house.lineTo (11.0f * s, 24.0f * s);
        house.lineTo (6.0f * s, 24.0f * s);
        house.closeSubPath();

        g.setColour (Pressed ? juce::Colours::white : juce::Colour (170, 170, 170));
        g.fillPath (house);

        // Drawn over the fill, with half of the line outside the house, so the pressed house comes
        // out slightly larger.
        if (Pressed)
        {
            g.setColour (turquoise);
            g.strokePath (house, juce::PathStrokeType (1.5f * s));
        }
    }

    void tabBubble (juce::Graphics& g, int w, int h)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
        // Frees 16 pixels under the body for the pointer. In an image 100 high the body ends at y
        // = 81 and the tip is at 97.
        const auto body = area.reduced (3.0f).withTrimmedBottom (16.0f);
        juce::Path bubble;
        // The tip must lie below the body and within the larger area passed as the limit, which
        // ends 1 pixel beneath it; otherwise the pointer may be missing. The last two values are
        // the corner size and the width of the pointer's base.
        bubble.addBubble (body, area.reduced (2.0f), { area.getCentreX(), area.getBottom() - 3.0f }, 18.0f, 12.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (44, 44, 44).withAlpha (0.95f), 0.0f, 0.0f,
                                                 juce::Colour (22, 22, 22).withAlpha (0.95f), 0.0f, (float) h, false));
        g.fillPath (bubble);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (bubble, juce::PathStrokeType (2.0f));
    }
} // namespace

// Returns a new vector on each call, in a fixed order: buttons, menu and checkbox, then segments,
// then scroll parts, arrows and tabs. Nothing is painted here.
std::vector<Drawing> getControlDrawings()
{
    std::vector<Drawing> list = {
        { "button.three.normal.left", threeImageButton<false, Slice::leftEnd>, 0, false },
        { "button.three.normal.middle", threeImageButton<false, Slice::middle>, 0, false },
        { "button.three.normal.right", threeImageButton<false, Slice::rightEnd>, 0, false },
        { "button.three.pressed.left", threeImageButton<true, Slice::leftEnd>, 0, false },
        { "button.three.pressed.middle", threeImageButton<true, Slice::middle>, 0, false },
        { "button.three.pressed.right", threeImageButton<true, Slice::rightEnd>, 0, false },
        { "menu.highlight.hover", menuHighlightHover, 0, false },
        { "menu.highlight.pressed", menuHighlightPressed, 0, false },
        { "menu.badge", menuBadge, 0, false },
        { "checkbox.box", checkboxBox, 0, false },
        { "checkbox.check", checkboxCheck, 0, false },
    };

    // The same drawings serve both heights, whose images differ only in size.
    const std::vector<Drawing> segments = {
        { "segment.h44.middle.off", segment<Kind::centre, false, Slice::middle>, 0, false },
        { "segment.h44.middle.on", segment<Kind::centre, true, Slice::middle>, 0, false },
        { "segment.h44.left.off.left", segment<Kind::left, false, Slice::leftEnd>, 0, false },
        { "segment.h44.left.off.right", segment<Kind::left, false, Slice::rightEnd>, 0, false },
        { "segment.h44.left.on.left", segment<Kind::left, true, Slice::leftEnd>, 0, false },
        { "segment.h44.left.on.right", segment<Kind::left, true, Slice::rightEnd>, 0, false },
        { "segment.h44.center.off.left", segment<Kind::centre, false, Slice::leftEnd>, 0, false },
        { "segment.h44.center.off.right", segment<Kind::centre, false, Slice::rightEnd>, 0, false },
        { "segment.h44.center.on.left", segment<Kind::centre, true, Slice::leftEnd>, 0, false },
        { "segment.h44.center.on.right", segment<Kind::centre, true, Slice::rightEnd>, 0, false },
        { "segment.h44.right.off.left", segment<Kind::right, false, Slice::leftEnd>, 0, false },
        { "segment.h44.right.off.right", segment<Kind::right, false, Slice::rightEnd>, 0, false },
        { "segment.h44.right.on.left", segment<Kind::right, true, Slice::leftEnd>, 0, false },
        { "segment.h44.right.on.right", segment<Kind::right, true, Slice::rightEnd>, 0, false },
        { "segment.h54.middle.off", segment<Kind::centre, false, Slice::middle>, 0, false },
        { "segment.h54.middle.on", segment<Kind::centre, true, Slice::middle>, 0, false },
        { "segment.h54.left.off.left", segment<Kind::left, false, Slice::leftEnd>, 0, false },
        { "segment.h54.left.off.right", segment<Kind::left, false, Slice::rightEnd>, 0, false },
        { "segment.h54.left.on.left", segment<Kind::left, true, Slice::leftEnd>, 0, false },
        { "segment.h54.left.on.right", segment<Kind::left, true, Slice::rightEnd>, 0, false },
        { "segment.h54.center.off.left", segment<Kind::centre, false, Slice::leftEnd>, 0, false },
        { "segment.h54.center.off.right", segment<Kind::centre, false, Slice::rightEnd>, 0, false },
        { "segment.h54.center.on.left", segment<Kind::centre, true, Slice::leftEnd>, 0, false },
        { "segment.h54.center.on.right", segment<Kind::centre, true, Slice::rightEnd>, 0, false },
        { "segment.h54.right.off.left", segment<Kind::right, false, Slice::leftEnd>, 0, false },
        { "segment.h54.right.off.right", segment<Kind::right, false, Slice::rightEnd>, 0, false },
        { "segment.h54.right.on.left", segment<Kind::right, true, Slice::leftEnd>, 0, false },
        { "segment.h54.right.on.right", segment<Kind::right, true, Slice::rightEnd>, 0, false },
    };
    // Middle slices are listed once per height and state, as the centre kind: a middle has no
    // rounded corners and no divider, so the kind would make no difference to it.
    list.insert (list.end(), segments.begin(), segments.end());

    const std::vector<Drawing> rest = {
        { "segment.scroll.topline", scrollTopLine, 0, false },
        { "segment.scroll.frame", scrollFrame, 0, false },
        { "segment.arrow.left.normal", arrow<true, 0>, 0, false },
        { "segment.arrow.left.hover", arrow<true, 1>, 0, false },
        { "segment.arrow.left.pressed", arrow<true, 2>, 0, false },
        { "segment.arrow.right.normal", arrow<false, 0>, 0, false },
        { "segment.arrow.right.hover", arrow<false, 1>, 0, false },
        { "segment.arrow.right.pressed", arrow<false, 2>, 0, false },
        { "tab.home.normal", homeTab<false>, 0, false },
        { "tab.home.pressed", homeTab<true>, 0, false },
        { "tab.bubble", tabBubble, 0, false },
    };
    list.insert (list.end(), rest.begin(), rest.end());
    return list;
}
} // namespace UiArtDrawings
