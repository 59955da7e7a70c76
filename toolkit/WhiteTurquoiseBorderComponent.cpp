/*
 * Paints a one-pixel white frame along the component's edge and a one-pixel turquoise frame
 * directly inside it, leaving the interior unpainted.
 */
#include "toolkit/WhiteTurquoiseBorderComponent.h"

WhiteTurquoiseBorderComponent::WhiteTurquoiseBorderComponent() : SxComponent (juce::String()) {}

void WhiteTurquoiseBorderComponent::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (getTurquoise());
    g.drawRect (getLocalBounds().reduced (1), 1);
}
