/*
 * Gathers the named drawings of the whole set into one list, paints the panel and activity pieces
 * itself and can roughen a finished image with repeatable noise. The first call of getDrawings
 * copies the local table and appends the lists of the other groups; later calls return the same
 * array. The panel functions only choose a Cap and pass it to a shared painter for title, body or
 * bottom, while both activity wheels go through spokeWheel. addNoise stands apart from the list
 * and changes the pixels of an image it is given.
 */
#include "resources/uiart/UiArtDrawings.h"

#include <vector>

namespace UiArtDrawings
{
namespace
{
    // This group's own entries, which come first in the combined list. The functions named here
    // are defined further down, so they must be declared before this table.
    const Drawing drawings[] = {
        { "panel.title.left", panelTitleLeft, 2, false },     { "panel.title.middle", panelTitleMiddle, 2, true },
        { "panel.title.right", panelTitleRight, 2, false },   { "panel.body.left", panelBodyLeft, 0, false },
        { "panel.body.middle", panelBodyMiddle, 0, false },   { "panel.body.right", panelBodyRight, 0, false },
        { "panel.bottom.left", panelBottomLeft, 2, false },   { "panel.bottom.middle", panelBottomMiddle, 2, true },
        { "panel.bottom.right", panelBottomRight, 2, false }, { "panel.inset.top", panelInsetTop, 1, true },
        { "panel.inset.centre", panelInsetCentre, 1, true },  { "activity.background", activityBackground, 3, false },
        { "activity.spinner", activitySpinner, 0, false },    { "activity.finished", activityFinished, 0, false },
    };
} // namespace

// Returns a pointer to the first entry and writes the number of entries to count. The array
// belongs to this function: callers must not free it, and it stays valid until static destruction.
const Drawing* getDrawings (int& count)
{
    // Built once, on the first call, and const from then on. As the vector never grows again,
    // pointers handed out earlier keep pointing at the same entries.
    static const std::vector<Drawing> all = []
    {
        std::vector<Drawing> list (std::begin (drawings), std::end (drawings));
        // Each group is held in a local because begin and end must come from the same vector;
        // calling the getter twice inside insert would mix iterators of two temporaries. A new
        // group needs the same pair of lines, and its place here sets its place in the list.
        const auto controls = getControlDrawings();
        list.insert (list.end(), controls.begin(), controls.end());
        const auto alerts = getAlertDrawings();
        list.insert (list.end(), alerts.begin(), alerts.end());
        const auto popover = getPopoverDrawings();
        list.insert (list.end(), popover.begin(), popover.end());
        const auto canvas = getCanvasDrawings();
        list.insert (list.end(), canvas.begin(), canvas.end());
        const auto crop = getCropDrawings();
        list.insert (list.end(), crop.begin(), crop.end());
        const auto tools = getToolDrawings();
        list.insert (list.end(), tools.begin(), tools.end());
        const auto layerPanel = getLayerDrawings();
        list.insert (list.end(), layerPanel.begin(), layerPanel.end());
        const auto toolStrip = getToolStripDrawings();
        list.insert (list.end(), toolStrip.begin(), toolStrip.end());
        const auto badges = getBadgeDrawings();
        list.insert (list.end(), badges.begin(), badges.end());
        const auto lights = getLightDrawings();
        list.insert (list.end(), lights.begin(), lights.end());
        const auto window = getWindowDrawings();
        list.insert (list.end(), window.begin(), window.end());
        const auto imageList = getImageListDrawings();
        list.insert (list.end(), imageList.begin(), imageList.end());
        const auto sourceWizard = getSourceWizardDrawings();
        list.insert (list.end(), sourceWizard.begin(), sourceWizard.end());
        const auto tilePanels = getTilePanelDrawings();
        list.insert (list.end(), tilePanels.begin(), tilePanels.end());
        const auto infoWizard = getInfoWizardDrawings();
        list.insert (list.end(), infoWizard.begin(), infoWizard.end());
        const auto presetList = getPresetListDrawings();
        list.insert (list.end(), presetList.begin(), presetList.end());
        const auto tileWizard = getTileWizardDrawings();
        list.insert (list.end(), tileWizard.begin(), tileWizard.end());
        const auto puzzleWizard = getPuzzleWizardDrawings();
        list.insert (list.end(), puzzleWizard.begin(), puzzleWizard.end());
        const auto presetBar = getPresetBarDrawings();
        list.insert (list.end(), presetBar.begin(), presetBar.end());
        return list;
    }();

    // Set on every call, not just the one that builds the list.
    count = (int) all.size();
    return all.data();
}

// Shifts the brightness of an image's pixels in place by up to levels either way. The same seed,
// size and settings give the same noise. levels must not be negative, as the range passed to
// nextInt has to be positive; zero leaves the image as it is.
void addNoise (juce::Image& image, juce::uint32 seed, int levels, bool rowNoiseOnly)
{
    juce::Random random ((juce::int64) seed);
    // Gives direct access to the pixels, so writes go into the image itself and show in any other
    // Image object that shares its pixel data.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        // With levels = 2 this is nextInt (5) - 2, a value from -2 to 2. It is drawn for each row
        // even when unused, so moving it into the row-only case would change the noise that a
        // given seed produces.
        const int rowDelta = random.nextInt (2 * levels + 1) - levels;

        for (int x = 0; x < data.width; ++x)
        {
            // In row mode a whole row shares one shift, so an image whose columns are alike keeps
            // them alike and can still be stretched sideways. Otherwise each pixel draws its own
            // number.
            const int delta = rowNoiseOnly ? rowDelta : random.nextInt (2 * levels + 1) - levels;
            auto colour = data.getPixelColour (x, y);

            // The number is drawn before this test, so clear pixels use one up too and the pattern
            // elsewhere does not depend on where they are.
            if (colour.getAlpha() == 0 || delta == 0)
                continue;

            // The sum is made as an int and clamped before narrowing: 254 + 2 gives 255 instead of
            // wrapping round to 0. One shift for red, green and blue keeps the noise free of
            // colour, and alpha is left alone so soft edges stay as drawn.
            auto shift = [delta] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, v + delta); };
            data.setPixelColour (x, y,
                                 juce::Colour (shift (colour.getRed()), shift (colour.getGreen()),
                                               shift (colour.getBlue()), colour.getAlpha()));
        }
    }
}

