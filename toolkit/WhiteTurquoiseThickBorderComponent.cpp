/*
 * Draws a white frame at the component's edge and a turquoise one directly inside it, leaving the
 * middle unpainted.
 */
#include "toolkit/WhiteTurquoiseThickBorderComponent.h"

#include "toolkit/WhiteTurquoiseBorderComponent.h"

WhiteTurquoiseThickBorderComponent::WhiteTurquoiseThickBorderComponent() : SxComponent (juce::String()) {}

void WhiteTurquoiseThickBorderComponent::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), 2);
    g.setColour (WhiteTurquoiseBorderComponent::getTurquoise());
    // Reduced by the white frame's thickness, so the two do not overlap.
    g.drawRect (getLocalBounds().reduced (2), 2);
}
