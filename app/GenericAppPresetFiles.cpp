// The controller's preset-file members. The work is the preset slot's object's (the presets library,
// above this one); these only forward, and run the message-thread steps a save leaves behind.

#include "app/GenericAppComponent.h"
#include "app/SettingsContainer.h"
#include "app/TessalyAppComponent.h"

#include "toolkit/SxAlert.h"

#include <iostream>

namespace
{
// The controller's timer table (GenericAppTimers.cpp) runs these two ids.
constexpr int presetBarRebuildTimer = 500;
constexpr int presetBarRebuildDelayMs = 400;
constexpr int presetPreviewTimer = 3005;
constexpr int presetPreviewDelayMs = 2000;
} // namespace

//==============================================================================
PresetOperations* GenericAppComponent::getPresetOperations()
{
    if (presetOperations == nullptr)
        if (const auto& factory = getPresetSlot())
            presetOperations = factory();

    return presetOperations.get();
}

void GenericAppComponent::savePreset (const juce::String& name, bool layersOnly)
{
    // Runs on the save job's worker: the slot's object was made at start-up on the message thread.
    // A preview pass reads the preset files being rewritten: it ends first.
    stopPresetPreviewThread();
    auto* operations = presetOperations.get();
    lastPresetSave = operations != nullptr ? operations->savePreset (*this, name, layersOnly)
                                           : juce::Result::fail ("presets cannot be saved in this build");
}

void GenericAppComponent::presetFileWritten (const juce::String& path)
{
    startTimer (presetBarRebuildTimer, presetBarRebuildDelayMs);

    if (presetOperations != nullptr)
        presetOperations->forgetRenderedPreview (path);

    startTimer (presetPreviewTimer, presetPreviewDelayMs);
}

bool GenericAppComponent::showPresetSaveFailure (const juce::String& name)
{
    if (lastPresetSave.wasOk())
        return false;

    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent ("PresetSaveFailedAlert", "Preset Not Saved",
                          "The preset \"" + name + "\" could not be saved: " + lastPresetSave.getErrorMessage(), this);
    return true;
}

void GenericAppComponent::rebuildDefaultPresets()
{
    if (auto* operations = getPresetOperations())
        operations->rebuildDefaultPresets (*this);
}

void GenericAppComponent::resetApplicationFolder()
{
    if (auto* operations = getPresetOperations())
        if (const auto reset = operations->resetApplicationFolder(); reset.failed())
            std::cerr << "tessaly: the data folder was not reset: " << reset.getErrorMessage() << "\n";
}

SxPropertySet GenericAppComponent::loadPropertySetFromXmlFile (const juce::File& file)
{
    SxPropertySet set;

    // Only the XML form: a container with the same content is not what a host's recorded settings are.
    juce::MemoryBlock bytes;
    if (SettingsContainer::readFileBytes (file, bytes).failed() ||
        SettingsContainer::formOf (bytes.getData(), bytes.getSize()) != SettingsContainer::Form::other)
        return set;

    SettingsContainer::readPresetFile (file, set, true);
    return set;
}

//==============================================================================
void TessalyAppComponent::installFactoryPresets (bool force)
{
    if (auto* operations = getPresetOperations())
        operations->installFactoryPresets (force);
}
