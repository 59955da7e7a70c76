// What the canvas paints, and in which order: shadow, checkerboard and background colour, the picture
// or its replacement, overlay, mask tint, the selected layer's drawing, the tool and the paint callback.

#include "CanvasTestSupport.h"

#include "layers/LayerManager.h"
#include "toolkit/SxUiImages.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** A 100 x 50 gradient whose top-left 10 x 10 corner is transparent, in a 300 x 200 canvas at zoom 1
    and pan (100, 75): the picture covers view (100, 75) to (199, 124). */
struct PaintFixture
{
    // The pixels are cleared before setImage, because the canvas paints from its own copy of the
    // buffer and a later change would need another setImage or refreshImageRegion to be seen.
    PaintFixture() : image (makeGradientImage (100, 50))
    {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image->setPixel (0, x, y);

        host.canvas = &canvas;
        canvas.setSize (300, 200);
        canvas.setImage (image.get());
        canvas.setView (1.0f, { 100.0f, 75.0f });
    }

    juce::Image paintOnWhite() { return paintCanvas (canvas, juce::Colours::white); }

    CanvasTestHost host;
    RecordingCanvas canvas;
    SxImageRef<SxImageRgbaBytes> image;
};

// Writes down when it is painted and what it was handed. The log is held by reference and shared
// with the tool and the callback, so the order of its entries is the paint order; it has to
// outlive the layer.
struct LoggingLayer : public Layer
{
    explicit LoggingLayer (juce::StringArray& l) : log (l) {}

    void paintOnDocument (juce::Graphics&, juce::Component* canvas, juce::Rectangle<float> visibleArea,
                          juce::Rectangle<float> imageBounds) override
    {
        log.add ("layer");
        lastCanvas = canvas;
        lastVisibleArea = visibleArea;
        lastImageBounds = imageBounds;
    }

    juce::StringArray& log;
    juce::Component* lastCanvas = nullptr;
    juce::Rectangle<float> lastVisibleArea, lastImageBounds;
};

struct LoggingPaintCallback : public GenericAppDocumentPaintCallback
{
    explicit LoggingPaintCallback (juce::StringArray& l) : log (l) {}
    void paintOnDocument (GenericAppDocument*, juce::Graphics&) override { log.add ("callback"); }
    juce::StringArray& log;
};

// The margin of 0.02 is about 5 of 255 levels, so a rounding difference does not count as shadow.
bool isDarker (juce::Colour c, juce::Colour than) { return c.getBrightness() < than.getBrightness() - 0.02f; }
} // namespace

TEST (CanvasPaint, ShadowLiesJustOutsideThePictureNotFurther)
{
    PaintFixture f;
    const auto out = f.paintOnWhite();
    const auto white = juce::Colours::white;

    // Frame: L = 105, T = 80, R = 196, B = 121; pieces reach 22 px outwards from it.
    EXPECT_TRUE (isDarker (out.getPixelAt (201, 100), white)) << "just right of the picture";
    EXPECT_TRUE (isDarker (out.getPixelAt (150, 126), white)) << "just below the picture";
    EXPECT_TRUE (isDarker (out.getPixelAt (201, 126), white)) << "beside the bottom-right corner";
    EXPECT_TRUE (isDarker (out.getPixelAt (98, 100), white)) << "just left of the picture";
    // From here on the comparison is exact: one pixel past the reach of the pieces not even a
    // faint trace of shadow may remain.
    EXPECT_EQ (out.getPixelAt (196 + 23, 100), white) << "23 px right of the frame line";
    EXPECT_EQ (out.getPixelAt (150, 121 + 23), white) << "23 px below the frame line";
    EXPECT_EQ (out.getPixelAt (105 - 23, 100), white);
    EXPECT_EQ (out.getPixelAt (10, 10), white) << "nothing far away";

    // Darkest at the frame, fading outwards.
    EXPECT_LT (out.getPixelAt (201, 100).getBrightness(), out.getPixelAt (212, 100).getBrightness());
}

