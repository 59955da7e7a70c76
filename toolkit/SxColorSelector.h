#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The framework's colour selector whose four component sliders are named "Red", "Green", "Blue" and
    "Alpha" (the selector draws each name beside its slider) and each have an editable 40 x 20 text box
    on their left. */
class SxColorSelector : public juce::ColourSelector
{
public:
    SxColorSelector (int flags, int edgeGap, int gapAroundColourSpace);
    ~SxColorSelector() override;

    /** The component sliders in the order red, green, blue, alpha; empty without sliders. */
    juce::Array<juce::Slider*> getComponentSliders() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorSelector)
};
