// The controller's modal bookkeeping, wizard mode, the enabling of its controls and the busy overlay.

#include "app/GenericAppComponent.h"
#include "app/PresetSlot.h"

#include "canvas/GenericAppDocument.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxToolTabController.h"

//==============================================================================
void GenericAppComponent::beginModalPanel (juce::Component* panel, int alertSoundMode)
{
    jassert (panel != nullptr);

    // With a null panel nothing is touched, so the controls are not left disabled with no panel
    // whose end would re-enable them.
    if (panel == nullptr)
        return;

    alertSound = alertSoundMode != 0;
    if (presetOperations != nullptr)
        presetOperations->collapseForOverlay (panel);
    // The arguments take no keyboard focus, attach no callback and leave deletion on dismissal
    // off, so the panel's lifetime stays with whoever made it.
    panel->enterModalState (false, nullptr, false);
    disableControls();
}

void GenericAppComponent::endModalPanel (juce::Component* panel)
{
    // Passing false accepts a panel that is modal but not frontmost. A null or already dismissed
    // panel skips the exit, yet the count below still runs.
    if (panel != nullptr && panel->isCurrentlyModal (false))
        panel->exitModalState (1);

    // Panels can nest: with two open, closing one leaves a count of 1 and the controls stay
    // disabled; closing the second gives 0 and reaches enableControls.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        alertSound = false;
        return;
    }

    alertSound = true;
    enableControls();
}

void GenericAppComponent::beginWizard (juce::Component* wizard)
{
    if (presetOperations != nullptr)
        presetOperations->collapseForOverlay (wizard);
    disableControls();
    alertSound = false;
    wizardActive = true;
    activeWizard = wizard;

    if (usesToolTabBar() && toolTabController != nullptr)
        toolTabController->setToolsAvailable (false);

    // The preset bar's thumbnail list is disabled through the layout's preset slot.
}

void GenericAppComponent::endWizard (juce::Component*)
{
    alertSound = false;
    // Must be cleared before enableControls, which returns early while a wizard is active.
    wizardActive = false;
    activeWizard = nullptr;
    enableControls();

    if (usesToolTabBar() && toolTabController != nullptr)
        toolTabController->setToolsAvailable (true);
}

//==============================================================================
void GenericAppComponent::enableControls()
{
    // Guards every caller: a panel closed during a wizard, or before a working image exists,
    // leaves the controls as they were.
    if (workingImage == nullptr || wizardActive)
        return;

    controlsEnabled = true;
    setControlsEnabled (true);
    menuItemsChanged();
}

void GenericAppComponent::disableControls()
{
    controlsEnabled = false;
    setControlsEnabled (false);
    menuItemsChanged();
}

void GenericAppComponent::setControlsEnabled (bool enabled)
{
    for (auto* button : topBarButtons)
        if (button != nullptr && (enabled || button->getName() != "getPhotoButton"))
            button->setEnabled (enabled);

    if (presetBarComponent != nullptr)
        presetBarComponent->setEnabled (enabled);

    if (toolTabController != nullptr)
        toolTabController->setEnabled (enabled);
}

void GenericAppComponent::endBusyState()
{
    enableControls();
    grabKeyboardFocus();

    // Repeated outside enableControls because that call may have returned early; the preset bar is
    // enabled here regardless.
    if (presetBarComponent != nullptr)
        presetBarComponent->setEnabled (true);

    repaintDocument();
}

//==============================================================================
void GenericAppComponent::showActivityOverlay (const juce::String& text, bool busy, bool show)
{
    if (activityOverlay == nullptr)
        activityOverlay = std::make_unique<SxActivityContainer>();

    // A false show does not take down a visible overlay; hideActivityOverlay does that.
    if (! show || canvas == nullptr)
        return;

    // Added whenever it is not on the canvas yet, so an overlay first made hidden still shows later.
    if (activityOverlay->getParentComponent() != canvas.get())
        canvas->addAndMakeVisible (activityOverlay.get());

    // The position is relative to the parent's size, so the overlay must already be on the canvas.
    activityOverlay->setCentreRelative (0.5f, 0.5f);
    activityOverlay->setStatusText (text);

    if (busy)
    {
        activityOverlay->setShowFinishedImage (false);
        activityOverlay->startIndicator();
    }
    else
    {
        activityOverlay->stopIndicator();
        activityOverlay->setShowFinishedImage (true);
    }
}

void GenericAppComponent::hideActivityOverlay()
{
    if (activityOverlay == nullptr)
        return;

    if (auto* parent = activityOverlay->getParentComponent())
        parent->removeChildComponent (activityOverlay.get());

    // Destroys the overlay, so the next showActivityOverlay builds a fresh one.
    activityOverlay.reset();
}
