#pragma once

#include "toolkit/SxComponent.h"

/** Fills its bounds with a framework colour that its owner sets directly. */
class ColorComponent : public SxComponent
{
public:
    ColorComponent();

    void paint (juce::Graphics& g) override;

    juce::Colour colour { juce::Colours::transparentBlack };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorComponent)
};
