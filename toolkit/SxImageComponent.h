#pragma once

#include "toolkit/SxComponent.h"

/** The framework's image component, taking part in model refresh (where it has nothing to do). */
class SxImageComponent : public juce::ImageComponent, public SxUpdateComponent
{
public:
    explicit SxImageComponent (const juce::String& name);

    void updateFromModel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxImageComponent)
};