TEST (CanvasPaint, CheckerboardShowsThroughUntilTheBackgroundColourCoversIt)
{
    PaintFixture f;
    auto out = f.paintOnWhite();

    // The transparent corner shows two checks of different grey (x 100..107 and 108..115).
    const auto a = out.getPixelAt (101, 76), b = out.getPixelAt (109, 76), c = out.getPixelAt (101, 84);
    EXPECT_NE (a, b);
    EXPECT_NE (a, c);
    EXPECT_EQ (a.getRed(), a.getGreen()) << "grey";
    EXPECT_GE (f.host.backgroundColourCount, 1) << "asked on every paint";

    // An opaque colour, so the samples below can be compared exactly: neither the checks nor the
    // shadow beneath may shine through.
    f.host.backgroundColour = juce::Colour (10, 200, 30);
    const int asked = f.host.backgroundColourCount;
    out = f.paintOnWhite();
    EXPECT_EQ (f.host.backgroundColourCount, asked + 1);
    EXPECT_EQ (out.getPixelAt (101, 76), juce::Colour (10, 200, 30));
    EXPECT_EQ (out.getPixelAt (109, 76), juce::Colour (10, 200, 30));

    // The picture itself is drawn over it.
    EXPECT_EQ (wordOf (out.getPixelAt (150, 100)), f.image->getPixel (50, 25));

    // A host of group 5-7 that hides the checkerboard: the white behind shows through the corner
    // (inside the shadow's frame, which starts 5 px in).
    f.host.hostType = 6;
    // The background colour set above is still in place, so a white pixel shows that hiding the
    // checkerboard drops the colour as well. The sample (107, 82) is image pixel (7, 7), still in
    // the cleared corner but inside the frame lines at 105 and 80, where no shadow falls.
    f.host.checkerboard = false;
    out = f.paintOnWhite();
    EXPECT_EQ (out.getPixelAt (107, 82), juce::Colours::white);
    f.host.hostType = 2;
    out = f.paintOnWhite();
    EXPECT_NE (out.getPixelAt (107, 82), juce::Colours::white) << "only group 5-7 may hide it";
}

TEST (CanvasPaint, ReplacementOverlayAndMaskTint)
{
    PaintFixture f;

    auto replacement = makeSxImage<SxImageRgbaBytes> (100, 50);
    // Buffer words hold blue in the highest byte, then green, red and alpha in the lowest. Read as
    // RGBA, this value would be taken for red.
    replacement->fill (0xff0000ffu); // opaque blue
    f.canvas.setReplacementImage (replacement.get());
    auto out = f.paintOnWhite();
    EXPECT_EQ (out.getPixelAt (150, 100), juce::Colour (0, 0, 255)) << "the replacement replaces the picture";

    // The overlay lies over the replacement where it is opaque, and lets it through elsewhere.
    auto overlay = makeSxImage<SxImageRgbaBytes> (100, 50);
    // Both edges belong to a PixelRect, so this covers columns 0 to 99 and rows 25 to 49, the
    // whole lower half. View row 110 is image row 35, inside it; view row 80 is image row 5, above
    // it.
    PixelRect lower { 0.0f, 25.0f, 99.0f, 49.0f };
    overlay->fillRect (lower, 0x00ff00ffu); // opaque green
    f.canvas.setOverlayImage (overlay.get(), nullptr);
    out = f.paintOnWhite();
    EXPECT_EQ (out.getPixelAt (150, 110), juce::Colour (0, 255, 0));
    EXPECT_EQ (out.getPixelAt (150, 80), juce::Colour (0, 0, 255));

    // Mask tint: red at 0x59 where the mask is 255, the truncated half at 128, nothing at 0.
    f.canvas.setOverlayImage (nullptr, nullptr);
    // With overlay and replacement both gone, only the picture and the tint are left to decide the
    // pixels sampled below.
    f.canvas.setReplacementImage (nullptr);
    SxImageAlphaByte mask (100, 50);
    mask.getRow (5)[20] = 255;
    mask.getRow (5)[21] = 128;
    f.canvas.setMaskOverlay (&mask, nullptr);
    ASSERT_NE (f.canvas.getMaskTint(), nullptr);
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (20, 5), 0x0000ff59u);
    // The mask value scales the alpha and leaves the red at 255: 89 * 128 / 255 is 44.67, cut to
    // 44 (0x2c), which gives the word 0x0000ff2c.
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (21, 5), 0x0000ff00u | (juce::uint32) (89 * 128 / 255));
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (22, 5), 0u);

    out = f.paintOnWhite();
    const auto tinted = out.getPixelAt (120, 80), plain = out.getPixelAt (122, 80);
    // The untinted colour of image pixel (20, 5). Blending red over it at alpha 89 gives a red of
    // about 20 * 166 / 255 + 89 = 102 and a green of about 3, so both bounds below leave room for
    // rounding.
    const auto picture = juce::Colour (20, 5, 25);
    EXPECT_EQ (plain, juce::Colour (22, 5, 27)) << "mask 0 leaves the picture";
    EXPECT_GT (tinted.getRed(), picture.getRed() + 60) << "mask 255 tints it red";
    EXPECT_LT (tinted.getGreen(), 5);
}

