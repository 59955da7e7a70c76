// The preset bar: the tab bar behind the style strip, the style and category segments, the strip
// arrows, the hide and show arrows, and the save, delete and randomize buttons.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    // Paints the parts of the preset bar with JUCE calls and lists them by name in a table. A few
    // shape helpers hold the geometry and shading, and thin wrappers or template instances fix
    // their colours and states, so the table entries share one signature: graphics context, width,
    // height. The drawings keep no state between calls; each derives its layout from the width and
    // height it is given. Within a drawing the order of calls matters, since later fills cover
    // earlier ones: shadow or face first, then edges, then the symbol.
    juce::Rectangle<float> whole (int w, int h) { return { 0.0f, 0.0f, (float) w, (float) h }; }

    // Both gradient points sit at x 0, so the colour changes only with height, and they lie on the
    // area's own edges, so the full range from top to bottom colour shows whatever the height.
    void verticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
        g.fillRect (area);
    }

    // A dark rail with a light top edge and a shadow line at the bottom.
    void tabBar (juce::Graphics& g, int w, int h, juce::Colour base)
    {
        const auto area = whole (w, h);
        // Both shades derive from the one base colour, so a variant needs only a different grey.
        // This fill covers the whole image and so must come before the edge lines.
        verticalGradient (g, area, base.brighter (0.25f), base.darker (0.2f));
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (0.0f, 0.0f, (float) w, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // Both edge lines stay 2 pixels thick at any height; this one is placed from the bottom
        // up, so it follows the height.
        g.fillRect (0.0f, (float) h - 2.0f, (float) w, 2.0f);
    }

    void tabBarHost (juce::Graphics& g, int w, int h) { tabBar (g, w, h, juce::Colour (120, 120, 122)); }
    void tabBarCategories (juce::Graphics& g, int w, int h) { tabBar (g, w, h, juce::Colour (150, 150, 152)); }
    void tabBarPlain (juce::Graphics& g, int w, int h) { tabBar (g, w, h, juce::Colour (170, 170, 172)); }

    // A segment: a shaded cell; a middle one ends in a divider groove, a last one in a rounded end.
    void segment (juce::Graphics& g, int w, int h, juce::Colour base, juce::Colour chosen, bool selected, bool last,
                  float radius)
    {
        // The cell gives up 3 pixels above and below but none at the sides, so segments placed
        // side by side meet without a gap. At a height of 60 it runs from y 3 to y 57.
        const auto area = whole (w, h).reduced (0.0f, 3.0f);
        const auto fill = selected ? chosen : base;
        juce::Path cell;
        // The four flags are top left, top right, bottom left and bottom right, so only the
        // right-hand corners of a last segment are rounded. That segment also stops 2 pixels short
        // of the image's right edge.
        cell.addRoundedRectangle (area.getX(), area.getY(), area.getWidth() - (last ? 2.0f : 0.0f), area.getHeight(),
                                  radius, radius, false, last, false, last);
        g.setGradientFill (juce::ColourGradient (fill.brighter (0.2f), 0.0f, area.getY(), fill.darker (0.25f), 0.0f,
                                                 area.getBottom(), false));
        g.fillPath (cell);

        g.setColour (juce::Colours::white.withAlpha (selected ? 0.7f : 0.2f));
        // On a last segment the light line ends one radius early, so it doesn't stick out past the
        // rounded corner: at width 100 and radius 10 it stops at x 90, while the cell ends at x
        // 98.
        g.fillRect (area.getX(), area.getY(), area.getWidth() - (last ? radius : 0.0f), 2.0f);

        if (! last)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            // The groove is a 2 pixel dark line and a 1 pixel light one filling the last 3 pixels
            // of the cell. At width 100 they cover x 97 to 99 and 99 to 100, both kept 6 pixels
            // clear of the cell's top and bottom.
            g.fillRect (area.getRight() - 3.0f, area.getY() + 6.0f, 2.0f, area.getHeight() - 12.0f);
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.fillRect (area.getRight() - 1.0f, area.getY() + 6.0f, 1.0f, area.getHeight() - 12.0f);
        }
    }

    // Colour and state are template arguments, so each combination becomes a plain function that
    // the table can store without extra parameters. The colour values must stay within 0 to 255,
    // as the casts to 8 bits would wrap anything larger.
    template <int Red, int Green, int Blue, bool Selected, bool Last>
    void styleSegment (juce::Graphics& g, int w, int h)
    {
        // The style captions are white when selected and black otherwise: a dark chosen cell on light ones.
        segment (g, w, h, juce::Colour ((juce::uint8) Red, (juce::uint8) Green, (juce::uint8) Blue),
                 juce::Colour (38, 40, 44), Selected, Last, 10.0f);
    }

    // Both cell colours are fixed here, so only the state and the position vary between instances.
    template <bool Selected, bool Last>
    void categorySegment (juce::Graphics& g, int w, int h)
    {
        // The category captions are black when selected and white otherwise: a light chosen cell.
        segment (g, w, h, juce::Colour (58, 58, 60), juce::Colour (226, 228, 232), Selected, Last, 12.0f);
    }

    // A round button face with a chevron pointing left or right.
    void chevronButton (juce::Graphics& g, int w, int h, bool right, bool pressed)
    {
        // chevronHover repeats this 8 pixel inset to cover the same disc; change both together.
        const auto disc = whole (w, h).reduced (8.0f);
        g.setColour (pressed ? juce::Colour (30, 30, 32) : juce::Colour (70, 70, 72));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        // A stroke is centred on its outline, so pulling the outline in by half the 2 pixel width
        // keeps the rim inside the disc.
        g.drawEllipse (disc.reduced (1.0f), 2.0f);

        const auto c = disc.getCentre();
        // The sign of dir mirrors the chevron about the centre. With an 80 pixel image the disc is
        // 64 wide and arm is 12.8, so a right chevron has its tip about 7.7 right of centre and
        // its ends as far to the left.
        const float arm = disc.getWidth() * 0.2f, dir = right ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath (c.x - dir * arm * 0.6f, c.y - arm);
        chevron.lineTo (c.x + dir * arm * 0.6f, c.y);
        chevron.lineTo (c.x - dir * arm * 0.6f, c.y + arm);
        g.setColour (pressed ? juce::Colour (150, 200, 240) : juce::Colours::white);
        g.strokePath (chevron,
                      juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void arrowLeft (juce::Graphics& g, int w, int h) { chevronButton (g, w, h, false, false); }
    void arrowLeftPressed (juce::Graphics& g, int w, int h) { chevronButton (g, w, h, false, true); }
    void arrowRight (juce::Graphics& g, int w, int h) { chevronButton (g, w, h, true, false); }
    void arrowRightPressed (juce::Graphics& g, int w, int h) { chevronButton (g, w, h, true, true); }
    // Grouped preset bar -- begin h-groups block
    // Hovered: the resting face, lit.
    void chevronHover (juce::Graphics& g, int w, int h, bool right)
    {
        // The complete resting button is painted first, then a thin white film over its disc. The
        // film lifts the face from grey 70 to about 103 and leaves the white chevron white.
        chevronButton (g, w, h, right, false);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (whole (w, h).reduced (8.0f));
    }
    void arrowLeftHover (juce::Graphics& g, int w, int h) { chevronHover (g, w, h, false); }
    void arrowRightHover (juce::Graphics& g, int w, int h) { chevronHover (g, w, h, true); }
    // end h-groups block

    // A tab with a triangle: down to hide the bar, up to show it.
    void tabArrow (juce::Graphics& g, int w, int h, bool down, juce::Colour tab)
    {
        const auto area = whole (w, h).reduced (4.0f, 6.0f);
        g.setColour (tab);
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawRoundedRectangle (area.reduced (1.0f), 10.0f, 2.0f);

        const auto c = area.getCentre();
        // The triangle is sized from the tab's height alone, so a wider tab doesn't stretch it.
        const float half = area.getHeight() * 0.25f, dir = down ? 1.0f : -1.0f;
        juce::Path triangle;
        // The flat side lies on one side of the centre and the tip on the other, and dir swaps
        // them. At height 52 the tab is 40 high and half is 10: pointing down, the flat side is 26
        // wide and 6 above the centre, with the tip 8 below it.
        triangle.addTriangle (c.x - half * 1.3f, c.y - dir * half * 0.6f, c.x + half * 1.3f, c.y - dir * half * 0.6f,
                              c.x, c.y + dir * half * 0.8f);
        g.setColour (juce::Colour (230, 230, 232));
        g.fillPath (triangle);
    }

    void hidePlain (juce::Graphics& g, int w, int h) { tabArrow (g, w, h, true, juce::Colour (77, 77, 77)); }
    void hideCategories (juce::Graphics& g, int w, int h) { tabArrow (g, w, h, true, juce::Colour (65, 65, 65)); }
    void showArrow (juce::Graphics& g, int w, int h) { tabArrow (g, w, h, false, juce::Colour (77, 77, 77)); }

    // A raised round button with a coloured face; the pressed one is darker and sits lower.
    void roundFace (juce::Graphics& g, int w, int h, juce::Colour face, bool pressed)
    {
        // The 2 pixel drop when pressed must match the one in iconBox, or the symbol would slide
        // against its face. Even with the shadow 3 pixels lower still, the 10 pixel inset leaves 5
        // pixels free at the bottom.
        const auto disc = whole (w, h).reduced (10.0f).translated (0.0f, pressed ? 2.0f : 0.0f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillEllipse (disc.translated (0.0f, 3.0f));
        const auto top = pressed ? face.darker (0.35f) : face.brighter (0.15f);
        // The lower colour is derived from the upper one, so darkening the top for the pressed
        // state darkens the whole face.
        g.setGradientFill (
            juce::ColourGradient (top, 0.0f, disc.getY(), top.darker (0.4f), 0.0f, disc.getBottom(), false));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawEllipse (disc.reduced (1.5f), 3.0f);
    }

    // The inset is 34% of the width on all four sides, so a 100 pixel square image gives a 32
    // pixel box. It expects a roughly square image: a height of 68% of the width or less leaves
    // the box no height.
    juce::Rectangle<float> iconBox (int w, int h, bool pressed)
    {
        return whole (w, h).reduced ((float) w * 0.34f).translated (0.0f, pressed ? 2.0f : 0.0f);
    }

    // A plus sign on green.
    void saveButton (juce::Graphics& g, int w, int h, bool pressed)
    {
        roundFace (g, w, h, juce::Colour (62, 160, 84), pressed);
        const auto box = iconBox (w, h, pressed);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box.withSizeKeepingCentre (box.getWidth(), 7.0f), 3.0f);
        // The two bars share the box's centre, and as both are opaque white their crossing doesn't
        // show.
        g.fillRoundedRectangle (box.withSizeKeepingCentre (7.0f, box.getHeight()), 3.0f);
    }

    // A minus sign on blue, like the delete icons the list then shows.
    void deleteButton (juce::Graphics& g, int w, int h, bool pressed)
    {
        roundFace (g, w, h, juce::Colour (52, 118, 206), pressed);
        const auto box = iconBox (w, h, pressed);
        g.setColour (juce::Colours::white);
        // The same bar as the horizontal one in saveButton, so the two symbols match in length and
        // thickness.
        g.fillRoundedRectangle (box.withSizeKeepingCentre (box.getWidth(), 7.0f), 3.0f);
    }

    // A die with five pips on orange.
    void randomizeButton (juce::Graphics& g, int w, int h, bool pressed)
    {
        roundFace (g, w, h, juce::Colour (222, 132, 40), pressed);
        // The die is a solid square, so it gets 3 pixels more on each side than the plus and
        // minus: 38 instead of 32 in a 100 pixel image.
        const auto box = iconBox (w, h, pressed).expanded (3.0f);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colour (120, 60, 10));
        const float pip = box.getWidth() * 0.18f;
        // Pip centres are fractions of the die, so they scale with it. On a 38 pixel die the pips
        // are about 6.8 wide, and the first sits 9.5 in from the left and top.
        for (auto p :
             { juce::Point<float> (0.25f, 0.25f), juce::Point<float> (0.75f, 0.25f), juce::Point<float> (0.5f, 0.5f),
               juce::Point<float> (0.25f, 0.75f), juce::Point<float> (0.75f, 0.75f) })
            g.fillEllipse (juce::Rectangle<float> (pip, pip).withCentre (
                { box.getX() + box.getWidth() * p.x, box.getY() + box.getHeight() * p.y }));
    }

    void saveNormal (juce::Graphics& g, int w, int h) { saveButton (g, w, h, false); }
    void savePressed (juce::Graphics& g, int w, int h) { saveButton (g, w, h, true); }
    void deleteNormal (juce::Graphics& g, int w, int h) { deleteButton (g, w, h, false); }
    void deletePressed (juce::Graphics& g, int w, int h) { deleteButton (g, w, h, true); }
    void randomizeNormal (juce::Graphics& g, int w, int h) { randomizeButton (g, w, h, false); }
    void randomizePressed (juce::Graphics& g, int w, int h) { randomizeButton (g, w, h, true); }
} // namespace

