/*
 * Ties the window's wizard mode to the panel: showPanel() enters it, and slideOut() or, failing
 * that, the destructor leaves it. The flag inWizardMode records whether an end is still owed.
 */
#include "panels/PuzzleSlideInComponent.h"

#include "layers/LayerAppServices.h"

namespace
{
constexpr int dismissedTimer = 200;
} // namespace

PuzzleSlideInComponent::~PuzzleSlideInComponent()
{
    // Deleted without sliding out (its column went away): the window must not stay in wizard mode.
    if (inWizardMode)
        if (auto* services = getLayerAppServices())
            services->endWizard (nullptr);
}

void PuzzleSlideInComponent::showPanel (const juce::String& title, juce::Component* content)
{
    buildAndSlideIn (title, content, "Close", false);
    inWizardMode = true;
    if (auto* services = getLayerAppServices())
        services->beginWizard (this);
}

void PuzzleSlideInComponent::closePanel()
{
    // The callback may delete this slide-in. The pointer then reads null and slideOut() is
    // skipped.
    juce::Component::SafePointer<juce::Component> self (this);
    if (callback != nullptr)
        callback->slideInClosed (this);
    if (self != nullptr)
        slideOut();
}

void PuzzleSlideInComponent::slideOut()
{
    SxSlideInComponent::slideOut (dismissedTimer, 1000);
    if (inWizardMode)
    {
        // Cleared before the call, so that the later destructor does not end wizard mode again.
        inWizardMode = false;
        if (auto* services = getLayerAppServices())
            services->endWizard (nullptr);
    }
}

void PuzzleSlideInComponent::modalClickOutside() { slideOut(); }
