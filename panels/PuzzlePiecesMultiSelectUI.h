#pragma once

#include "toolkit/SxComponent.h"

/** The puzzle's "Multiple Photo Selection Variation" panel, shown while more than one piece is selected:
    rotation, location and image shift amounts, each with an "Apply" button that scatters the selected
    pieces by it. 235 x 144. The layer binds the amounts. */
class PuzzlePiecesMultiSelectUI : public SxUIComponent, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    PuzzlePiecesMultiSelectUI();
    ~PuzzlePiecesMultiSelectUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzlePiecesMultiSelectUI)
};
