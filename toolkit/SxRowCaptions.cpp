/*
 * Makes the caption labels for slider rows and colour rows in one shared text style. Each function
 * adds its label to the given row and returns it, so that the caller can adjust or place it.
 */
#include "toolkit/SxRowCaptions.h"

#include "toolkit/SxLabel.h"

namespace
{
const juce::Colour captionColour (250, 250, 250);
} // namespace

SxLabel* sx::makeSliderCaption (juce::Component& row, const juce::String& name, const juce::String& caption,
                                juce::Justification justification, int width)
{
    auto* label = new SxLabel (name, caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, captionColour);
    // Adding a child does not hand over ownership in JUCE, so deleting the label is left to the
    // row's side.
    row.addAndMakeVisible (label);
    label->setSize (width, 23);
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::Label* sx::makeColourRowCaption (juce::Component& row, const juce::String& name, const juce::String& caption,
                                       juce::Justification justification)
{
    // No size is set here, so the caption stays invisible until the row gives it bounds.
    auto* label = new juce::Label (name, caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    row.addAndMakeVisible (label);
    return label;
}
