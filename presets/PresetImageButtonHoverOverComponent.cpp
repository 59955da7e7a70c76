/*
 * Builds a fixed-size panel from three stacked children, a background, a picture and a caption,
 * none of which takes mouse clicks.
 */
#include "presets/PresetImageButtonHoverOverComponent.h"

PresetImageButtonHoverOverComponent::PresetImageButtonHoverOverComponent (const juce::Image& image,
                                                                          const juce::String& caption)
{
    setName ("presetHoverOverComponent");
    setColorValue (0x343434ff);
    setSize (300, 300);

    // Added first so that it lies behind the picture and the label.
    auto* background = new SxColorComponent();
    background->setColorValue (0x343434ff);
    background->setOpaque (true);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + parent.width, top + parent.height");

    picture = new juce::ImageComponent ("presetHoverOverImage");
    picture->setImage (image, juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    // The last two values are the right and bottom edges: the picture fills y 22 to 300 and is
    // stretched to 300 x 278.
    sx::setBounds (*picture, "0, 22, parent.width, parent.height");

    label = new juce::Label ("presetHoverOverLabel", caption);
    label->setFont (juce::Font (17.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredTop);
    label->setMinimumHorizontalScale (1.0f);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // Spans x 25 to 275 and y 3 to 48, overlapping the picture's top 26 pixels, so the label must
    // be added after it.
    sx::setBounds (*label, "(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
}

PresetImageButtonHoverOverComponent::~PresetImageButtonHoverOverComponent() = default;
