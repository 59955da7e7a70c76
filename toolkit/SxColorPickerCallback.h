#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a colour picker tells its owner of each colour change. The sender is the picker's swatch. */
class SxColorPickerCallback
{
public:
    virtual void colorChanged (juce::Component* sender, juce::uint32 packedColour) {}

protected:
    // Implementers are never deleted through this interface.
    ~SxColorPickerCallback() = default;
};
