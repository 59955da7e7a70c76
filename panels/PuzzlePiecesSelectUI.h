#pragma once

#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"

class LayerColorPicker;
class SxLabelSliderPro;

/** The puzzle's "Photo Settings" panel, shown while at least one piece is selected: the look of the
    selected pieces and the front, back and grid buttons. 235 x 288. The layer loads and writes the
    per-piece values; the panel only reports its controls. */
class PuzzlePiecesSelectUI : public SxUIComponent,
                             public juce::Slider::Listener,
                             public juce::Button::Listener,
                             public SxColorPickerCallback
{
public:
    PuzzlePiecesSelectUI();
    ~PuzzlePiecesSelectUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;
    LayerColorPicker* paperFadeColorPicker = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzlePiecesSelectUI)
};

/** The rows the three puzzle panels build alike. Tooltips are UTF-8 text (some hold curly quotes). */
namespace PuzzlePanelRows
{
SxLabelSliderPro* addSliderPro (juce::Component& parent, const char* name, const char* caption, double minimum,
                                const char* tooltipUtf8, juce::Slider::Listener& listener);
/** A stretched picture of a uiart role that lets clicks through. */
void addPicture (juce::Component& parent, const char* name, const char* role);
} // namespace PuzzlePanelRows
