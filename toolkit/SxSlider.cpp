/*
 * Wraps an SxSliderBase child, configures it once in the constructor and passes binding, refresh
 * and enabling on to it; the child does the reading and writing of the model.
 */
#include "toolkit/SxSlider.h"

#include "toolkit/SxToolkitHost.h"

SxSlider::SxSlider (const juce::String& name, juce::Component* bubbleParent) : SxComponent (juce::String())
{
    setName (name);

    slider = new SxSliderBase (name);
    addAndMakeVisible (slider);
    slider->setSize (getWidth(), getHeight());
    sx::setBounds (*slider, "0, 0, left + parent.width - 5, top + 20");

    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    // A neutral starting position, set silently; updateFromModel replaces it once a pointer is
    // bound.
    slider->setValue (0.5, juce::dontSendNotification);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (bubbleParent == nullptr)
        if (auto* host = SxToolkitHost::getInstance())
            bubbleParent = host->getMainComponent();

    slider->setPopupDisplayEnabled (true, false, bubbleParent);
    // The child writes its bound value from the same notification, so the model too keeps its old
    // value during a drag and changes after the release.
    slider->setChangeNotificationOnlyOnRelease (true);
    slider->addListener (this);
}

SxSlider::~SxSlider() { slider->removeListener (this); }

void SxSlider::setValuePointer (float* pointer) { slider->setValuePointer (pointer); }
void SxSlider::updateFromModel() { slider->updateFromValuePointer(); }
void SxSlider::addSliderListener (juce::Slider::Listener* listener) { slider->addListener (listener); }
void SxSlider::setSliderEnabled (bool shouldBeEnabled) { slider->setSliderEnabled (shouldBeEnabled); }
