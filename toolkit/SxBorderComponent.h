#pragma once

#include "toolkit/SxComponent.h"

/** A one-pixel frame in a colour with a one-pixel black frame inside it; the inside is left alone. */
class SxBorderComponent : public SxComponent
{
public:
    explicit SxBorderComponent (juce::Colour colour);

    void paint (juce::Graphics& g) override;

    juce::Colour colour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBorderComponent)
};
