/*
 * Arranges a caption and the inherited slider according to the layout style. The constructor sets
 * the row's height once; setLayoutStyle may be called again to move the parts, but it leaves the
 * row's own bounds alone.
 */
#include "toolkit/SxLabelSlider.h"

#include "toolkit/SxLabel.h"
#include "toolkit/SxRowCaptions.h"

SxLabelSlider::SxLabelSlider (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                              int style)
    : SxSlider (name, bubbleParent), layoutStyle (style)
{
    setBounds (layoutStyle == 1 ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44");
    captionLabel = sx::makeSliderCaption (*this, "SxLabelSliderLabel", caption, juce::Justification::left, 190);
    setLayoutStyle (layoutStyle);
}

void SxLabelSlider::setLayoutStyle (int style)
{
    layoutStyle = style;
    // Style 0 puts the caption at y = 0, style 1 at y = 5.
    captionLabel->setTopLeftPosition (0, style * 5);

    if (style == 1)
        sx::setBounds (*slider,
                       juce::String (captionLabel->getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        sx::setBounds (*slider, "5, 10, left + parent.width - 5, top + 34");
}
