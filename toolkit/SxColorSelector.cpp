#include "toolkit/SxColorSelector.h"

SxColorSelector::SxColorSelector (int flags, int edgeGap, int gapAroundColourSpace)
    : juce::ColourSelector (flags, edgeGap, gapAroundColourSpace)
{
    // The selector sits on the dark call-out or panel, under white slider labels: no light fill of
    // its own.
    setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);

    // The framework keeps its sliders private; they are its only slider children, added in the
    // order red, green, blue, alpha.
    const char* const names[] = { "Red", "Green", "Blue", "Alpha" };
    const auto sliders = getComponentSliders();

    for (int i = 0; i < sliders.size() && i < 4; ++i)
    {
        sliders[i]->setName (names[i]);
        sliders[i]->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    }
}

SxColorSelector::~SxColorSelector() = default;

juce::Array<juce::Slider*> SxColorSelector::getComponentSliders() const
{
    juce::Array<juce::Slider*> sliders;

    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.add (slider);

    return sliders;
}
