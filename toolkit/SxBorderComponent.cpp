/*
 * Paints two nested frames that share no pixel: the black one starts at 1, 1 and is 2 smaller each
 * way.
 */
#include "toolkit/SxBorderComponent.h"

SxBorderComponent::SxBorderComponent (juce::Colour c) : SxComponent (juce::String()), colour (c) {}

void SxBorderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawRect (juce::Rectangle<int> (1, 1, getWidth() - 2, getHeight() - 2), 1);
    g.setColour (colour);
    g.drawRect (getLocalBounds(), 1);
}
