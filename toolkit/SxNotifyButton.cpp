#include "toolkit/SxNotifyButton.h"

#include "toolkit/SxUiImages.h"

SxNotifyButton::SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxMainMenuButton (name, icon, tooltip)
{
    badge = new juce::ImageComponent();
    badge->setImage (SxUiImages::get ("menu.badge"), juce::RectanglePlacement::stretchToFit);
    badge->setInterceptsMouseClicks (false, false);
    addChildComponent (badge);
    sx::setBounds (*badge, "parent.width - 16, parent.height - 16, left + 16, top + 16");

    // The badge's own child; it goes when the badge is deleted with the button's children.
    numberLabel = new juce::Label ("numberLabel", "0");
    numberLabel->setFont (juce::Font (13.0f, juce::Font::plain));
    numberLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    numberLabel->setMinimumHorizontalScale (0.65f);
    numberLabel->setInterceptsMouseClicks (false, false);
    numberLabel->setJustificationType (juce::Justification::centred);
    badge->addChildComponent (numberLabel);
    sx::setBounds (*numberLabel, "0,0,left+parent.width, top+parent.height");
}

SxNotifyButton::~SxNotifyButton()
{
    // The label is the badge's child, which a plain image component does not delete.
    delete numberLabel;
}

void SxNotifyButton::setCount (int newCount)
{
    count = juce::jlimit (0, 9, newCount);
    numberLabel->setText (juce::String (count), juce::dontSendNotification);
    badge->setVisible (count > 0);
    numberLabel->setVisible (count > 0);
    repaint();
}
