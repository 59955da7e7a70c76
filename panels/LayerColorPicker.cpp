#include "panels/LayerColorPicker.h"

#include <utility>

LayerColorPicker::LayerColorPicker (const juce::String& name)
    : SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, false)
{
    // The base reports live changes; these pickers report only the closing one.
    reportOnClose = true;
    SxColorPicker::setColorValue (0xFFFFFFFFu);
}

void LayerColorPicker::updateFromModel()
{
    SxColorPicker::updateFromModel();
    if (boundBytes != nullptr)
        setColorValue (*boundBytes);
}

void LayerColorPicker::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Each report makes the layer push an undo state and render: a drag across the selector would
    // flood the history, so the live change only writes the field.
    auto* owner = std::exchange (callback, nullptr);
    SxColorPicker::changeListenerCallback (source);
    callback = owner;

    if (boundBytes != nullptr)
        *boundBytes = getColorValue();
}

void LayerColorPicker::setColorValue (SxColourBytes colour) { SxColorPicker::setColorValue (colour.toPixel()); }

SxColourBytes LayerColorPicker::getColorValue() const
{
    return SxColourBytes::fromPixel (SxColorPicker::getColorValue());
}
