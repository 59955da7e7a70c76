/*
 * Assembles a fixed-size busy box from a background image, a status label and an indicator, and
 * forwards start, stop and text calls to them. The child components are created once in the
 * constructor and owned by the base class, so the raw pointers stay usable for the life of the
 * box.
 */
#include "toolkit/SxActivityContainer.h"

#include "toolkit/SxImageComponent.h"
#include "toolkit/SxUiImages.h"

SxActivityContainer::SxActivityContainer() : SxComponent (juce::String())
{
    // The box takes half the image's pixel size, and this must be set before the children are
    // placed relative to it.
    const auto background = SxUiImages::get ("activity.background");
    setSize (background.getWidth() / 2, background.getHeight() / 2);

    // Added first, so it lies behind the label and the indicator.
    auto* backgroundComponent = new SxImageComponent ({});
    backgroundComponent->setImage (background, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (backgroundComponent);
    sx::setBounds (*backgroundComponent, "0, 0, left + parent.width, top + parent.height");

    // Wider than the box and centred on it, so a long status still reads.
    statusLabel = new juce::Label ("SxActivityContainerTitleLabel", {});
    statusLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    statusLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (statusLabel);
    statusLabel->setSize (300, 23);
    statusLabel->setCentreRelative (0.5f, 0.8f);

    indicator = new ActivityIndicator();
    addAndMakeVisible (indicator);
    indicator->setBounds (65, 15, 100, 100);
}

SxActivityContainer::~SxActivityContainer() = default;

void SxActivityContainer::startIndicator() { indicator->start(); }
void SxActivityContainer::stopIndicator() { indicator->stop(); }
void SxActivityContainer::setShowFinishedImage (bool shouldShow) { indicator->setShowFinishedImage (shouldShow); }
void SxActivityContainer::setStatusText (const juce::String& text)
{
    // Listeners of the label are notified of the change as well.
    statusLabel->setText (text, juce::sendNotification);
}
