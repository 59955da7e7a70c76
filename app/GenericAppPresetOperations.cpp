// The controller's preset operations: applying a chosen preset, saving one through the naming dialog
// and the save job, randomizing, styles and categories, and the default layer settings.

#include "app/GenericAppComponent.h"

#include "app/SavePresetActivityWindow.h"
#include "app/SettingsContainer.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/SxTool.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerSaveOptions.h"

namespace
{
namespace keys = SxSettingsKeys;

// The controller's timer table (GenericAppTimers.cpp) runs these ids.
constexpr int pendingPresetTimer = 300;
constexpr int defaultStyleTimer = 302;
constexpr int presetPreviewTimer = 3005;
constexpr int defaultSettingsNoticeTimer = 4001;

constexpr int presetLoadDelayMs = 100;
constexpr int styleChosenPreviewDelayMs = 2000;
constexpr int presetsChangedPreviewDelayMs = 1000;
constexpr int refreshPreviewDelayMs = 500;
constexpr int defaultSettingsNoticeDelayMs = 200;

// Without layers a preset this small (in KiB) loads at once, behind no overlay.
constexpr juce::int64 immediateLoadLimitKiB = 4999;

constexpr const char* effectDialogName = "PresetSaveDialog";
constexpr const char* layerDialogName = "PresetLayersSaveDialog";

/** A whole number in [0, count) from the framework's system generator (0 for an empty range). */
int pickSystemRandomIndex (int count)
{
    if (count <= 0)
        return 0;

    return juce::jlimit (0, count - 1, (int) (juce::Random::getSystemRandom().nextFloat() * (float) count));
}

/** A preset's bytes read as either container form or plist XML, as a preset file is. */
bool readPresetBytes (const juce::HeapBlock<juce::uint8>& bytes, int length, SxPropertySet& preset)
{
    SettingsContainer::Form form;
    SxPropertySet read;

    if (SettingsContainer::readContainer (bytes.get(), (size_t) length, read, form).failed())
    {
        if (form != SettingsContainer::Form::other)
            return false;

        const auto xml = SxPlistReader::parse (juce::String::fromUTF8 ((const char*) bytes.get(), length));

        if (xml == nullptr || ! xml->hasTagName ("plist"))
            return false;

        read.restoreFromPlistXml (*xml);
    }

    preset = read;
    return preset.getAllProperties().size() > 0;
}
} // namespace

//==============================================================================
// Applying a chosen preset
void GenericAppComponent::presetChosen (const juce::String& path)
{
    // The save job reads the stack: a click meanwhile is not a request.
    if (presetSaveRunning)
        return;

    stopTimer (defaultStyleTimer);
    stopTimer (pendingPresetTimer);

    // A choice during a render is kept: timer 300 holds it as the one pending request until the
    // render has finished, so a later choice replaces it and only the last one loads.
    pendingPresetPath = path;

    if (getWorkingImage() == nullptr)
        return;

    if (isLayerBased())
    {
        if (shouldShowBusyOverlay())
            showActivityOverlay ("Loading Preset", true, true);

        startTimer (pendingPresetTimer, presetLoadDelayMs);
        return;
    }

    if (juce::File (path).getSize() / 1024 <= immediateLoadLimitKiB)
    {
        loadPendingPreset();
        return;
    }

    showActivityOverlay ("Loading Preset", true, true);
    startTimer (pendingPresetTimer, presetLoadDelayMs);
}

//==============================================================================
// Saving, from the naming dialog
void GenericAppComponent::openPresetNamingDialog (const juce::String& dialogName, const juce::String& prompt)
{
    if (presetSaveRunning)
        return;

    // The dialog puts itself into this component and deletes itself once it has been answered.
    currentNamingDialog = new SxNamingDialog (dialogName, this, prompt);
}

void GenericAppComponent::showSavePresetDialog() { openPresetNamingDialog (effectDialogName, "Save Preset"); }

void GenericAppComponent::showSaveLayerPresetDialog()
{
    openPresetNamingDialog (layerDialogName, "Save selected Layer(s) as Preset");
}

