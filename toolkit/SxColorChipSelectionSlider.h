#pragma once

#include "toolkit/SxColorPicker.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxSlider.h"

/** A captioned slider with a swatch on its right, bound to a float and a packed colour; tells its
    owner of every colour the picker reports. */
class SxColorChipSelectionSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxColorChipSelectionSlider (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                                juce::uint32* boundColour, bool panelMode, bool compact);
    ~SxColorChipSelectionSlider() override;

    void updateFromModel() override;
    void colorChanged (juce::Component* sender, juce::uint32 packedColour) override;

    SxColorPicker* picker;
    SxControlChangedCallback* changeCallback = nullptr;
    juce::Label* captionLabel;
    juce::uint32* boundColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorChipSelectionSlider)
};
