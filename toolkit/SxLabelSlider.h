#pragma once

#include "toolkit/SxSlider.h"

class SxLabel;

/** A slider with a caption above it (style 0) or to its left (style 1). */
class SxLabelSlider : public SxSlider
{
public:
    SxLabelSlider (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                   int layoutStyle);

    void setLayoutStyle (int style);

    SxLabel* captionLabel;
    int layoutStyle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSlider)
};