// Builds a fresh list on each call. In the style rows the first three template arguments are the
// resting grey, which must agree with the group in the name: 150 for host, 176 for categories, 196
// for plain. The two flags after them are selected, then last; swapping them still compiles but
// draws the wrong cell.
std::vector<Drawing> getPresetBarDrawings()
{
    return {
        { "presetbar.tabbar.host", tabBarHost, 2, true },
        { "presetbar.tabbar.categories", tabBarCategories, 2, true },
        { "presetbar.tabbar.plain", tabBarPlain, 2, true },
        { "presetbar.style.host.middle.normal", styleSegment<150, 150, 154, false, false>, 0, false },
        { "presetbar.style.host.middle.selected", styleSegment<150, 150, 154, true, false>, 0, false },
        { "presetbar.style.host.last.normal", styleSegment<150, 150, 154, false, true>, 0, false },
        { "presetbar.style.host.last.selected", styleSegment<150, 150, 154, true, true>, 0, false },
        { "presetbar.style.categories.middle.normal", styleSegment<176, 176, 180, false, false>, 0, false },
        { "presetbar.style.categories.middle.selected", styleSegment<176, 176, 180, true, false>, 0, false },
        { "presetbar.style.categories.last.normal", styleSegment<176, 176, 180, false, true>, 0, false },
        { "presetbar.style.categories.last.selected", styleSegment<176, 176, 180, true, true>, 0, false },
        { "presetbar.style.plain.middle.normal", styleSegment<196, 196, 200, false, false>, 0, false },
        { "presetbar.style.plain.middle.selected", styleSegment<196, 196, 200, true, false>, 0, false },
        { "presetbar.style.plain.last.normal", styleSegment<196, 196, 200, false, true>, 0, false },
        { "presetbar.style.plain.last.selected", styleSegment<196, 196, 200, true, true>, 0, false },
        { "presetbar.category.middle.normal", categorySegment<false, false>, 0, false },
        { "presetbar.category.middle.selected", categorySegment<true, false>, 0, false },
        { "presetbar.category.last.normal", categorySegment<false, true>, 0, false },
        { "presetbar.category.last.selected", categorySegment<true, true>, 0, false },
        { "presetbar.arrow.left", arrowLeft, 0, false },
        { "presetbar.arrow.left.pressed", arrowLeftPressed, 0, false },
        { "presetbar.arrow.right", arrowRight, 0, false },
        { "presetbar.arrow.right.pressed", arrowRightPressed, 0, false },
        { "presetbar.arrow.left.hover", arrowLeftHover, 0, false },
        { "presetbar.arrow.right.hover", arrowRightHover, 0, false },
        { "presetbar.hide.plain", hidePlain, 0, false },
        { "presetbar.hide.categories", hideCategories, 0, false },
        { "presetbar.show", showArrow, 0, false },
        { "presetbar.save", saveNormal, 0, false },
        { "presetbar.save.pressed", savePressed, 0, false },
        { "presetbar.delete", deleteNormal, 0, false },
        { "presetbar.delete.pressed", deletePressed, 0, false },
        { "presetbar.randomize", randomizeNormal, 0, false },
        { "presetbar.randomize.pressed", randomizePressed, 0, false },
    };
}
} // namespace UiArtDrawings
