#pragma once

#include "toolkit/SxComponent.h"

/** Fills its bounds with a packed colour (alpha in bits 0-7, then red, green and blue). */
class SxColorComponent : public SxComponent
{
public:
    SxColorComponent();

    /** Stores the colour only: it shows at the next repaint, which the caller arranges. */
    virtual void setColorValue (juce::uint32 packedColour);

    juce::uint32 getColorValue() const noexcept { return packed; }

    void paint (juce::Graphics& g) override;

    /** The framework colour of a packed colour: 0x4D4D4DFF is opaque grey 77. */
    static juce::Colour colourFromPacked (juce::uint32 packedColour) noexcept;

private:
    juce::uint32 packed = 0xffffffff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorComponent)
};
