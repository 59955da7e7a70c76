#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxLabel;

namespace sx
{
/** The caption of a slider row (SxLabelSlider, SxLabelSliderButton): 12-point plain near-white text,
    width x 23, added to the row as a visible child that lets clicks through. */
SxLabel* makeSliderCaption (juce::Component& row, const juce::String& name, const juce::String& caption,
                            juce::Justification justification, int width);

/** The caption of a colour row (SxLabelColorPicker, SxColorChipSelectionSlider): a framework label with
    the same text style, added to the row as a visible child that lets clicks through; the row places it. */
juce::Label* makeColourRowCaption (juce::Component& row, const juce::String& name, const juce::String& caption,
                                   juce::Justification justification);
} // namespace sx
