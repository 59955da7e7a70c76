#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The grouped preset bar's group button: the hide arrow at its left, then the group's name in bold,
    fading while hovered, pressed or disabled. */
class PresetGroupButton : public juce::Button
{
public:
    explicit PresetGroupButton (const juce::String& name);
    ~PresetGroupButton() override;

    /** The opacity of the whole button in that state; disabled wins over pressed, pressed over hovered. */
    static float alphaFor (bool enabled, bool over, bool down) noexcept;

    juce::Colour textColour { 230, 230, 230 };
    /** The hide arrow (82 x 60, drawn at half size, centred in the first 41 pixels). */
    juce::Image arrow;

    static constexpr int arrowWidth = 41, textLeft = 38, textRightMargin = 42;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGroupButton)
};
