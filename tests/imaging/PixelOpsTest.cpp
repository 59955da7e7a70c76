// Rectangles, the straight-alpha over rules, fills and copies, and the framework copy.

#include "PixelTestUtil.h"

#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxPixelMath.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace pixeltest;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();

// Compares exactly, without tolerance, so a NaN left in an edge fails too: NaN equals nothing,
// itself included.
void expectRect (const PixelRect& r, float l, float t, float rr, float b)
{
    EXPECT_EQ (r.left, l);
    EXPECT_EQ (r.top, t);
    EXPECT_EQ (r.right, rr);
    EXPECT_EQ (r.bottom, b);
}
} // namespace

TEST (PixelRect, ClipRectToBoundsClampsSqueezesAndTreatsUnsetAsBounds)
{
    // Right and bottom are inclusive, so these bounds cover 100 x 50 pixels. A rectangle wholly to
    // the right is squeezed onto column 99 instead of becoming empty. Whether a rectangle counts
    // as unset is decided on the input: all zeros gives the full bounds, while -30..-10 by -20..-5
    // clamps to all zeros and stays so.
    const PixelRect bounds (0, 0, 99, 49);
    struct Case
    {
        PixelRect in, expected;
    };
    const Case cases[] = {
        { { -10, -10, 5000, 5000 }, { 0, 0, 99, 49 } },
        { { 0, 0, 0, 0 }, { 0, 0, 99, 49 } },
        { PixelRect::empty(), { 0, 0, 99, 49 } },
        { { 200, 0, 300, 10 }, { 99, 0, 99, 10 } },
        { { 5, 6, 7, 8 }, { 5, 6, 7, 8 } },
        { { -30, -20, -10, -5 }, { 0, 0, 0, 0 } },
        { { nanValue, nanValue, nanValue, nanValue }, { 0, 0, 99, 49 } },
    };
    for (const auto& c : cases)
    {
        // Clipping works in place, so each case is copied to keep its input.
        PixelRect r = c.in;
        clipRectToBounds (r, bounds);
        expectRect (r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST (PixelMath, Div255IsTheNearestIntegerForEveryProductOfTwoBytes)
{
    // 65025 is 255 x 255, the largest product of two bytes. Since 255 is odd, x / 255 can't fall
    // exactly on a half, so the nearest integer is unambiguous.
    for (uint32_t x = 0; x <= 65025; ++x)
        ASSERT_EQ (div255 (x), (uint32_t) std::lround (x / 255.0)) << x;
}

TEST (PixelMath, ConversionsSaturate)
{
    // A plain cast of NaN, infinity or -1e30 to int32_t is undefined in C++, so the helper has to
    // settle these values itself.
    EXPECT_EQ (truncToInt (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (truncToInt (std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ (truncToInt (-1e30), std::numeric_limits<int32_t>::min());
    EXPECT_EQ (truncToInt (-2.7), -2);
    // Here the value wraps instead of saturating: 510 is 0x1fe, and its low byte 0xfe is 254.
    EXPECT_EQ (truncToLowByte (510.0), 254);
}

namespace
{
// Each value stands for one compositing call with its opacity or mask fixed, which lets the table
// below stay plain data.
enum class Rule
{
    over,
    opacity0,
    opacity1,
    opacityHalf,
    mask0,
    mask128,
    mask255,
    // Uses a mask value of 1. With source alpha 254 the product is 254, just under the 255 at
    // which the source begins to count.
    maskBelowThreshold,
    colourMask128,
};

// Runs one rule on single-pixel images and returns the resulting destination pixel. A null
// rectangle means the whole image.
uint32_t applyRule (Rule rule, uint32_t src, uint32_t dst)
{
    auto d = solidImage (1, 1, dst);
    auto s = solidImage (1, 1, src);
    // The mask returned by this lambda lives until the end of the full expression, so
    // dereferencing it inside the call arguments is valid.
    auto mask = [] (int v) { return makeMask (1, 1, [=] (int, int) { return v; }); };
    switch (rule)
    {
        case Rule::over:
            d->compositeOver (*s, nullptr);
            break;
        case Rule::opacity0:
            d->compositeOverWithOpacity (*s, nullptr, 0.0f);
            break;
        case Rule::opacity1:
            d->compositeOverWithOpacity (*s, nullptr, 1.0f);
            break;
        case Rule::opacityHalf:
            d->compositeOverWithOpacity (*s, nullptr, 0.5f);
            break;
        case Rule::mask0:
            d->compositeOverThroughMask (*s, *mask (0), nullptr);
            break;
        case Rule::mask128:
            d->compositeOverThroughMask (*s, *mask (128), nullptr);
            break;
        case Rule::mask255:
            d->compositeOverThroughMask (*s, *mask (255), nullptr);
            break;
        case Rule::maskBelowThreshold:
            d->compositeOverThroughMask (*s, *mask (1), nullptr);
            break;
        case Rule::colourMask128:
            // Takes the colour directly, so the source image s plays no part in this rule.
            d->compositeColorThroughMask (src, *mask (128), nullptr);
            break;
    }
    return d->getPixel (0, 0);
}
} // namespace

TEST (PixelOps, OverRulesTable)
{
    const uint32_t opaqueBlack = argb (255, 0, 0, 0);
    // Partly transparent with three different channels, so a case that should change nothing also
    // catches swapped channels or a needless round trip through the blend.
    const uint32_t odd = argb (77, 1, 2, 3);
    struct Case
    {
        const char* what;
        Rule rule;
        uint32_t src, dst, expected;
    };
    // With e as effective source alpha, the remaining destination weight is m = dst alpha x (255 -
    // e) / 255, the new alpha is A = e + m, and each channel is the weighted sum divided by A. The
    // rules round differently, so half red on black gives 127 by opacity 0.5 but 128 by mask 128.
    // Sharing one formula between them would break these rows.
    const Case cases[] = {
        // 128 + div255(255 x 127) = 255; red trunc(32640 / 255) = 128.
        { "half red over black", Rule::over, argb (128, 255, 0, 0), opaqueBlack, argb (255, 128, 0, 0) },
        { "transparent source", Rule::over, argb (0, 255, 255, 255), odd, odd },
        { "opaque source", Rule::over, argb (255, 10, 20, 30), odd, argb (255, 10, 20, 30) },
        // m = div255(77 x 155) = 47, A = 147, red trunc(20047 / 147) = 136, green trunc(94 / 147) = 0.
        { "partial over partial", Rule::over, argb (100, 200, 0, 0), odd, argb (147, 136, 0, 0) },
        { "opacity 0", Rule::opacity0, argb (200, 255, 255, 255), odd, odd },
        { "opacity 1, opaque", Rule::opacity1, argb (255, 9, 8, 7), odd, argb (255, 9, 8, 7) },
        // o = 127, e = div255(255 x 127) = 127, m = div255(255 x 128) = 128, red trunc(255 x 127 / 255) = 127.
        { "opacity 0.5", Rule::opacityHalf, argb (255, 255, 0, 0), opaqueBlack, argb (255, 127, 0, 0) },
        { "mask 0", Rule::mask0, argb (255, 255, 255, 255), odd, odd },
        { "mask 255, opaque source", Rule::mask255, argb (255, 40, 50, 60), odd, argb (255, 40, 50, 60) },
        { "mask x alpha below 255", Rule::maskBelowThreshold, argb (254, 255, 255, 255), odd, odd },
        // Double rule: e = 128, A = 255, red trunc(255 x 128 / 255 + 0.5) = 128.
        { "mask 128 onto black", Rule::mask128, argb (255, 255, 0, 0), opaqueBlack, argb (255, 128, 0, 0) },
        // Onto transparent: A = 128, the source colour whole.
        { "mask 128 onto transparent", Rule::mask128, argb (255, 255, 0, 0), 0, argb (128, 255, 0, 0) },
        // e = trunc(255 / 255 x 128) = 128, red trunc(200 x 128 / 255) = 100.
        { "colour through mask 128", Rule::colourMask128, argb (255, 200, 0, 0), opaqueBlack, argb (255, 100, 0, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (applyRule (c.rule, c.src, c.dst), c.expected) << c.what;
}

TEST (PixelOps, OpacityOneEqualsCompositeOverOnRealPhotos)
{
    auto top = loadPhoto ("chicky_512.png");
    auto base = loadPhoto ("astronaut.png");
    ASSERT_TRUE (top && base);
    // Equal sizes make the composite cover the whole base, so the comparison below reaches all its
    // pixels.
    ASSERT_EQ (top->width, base->width);
    ASSERT_EQ (top->height, base->height);

    // Both results start from their own copy, which leaves base untouched for the last check. That
    // check shows the composite changed something; otherwise two idle calls would also compare
    // equal.
    SxImageRgbaBytes viaOver (*base), viaOpacity (*base);
    viaOver.compositeOver (*top, nullptr);
    viaOpacity.compositeOverWithOpacity (*top, nullptr, 1.0f);
    EXPECT_TRUE (samePixels (viaOver, viaOpacity));
    EXPECT_FALSE (samePixels (viaOver, *base));
}

TEST (PixelOps, CompositingTouchesOnlyTheRectangleAndTheOverlap)
{
    const uint32_t red = argb (255, 255, 0, 0), blue = argb (255, 0, 0, 255);
    auto small = solidImage (2, 2, red);
    auto dst = solidImage (4, 4, blue);
    // Sizes may differ: the source is laid at the top left corner and only the shared 2 x 2 pixels
    // change.
    dst->compositeOver (*small, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (dst->getPixel (x, y), x < 2 && y < 2 ? red : blue) << x << "," << y;

    auto big = solidImage (4, 4, red);
    auto target = solidImage (4, 4, blue);
    // The right edge 2.5 still means column 2, and both edges are inclusive, so columns 1 to 2 and
    // rows 2 to 3 are painted.
    const PixelRect rect (1, 2, 2.5f, 3);
    auto mask = makeMask (4, 4, [] (int, int) { return 255; });
    target->compositeOverThroughMask (*big, *mask, &rect);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (target->getPixel (x, y), (x >= 1 && x <= 2 && y >= 2) ? red : blue) << x << "," << y;
}

TEST (PixelOps, FlattenAndMultiplyAlpha)
{
    // Column 0 is fully transparent and must take the background whole; the others blend by the
    // over rule, 255 x 128 / 255 = 128.
    auto image = makeImage (3, 2, [] (int x, int) { return x == 0 ? 0u : argb (128, 255, 0, 0); });
    image->flattenOntoColor (argb (255, 0, 0, 0));
    EXPECT_EQ (image->getPixel (0, 0), argb (255, 0, 0, 0));
    EXPECT_EQ (image->getPixel (1, 1), argb (255, 128, 0, 0));

    auto clear = solidImage (5, 5, 0);
    // The background's own alpha is kept: flattening onto alpha 200 gives 200, not an opaque
    // image.
    clear->flattenOntoColor (argb (200, 1, 2, 3));
    EXPECT_TRUE (samePixels (*clear, *solidImage (5, 5, argb (200, 1, 2, 3))));

    auto coloured = solidImage (2, 2, argb (200, 10, 20, 30));
    // Only the alpha of this image may be used. Its colour 99 would show up in the result if the
    // channels were multiplied as well.
    auto other = solidImage (2, 2, argb (128, 99, 99, 99));
    coloured->multiplyAlpha (*other, nullptr);
    // trunc(200 x (128 / 255)) = 100; colours stay.
    EXPECT_EQ (coloured->getPixel (1, 1), argb (100, 10, 20, 30));
}

TEST (PixelOps, FillsClipAndCopiesTakeTheOverlap)
{
    auto image = solidImage (4, 3, 0);
    // The rectangle is clipped in place and the caller sees the result. Edges are inclusive, so 0
    // to 1 fills two columns and two rows, and column 2 stays clear.
    PixelRect rect (-3, -3, 1, 1);
    image->fillRect (rect, argb (255, 1, 2, 3));
    expectRect (rect, 0, 0, 1, 1);
    EXPECT_EQ (image->getPixel (1, 1), argb (255, 1, 2, 3));
    EXPECT_EQ (image->getPixel (2, 1), 0u);

    // Inside the image, with four different bytes and with one byte four times: only the rectangle.
    for (const uint32_t colour : { argb (9, 8, 7, 6), argb (5, 5, 5, 5) })
    {
        // The image is wider and taller than the rectangle on each side, so a fill that runs over
        // a row end or starts a row early changes a checked pixel.
        auto inner = solidImage (6, 5, argb (1, 2, 3, 4));
        PixelRect middle (1, 1, 3, 3);
        inner->fillRect (middle, colour);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ (inner->getPixel (x, y), x >= 1 && x <= 3 && y >= 1 && y <= 3 ? colour : argb (1, 2, 3, 4))
                    << x << "," << y;
    }

    image->fill (argb (9, 8, 7, 6));
    EXPECT_EQ (image->getPixel (3, 2), argb (9, 8, 7, 6));
    image->clear();
    EXPECT_EQ (image->getPixel (3, 2), 0u);

    // Each pixel carries its own coordinates in red and green, so a pixel copied from the wrong
    // place shows up.
    auto large = makeImage (6, 5, [] (int x, int y) { return argb (255, (uint32_t) x, (uint32_t) y, 7); });
    auto small = solidImage (3, 4, argb (1, 1, 1, 1));
    // The row widths differ, 3 against 6, so the copy has to step through each image by its own
    // width. One block copy would shift all rows after the first.
    small->copyFrom (*large);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (small->getPixel (x, y), large->getPixel (x, y));
    // With equal sizes the overlap is the entire image.
    auto same = solidImage (6, 5, 0);
    same->copyFrom (*large);
    EXPECT_TRUE (samePixels (*same, *large));

    // The mask value goes into all three colour channels and alpha becomes 255: at (1, 1) it is
    // 100 + 1 + 10 = 111. Pixels beyond the 2 x 2 mask keep their old value.
    auto mask = makeMask (2, 2, [] (int x, int y) { return 100 + x + 10 * y; });
    auto grey = solidImage (3, 3, argb (5, 5, 5, 5));
    grey->copyFromAlphaImage (*mask);
    EXPECT_EQ (grey->getPixel (1, 1), argb (255, 111, 111, 111));
    EXPECT_EQ (grey->getPixel (2, 2), argb (5, 5, 5, 5));
}

TEST (PixelOps, CopyRectClipsToBothImages)
{
    auto src = makeImage (10, 10, [] (int x, int y) { return argb (255, (uint32_t) x, (uint32_t) y, 0); });
    const uint32_t fillColour = argb (1, 2, 3, 4);
    auto dst = solidImage (10, 10, fillColour);
    // A negative target position cuts the source from the left and top: source pixel (5, 5) lands
    // on (0, 0), and only 5 x 5 pixels remain.
    dst->copyRect (*src, PixelRect (0, 0, 9, 9), -5, -5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (dst->getPixel (x, y), x < 5 && y < 5 ? src->getPixel (x + 5, y + 5) : fillColour);

    // A source rectangle reaching past the source copies only what exists.
    auto dst2 = solidImage (6, 6, fillColour);
    // Source columns 7 to 9 and rows 8 to 9 exist, so 3 x 2 pixels land on columns 1 to 3 and rows
    // 1 to 2. The last two checks look just past that block.
    dst2->copyRect (*src, PixelRect (7, 8, 20, 20), 1, 1);
    EXPECT_EQ (dst2->getPixel (1, 1), src->getPixel (7, 8));
    EXPECT_EQ (dst2->getPixel (3, 2), src->getPixel (9, 9));
    EXPECT_EQ (dst2->getPixel (4, 2), fillColour);
    EXPECT_EQ (dst2->getPixel (1, 3), fillColour);
}

TEST (PixelOps, AlphaRegionCopyTruncatesTheCallersRectangle)
{
    // Values run from 0 to 63 and encode the position, so none can be mistaken for the 255 in the
    // target.
    auto src = makeMask (8, 8, [] (int x, int y) { return x + 8 * y; });
    auto dst = makeMask (8, 8, [] (int, int) { return 255; });
    PixelRect rect (1.7f, 2.2f, 3.9f, 3.5f);
    // Edges are cut to whole numbers, not rounded: 1.7 becomes 1 and 3.9 becomes 3. That makes
    // three columns and two rows, written from the target's origin, and the truncated edges go
    // back to the caller.
    copyAlphaImageRegion (*dst, *src, rect, 0.0f, 0.0f);
    expectRect (rect, 1, 2, 3, 3);
    EXPECT_EQ (maskAt (*dst, 0, 0), maskAt (*src, 1, 2));
    EXPECT_EQ (maskAt (*dst, 2, 1), maskAt (*src, 3, 3));
    EXPECT_EQ (maskAt (*dst, 3, 1), 255);
    EXPECT_EQ (maskAt (*dst, 0, 2), 255);
}

TEST (PixelOps, AlphaFillRectAndBoundsAbove)
{
    SxImageAlphaByte mask (10, 12);
    // When nothing lies above the threshold the result is inverted: left and top hold the width
    // and height, right and bottom are 0. Callers can recognise it by left > right.
    expectRect (mask.getBoundsAbove (0), 10, 12, 0, 0);
    // Pixels are stored row by row, so this is x = 3, y = 7 in a mask 10 wide.
    mask.pixels[7 * 10 + 3] = 200;
    expectRect (mask.getBoundsAbove (100), 3, 7, 3, 7);
    // The comparison is strict: a value of 200 is not above 200.
    expectRect (mask.getBoundsAbove (200), 10, 12, 0, 0);

    mask.fillRect (PixelRect (2, 3, 4, 5), 9);
    EXPECT_EQ (maskAt (mask, 4, 5), 9);
    EXPECT_EQ (maskAt (mask, 5, 5), 0);
    // The bounds join the filled block, rows 3 to 5, with the single pixel set earlier in row 7.
    expectRect (mask.getBoundsAbove (0), 2, 3, 4, 7);
}

namespace
{
// Counts change notices from an image's pixel data. The deletion callback is empty but has to
// exist, because the base class declares it pure virtual.
struct ChangeCounter : public juce::ImagePixelData::Listener
{
    int changes = 0;
    void imageDataChanged (juce::ImagePixelData*) override { ++changes; }
    void imageDataBeingDeleted (juce::ImagePixelData*) override {}
};
} // namespace

TEST (PixelOps, CopyToJuceImageRoundsDifferentlyFromTheWholeImageConversion)
{
    auto image = solidImage (3, 2, argb (128, 255, 0, 0));
    // Transparent but with white channels, to check that hidden colour doesn't reach the target.
    image->setPixel (argb (0, 255, 255, 255), 2, 1);

    juce::Image target (juce::Image::ARGB, 3, 2, true);
    // White is laid down before the counter is attached, so only the copy itself can be counted.
    target.clear (target.getBounds(), juce::Colours::white);
    ChangeCounter counter;
    target.getPixelData()->listeners.add (&counter);

    // An empty rectangle asks for the whole image and comes back holding the area copied.
    PixelRect rect = PixelRect::empty();
    image->copyToJuceImage (target, rect, true);
    // The listener list keeps plain pointers, and the counter is destroyed before the image, so it
    // must be taken out again.
    target.getPixelData()->listeners.remove (&counter);
    // One notice for the entire call, not one per row or pixel.
    EXPECT_EQ (counter.changes, 1);
    expectRect (rect, 0, 0, 2, 1);

    {
        const juce::Image::BitmapData data (target, juce::Image::BitmapData::readOnly);
        // Reads the stored premultiplied values. Going through getPixelAt would divide by alpha
        // again and blur the difference of one step checked here.
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (0, 0));
        // (255 x 128 + 127) >> 8 = 127 here; the whole-image conversion gives 128 for the same pixel.
        EXPECT_EQ (p->getRed(), 127);
        EXPECT_EQ (p->getAlpha(), 128);
        const auto* clearPixel = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (2, 1));
        // The white beneath is gone, so the copy replaces pixels and doesn't blend them over the
        // target.
        EXPECT_EQ (clearPixel->getNativeARGB(), 0u);
    }

    // Opaque pixels keep their bytes: white stays 255, not one step darker.
    auto opaque = solidImage (2, 1, argb (255, 255, 128, 1));
    juce::Image shown (juce::Image::ARGB, 2, 1, true);
    PixelRect opaqueRect = PixelRect::empty();
    opaque->copyToJuceImage (shown, opaqueRect, false);
    EXPECT_EQ (shown.getPixelAt (1, 0).getARGB(), 0xffff8001u);
    const auto converted = image->createJuceImage();
    const juce::Image::BitmapData converted0 (converted, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (reinterpret_cast<const juce::PixelARGB*> (converted0.getPixelPointer (0, 0))->getRed(), 128);

    // Without notify nobody hears; another format is left alone.
    ChangeCounter quiet;
    target.getPixelData()->listeners.add (&quiet);
    PixelRect again = PixelRect::empty();
    image->copyToJuceImage (target, again, false);
    target.getPixelData()->listeners.remove (&quiet);
    EXPECT_EQ (quiet.changes, 0);

    juce::Image rgb (juce::Image::RGB, 3, 2, true);
    rgb.clear (rgb.getBounds(), juce::Colours::white);
    PixelRect rgbRect = PixelRect::empty();
    // The target has the same size as the source, so only its RGB format can be the reason that it
    // stays white.
    image->copyToJuceImage (rgb, rgbRect, false);
    EXPECT_EQ (rgb.getPixelAt (0, 0), juce::Colours::white);
}

TEST (PixelOps, FloatMapRegionCopyTakesOffsetsFromThePoint)
{
    FloatMap src (6, 6), dst (4, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            src.setValue (x, y, (float) (x + 10 * y) + 0.25f);
    // Point 1.5 with left 2: the offset is trunc(1.5 - 2) = 0 (the colour form would take trunc(1 - 2)),
    // so source column c lands on column c, starting at the truncated point.
    copyFloatMapRegion (dst, src, PixelRect (2, 2, 4, 3), 1.5f, 1.0f);
    // Vertically the offset is trunc(1 - 2) = -1, so source row 2 lands on row 1 and source row 3
    // on row 2.
    EXPECT_EQ (dst.getValue (1, 1), src.getValue (1, 2));
    EXPECT_EQ (dst.getValue (3, 2), src.getValue (3, 3));
    // Left of, above and below the copied block, the target keeps its initial zeros.
    EXPECT_EQ (dst.getValue (0, 1), 0.0f);
    EXPECT_EQ (dst.getValue (2, 0), 0.0f);
    EXPECT_EQ (dst.getValue (2, 3), 0.0f);
}
