#pragma once

#include "toolkit/SxImageButton.h"

/** The box of an SxCheckbox: the image fitted to the button's height at its left edge, then shrunk to
    65 % about its centre. */
class SxCheckboxImageButton : public SxImageButton
{
public:
    explicit SxCheckboxImageButton (const juce::String& name);

    /** Where the current image is drawn for a button of the given size and an image of the given
        size, rescaled and keeping its proportions as the checkbox sets it up. Halves round to even. */
    static juce::Rectangle<int> computeImageBounds (juce::Rectangle<int> buttonArea, int imageWidth, int imageHeight);

    /** Where the box was last drawn. */
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    juce::Rectangle<int> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCheckboxImageButton)
};
