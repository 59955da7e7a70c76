#pragma once

#include "toolkit/SxComponent.h"

/** A text button stretched from three slices (6-pixel ends, the middle stretched), with a pressed
    set for the down look. Style 1 looks pressed while enabled and ordinary while disabled. */
class SxThreeImageButton : public juce::Button, public SxUpdateComponent
{
public:
    SxThreeImageButton (const juce::String& name, const juce::String& caption, juce::uint8 style);
    ~SxThreeImageButton() override;

    /** Also reloads the artwork, which in style 1 follows the enablement. */
    void setEnabled (bool shouldBeEnabled) override;

    /** The caption label, or null when the caption is empty. */
    virtual juce::Label* getCaptionLabel();

    void updateFromModel() override;

    /** Left end, middle and right end of each set. */
    juce::Image normalImages[3], pressedImages[3];
    juce::uint8 style;
    juce::String caption;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    void loadImages();

    juce::Label* captionLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxThreeImageButton)
};
