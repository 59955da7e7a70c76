#pragma once

#include "toolkit/SxComponent.h"

/** The collage's "Multiple Photo Selection Variation" panel, shown while more than one tile is
    selected: four variation amounts, each with an "Apply" button that scatters the selected tiles by
    it. 235 x 180. The layer binds the amounts. */
class PhotoJoinerMultiSelectUI : public SxUIComponent, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    PhotoJoinerMultiSelectUI();
    ~PhotoJoinerMultiSelectUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerMultiSelectUI)
};
