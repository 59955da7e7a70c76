// The controller's deferred steps: one numbered, one-shot timer id per step, and the pending-preset
// loader behind timer 300.

#include "app/GenericAppComponent.h"

#include "app/SettingsContainer.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxComponent.h"

namespace
{
constexpr int closeEffectPanelTimer = 100;
constexpr int openEffectPanelTimer = 101;
constexpr int pendingPresetTimer = 300;
constexpr int randomStyleTimer = 301;
constexpr int defaultStyleTimer = 302;
constexpr int photosSettingsTimer = 304;
constexpr int namingDialogTimer = 400;
constexpr int presetBarRebuildTimer = 500;
constexpr int savePresetDialogTimer = 512;
constexpr int saveLayerPresetDialogTimer = 513;
constexpr int preferencesCloseTimer = 601;
constexpr int savePhotoTimer = 3000;
constexpr int presetPreviewTimer = 3005;
constexpr int defaultSettingsNoticeTimer = 4001;
constexpr int fitCanvasTimer = 8200;
constexpr int hostImageTimer = 8300;
constexpr int randomizeHintTimer = 8400;
constexpr int canvasFocusTimer = 9000;

constexpr int previewRefreshDelayMs = 2000;
} // namespace

//==============================================================================
void GenericAppComponent::timerCallback (int timerID)
{
    // Each timer repeats until it is stopped, so a step that leaves with break relies on the
    // stopTimer after the switch to make it one-shot. A step that returns early has to stop or
    // restart its own timer first.
    switch (timerID)
    {
        case closeEffectPanelTimer:
            closeEffectPanelStep();
            break;

        case openEffectPanelTimer:
            openEffectPanelStep();
            break;

        case pendingPresetTimer:
            loadPendingPreset();
            break;

        case randomStyleTimer:
            applyRandomStyle();
            break;

        case defaultStyleTimer:
            // The default style and a pending preset exclude each other: whichever timer fires
            // first stops both, and loadPendingPreset does the same from its side.
            stopTimer (pendingPresetTimer);
            stopTimer (defaultStyleTimer);

            // Both timers are already stopped here, so returning leaves nothing running. A default
            // style that meets a render is dropped, whereas a pending preset is kept for later.
            if (isRendering())
                return;

            selectStyle (0, true);
            pushUndoState();
            // The preview step is put off by 2000 ms and may wait longer, since it checks for
            // itself whether a render is still running.
            startTimer (presetPreviewTimer, previewRefreshDelayMs);
            break;

        case photosSettingsTimer:
            presetChosen (photosSettingsPath);
            break;

        case namingDialogTimer:
            // The dialog may have been deleted between the start of the timer and this call;
            // getComponent then gives null and the step does nothing.
            if (auto* dialog = namingDialog.getComponent())
                sx::setBounds (*dialog, "(parent.width / 2) - (width / 2), 5, left+600, top+200");
            break;

        case presetBarRebuildTimer:
            if (presetOperations != nullptr)
                presetOperations->buildPanel();
            break;

        case savePresetDialogTimer:
            showSavePresetDialog();
            break;

        case saveLayerPresetDialogTimer:
            showSaveLayerPresetDialog();
            break;

        case preferencesCloseTimer:
            closePreferencesStep();
            break;

        case savePhotoTimer:
            savePhoto();
            break;

        case presetPreviewTimer:
            if (previewsEnabled())
            {
                if (workingImage == nullptr || ! controlsEnabled || isRendering())
                {
                    // Waits for a quieter moment; the one step of the table that comes back by itself.
                    stopTimer (presetPreviewTimer);
                    // Polls every 100 ms until there is an image, the controls are enabled and no
                    // render runs. The return matters: break would reach the final stopTimer and
                    // cancel the timer just restarted.
                    startTimer (presetPreviewTimer, 100);
                    return;
                }

                startPresetPreviewThread();
            }
            break;

        case defaultSettingsNoticeTimer:
            messageBoxes->show (juce::MessageBoxOptions()
                                    .withIconType (juce::MessageBoxIconType::InfoIcon)
                                    .withTitle ("Default Settings")
                                    .withMessage ("Your current layers and effects have been saved as a default "
                                                  "setting. The next time you open an image these settings will be "
                                                  "applied automatically")
                                    .withButton ("OK")
                                    .withAssociatedComponent (this),
                                {});
            break;

        case fitCanvasTimer:
            if (canvas != nullptr)
                canvas->fitToView (false);
            break;

        case hostImageTimer:
            stopTimer (hostImageTimer);
            reloadHostImage();
            break;

        case randomizeHintTimer:
            stopTimer (randomizeHintTimer);
            showRandomizeHintGlow();
            break;

        case canvasFocusTimer:
            if (canvas != nullptr)
                canvas->grabKeyboardFocus();
            break;

        default:
            break;
    }

    // Stopping a timer that is not running does nothing, so steps that stopped their own may still
    // pass here. A step that restarts its own id must return before this line.
    stopTimer (timerID);
}