void GenericAppComponent::namingDialogFinished (const juce::String& name, SxNamingDialog* dialog)
{
    if (dialog == nullptr || dialog != currentNamingDialog.getComponent())
        return;

    // The dialog deletes itself when this returns: everything needed of it is read now.
    const bool layersOnly = dialog->getName() == layerDialogName;
    currentNamingDialog = nullptr;

    // The dialog passes an empty name on; saved, it would write a file named only by its extension.
    if (name.trim().isEmpty())
    {
        lastPresetSave = juce::Result::fail ("the name is empty");
        showPresetSaveFailure (name);
        return;
    }

    pendingLayersOnly = layersOnly;

    auto* operations = getPresetOperations();
    const auto existing =
        operations != nullptr ? operations->findPresetToReplace (*this, name, layersOnly) : juce::File();

    if (existing == juce::File())
    {
        runPresetSave (name, layersOnly);
        return;
    }

    if (canvas != nullptr)
        canvas->setMouseCursor (juce::MouseCursor::NormalCursor);

    messageBoxes->show (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::InfoIcon)
            .withTitle ("Replace Preset?")
            .withMessage ("You already have a preset named \"" + name + "\". Would you like to replace it?")
            .withButton ("OK")
            .withButton ("Cancel")
            .withAssociatedComponent (this),
        [self = juce::Component::SafePointer<GenericAppComponent> (this), name] (int button)
        {
            if (self == nullptr)
                return;

            if (auto* tool = self->getCurrentTool())
                tool->documentViewChanged();

            if (button == 0)
                self->runPresetSave (name, self->pendingLayersOnly);
        });
}

void GenericAppComponent::runPresetSave (const juce::String& name, bool layersOnly)
{
    if (presetSaveRunning)
        return;

    if (isLayerBased())
    {
        const juce::ScopedValueSetter<bool> running (presetSaveRunning, true);
        SavePresetActivityWindow job (layersOnly, name, *this);

        if (! job.runThread (juce::Thread::Priority::normal) && lastPresetSave.wasOk())
            lastPresetSave = juce::Result::fail ("the save was interrupted");
    }
    else
    {
        savePreset (name, layersOnly);
    }

    showPresetSaveFailure (name);
}

//==============================================================================
// Randomizing
void GenericAppComponent::randomizeSettings()
{
    if (layerManager == nullptr)
        return;

    if (isLayerBased())
    {
        layerManager->randomizeSelectedLayer();
    }
    else if (auto* first = layerManager->getFirstEffectLayer())
    {
        first->randomize();
        layerManager->invalidateFromLayer (first, true);
    }

    pushUndoState();
}

int GenericAppComponent::pickRandomStyleIndex()
{
    const auto* category = getCurrentCategory();
    const int count = category != nullptr ? (int) category->styles.size() : 0;

    if (count <= 0)
        return 0;

    juce::Random random;
    random.setSeedRandomly();
    return random.nextInt (count);
}

void GenericAppComponent::randomizePreset()
{
    if (isLayerBased())
    {
        loadRandomPreset();
        return;
    }

    applyRandomStyle();
}

void GenericAppComponent::applyRandomStyle()
{
    selectStyle (pickRandomStyleIndex(), false);

    if (layerManager != nullptr)
    {
        layerManager->randomizeLayers();
        layerManager->invalidateAllLayers();
    }

    renderNow();
    pushUndoState();
    startTimer (presetPreviewTimer, styleChosenPreviewDelayMs);
}