//==============================================================================
namespace
{
    // Which part of a three-image strip is painted. It decides where the bar runs on past the
    // image and which side gets a highlight.
    enum class Cap
    {
        left,
        middle,
        right
    };

    // The strips are drawn as one long rounded bar of which each image shows its own end or its
    // middle, so the three join without a seam.
    juce::Path stripShape (Cap cap, int w, int h)
    {
        // The overhang of two radii keeps the hidden ends well out of view. In an image 60 wide
        // the left cap's bar spans 0 to 100, the right one's -40 to 60 and the middle's -40 to
        // 100.
        const float radius = 20.0f;
        const float overhang = 2.0f * radius;
        float x = 0.0f;
        float width = (float) w;

        if (cap == Cap::left)
            width += overhang;
        else if (cap == Cap::right)
        {
            x = -overhang;
            width += overhang;
        }
        else
        {
            x = -overhang;
            width += 2.0f * overhang;
        }

        juce::Path path;
        // Only the outer top corner of an end cap is rounded. The bottom corners stay square, so
        // the strip can meet what lies below it without gaps.
        path.addRoundedRectangle (x, 0.0f, width, (float) h, radius, radius, cap == Cap::left, cap == Cap::right, false,
                                  false);
        return path;
    }

    // Lightens the 2 outermost pixel columns of an end cap and does nothing for the middle, so
    // callers can pass any cap. It fills a plain rectangle; rounded corners are respected only if
    // the caller has set a clip.
    void edgeHighlight (juce::Graphics& g, Cap cap, int w, int h, float alpha)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));

        if (cap == Cap::left)
            g.fillRect (0, 0, 2, h);
        else if (cap == Cap::right)
            g.fillRect (w - 2, 0, 2, h);
    }

    // Paints plain rectangles through a clip of the strip's shape, so the gradient and the edge
    // lines all follow the rounded corners. The saved state must be restored at the end, or the
    // clip would stay on the caller's context.
    void titleStrip (juce::Graphics& g, Cap cap, int w, int h)
    {
        const auto shape = stripShape (cap, w, h);
        g.saveState();
        g.reduceClipRegion (shape);

        g.setGradientFill (juce::ColourGradient (juce::Colour (70, 70, 70), 0.0f, 0.0f, juce::Colour (44, 44, 44), 0.0f,
                                                 (float) h, false));
        g.fillRect (0, 0, w, h);

        g.setColour (juce::Colours::white.withAlpha (0.20f));
        g.fillRect (0, 0, w, 2);
        edgeHighlight (g, cap, w, h, 0.10f);

        // Painted after the side highlight, so the dark bottom line also covers the highlight's
        // last 2 rows.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (0, h - 2, w, 2);
        g.restoreState();
    }

    void bodyFrame (juce::Graphics& g, Cap cap, int w, int h)
    {
        // Makes the whole image opaque first; the middle piece is nothing but this flat colour.
        g.fillAll (juce::Colour (38, 38, 38));

        if (cap == Cap::middle)
            return;

        // A light outer edge and a short shadow falling inwards from it.
        const bool left = cap == Cap::left;
        // The shadow starts just inside the 2 pixel edge and ends 10 pixels in. For a right piece
        // 40 wide the gradient runs from x = 38 back to 30, and the rectangle covers exactly those
        // 8 columns, leaving the last 2 to the highlight.
        const float edge = left ? 2.0f : (float) (w - 2);
        const float inner = left ? 10.0f : (float) (w - 10);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.40f), edge, 0.0f,
                                                 juce::Colours::transparentBlack, inner, 0.0f, false));
        g.fillRect (left ? 2 : w - 10, 0, 8, h);
        edgeHighlight (g, cap, w, h, 0.14f);
    }

    // Opaque all over (the panel marks its bottom strip opaque), so its ends stay square.
    void bottomStrip (juce::Graphics& g, Cap cap, int w, int h)
    {
        // No clip is set, unlike in the title strip, so each pixel is covered by this opaque
        // gradient before the translucent lines go on top.
        g.setGradientFill (juce::ColourGradient (juce::Colour (46, 46, 46), 0.0f, 0.0f, juce::Colour (32, 32, 32), 0.0f,
                                                 (float) h, false));
        g.fillRect (0, 0, w, h);

        g.setColour (juce::Colours::black.withAlpha (0.50f));
        g.fillRect (0, 0, w, 2);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (0, h - 2, w, 2);
        edgeHighlight (g, cap, w, h, 0.10f);
    }

    // Sixteen spokes about the centre; spoke 0 points straight up, the others follow clockwise.
    void spokeWheel (juce::Graphics& g, int w, int h, const std::function<float (int)>& spokeAlpha, bool shadowed)
    {
        const float cx = (float) w / 2.0f;
        const float cy = (float) h / 2.0f;
        // The sizes are set for a shorter side of 130. There a spoke ends at 57 plus 5 for its
        // round cap, or 7 with the halo, so the wheel reaches at most 64 of the 65 pixels from the
        // centre.
        const float scale = (float) juce::jmin (w, h) / 130.0f;
        const float inner = 29.0f * scale;
        const float outer = 57.0f * scale;
        const float thickness = 10.0f * scale;

        for (int i = 0; i < 16; ++i)
        {
            // Steps of 22.5 degrees. As y grows downwards, minus the cosine makes angle 0 point up
            // and growing angles turn clockwise: spoke 4 is at 90 degrees, direction (1, 0), to
            // the right.
            const float angle = (float) i * juce::MathConstants<float>::twoPi / 16.0f;
            const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
            const auto from = juce::Point<float> (cx, cy) + direction * inner;
            const auto to = juce::Point<float> (cx, cy) + direction * outer;

            juce::Path spoke;
            spoke.startNewSubPath (from);
            spoke.lineTo (to);
            juce::Path stroke;
            // Turns the line into a filled outline with round ends, which the gradient below can
            // then fill.
            juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (stroke, spoke);

            if (shadowed)
            {
                // Wider than the spoke by 4 units, so 2 show on each side, and painted first so
                // that it lies beneath its spoke.
                juce::Path halo;
                juce::PathStrokeType (thickness + 4.0f * scale, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded)
                    .createStrokedPath (halo, spoke);
                g.setColour (juce::Colours::black.withAlpha (0.30f));
                g.fillPath (halo);
            }

            // The callback is asked once per spoke and must return an alpha from 0 to 1. The inner
            // end gets 70 percent of it, so a spoke grows brighter outwards.
            const float alpha = spokeAlpha (i);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha * 0.70f), from.x, from.y,
                                                     juce::Colours::white.withAlpha (alpha), to.x, to.y, false));
            g.fillPath (stroke);
        }
    }
} // namespace

