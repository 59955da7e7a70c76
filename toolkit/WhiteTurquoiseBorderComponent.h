#pragma once

#include "toolkit/SxComponent.h"

/** A white one-pixel frame with a turquoise one inside it, laid over a selected item. */
class WhiteTurquoiseBorderComponent : public SxComponent
{
public:
    WhiteTurquoiseBorderComponent();

    void paint (juce::Graphics& g) override;

    /** The turquoise of both selection frames. */
    static juce::Colour getTurquoise() noexcept { return juce::Colour (78, 191, 208); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteTurquoiseBorderComponent)
};