void GenericAppComponent::loadRandomPreset()
{
    const auto groups = getRandomPresetGroups();

    if (groups.isEmpty())
        return;

    const auto& group = groups[pickSystemRandomIndex (groups.size())];
    juce::StringArray items;

    for (const auto& item : getResourceItemNames (group, true))
        if (item.contains (".pre"))
            items.add (item);

    if (items.isEmpty())
        return;

    const auto& item = items[pickSystemRandomIndex (items.size())];
    juce::HeapBlock<juce::uint8> bytes;
    int length = 0;

    if (! readResourceBytes (group, item, bytes, length))
        length = 0;

    // Only the loader reads this path; a pack item is no file of its own.
    pendingPresetPath = item;

    if (length > 0)
    {
        stopTimer (defaultStyleTimer);
        stopTimer (pendingPresetTimer);

        if (isRendering() || presetSaveRunning)
            return;

        if (usesPresetGroups() && presetOperations != nullptr)
            presetOperations->selectGroupForFile (group);

        setCurrentTool (nullptr);
        releaseEffectLayerPanels();

        SxPropertySet preset;

        if (layerManager != nullptr && readPresetBytes (bytes, length, preset))
        {
            const auto report = layerManager->loadLayers (preset, this, LayerSaveOptions(), true);

            if (! report.wasRefused())
            {
                if (refreshesLayersAfterRandomPreset())
                    layerManager->randomizeAllLayers();

                refreshLayerPanel();

                if (auto* selected = layerManager->getSelectedLayer();
                    selected != nullptr && layerManager->findLayer (selected) > 0)
                    showLayerControls (selected);

                pushUndoState();
                renderNow();
            }
        }
    }

    if (layerController != nullptr)
        layerController->updateAddLayerButton();
}

//==============================================================================
// Styles and the preview hooks
void GenericAppComponent::styleChosen (int index)
{
    stopPresetPreviewThread();
    selectStyle (index, true);
    pushUndoState();
    startTimer (presetPreviewTimer, styleChosenPreviewDelayMs);
}

// A pass under way renders the old list or style: it stops before the next one is timed.
void GenericAppComponent::presetsChanged()
{
    stopPresetPreviewThread();
    startTimer (presetPreviewTimer, presetsChangedPreviewDelayMs);
}

void GenericAppComponent::refreshPresetPreviews()
{
    stopPresetPreviewThread();
    startTimer (presetPreviewTimer, refreshPreviewDelayMs);
}

//==============================================================================
// Categories
void GenericAppComponent::selectCategory (int index, int styleIndex, bool keepSettings)
{
    if (index == currentCategoryIndex || styleCategories.empty())
        return;

    currentCategoryIndex = juce::jlimit (0, (int) styleCategories.size() - 1, index);

    if (appSettings != nullptr)
        keys::lastCategory.write (*appSettings, currentCategoryIndex);

    if (auto* operations = getPresetOperations())
    {
        operations->setCategoryTitle (styleCategories[(size_t) currentCategoryIndex].name);
        operations->rebuildStyleSegments();
    }

    selectStyle (styleIndex, keepSettings);
}

void GenericAppComponent::selectCategoryByName (const juce::String& name, int styleIndex, bool keepSettings)
{
    int index = 0;

    for (size_t i = 0; i < styleCategories.size(); ++i)
        if (styleCategories[i].name.equalsIgnoreCase (name))
        {
            index = (int) i;
            break;
        }

    selectCategory (index, styleIndex, keepSettings);
}

//==============================================================================
// Default layer settings
void GenericAppComponent::saveCurrentSettingsAsDefaults()
{
    stopPresetPreviewThread();

    if (! supportsDefaultLayerSettings() || layerManager == nullptr || defaultLayerSettings == nullptr)
        return;

    SxPropertySet settings;

    if (isLayerBased())
        layerManager->saveLayers (settings, LayerSaveOptions());
    else if (auto* first = layerManager->getFirstEffectLayer())
        first->saveProperties (settings, LayerSaveOptions());

    if (const auto xml = settings.createPlistXml())
        keys::startupLayerSettings.write (*defaultLayerSettings, *xml);

    if (! defaultLayerSettings->save())
        showSettingsSaveFailure (defaultLayerSettings->getFile());

    if (appSettings != nullptr)
        keys::startupLayerSettings.remove (*appSettings);

    startTimer (defaultSettingsNoticeTimer, defaultSettingsNoticeDelayMs);
}
