#pragma once

#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxSlider.h"

class SxLabel;
class SxRoundRectangleButton;

/** A captioned slider with a small button on its right ("<name>Button"). */
class SxLabelSliderButton : public SxSlider, public juce::Button::Listener
{
public:
    SxLabelSliderButton (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                         const juce::String& buttonText);
    ~SxLabelSliderButton() override;

    /** Tells changeCallback (when set) with the button. */
    void buttonClicked (juce::Button* button) override;

    SxLabel* captionLabel;
    SxRoundRectangleButton* sliderButton;
    SxControlChangedCallback* changeCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderButton)
};