// Tool, layer and callback append to one log, so a single string comparison checks both which
// calls were made and their order.
TEST (CanvasPaint, PaintOrderToolLayerToolCallback)
{
    PaintFixture f;
    juce::StringArray log;
    RecordingTool tool (&log);
    tool.setActive (true);
    f.canvas.setCurrentTool (&tool);

    LayerManager layers;
    auto* layer = new LoggingLayer (log);
    ASSERT_TRUE (layers.appendLayer (layer));
    // Passing true makes this the only selected layer, while false, used further down, adds to the
    // selection. The canvas calls a layer's paintOnDocument only while exactly one top-level layer
    // is selected.
    layers.selectLayer (layer, true);
    f.host.layers = &layers;

    LoggingPaintCallback callback (log);
    f.canvas.paintCallback = &callback;

    f.paintOnWhite();
    EXPECT_EQ (log.joinIntoString (", "), "paintUnder, layer, paintOver, callback");
    EXPECT_EQ (tool.getDocument(), &f.canvas);
    EXPECT_EQ (layer->lastCanvas, &f.canvas);
    // The visible area is the whole 300 x 200 canvas given with inclusive edges, hence 299 and
    // 199. The image bounds are view coordinates of the same kind.
    EXPECT_EQ (layer->lastVisibleArea, juce::Rectangle<float>::leftTopRightBottom (0.0f, 0.0f, 299.0f, 199.0f));
    EXPECT_EQ (layer->lastImageBounds, juce::Rectangle<float>::leftTopRightBottom (100.0f, 75.0f, 199.0f, 124.0f));
    EXPECT_EQ (tool.lastImageViewBounds, PixelRect (100.0f, 75.0f, 199.0f, 124.0f));

    // Hiding the tool overlay skips both tool calls, nothing else.
    log.clear();
    f.canvas.setHideToolOverlay (true);
    f.paintOnWhite();
    EXPECT_EQ (log.joinIntoString (", "), "layer, callback");
    f.canvas.setHideToolOverlay (false);

    // Two selected top-level layers: no layer drawing. An inactive tool: no tool calls.
    auto* second = new LoggingLayer (log);
    ASSERT_TRUE (layers.appendLayer (second));
    layers.selectLayer (second, false);
    tool.setActive (false);
    log.clear();
    f.paintOnWhite();
    EXPECT_EQ (log.joinIntoString (", "), "callback");

    // No picture: nothing at all is drawn, not even the callback.
    tool.setActive (true);
    // Tool and layer are put back into the state that made them log before, so the empty log below
    // can only come from the missing picture.
    layers.selectLayer (layer, true);
    f.canvas.setImage (nullptr);
    log.clear();
    // No white underneath this time: on a transparent target any drawing would leave an alpha
    // above 0. Every seventh pixel each way is enough to find a fill, a shadow or a checkerboard.
    const auto out = paintCanvas (f.canvas);
    EXPECT_TRUE (log.isEmpty()) << log.joinIntoString (", ");
    for (int y = 0; y < out.getHeight(); y += 7)
        for (int x = 0; x < out.getWidth(); x += 7)
            ASSERT_EQ (out.getPixelAt (x, y).getAlpha(), 0);

    // The callback and the layer manager were declared after the fixture and are destroyed before
    // it, so the pointers to them are taken out of the canvas and the host first.
    f.canvas.paintCallback = nullptr;
    f.host.layers = nullptr;
}

