/*
 * Ties a colour swatch to a packed colour in the owner's model through a raw pointer. A refresh
 * copies the model into the swatch; a pick travels the other way, through colorChanged, which
 * writes the model, tells the owner and then refreshes the row. With a null pointer picks are
 * ignored; otherwise the colour must outlive the row's use of it.
 */
#include "toolkit/SxLabelColorPicker.h"

#include "toolkit/SxRowCaptions.h"

SxLabelColorPicker::SxLabelColorPicker (const juce::String& name, const juce::String& caption,
                                        juce::uint32* colourPointer, bool large, bool panelMode)
    : SxComponent (name), boundColour (colourPointer)
{
    setBounds (large ? "0, 0, left + parent.width, top + 60" : "0, 0, left + parent.width, top + 35");

    captionLabel = sx::makeColourRowCaption (*this, "SxLabelColorPickerLabel", caption, juce::Justification::right);
    sx::setBounds (*captionLabel, large ? "parent.width - 50 - 10 - 150, (parent.height / 2) - 5, left + 150, top + 23"
                                        : "parent.width - (23  - 1) - 5 - 190, 0, left + 190, top + 23");

    picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, panelMode);
    addAndMakeVisible (picker);
    sx::setBounds (*picker, large ? "parent.width - 50 - 1, 10, left + 50, top + 50"
                                  : "parent.width - 23 - 1, 0, left + 23, top + 23");
    picker->callback = this;

    if (boundColour != nullptr)
        picker->setColorValue (*boundColour);
}

// Uses the picker, so it must still exist when the row is destroyed.
SxLabelColorPicker::~SxLabelColorPicker() { picker->callback = nullptr; }

void SxLabelColorPicker::updateFromModel()
{
    if (boundColour != nullptr)
        picker->setColorValue (*boundColour);

    picker->repaint();
}

void SxLabelColorPicker::colorChanged (juce::Component*, juce::uint32 packedColour)
{
    if (boundColour == nullptr || *boundColour == packedColour)
        return;

    *boundColour = packedColour;
    // The owner may delete this row inside the callback, so no member is touched afterwards until
    // this pointer has been checked.
    juce::Component::SafePointer<juce::Component> self (this);

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);

    if (self != nullptr)
        updateFromModel();
}

void SxLabelColorPicker::buttonClicked (juce::Button*)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}
