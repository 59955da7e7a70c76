#pragma once

#include "toolkit/SxColorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The enlarged copy of a preset thumbnail shown in the hover call-out: 300 x 300, dark, with the
    picture below the preset's name. */
class PresetImageButtonHoverOverComponent : public SxColorComponent
{
public:
    PresetImageButtonHoverOverComponent (const juce::Image& picture, const juce::String& caption);
    ~PresetImageButtonHoverOverComponent() override;

    juce::ImageComponent* getPictureComponent() const noexcept { return picture; }
    juce::Label* getLabel() const noexcept { return label; }

private:
    // Children, owned and deleted by the base.
    juce::ImageComponent* picture = nullptr;
    juce::Label* label = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageButtonHoverOverComponent)
};
