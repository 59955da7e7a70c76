#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The small tab on the docked preset bar's top edge that shows more or fewer presets: a light body
    with rounded top corners and a chevron, up while the bar is collapsed.
*/
class SxExpandTabButton : public juce::Button
{
public:
    static constexpr int tabWidth = 60;
    static constexpr int tabHeight = 14;

    SxExpandTabButton();

    /** Up: the bar is collapsed and a click shows more. */
    bool arrowUp = true;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 bodyColour = 0xffe8e8e8;
    static constexpr juce::uint32 arrowColour = 0xff4a4a4a;
    static constexpr juce::uint32 disabledArrowColour = 0xffa0a0a0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxExpandTabButton)
};
