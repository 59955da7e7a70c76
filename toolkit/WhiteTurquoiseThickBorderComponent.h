/*
 * Declares a component that overrides painting alone, to draw a heavier selection frame than its
 * one-pixel counterpart.
 */
#pragma once

#include "toolkit/SxComponent.h"

/** The two-pixel form of WhiteTurquoiseBorderComponent. */
class WhiteTurquoiseThickBorderComponent : public SxComponent
{
public:
    WhiteTurquoiseThickBorderComponent();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteTurquoiseThickBorderComponent)
};
