#pragma once

#include "panels/GenericImageListCallback.h"
#include "toolkit/SxComponent.h"

class GenericImageList;
class SxScroller;

/** The puzzle wizard's controls: style, size, cut-out and conform shapes (each from a list or a file of
    the user's), invert and "Apply". 253 x 368. Reports to its owner, the wizard. */
class PuzzlePiecesWizardPopoverUI : public SxUIComponent,
                                    public GenericImageListCallback,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener
{
public:
    PuzzlePiecesWizardPopoverUI();
    ~PuzzlePiecesWizardPopoverUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void updateFromModel() override;

    SxComponent* mainTab = nullptr;
    SxComponent* scrollerInsideComponent = nullptr;
    SxScroller* scroller = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzlePiecesWizardPopoverUI)
};
