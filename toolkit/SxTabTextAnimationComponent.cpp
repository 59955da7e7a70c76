/*
 * Shows a short message in a bubble image placed straight into the host's main component, with one
 * animator and two timers running its life. The text has to be set before positionAbove, which
 * measures the bubble's width from it. From show on, each timer starts the next step until the
 * last one deletes the object, so it must be created with new.
 */
#include "toolkit/SxTabTextAnimationComponent.h"

#include "toolkit/SxFadeIn.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

namespace
{
juce::Component* getMainComponent()
{
    auto* host = SxToolkitHost::getInstance();
    return host != nullptr ? host->getMainComponent() : nullptr;
}
} // namespace

SxTabTextAnimationComponent::SxTabTextAnimationComponent() : SxComponent (juce::String())
{
    auto* b = new SxImageComponent ({});
    b->setSize (150, 20);
    b->setImage (SxUiImages::get ("tab.bubble"), juce::RectanglePlacement::stretchToFit);
    b->setAlpha (0.0f);
    b->setInterceptsMouseClicks (false, false);
    bubble = b;

    label = new SxLabel ("SxTabControllerMessageLabel", {});
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    b->addAndMakeVisible (label);
    label->setSize (190, 40);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);

    if (auto* main = getMainComponent())
        main->addAndMakeVisible (b);
}

SxTabTextAnimationComponent::~SxTabTextAnimationComponent()
{
    stopTimer (fadeOutTimer);
    stopTimer (deleteTimer);
    animator.cancelAllAnimations (false);

    // The label is the bubble's child; a plain image component does not delete its children.
    if (auto* b = bubble.getComponent())
    {
        delete label;
        delete b;
    }
}

void SxTabTextAnimationComponent::setMessage (const juce::String& text)
{
    label->setText (text, juce::dontSendNotification);
}

void SxTabTextAnimationComponent::positionAbove (juce::Component* component, int dy)
{
    auto* main = getMainComponent();
    auto* b = bubble.getComponent();

    if (component == nullptr || main == nullptr || b == nullptr)
        return;

    const auto area = main->getLocalArea (component->getParentComponent(), component->getBounds());
    const int width = label->getTextWidth() + 30;
    // Centres the bubble, pulls it left by any overhang on the right, and clamps to 0 last so that
    // the left edge wins when the bubble is too wide. With a main width of 800, a centre of 780
    // and a width of 130, x goes from 715 by -45 to 670.
    int x = area.getCentreX() - width / 2;
    x += juce::jmin (main->getWidth() - x - width, 0);
    x = juce::jmax (x, 0);
    const int y = area.getY() + dy - b->getHeight() - 4;

    b->setBounds (x, y, width, b->getHeight());
    label->setCentreRelative (0.5f, 0.5f);
}

void SxTabTextAnimationComponent::show (int ms)
{
    animator.cancelAllAnimations (false);
    // A delete still pending from an earlier show would otherwise remove the bubble while it is
    // visible again.
    stopTimer (fadeOutTimer);
    stopTimer (deleteTimer);
    isFadingOut = false;
    fadeIn (animator, bubble.getComponent(), ms, true);
    startTimer (fadeOutTimer, ms + displayTime);
}

void SxTabTextAnimationComponent::fadeOut (int ms)
{
    isFadingOut = true;
    animator.fadeOut (bubble.getComponent(), ms);
    // The extra 50 ms let the fade finish first: show (200) with the default display time starts
    // fading at 1200 ms and deletes at about 1550 ms.
    startTimer (deleteTimer, ms + 50);
}

void SxTabTextAnimationComponent::timerCallback (int timerID)
{
    if (timerID == fadeOutTimer)
    {
        stopTimer (fadeOutTimer);
        fadeOut (300);
    }
    else if (timerID == deleteTimer)
    {
        stopTimer (deleteTimer);
        isFadingOut = false;
        // No member may be touched after this.
        delete this;
    }
}
