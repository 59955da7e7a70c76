/*
 * Lays out a caption, a slider and a button in one row and passes the button's clicks to the
 * owner. The callback receives the button itself, not the row.
 */
#include "toolkit/SxLabelSliderButton.h"

#include "toolkit/SxLabel.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxRowCaptions.h"

SxLabelSliderButton::SxLabelSliderButton (const juce::String& name, juce::Component* bubbleParent,
                                          const juce::String& caption, const juce::String& buttonText)
    : SxSlider (name, bubbleParent)
{
    setBounds ("0, 0, left + parent.width, top + 23");
    captionLabel = sx::makeSliderCaption (*this, "SxLabelSliderButton", caption, juce::Justification::right, 80);
    captionLabel->setTopLeftPosition (0, 0);
    // The third value is the right edge: in a row 300 wide the slider spans 80 to 240 and the
    // button 245 to 295.
    sx::setBounds (*slider, "80, 2, parent.width - 60, top + 23");

    sliderButton =
        new SxRoundRectangleButton (name + "Button", buttonText, {}, 3, 0x454545ff, 0x818181ff, 0xd4c34fff, 0x3b3b3bff);
    addAndMakeVisible (sliderButton);
    sx::setBounds (*sliderButton, "parent.width - 55, 2, left + 50, top + 21");
    sliderButton->addListener (this);
}

// The button must still exist here, as the row unhooks itself from it.
SxLabelSliderButton::~SxLabelSliderButton() { sliderButton->removeListener (this); }

void SxLabelSliderButton::buttonClicked (juce::Button* button)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (button);
}
