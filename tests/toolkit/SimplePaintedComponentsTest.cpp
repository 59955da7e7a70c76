/*
 * Paints small toolkit components and compares single pixels with the expected colours. Borders
 * are checked ring by ring from the edge inwards, and colour components by the packed number or
 * plain colour they were given. The last test needs a display: it puts a component in a live
 * window and counts its paints, which tells a changed colour apart from a repaint.
 */
#include "toolkit/ColorComponent.h"
#include "toolkit/SxBorderComponent.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/WhiteTurquoiseBorderComponent.h"
#include "toolkit/WhiteTurquoiseThickBorderComponent.h"

#include "PixelChecks.h"
#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using tessaly::test::colourNear;
using tessaly::test::paintAlone;

namespace
{
// Which ring of a square a pixel lies on: 0 the outermost.
int ringOf (int x, int y, int size) { return std::min ({ x, y, size - 1 - x, size - 1 - y }); }

// The colours are listed from the outermost ring inwards, and rings past the end of the list must
// be fully transparent. At size 10 the rings run from 0 to 4: pixel (3, 7) is 3, 7, 6 and 2 away
// from the edges, so it lies on ring 2, unpainted for a list of two colours but the third colour
// of a list of four.
void expectRings (juce::Component& c, const std::vector<juce::Colour>& ringColours)
{
    c.setSize (10, 10);
    const auto image = paintAlone (c);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const int ring = ringOf (x, y, 10);
            const auto pixel = image.getPixelAt (x, y);

            if (ring < (int) ringColours.size())
                EXPECT_TRUE (colourNear (pixel, ringColours[(size_t) ring], 0)) << x << ", " << y;
            else
                EXPECT_EQ (pixel.getAlpha(), 0) << "inside left unpainted at " << x << ", " << y;
        }
}
} // namespace

TEST (BorderComponents, RingsAtTenPixels)
{
    const juce::Colour turquoise (78, 191, 208);

    SxBorderComponent border (juce::Colours::orange);
    expectRings (border, { juce::Colours::orange, juce::Colours::black });

    WhiteTurquoiseBorderComponent thin;
    expectRings (thin, { juce::Colours::white, turquoise });

    // Each colour is listed twice because these bands are two pixels wide. Four rings are painted
    // and the middle 2 by 2 pixels stay transparent.
    WhiteTurquoiseThickBorderComponent thick;
    expectRings (thick, { juce::Colours::white, juce::Colours::white, turquoise, turquoise });
}

TEST (BorderComponents, Snapshot)
{
    juce::Component sheet;
    sheet.setSize (260, 90);
    SxBorderComponent border (juce::Colours::orange);
    WhiteTurquoiseBorderComponent thin;
    WhiteTurquoiseThickBorderComponent thick;
    // The backdrop is added first so that it lies behind the borders, whose insides are
    // transparent.
    ColorComponent backdrop;
    backdrop.colour = juce::Colour (40, 40, 40);
    sheet.addAndMakeVisible (backdrop);
    backdrop.setBounds (sheet.getLocalBounds());

    int x = 10;
    for (juce::Component* c : { (juce::Component*) &border, (juce::Component*) &thin, (juce::Component*) &thick })
    {
        sheet.addAndMakeVisible (c);
        c->setBounds (x, 10, 70, 70);
        x += 80;
    }

    EXPECT_TRUE (tessaly::test::writeSnapshot (sheet, "borders.png").existsAsFile());
}

TEST (ColourComponents, PackedColoursFillTheBounds)
{
    struct Case
    {
        juce::uint32 packed;
        juce::Colour expected;
    };

    // The packed value holds blue, green, red and alpha from the highest byte to the lowest:
    // 0xd4c34fff is blue 212, green 195, red 79, opaque. The greys read the same either way, so
    // only the last two cases would catch red and blue being swapped.
    const Case cases[] = {
        { 0x4D4D4DFF, juce::Colour (77, 77, 77) },
        { 0x414141FF, juce::Colour (65, 65, 65) },
        { 0xd4c34fff, juce::Colour (79, 195, 212) },
        { 0x0000FF80, juce::Colour ((juce::uint8) 255, 0, 0, (juce::uint8) 0x80) },
    };

    SxColorComponent c;
    c.setSize (4, 4);
    EXPECT_EQ (c.getColorValue(), 0xffffffffu);
    EXPECT_EQ (paintAlone (c).getPixelAt (1, 1), juce::Colours::white);

    for (const auto& k : cases)
    {
        c.setColorValue (k.packed);
        EXPECT_TRUE (colourNear (paintAlone (c).getPixelAt (2, 3), k.expected)) << std::hex << k.packed;
    }

    ColorComponent plain;
    plain.setSize (4, 4);
    EXPECT_EQ (paintAlone (plain).getPixelAt (1, 1).getAlpha(), 0);
    plain.colour = juce::Colour (32, 32, 32);
    EXPECT_EQ (paintAlone (plain).getPixelAt (1, 1), juce::Colour (32, 32, 32));
}

TEST (SxImageComponent, TakesPartInRefreshWithoutDoingAnything)
{
    SxImageComponent image ("picture");
    SxUpdateComponent* bound = &image;
    bound->updateFromModel();
    EXPECT_EQ (image.getName(), "picture");
}

// setColorValue repaints nothing itself: the new colour shows at the next repaint the owner asks for.
TEST (ColourComponentsXvfb, NewColourShowsOnlyAtTheNextRepaint)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());

    struct CountingColour : SxColorComponent
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            SxColorComponent::paint (g);
        }
        int paints = 0;
    } swatch;

    host.getMainComponent()->addAndMakeVisible (swatch);
    swatch.setBounds (300, 300, 40, 40);
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return swatch.paints > 0; }, 3000));
    // Lets paints still pending from showing the swatch run out, so that the count taken next
    // moves only if something asks for another.
    tessaly::test::pumpFor (100);

    const int before = swatch.paints;
    swatch.setColorValue (0x4D4D4DFF);
    tessaly::test::pumpFor (200);
    EXPECT_EQ (swatch.paints, before);

    swatch.repaint();
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return swatch.paints > before; }, 3000));
    EXPECT_TRUE (colourNear (paintAlone (swatch).getPixelAt (20, 20), juce::Colour (77, 77, 77), 0));
    // The swatch is a local object that its parent does not own, so it is taken out before it
    // goes.
    host.getMainComponent()->removeChildComponent (&swatch);
}
