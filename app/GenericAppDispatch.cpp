// Control dispatch: every button, checkbox and pop-up panel that reports to the controller, the
// plug-in quit alert's answers, the original-photo comparison, the effect panel's slide and the
// preferences sheet.

#include "app/GenericAppComponent.h"
#include "app/CallbackFileChooserStart.h"
#include "app/GenericAppDispatchParts.h"
#include "app/ProcessEnd.h"

#include "canvas/GenericAppDocument.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPreferenceComponent.h"

#include <functional>
#include <map>

namespace keys = SxSettingsKeys;

namespace
{
// Ids passed to startTimer by the slide methods below. The two panel timers get the slide's own
// duration as their delay, so they fall due about when the panel stops.
constexpr int closeEffectPanelTimer = 100;
constexpr int openEffectPanelTimer = 101;
constexpr int preferencesCloseTimer = 601;

// Used both as the animation length and as the timer delay. If the two were given different
// values, the timer's work would come before the panel has arrived or well after it.
constexpr int effectPanelSlideMs = 150;
constexpr int preferencesSlideMs = 300;

// In a parent 1000 wide this gives left 711, top 33, right 752 and bottom 63: a 41 by 30 button
// placed 289 from the right edge.
const juce::String arrowRightBounds = "parent.width - 256 - 33, 33, left + 41, top + 30";
// In the same parent this runs from 965 to 1006, so the last 6 pixels lie beyond the right edge.
const juce::String leftArrowBounds = "parent.width - 35, 33, left + 41, top + 30";

/** Moves the panel by its own width (direction 1 out to the right, -1 in) with the preset bar linked;
    false, and nothing moves, while it is already moving. */
bool slideEffectPanel (EaseComponentAnimatorLinkedBottomToTopComponent& animator, juce::Component* panel,
                       juce::Component* linkedBar, int direction, int easingType)
{
    // The callers act on this false by returning at once, so arrows, timers and the stored setting
    // stay in step with a slide that really started.
    if (panel == nullptr || animator.isAnimating (panel))
        return false;

    // A positioner left in place could work the bounds out again from its expression and pull the
    // panel off its animated path.
    panel->setPositioner (nullptr);
    // The target is relative to where the panel stands now. At x 744 and 256 wide, direction 1
    // ends at 1000 and -1 then brings it back to 744, so hides and shows must alternate.
    const auto from = panel->getBounds();
    animator.animateComponentWithLinked (panel, from.withX (from.getX() + direction * from.getWidth()),
                                         effectPanelSlideMs, false, easingType, 1.0f, 0.5, 0.5, linkedBar);
    return true;
}

/** Written on every hide and show, and saved at once; nothing reads it back. */
void storeEffectPanelOpened (SettingsFile* settings, bool opened)
{
    if (settings == nullptr)
        return;

    keys::effectControlComponentOpened.write (*settings, opened);
    settings->saveIfNeeded();
}
} // namespace

//==============================================================================
GenericAppComponent::DispatchParts::~DispatchParts()
{
    // The call-out only shows the panel; it goes first.
    cropCallOut.reset();
    cropPanel.reset();

    // The safe pointer turns null when the box has deleted itself, so this deletes only one that
    // is still open.
    if (auto* box = aboutBox.getComponent())
        delete box;
}

// Deleting needs the complete DispatchParts type, which this file gets from
// GenericAppDispatchParts.h.
void GenericAppComponent::DispatchPartsDeleter::operator() (DispatchParts* parts) const { delete parts; }

// Creates the parts on first use. Code that only asks whether something is open tests
// dispatchParts for null instead, so a query does not create them.
GenericAppComponent::DispatchParts& GenericAppComponent::getDispatchParts()
{
    if (dispatchParts == nullptr)
        dispatchParts.reset (new DispatchParts());

    return *dispatchParts;
}

