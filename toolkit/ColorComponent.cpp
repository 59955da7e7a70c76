/*
 * Paints its whole area in the current colour; assigning a new colour triggers no repaint.
 */
#include "toolkit/ColorComponent.h"

ColorComponent::ColorComponent() : SxComponent (juce::String()) {}

void ColorComponent::paint (juce::Graphics& g) { g.fillAll (colour); }