TEST (CanvasPaint, ToolMarkersLieUnderAndOverThePicture)
{
    PaintFixture f;
    RecordingTool tool;
    tool.setActive (true);
    tool.underColour = juce::Colours::yellow;
    f.canvas.setCurrentTool (&tool);

    auto out = f.paintOnWhite();
    // The point (10, 10) is far from both picture and shadow, so the tool's colour arrives there
    // unmixed.
    EXPECT_EQ (out.getPixelAt (10, 10), juce::Colours::yellow) << "under: visible beside the picture";
    EXPECT_EQ (wordOf (out.getPixelAt (150, 100)), f.image->getPixel (50, 25)) << "the picture covers it";

    // The cast picks the overload that takes 0 to 255; a plain int would be ambiguous with the one
    // taking a float from 0 to 1.
    tool.overColour = juce::Colours::magenta.withAlpha ((juce::uint8) 255);
    out = f.paintOnWhite();
    EXPECT_EQ (out.getPixelAt (150, 100), juce::Colours::magenta) << "over: on top of the picture";
}

TEST (CanvasPaint, PaintUsesTheTruncatedPan)
{
    PaintFixture f;
    f.canvas.setView (1.0f, { 100.7f, 75.9f });

    // The reported bounds keep the fraction of the pan; only the drawing cuts it off.
    const auto r = f.canvas.getImageViewBounds();
    EXPECT_FLOAT_EQ (r.left, 100.7f);
    EXPECT_FLOAT_EQ (r.top, 75.9f);

    const auto out = f.paintOnWhite();
    // The choice of pixel matters: (10, 10) is the first one past the cleared corner. Had the pan
    // been rounded to (101, 76), this view point would show the transparent pixel (9, 9) and the
    // test would fail.
    EXPECT_EQ (wordOf (out.getPixelAt (110, 85)), f.image->getPixel (10, 10)) << "drawn from column 100, row 75";
    EXPECT_EQ (wordOf (out.getPixelAt (199, 124)), f.image->getPixel (99, 49));
}

// Draws the expected background with the framework's own checkerboard call and compares it pixel
// by pixel with what the canvas painted.
TEST (CanvasPaint, CheckerboardMatchesCheckByCheckDrawingAtAnyOffset)
{
    PaintFixture f;
    f.image->fill (0); // wholly transparent: only the background shows inside the frame

    // None of these offsets is a multiple of the 8 px check, so a pattern anchored to the canvas
    // instead of the picture would be out of step. The negative x also moves the left edge out of
    // view.
    for (auto pan :
         { juce::Point<float> (100.0f, 75.0f), juce::Point<float> (-3.0f, 13.0f), juce::Point<float> (37.0f, 41.0f) })
    {
        f.canvas.setImage (f.image.get());
        f.canvas.setView (1.3f, pan);
        const auto out = f.paintOnWhite();
        const auto r = f.canvas.getImageViewBounds();
        // The 1 is added because the bounds include their last pixel: from 100 to 199 is a width
        // of 100.
        const juce::Rectangle<int> area ((int) r.left, (int) r.top, (int) (r.right - r.left + 1),
                                         (int) (r.bottom - r.top + 1));

        juce::Image reference (juce::Image::ARGB, out.getWidth(), out.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (reference);
            // An opaque grey goes first because the two check colours have an alpha of only 0.4;
            // together they give greys of about 164 and 123.
            g.setColour (juce::Colour (120, 120, 120));
            g.fillRect (area);
            g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f),
                                juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));
        }

        // Inside the shadow's frame (5 px in), where nothing else is drawn.
        int differing = 0;
        // The limits leave out the frame lines themselves: with the area starting at column 100
        // the line is at 105 and the comparison begins at 106. The clamping to the canvas is
        // needed for the pan of -3.
        for (int y = juce::jmax (0, area.getY() + 6); y < juce::jmin (out.getHeight(), area.getBottom() - 4); ++y)
            for (int x = juce::jmax (0, area.getX() + 6); x < juce::jmin (out.getWidth(), area.getRight() - 4); ++x)
                differing += out.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << pan.toString();
    }
}

