/*
 * Changes a tab's look by exchanging the images of its ImageButton. setUpImages has to come first,
 * because the unselected look is rebuilt from the images it keeps.
 */
#include "toolkit/SxTabSegmentButton.h"

namespace
{
const juce::Colour noOverlay = juce::Colours::transparentBlack;
}

SxTabSegmentButton::SxTabSegmentButton (const juce::String& name) : juce::ImageButton (name) {}

SxTabSegmentButton::~SxTabSegmentButton() = default;

void SxTabSegmentButton::setUpImages (const juce::Image& normal, const juce::Image& pressed,
                                      const juce::Image& selected, float normalOpacity)
{
    // setImages is told not to resize the button, so the size is set here: a 64 by 40 image gives
    // a 32 by 20 tab.
    setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    // normalOpacity affects this first look; showUnselectedImages later shows the normal image at
    // full opacity.
    setImages (false, true, true, normal, normalOpacity, noOverlay, normal, 1.0f, noOverlay, pressed, 1.0f, noOverlay,
               0.0f);
    normalImage = normal;
    pressedImage = pressed;
    selectedImage = selected;
}

void SxTabSegmentButton::showSingleImage (const juce::Image& image)
{
    setImages (false, true, true, image, 1.0f, noOverlay, image, 1.0f, noOverlay, image, 1.0f, noOverlay, 0.0f);
}

void SxTabSegmentButton::showUnselectedImages()
{
    setImages (false, true, true, normalImage, 1.0f, noOverlay, normalImage, 1.0f, noOverlay, pressedImage, 1.0f,
               noOverlay, 0.0f);
}
