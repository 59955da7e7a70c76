/*
 * Overlays a button with its caption as a child label. Clicks pass through the label to the
 * button, and the label joins the button before its bounds are set relative to that parent.
 */
#include "toolkit/SxButtonCaption.h"

#include "toolkit/SxComponent.h"

juce::Label* addButtonCaptionLabel (juce::Component& button, const juce::String& caption)
{
    if (caption.isEmpty())
        return nullptr;

    auto* label = new juce::Label (button.getName() + "label", caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    button.addAndMakeVisible (label);
    sx::setBounds (*label, "0, 0, left + parent.width, top + parent.height");
    return label;
}
