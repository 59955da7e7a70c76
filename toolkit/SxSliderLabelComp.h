#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The slider text box's label: the wheel over it does nothing. */
class SxSliderLabelComp : public juce::Label
{
public:
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
};
