#pragma once

#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"

class LayerColorPicker;

/** The collage's "Photo Settings" panel, shown while a tile is selected: the look of the selected
    tiles and the front, back and clone buttons. 235 x 348. Its sliders are bound to nothing: the layer
    copies a reported value into every selected tile and shows the selection's means here. */
class PhotoJoinerSelectUI : public SxUIComponent,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public SxColorPickerCallback
{
public:
    PhotoJoinerSelectUI();
    ~PhotoJoinerSelectUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;
    LayerColorPicker* paperFadeColorPicker = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerSelectUI)
};
