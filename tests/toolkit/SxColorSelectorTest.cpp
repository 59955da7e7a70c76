/*
 * Exercises the colour selector alone, without a host or window: its four component sliders, its
 * transparent background and its treatment of alpha. Colours are set without notification and read
 * back at once from the sliders or the selector. The alpha flag given at construction decides
 * whether the fourth slider shows and whether a translucent colour survives.
 */
#include "toolkit/SxColorSelector.h"
#include "toolkit/SxSliderLookAndFeel.h"

#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr int pickerFlags =
    juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;
} // namespace

TEST (SxColorSelector, ComponentSlidersAreNamedWithTextBoxesOnTheirLeft)
{
    SxColorSelector selector (pickerFlags, 4, 7);
    selector.setLookAndFeel (getSharedSliderLookAndFeel());
    selector.setBounds (0, 0, 300, 300);

    const auto sliders = selector.getComponentSliders();
    // Must stop the test on failure, since the loop below indexes four sliders.
    ASSERT_EQ (sliders.size(), 4);
    const char* names[] = { "Red", "Green", "Blue", "Alpha" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sliders[i]->getName(), names[i]);
        EXPECT_EQ (sliders[i]->getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_EQ (sliders[i]->getTextBoxWidth(), 40);
        EXPECT_EQ (sliders[i]->getTextBoxHeight(), 20);
        EXPECT_TRUE (sliders[i]->isTextBoxEditable());
    }

    // The slider is still in the array without the flag; it is only hidden.
    EXPECT_FALSE (sliders[3]->isVisible()) << "no alpha slider without the alpha flag";
    EXPECT_EQ (selector.findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);

    selector.setCurrentColour (juce::Colour (135, 206, 250), juce::dontSendNotification);
    EXPECT_EQ (sliders[0]->getValue(), 135.0);
    EXPECT_EQ (sliders[2]->getValue(), 250.0);

    // Shown on the call-out's dark fill: the selector draws no background of its own.
    struct Backdrop : public juce::Component
    {
        // An opaque fill, so the snapshot shows this grey wherever the selector paints nothing.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour::greyLevel (0.23f)); }
    } backdrop;
    backdrop.setSize (300, 300);
    backdrop.addAndMakeVisible (selector);
    EXPECT_EQ (selector.findColour (juce::ColourSelector::backgroundColourId).getAlpha(), 0);
    tessaly::test::writeSnapshot (backdrop, "colour-selector.png");
    backdrop.removeChildComponent (&selector);
    // The look and feel is shared and not owned by the selector, so it is detached before the
    // selector goes.
    selector.setLookAndFeel (nullptr);
}

TEST (SxColorSelector, WithTheAlphaFlagATranslucentColourRoundTrips)
{
    SxColorSelector selector (pickerFlags | juce::ColourSelector::showAlphaChannel, 4, 7);
    selector.setBounds (0, 0, 300, 300);
    EXPECT_TRUE (selector.getComponentSliders()[3]->isVisible());

    // The casts pick the constructor taking alpha as a byte, here 64 of 255, over the one taking a
    // float.
    const auto translucent = juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 0x40);
    selector.setCurrentColour (translucent, juce::dontSendNotification);
    EXPECT_EQ (selector.getCurrentColour(), translucent);

    // The same colour without the flag: its alpha of 64 comes back as 255.
    SxColorSelector opaque (pickerFlags, 4, 7);
    opaque.setCurrentColour (translucent, juce::dontSendNotification);
    EXPECT_EQ (opaque.getCurrentColour().getAlpha(), 255) << "the framework forces alpha without the flag";
}
