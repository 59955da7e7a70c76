#pragma once

#include "toolkit/SxComponent.h"

/** A flat rounded-rectangle text button: an outline and a fill, each with a down colour. Colours are
    packed (alpha in the low byte, then red, green, blue). Hovering changes nothing. */
class SxRoundRectangleButton : public juce::Button, public SxUpdateComponent
{
public:
    SxRoundRectangleButton (const juce::String& name, const juce::String& caption, const juce::String& tooltip,
                            int cornerRadius, juce::uint32 normalOutlineColour, juce::uint32 downOutlineColour,
                            juce::uint32 normalFillColour, juce::uint32 downFillColour);
    ~SxRoundRectangleButton() override;

    void updateFromModel() override;

    /** The caption label, or null when the caption is empty. */
    juce::Label* getCaptionLabel() const noexcept { return captionLabel; }

    juce::String caption;
    int cornerRadius;
    juce::uint32 normalOutlineColour, downOutlineColour, normalFillColour, downFillColour;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    juce::Label* captionLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxRoundRectangleButton)
};