//==============================================================================
void panelTitleLeft (juce::Graphics& g, int w, int h) { titleStrip (g, Cap::left, w, h); }
void panelTitleMiddle (juce::Graphics& g, int w, int h) { titleStrip (g, Cap::middle, w, h); }
void panelTitleRight (juce::Graphics& g, int w, int h) { titleStrip (g, Cap::right, w, h); }
void panelBodyLeft (juce::Graphics& g, int w, int h) { bodyFrame (g, Cap::left, w, h); }
void panelBodyMiddle (juce::Graphics& g, int w, int h) { bodyFrame (g, Cap::middle, w, h); }
void panelBodyRight (juce::Graphics& g, int w, int h) { bodyFrame (g, Cap::right, w, h); }
void panelBottomLeft (juce::Graphics& g, int w, int h) { bottomStrip (g, Cap::left, w, h); }
void panelBottomMiddle (juce::Graphics& g, int w, int h) { bottomStrip (g, Cap::middle, w, h); }
void panelBottomRight (juce::Graphics& g, int w, int h) { bottomStrip (g, Cap::right, w, h); }

void panelInsetTop (juce::Graphics& g, int w, int h)
{
    // A shadow under the title strip, fading down and towards both ends.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.60f), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, (float) h * 0.6f, false));
    // Covers the full height although the gradient ends at 60 percent of it; past its end a
    // gradient keeps its last colour, here clear.
    g.fillRect (0, 0, w, h);

    // Darkens the outer 16 columns on both sides over the full height, strongest at the very edge.
    // In the top corners the two layers add up to an alpha of about 0.74 (0.60 + 0.40 * 0.35). The
    // image should be at least 32 wide, or the bands overlap.
    for (int side = 0; side < 2; ++side)
    {
        const float edge = side == 0 ? 0.0f : (float) w;
        const float inner = side == 0 ? 16.0f : (float) (w - 16);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), edge, 0.0f,
                                                 juce::Colours::transparentBlack, inner, 0.0f, false));
        g.fillRect (side == 0 ? 0 : w - 16, 0, 16, h);
    }
}