//==============================================================================
void GenericAppComponent::closeEffectPanelStep()
{
    // The left edge sits on the parent's right edge, which puts the panel just out of view. In a
    // parent 1200 wide it spans 1200 to 1456; openEffectPanelStep moves it to 944 to 1200.
    if (effectControlComponent != nullptr)
        sx::setBounds (*effectControlComponent, "parent.width, topBar.height, left + 256, presetControlComponent.top");

    if (effectPanelToggleButton != nullptr)
    {
        animator.fadeIn (effectPanelToggleButton, 300);
        effectPanelToggleButton->setEnabled (true);
        // With a parent 1200 wide the button spans 1165 to 1206, so its last 6 pixels lie beyond
        // the right edge.
        sx::setBounds (*effectPanelToggleButton, "parent.width - 35, 33, left + 41, top + 30");
    }
}

void GenericAppComponent::openEffectPanelStep()
{
    if (effectControlComponent != nullptr)
        sx::setBounds (*effectControlComponent,
                       "parent.width - 256, topBar.height, left + 256, presetControlComponent.top");

    // The arrow that hides the panel again shows as the other one does after a hide.
    if (arrowRightButton != nullptr)
        animator.fadeIn (arrowRightButton, 300);
}

void GenericAppComponent::closePreferencesStep()
{
    // The pointer is taken and the member cleared before the teardown, so a second call finds
    // nothing to close. It is also null when the panel was deleted elsewhere in the meantime.
    auto* panel = pendingPreferencesPanel.getComponent();
    pendingPreferencesPanel = nullptr;

    if (panel == nullptr)
        return;

    // Has to come before the delete, because it is given the panel itself.
    endModalPanel (panel);

    // A toolkit panel deletes its own children, some of them in an order of its own (a button's
    // caption first): deleting them from outside first would leave it freeing them twice.
    if (dynamic_cast<SxComponent*> (panel) == nullptr)
        panel->deleteAllChildren();

    delete panel;
}

void GenericAppComponent::refreshLayersFromModel()
{
    if (layerController == nullptr)
        return;

    // The list is updated first so that the scroll works on the new selection and not on outdated
    // rows.
    layerController->updateFromModel();
    layerController->scrollToSelectedItem();
}

