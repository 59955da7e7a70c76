#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxSliderBase.h"

/** The slider panels place and bind: 0..1 in steps of 0.01, no text box, a value bubble while
    dragging, and one change report after the release. */
class SxSlider : public SxComponent, public juce::Slider::Listener
{
public:
    /** bubbleParent: where the value bubble shows (the host's main component when null). */
    SxSlider (const juce::String& name, juce::Component* bubbleParent);
    ~SxSlider() override;

    void setValuePointer (float* pointer);
    void updateFromModel() override;
    virtual void addSliderListener (juce::Slider::Listener* listener);
    virtual void setSliderEnabled (bool shouldBeEnabled);
    void sliderValueChanged (juce::Slider*) override {}

    SxSliderBase* slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlider)
};
