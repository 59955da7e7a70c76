#pragma once

#include "toolkit/SxComponent.h"

/** A grey rounded frame with a white outline, an optional title band at the top, an optional band
    near the bottom and, in style 1, a soft black shadow around it (the About box). */
class SxRoundedComponent : public SxComponent
{
public:
    /** cornerSize is accepted and not used: corners are always 10 pixels. */
    SxRoundedComponent (const juce::String& name, bool titleBand, bool squareBottomCorners, juce::uint8 style,
                        bool bottomBand, float cornerSize);

    /** Rebuilds the outline, title and band paths (and in style 1 the shadow) for the current size. */
    virtual void rebuildShape();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The framed body: the bounds inset by 2 (style 0) or 30 (style 1), never negative. */
    juce::Rectangle<float> getBodyBounds() const;

    /** The shadow of style 1; null until the component first has a size. */
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    const juce::Path& getOutlinePath() const noexcept { return outlinePath; }

    //==============================================================================
    float outlineThickness = 3.0f;
    int bottomBandHeight = 30;
    bool titleBand;
    bool squareBottomCorners;
    bool bottomBand;
    juce::uint8 style;

private:
    juce::Path outlinePath, titlePath, bandPath;
    juce::Image shadowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxRoundedComponent)
};