//==============================================================================
void GenericAppComponent::controlChanged (juce::Component* sender)
{
    if (sender == nullptr)
        return;

    const auto name = sender->getName();

    // Senders told apart by identity first: the crop button, the crop panel's apply button, the call-out.
    if (sender == findLayoutWidget ("cropButton") && name == "cropButton")
    {
        startCrop();
        return;
    }

    // Until the parts exist there is no crop panel or call-out the sender could be.
    if (dispatchParts != nullptr)
    {
        // applyCrop takes this pointer and leaves null, so a second click on the apply button
        // before the call-out closes is not matched here.
        auto* panel = dispatchParts->activeCropPanel;

        if (panel != nullptr && sender == panel->getApplyButton())
        {
            applyCrop();
            return;
        }

        if (sender == dispatchParts->cropCallOut.get() && sender != nullptr)
        {
            // This deletes the call-out, which is the sender itself, so the return must follow
            // before anything touches sender again.
            cropDismissed();
            return;
        }
    }

    using Action = std::function<void()>;
    // Built anew on each call, which lets the handlers capture this call's sender by reference;
    // they run before the function returns and are not kept.
    const std::map<juce::String, Action> actions {
        { "randomizeEffectButton",
          [&]
          {
              if (auto* button = dynamic_cast<juce::Button*> (sender); button != nullptr && presetOperations != nullptr)
                  presetOperations->buttonClicked (button);
          } },
        { "getPhotoButton", [this] { (new CallbackFileChooserStart (this))->post(); } },
        { "arrowRightButton", [this] { hideEffectPanel(); } },
        { "leftArrowButton", [this] { showEffectPanel(); } },
        { "cancelPreferenceButton", [this] { closePreferences(); } },
        { "savePreferenceDoneButton", [this] { closePreferences(); } },
        { "savePhotoButton", [this] { savePhoto(); } },
        { "renderingModeCheckbox",
          [this]
          {
              if (appSettings == nullptr)
                  return;

              // The stored setting decides, not the checkbox's own state. If it was true, false is
              // written, the render button is hidden and the image is rendered at once; if it was
              // false, true is written, the button appears and nothing is rendered.
              const bool wasManual = keys::manualRedraw.read (*appSettings);
              keys::manualRedraw.write (*appSettings, ! wasManual);
              appSettings->saveIfNeeded();

              if (auto* render = findLayoutWidget ("renderButton"))
                  render->setVisible (! wasManual);

              if (wasManual)
                  showRenderedImage();
          } },
        { "renderButton", [this] { showRenderedImage(); } },
        { "originalButton",
          [&]
          {
              auto* button = dynamic_cast<juce::Button*> (sender);

              // The held state picks the image: a report while the button is down shows the
              // working image, one after its release renders again.
              if (button != nullptr && originalImage != nullptr &&
                  (originalImage->getWidth() != 0 || originalImage->getHeight() != 0))
                  showOriginal (button->isDown());
          } },
        { "newRecipeButton",
          [this]
          {
              hideRandomizeHintGlows();
              newRecipe();
          } },
        { "randomizeSpecialButton",
          [this]
          {
              hideRandomizeHintGlows();
              randomizeSpecial();
          } },
        { "randomizeButton",
          [this]
          {
              hideRandomizeHintGlows();
              randomizePreset();
          } },
        { "undoButton", [this] { undo(); } },
        { "redoButton", [this] { redo(); } },
        { "infoButton",
          [this]
          {
              if (hasProductTips())
                  showProductTips();
              else
                  showProductInfo();
          } },
        { "newsButton",
          [&]
          {
              if (onlineControllers != nullptr)
                  onlineControllers->newsControlChanged (sender);
          } },
        { "productsButton", [this] { showMakerProducts(); } },
    };

    // The handler may delete the sender (a call-out, an alert): only the name read at entry is used after.
    if (const auto found = actions.find (name); found != actions.end())
        found->second();

    // Also reached after a handler from the map has run. The names tested there are not in the
    // map, so no click is handled twice.
    pluginAlertAnswered (sender, name);
}

// The sender may already be deleted here, so it is only compared by address and never
// dereferenced.
void GenericAppComponent::pluginAlertAnswered (juce::Component* sender, const juce::String& name)
{
    // Cancel: the quit is off, so call-outs close and report again (their close waits while a quit runs).
    if (name == "pluginQuitAlert" && (sender == pluginQuitAlert.getComponent() || pluginQuitAlert == nullptr))
    {
        quitRequested = false;
        return;
    }

    // The alert's apply and quit buttons count only under this condition, while the cancel above
    // is accepted without it.
    if (! isHost (1))
        return;

    if (name == "pluginQuitAlertApplyButton")
        savePhoto();
    else if (name == "pluginQuitAlertQuitButton")
        endProcess (0);
}

