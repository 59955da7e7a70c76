/*
 * Paints a packed colour whose low byte is alpha and whose high byte is blue: 0x102030FF has red
 * 0x30 and blue 0x10.
 */
#include "toolkit/SxColorComponent.h"

SxColorComponent::SxColorComponent() : SxComponent (juce::String()) {}

juce::Colour SxColorComponent::colourFromPacked (juce::uint32 p) noexcept
{
    return juce::Colour ((juce::uint8) (p >> 8), (juce::uint8) (p >> 16), (juce::uint8) (p >> 24), (juce::uint8) p);
}

void SxColorComponent::setColorValue (juce::uint32 packedColour) { packed = packedColour; }

void SxColorComponent::paint (juce::Graphics& g) { g.fillAll (colourFromPacked (packed)); }
