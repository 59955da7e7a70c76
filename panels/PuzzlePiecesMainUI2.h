#pragma once

#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"

class LayerColorPicker;

/** The puzzle's whole-puzzle panel: texture strength and scale, bevel, and the colour shown where a
    piece lies outside its photo. 256 x 162. The layer binds every control. */
class PuzzlePiecesMainUI2 : public SxUIComponent, public SxColorPickerCallback, public juce::Slider::Listener
{
public:
    PuzzlePiecesMainUI2();
    ~PuzzlePiecesMainUI2() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;
    LayerColorPicker* tileBackgroundColorPicker = nullptr;
    juce::Label* tileBackgroundLabel = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzlePiecesMainUI2)
};