void panelInsetCentre (juce::Graphics& g, int w, int h)
{
    // Sunken sides: a dark line with its shadow along both edges, clear in the middle.
    for (int side = 0; side < 2; ++side)
    {
        const bool left = side == 0;
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.fillRect (left ? 0 : w - 2, 0, 2, h);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), left ? 2.0f : (float) (w - 2),
                                                 0.0f, juce::Colours::transparentBlack, left ? 12.0f : (float) (w - 12),
                                                 0.0f, false));
        g.fillRect (left ? 2 : w - 12, 0, 10, h);
    }

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // Starts and stops where the side shadows end, so it lightens only the clear middle. It needs
    // a width of more than 24 to show at all.
    g.fillRect (12, h - 2, w - 24, 2);
}

void activityBackground (juce::Graphics& g, int w, int h)
{
    // The 2 pixel margin stays transparent. The corner radius is in pixels and does not scale with
    // the image.
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (2.0f);
    const float radius = 28.0f;

    g.setGradientFill (juce::ColourGradient (juce::Colour (40, 40, 40).withAlpha (0.92f), 0.0f, 0.0f,
                                             juce::Colour (16, 16, 16).withAlpha (0.94f), 0.0f, (float) h, false));
    g.fillRoundedRectangle (box, radius);

    // A soft sheen over the upper half.
    juce::Path sheen;
    // The radius shrinks by the same 4 pixels as the inset, so the corners stay concentric. The
    // shape ends 4 pixels below the point where its gradient reaches zero, so its lower edge
    // leaves no visible line.
    sheen.addRoundedRectangle (box.reduced (4.0f).withHeight (box.getHeight() * 0.45f), radius - 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), 0.0f, box.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f,
                                             box.getY() + box.getHeight() * 0.45f, false));
    g.fillPath (sheen);

    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // Inset by half of the 3 pixel line, so the outline's outer edge meets the edge of the filled
    // box.
    g.drawRoundedRectangle (box.reduced (1.5f), radius - 1.5f, 3.0f);
}

// The remainder turns the index into steps behind the leader: spoke 0 gives 0 and full alpha,
// spoke 15 gives 1 and about 0.95, spoke 1 gives 15 and about 0.20. Without it spoke 0 would count
// as 16 steps and be the dimmest.
void activitySpinner (juce::Graphics& g, int w, int h)
{
    // A fading trail behind the leading spoke: full at spoke 0, dimmer going back anticlockwise.
    spokeWheel (
        g, w, h, [] (int i) { return 1.0f - 0.85f * (float) ((16 - i) % 16) / 16.0f; }, false);
}

// The same wheel with equal spokes, so it shows no direction, and with dark halos that set it off
// from a light background.
void activityFinished (juce::Graphics& g, int w, int h)
{
    spokeWheel (
        g, w, h, [] (int) { return 0.92f; }, true);
}
} // namespace UiArtDrawings