//==============================================================================
void GenericAppComponent::loadPendingPreset()
{
    // Stopping the default style timer too keeps the default style from replacing the preset
    // loaded here a moment later.
    stopTimer (pendingPresetTimer);
    stopTimer (defaultStyleTimer);

    // The choice is not lost to a running render: it stays the one pending preset (a later choice
    // replaces it) and loads when the render has finished (renderComplete).
    if (isRendering())
    {
        presetWaitsForRender = true;
        return;
    }

    // Cleared because this load serves the waiting choice. Left set, it would make
    // resumePresetAfterRender load the same preset again after the next render.
    presetWaitsForRender = false;
    const juce::File file (pendingPresetPath);
    // Both conditions must hold for the preset to be added to the present layers; otherwise its
    // contents go through loadLayers.
    const bool layerPreset = isLayerBased() && SettingsContainer::isLayerPresetFile (file);

    // The tool and the effect panels are let go before the load changes the layers they may be
    // working on; applyUndoSnapshot keeps the same order.
    setCurrentTool (nullptr);

    releaseEffectLayerPanels();

    SxPropertySet preset;
    const auto read = SettingsContainer::readPresetFile (file, preset, ! layerPreset);
    // Doubles as the failure flag: the branches below fill it in, and text left in it at the end
    // raises the one general alert.
    juce::String problem = read.failed() ? read.getErrorMessage() : juce::String();

    const auto showSelectedLayer = [this]
    {
        // Controls are shown only for a layer found at index 1 or higher; the layer at index 0
        // gets none.
        if (auto* selected = layerManager->getSelectedLayer();
            selected != nullptr && layerManager->findLayer (selected) > 0)
            showLayerControls (selected);
    };

    juce::StringArray skipped;

    if (read.wasOk() && layerManager != nullptr && preset.getAllProperties().size() > 0)
    {
        LayerLoadReport report;
        // Captures the report by reference, so it must run after the load has filled it. An item
        // without a class name at index 3 is listed as "layer 3".
        const auto noteSkipped = [&report, &skipped]
        {
            for (const auto& item : report.getSkippedItems())
                skipped.add (item.className.isNotEmpty() ? item.className : "layer " + juce::String (item.index));
        };

        if (layerPreset)
        {
            if (layerManager->loadLayerPreset (preset, this, false, &report))
            {
                noteSkipped();
                presetLoaded();
                refreshLayersFromModel();
                showSelectedLayer();
                // Pushed before renderNow because pushUndoState waits for a running render; the
                // other order could hold this thread until the new render ended.
                pushUndoState();
                renderNow();
            }
            else if ((int) layerManager->layers.size() - 1 + juce::jmax (0, preset.getIntValue ("LayerCount", 0)) <=
                     getMaxLayerCount())
            {
                // The preset was refused although its layers would fit, so the report supplies the
                // reason. With 5 layers, a LayerCount of 3 and a maximum of 8, 5 - 1 + 3 = 7 fits;
                // with a maximum of 6 the branch below runs. A negative LayerCount counts as 0.
                problem = report.getRefusalReason();
            }
            else
            {
                // This branch leaves problem empty, so the general alert at the end does not
                // follow the one shown here.
                refreshLayersFromModel();
                showSelectedLayer();
                hideActivityOverlay();
                new SxAlertComponent ("ExceededLayers", "Too Many Layers",
                                      "Cannot add this as it will exceed the maximum number of layers.", this);
            }
        }
        else
        {
            report = layerManager->loadLayers (preset, this, LayerSaveOptions(), false);

            if (report.wasRefused())
            {
                problem = report.getRefusalReason();
            }
            else
            {
                noteSkipped();
                presetLoaded();
                refreshLayersFromModel();
                showSelectedLayer();
                pushUndoState();
                renderNow();
            }
        }
    }
    else if (read.wasOk())
    {
        // The file was read but held no properties, or there is no layer manager: nothing is
        // loaded and no alert appears.
        refreshLayersFromModel();
    }

    // Reached after a load that left some layers out: those that loaded stay, and the alert names
    // the others.
    if (problem.isEmpty() && read.wasOk() && ! skipped.isEmpty())
        problem = "these layers could not be loaded: " + skipped.joinIntoString (", ");

    if (problem.isNotEmpty())
    {
        refreshLayersFromModel();
        hideActivityOverlay();
        showProjectAlert ("PresetLoadFailedAlert", "Preset Not Loaded", file,
                          "The preset could not be loaded: " + problem + ".");
    }

    // Runs after success and failure alike, since the number of layers may have changed; only the
    // early return for a running render skips it.
    if (layerController != nullptr)
        layerController->updateAddLayerButton();
}

void GenericAppComponent::resumePresetAfterRender()
{
    // The exchange reads and clears the flag in one step, so one postponed choice starts one load.
    // The 1 ms timer makes the load run from the message loop, after the caller has returned.
    if (std::exchange (presetWaitsForRender, false))
        startTimer (pendingPresetTimer, 1);
}