//==============================================================================
void GenericAppComponent::showOriginal (bool on)
{
    if (on)
    {
        if (canvas != nullptr)
            canvas->setImage (workingImage);
    }
    else
    {
        showRenderedImage();
    }

    // Set last, so showRenderedImage above still runs with the previous value.
    showingOriginal = on;
}

//==============================================================================
void GenericAppComponent::hideEffectPanel()
{
    if (! slideEffectPanel (linkedAnimator, effectControlComponent, presetBarComponent, 1, 0))
        return;

    if (auto* arrow = arrowRightButton)
    {
        linkedAnimator.fadeOut (arrow, effectPanelSlideMs);
        sx::setBounds (*arrow, arrowRightBounds);
        // Disabled at once, so the arrow takes no clicks while it fades.
        arrow->setEnabled (false);
    }

    startTimer (closeEffectPanelTimer, effectPanelSlideMs);
    storeEffectPanelOpened (appSettings.get(), false);
}

void GenericAppComponent::showEffectPanel()
{
    if (! slideEffectPanel (linkedAnimator, effectControlComponent, presetBarComponent, -1, 1))
        return;

    storeEffectPanelOpened (appSettings.get(), true);

    if (auto* arrow = arrowRightButton)
        sx::setBounds (*arrow, arrowRightBounds);

    startTimer (openEffectPanelTimer, effectPanelSlideMs);

    // Undoes the disabling done by hideEffectPanel.
    if (auto* arrow = arrowRightButton)
        arrow->setEnabled (true);

    if (auto* arrow = leftArrowButton)
    {
        // Transparent and disabled, the left arrow can be neither seen nor pressed while the panel
        // is open, yet it already has its place.
        arrow->setAlpha (0.0f);
        arrow->setEnabled (false);
        sx::setBounds (*arrow, leftArrowBounds);
    }
}

//==============================================================================
juce::Component* GenericAppComponent::getPreferencesPanel() const noexcept
{
    // Null as soon as the sheet starts to slide out, although it is still on screen then.
    return dispatchParts != nullptr ? dispatchParts->preferencesPanel.get() : nullptr;
}

void GenericAppComponent::showPreferences()
{
    auto& parts = getDispatchParts();

    // One sheet at a time; a second command while it shows or slides out does nothing.
    if (parts.preferencesPanel != nullptr || pendingPreferencesPanel != nullptr)
        return;

    auto* panel = new SxPreferenceComponent();
    parts.preferencesPanel.reset (panel);
    panel->setName ("preferenceDialog");
    addAndMakeVisible (panel, -1);
    // Its own width takes part in the expression: it has its size before the expression is applied.
    panel->setSize (450, 235);
    // In a parent 1000 wide the sheet spans 275 to 725, and -236 to -1 vertically, just above the
    // visible area.
    sx::setBounds (*panel, "(parent.width / 2) - (width / 2), -236, left+450, top+235");
    panel->setPositioner (nullptr);

    // The top goes from -236 to -236 + 235 - 25 = -26, so the sheet's upper 26 pixels stay hidden
    // and its bottom edge rests at 209.
    const auto from = panel->getBounds();
    animator.animateComponent (panel, from.withY (from.getY() + from.getHeight() - 25), preferencesSlideMs, false, 10,
                               1.0f, 0.5, 0.5);
    beginModalPanel (panel, 1);
}

void GenericAppComponent::closePreferences()
{
    // Cancel and Done both come here; once the sheet has been handed over for deletion, another
    // press finds nothing to close.
    if (dispatchParts == nullptr || dispatchParts->preferencesPanel == nullptr)
        return;

    auto* panel = dispatchParts->preferencesPanel.get();

    // A press while the sheet is still sliding in is ignored; it stays owned here and can be
    // closed once it has stopped.
    if (animator.isAnimating (panel))
        return;

    panel->setPositioner (nullptr);
    // From a top of -26 this ends at -26 - 235 - 47 = -308, which puts the bottom edge at -73,
    // fully out of view.
    const auto from = panel->getBounds();
    animator.animateComponent (panel, from.withY (from.getY() - from.getHeight() - 47), preferencesSlideMs, false, 9,
                               1.0f, 0.5, 0.5);

    // Timer 601 ends its modal state and deletes it.
    pendingPreferencesPanel = dispatchParts->preferencesPanel.release();
    // Must follow the release above: until the pending sheet is gone, showPreferences refuses to
    // open another.
    startTimer (preferencesCloseTimer, preferencesSlideMs);
}
