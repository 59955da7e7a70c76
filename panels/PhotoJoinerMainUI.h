#pragma once

#include "toolkit/SxComponent.h"

class SxRoundRectangleButton;

/** The collage's main panel (also the puzzle's): one "Auto Generate" button that opens the owner's
    automatic layout wizard. 256 x 58. */
class PhotoJoinerMainUI : public SxUIComponent, public juce::Button::Listener
{
public:
    PhotoJoinerMainUI();
    ~PhotoJoinerMainUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Only "autoGenerateButton" reaches the owner. */
    void buttonClicked (juce::Button* button) override;
    void updateFromModel() override;

    juce::Component* mainTab = nullptr;
    SxRoundRectangleButton* autoGenerateButton = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerMainUI)
};
