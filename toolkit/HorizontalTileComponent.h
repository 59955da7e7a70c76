#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A strip drawn from three images: the left and right ends at half their pixel width and the middle
    stretched between them, all three stretched to the full height. */
class HorizontalTileComponent : public juce::Component
{
public:
    HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right);

    void paint (juce::Graphics& g) override;

    /** Where each slice is drawn at the current size (left, middle, right); never negative. */
    void getSliceBounds (juce::Rectangle<int>& left, juce::Rectangle<int>& middle, juce::Rectangle<int>& right) const;

    juce::Image leftImage, middleImage, rightImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalTileComponent)
};
