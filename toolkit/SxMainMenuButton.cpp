/*
 * Builds a menu bar button from a hover highlight and a centred icon, and passes its mouse events
 * on to the toolkit host. Press, release and exit run the base class handling first and then, in
 * momentary mode and while enabled, hand the button itself to the host's controlChanged. isHeld
 * carries the press over to the exit; a release leaves it set, so moving out after a release still
 * reports once.
 */
#include "toolkit/SxMainMenuButton.h"

#include "toolkit/SxImageComponent.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

SxMainMenuButton::SxMainMenuButton (const juce::String& name, const juce::Image& iconImage, const juce::String& tooltip)
    : SxImageButton (juce::String())
{
    const auto hover = SxUiImages::get ("menu.highlight.hover");
    const auto pressed = SxUiImages::get ("menu.highlight.pressed");
    const auto none = juce::Colours::transparentBlack;

    // Half the image's pixel size: a 60 by 40 highlight gives a 30 by 20 button. The icon is
    // centred in these bounds, so the size has to be set first.
    setSize (hover.getWidth() / 2, hover.getHeight() / 2);
    setName (name);
    // At rest nothing of the highlight shows.
    setImages (false, true, true, hover, 0.0f, none, hover, 1.0f, none, pressed, 1.0f, none, 0.0f);
    setTooltip (tooltip);

    icon = new SxImageComponent ({});
    icon->setImage (iconImage);
    icon->setSize (iconImage.getWidth() / 2, iconImage.getHeight() / 2);
    icon->setCentrePosition (getLocalBounds().getCentre());
    icon->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);
}

SxMainMenuButton::~SxMainMenuButton() = default;

void SxMainMenuButton::report()
{
    if (auto* host = SxToolkitHost::getInstance())
        host->controlChanged (this);
}

void SxMainMenuButton::mouseMove (const juce::MouseEvent& e) { juce::Component::mouseMove (e); }
void SxMainMenuButton::mouseEnter (const juce::MouseEvent& e) { SxImageButton::mouseEnter (e); }
void SxMainMenuButton::mouseDrag (const juce::MouseEvent& e) { SxImageButton::mouseDrag (e); }

void SxMainMenuButton::mouseDown (const juce::MouseEvent& e)
{
    // The base handler can run listeners that delete this button, so members are read only after
    // the pointer is checked.
    const juce::Component::SafePointer<SxMainMenuButton> self (this);
    SxImageButton::mouseDown (e);

    if (self == nullptr || ! momentaryMode || ! isEnabled())
        return;

    isHeld = true;
    report();
}

void SxMainMenuButton::mouseUp (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SxMainMenuButton> self (this);
    SxImageButton::mouseUp (e);

    if (self != nullptr && momentaryMode && isEnabled())
        report();
}

void SxMainMenuButton::mouseExit (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SxMainMenuButton> self (this);
    SxImageButton::mouseExit (e);

    if (self == nullptr || ! momentaryMode || ! isHeld || ! isEnabled())
        return;

    isHeld = false;
    report();
}
