#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxSliderLookAndFeel;

/** A framework slider that writes a float (and, when set, a byte) of its owner's model on every
    notified change and reads it back only on request. Ranges narrower than 3 show as percent. */
class SxSliderBase : public juce::Slider
{
public:
    explicit SxSliderBase (const juce::String& name);
    ~SxSliderBase() override;

    void setValuePointer (float* pointer) noexcept { valuePointer = pointer; }

    /** Shows the bound values (clamped to the range; a non-finite float as the minimum) without
        writing them back or telling anyone. */
    void updateFromValuePointer();

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    virtual void setSliderEnabled (bool shouldBeEnabled);

    /** True when the range is narrower than 3, so values show multiplied by 100. */
    bool isPercentDisplay() const;

    SxSliderLookAndFeel* sharedLook;
    float* valuePointer = nullptr;
    juce::uint8* byteValuePointer = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSliderBase)
};
