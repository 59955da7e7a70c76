#pragma once

#include "toolkit/SxColorPicker.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

/** A caption and a swatch bound to a packed model colour; tells its owner only of real changes. */
class SxLabelColorPicker : public SxComponent, public juce::Button::Listener, public SxColorPickerCallback
{
public:
    SxLabelColorPicker (const juce::String& name, const juce::String& caption, juce::uint32* boundColour, bool large,
                        bool panelMode);
    ~SxLabelColorPicker() override;

    void updateFromModel() override;
    void colorChanged (juce::Component* sender, juce::uint32 packedColour) override;

    /** Tells changeCallback with the row; the row listens to no button. */
    void buttonClicked (juce::Button*) override;

    juce::Label* captionLabel;
    SxColorPicker* picker;
    SxControlChangedCallback* changeCallback = nullptr;
    juce::uint32* boundColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelColorPicker)
};
