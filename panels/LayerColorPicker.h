#pragma once

#include "layers/LayerColorValueTarget.h"
#include "toolkit/SxColorPicker.h"

/** A layer panel's colour swatch bound to a colour field of the layer (bytes or a packed word). Moving
    the selector writes the field at once but tells nobody; closing the call-out reports once, so one
    opening is one undo state for the layer. */
class LayerColorPicker : public SxColorPicker, public LayerColorValueTarget
{
public:
    /** White swatch and frame, no flags, showing opaque white until bound. */
    explicit LayerColorPicker (const juce::String& name);

    /** Binds the byte field (none unbinds); the packed SxColorPicker::boundColour is then left alone. */
    void bindColour (SxColourBytes* field) noexcept { boundBytes = field; }

    void updateFromModel() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void setColorValue (SxColourBytes colour) override;
    SxColourBytes getColorValue() const override;

    SxColourBytes* boundBytes = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerColorPicker)
};