TEST (CanvasPaint, LeavingTheBackgroundOutUnderAnOpaquePictureChangesNoPixel)
{
    PaintFixture f;
    // The fixture's own picture has a transparent corner, which would rule out leaving the
    // background out, so this test needs a fully opaque one.
    auto opaque = makeGradientImage (100, 50);
    f.canvas.setImage (opaque.get());
    f.host.backgroundColour = juce::Colours::red;

    // The fractional zooms put the picture's edges between pixels, where a missing background
    // would show first; at 7.3 the picture is 730 px wide and runs beyond the canvas. Red makes
    // any difference plain.
    for (float zoom : { 0.37f, 1.0f, 2.5f, 7.3f })
    {
        f.canvas.setView (zoom, { 20.4f, 11.7f });
        f.canvas.skipsBackgroundUnderOpaquePictures = false;
        const auto drawn = f.paintOnWhite();
        f.canvas.skipsBackgroundUnderOpaquePictures = true;
        const auto skipped = f.paintOnWhite();

        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differing += drawn.getPixelAt (x, y) != skipped.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "zoom " << zoom;
    }

    // A partial render that brings a transparent pixel: the background shows there again.
    f.canvas.setView (1.0f, { 100.0f, 75.0f });
    // The switch is still on from the last round. The canvas therefore has to notice from a region
    // of one pixel that the picture is no longer opaque; a verdict kept from setImage would leave
    // out the red.
    opaque->setPixel (0, 40, 20);
    f.canvas.refreshImageRegion ({ 40.0f, 20.0f, 40.0f, 20.0f });
    EXPECT_EQ (f.paintOnWhite().getPixelAt (140, 95), juce::Colours::red);
}

TEST (CanvasPaint, EmbeddedShadowPiecesFadeOutwardsFromTheFrameLine)
{
    const auto placeholder = SxUiImages::get ("canvas.placeholder");
    EXPECT_EQ (placeholder.getWidth(), 544);
    EXPECT_EQ (placeholder.getHeight(), 544);

    // Where the frame line lies in each piece (its inner side), as (x, y) of the pixel nearest to it.
    struct Piece
    {
        const char* role;
        int innerX, innerY, outerX, outerY;
    };
    // Corner pieces are followed along their diagonal, side pieces along a straight line at row or
    // column 20, away from the piece's ends.
    const Piece pieces[] = {
        { "canvas.shadow.top.left", 43, 43, 0, 0 },    { "canvas.shadow.top.right", 0, 43, 43, 0 },
        { "canvas.shadow.bottom.left", 43, 0, 0, 43 }, { "canvas.shadow.bottom.right", 0, 0, 43, 43 },
        { "canvas.shadow.top", 20, 43, 20, 0 },        { "canvas.shadow.bottom", 20, 0, 20, 43 },
        { "canvas.shadow.left", 43, 20, 0, 20 },       { "canvas.shadow.right", 0, 20, 43, 20 },
    };

    for (const auto& p : pieces)
    {
        const auto image = SxUiImages::get (p.role);
        ASSERT_EQ (image.getWidth(), 44) << p.role;
        ASSERT_EQ (image.getHeight(), 44) << p.role;

        const auto inner = image.getPixelAt (p.innerX, p.innerY), outer = image.getPixelAt (p.outerX, p.outerY);
        EXPECT_NEAR (inner.getAlpha(), 127, 12) << p.role;
        EXPECT_LE (outer.getAlpha(), 3) << p.role;
        EXPECT_EQ (inner.getRed(), 0) << p.role << ": black";

        // Never darker further out, along the line from the inner to the outer pixel.
        int previous = 255;
        for (int i = 0; i <= 43; ++i)
        {
            // The two ends differ by 0 or 43 in each direction, so the division is exact and each
            // step moves one pixel. For the top left piece i = 10 gives (33, 33), and i = 43 lands
            // on the outer pixel.
            const int x = p.innerX + (p.outerX - p.innerX) * i / 43, y = p.innerY + (p.outerY - p.innerY) * i / 43;
            const int alpha = image.getPixelAt (x, y).getAlpha();
            EXPECT_LE (alpha, previous) << p.role << " at " << x << ", " << y;
            previous = alpha;
        }
    }
}
