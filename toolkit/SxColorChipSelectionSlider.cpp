/*
 * Puts a colour swatch beside a slider and refreshes both from the model. A pick travels from the
 * picker to colorChanged, which writes boundColour, tells changeCallback and then reloads the
 * controls through updateFromModel. Either pointer may be null, and that step is then skipped.
 */
#include "toolkit/SxColorChipSelectionSlider.h"

#include "toolkit/SxRowCaptions.h"

SxColorChipSelectionSlider::SxColorChipSelectionSlider (const juce::String& name, juce::Component* bubbleParent,
                                                        const juce::String& caption, juce::uint32* colourPointer,
                                                        bool panelMode, bool compact)
    : SxSlider (name, bubbleParent), boundColour (colourPointer)
{
    setBounds ("0, 0, left + parent.width, top + 44");

    captionLabel = sx::makeColourRowCaption (*this, "SxLabelSliderLabel", caption, juce::Justification::left);
    captionLabel->setBounds (0, compact ? 5 : 0, 190, 23);

    // At width 190 the picker starts at 145, and the slider ends at 140, or at 130 when compact.
    sx::setBounds (*slider, compact ? "60, 0, parent.width - 5 - 55, top + 34"
                                    : "5, 10, left + parent.width - 5 - 50, top + 34");

    picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, panelMode);
    addAndMakeVisible (picker);
    sx::setBounds (*picker, compact ? "parent.width - 1 - 44, 6, left + 44, top + 23"
                                    : "parent.width - 1 - 44, 16, left + 44, top + 23");
    picker->callback = this;
    picker->setColorValue (0xface87ffu);
}

// Keeps the picker from reporting into this object while it is being destroyed.
SxColorChipSelectionSlider::~SxColorChipSelectionSlider() { picker->callback = nullptr; }

void SxColorChipSelectionSlider::updateFromModel()
{
    SxSlider::updateFromModel();

    if (boundColour != nullptr)
        picker->setColorValue (*boundColour);

    picker->repaint();
}

void SxColorChipSelectionSlider::colorChanged (juce::Component*, juce::uint32 packedColour)
{
    if (boundColour != nullptr)
        *boundColour = packedColour;

    // The owner may delete this slider in its callback, so the refresh needs the check.
    juce::Component::SafePointer<juce::Component> self (this);

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);

    if (self != nullptr)
        updateFromModel();
}
