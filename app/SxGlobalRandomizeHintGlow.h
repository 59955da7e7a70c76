#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxRoundRectangleButton;

//==============================================================================
/**
    The hint that draws the eye to a randomize button after a new photo: for 240 frames of 50 ms it
    pulses the button's own colours (a captioned SxRoundRectangleButton; any other button is left as it
    is). The component itself paints nothing and takes no clicks; the controller places it around the
    button, directly behind it. Message thread only.
*/
class SxGlobalRandomizeHintGlow : public juce::Component, public juce::Timer
{
public:
    static constexpr int frameIntervalMs = 50;
    static constexpr int frameCount = 240;

    SxGlobalRandomizeHintGlow();
    ~SxGlobalRandomizeHintGlow() override;

    /** Restores any earlier target and starts again from frame 0 on this button. */
    void startOn (juce::Component* button);

    /** One frame; after the last one the colours are restored and the glow hides. */
    void timerCallback() override;

    /** Sets the target's colours for the current frame. */
    void applyColourStep();

    /** Puts the target's colours back and lets go of it. */
    void restore();

    void paint (juce::Graphics&) override;

    int getFrame() const noexcept { return frame; }
    SxRoundRectangleButton* getTarget() const noexcept;

    /** How far the colours have moved toward the pulse colour at a frame: the envelope (in over frames
        0-19, out over 201-239) times a triangle of period 50 frames. */
    static float getPulseAmount (int frame) noexcept;

    /** The caption colour when the button is not pulsing. */
    static juce::Colour getPlainCaptionColour() noexcept { return { 250, 250, 250 }; }

private:
    int frame = 0;
    juce::Component::SafePointer<SxRoundRectangleButton> target;
    juce::uint32 savedFillColour = 0;
    juce::uint32 savedOutlineColour = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxGlobalRandomizeHintGlow)
};
