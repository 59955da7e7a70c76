#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

namespace tessaly::test
{
/** Colour equality within a per-channel tolerance (the software renderer's edge rounding). */
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const int d = std::max (
        { std::abs (actual.getAlpha() - expected.getAlpha()), std::abs (actual.getRed() - expected.getRed()),
          std::abs (actual.getGreen() - expected.getGreen()), std::abs (actual.getBlue() - expected.getBlue()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " where "
                                         << expected.toDisplayString (true) << " was expected";
}

/** Renders only the component's own paint (no children) into a cleared image. */
inline juce::Image paintAlone (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paint (g);
    return image;
}
} // namespace tessaly::test
