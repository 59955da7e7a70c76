// A real tooltip window drawn by the main look-and-feel, shown by hovering through the main window's peer.

#include "toolkit/SxLookAndFeel.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct TipTarget : public Component, public SettableTooltipClient
{
    void paint (Graphics& g) override { g.fillAll (Colours::darkgrey); }
};

class SxTooltipXvfb : public tessaly::test::DesktopHostTest
{
};

TEST_F (SxTooltipXvfb, HoveringShowsTheDarkTipAtItsLayoutSize)
{
    // When startedUp() is false the test ends before main or ui is used.
    if (! startedUp())
        return;

    SxMainLookAndFeel lf;
    TipTarget target;
    target.setTooltip ("Zoom to fit");
    main->addAndMakeVisible (target);
    target.setBounds (40, 300, 120, 40);
    main->toFront (true);
    tessaly::test::pumpFor (100);

    // A null parent makes the tip a desktop window of its own, and 100 is the hover delay in
    // milliseconds.
    auto tooltips = std::make_unique<TooltipWindow> (nullptr, 100);
    tooltips->setLookAndFeel (&lf);

    // Two moves, from three pixels left of the centre to the centre itself, give the target a real
    // mouse movement before the pointer rests.
    ui.realMoveTo (target.getScreenBounds().getCentre() + Point<int> (-3, 0));
    ui.realMoveTo (target.getScreenBounds().getCentre());
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return tooltips->isVisible(); }, 4000));

    const auto expected = SxMainLookAndFeel::getTooltipSize ("Zoom to fit");
    EXPECT_EQ (tooltips->getWidth(), expected.x);
    EXPECT_EQ (tooltips->getHeight(), expected.y);

    auto image = tessaly::test::renderWithSoftwareRenderer (*tooltips);
    // The corner pixel belongs to a white edge, and the pixel two in and two down to the dark
    // fill.
    EXPECT_EQ (image.getPixelAt (0, 0), Colours::white);
    EXPECT_EQ (image.getPixelAt (2, 2), Colour (66, 66, 66));

    // The window lets go of lf and is destroyed while lf still exists.
    tooltips->setLookAndFeel (nullptr);
    tooltips.reset();
    main->removeChildComponent (&target);
}
} // namespace
