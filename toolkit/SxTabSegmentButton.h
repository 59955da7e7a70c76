#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tab of a tab bar, which switches it between its three looks and owns it once it holds it. */
class SxTabSegmentButton : public juce::ImageButton
{
public:
    explicit SxTabSegmentButton (const juce::String& name = {});
    ~SxTabSegmentButton() override;

    /** Sizes the tab to half the normal image's pixel size, shows normal (at normalOpacity), hover and
        down looks, and keeps the three images for the tab bar. */
    void setUpImages (const juce::Image& normal, const juce::Image& pressed, const juce::Image& selected,
                      float normalOpacity = 1.0f);

    /** Shows one image for every state (the selected look). */
    void showSingleImage (const juce::Image& image);

    /** Shows normal and hover as normalImage and down as pressedImage (the unselected look). */
    void showUnselectedImages();

    juce::Image normalImage, pressedImage, selectedImage;

    /** Shown in a bubble when the tab is clicked. */
    juce::String messageText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabSegmentButton)
};
