/*
 * Passes the name and the layers-only flag to the controller's savePreset on the worker; the
 * controller is held by reference and must outlive the job.
 */
#include "app/SavePresetActivityWindow.h"

#include "app/GenericAppComponent.h"

SavePresetActivityWindow::SavePresetActivityWindow (bool layersOnlyToUse, const juce::String& nameToUse,
                                                    GenericAppComponent& controllerToUse)
    : ThreadedActivityWindow (statusText, stopTimeout), layersOnly (layersOnlyToUse), name (nameToUse),
      controller (controllerToUse)
{
}

void SavePresetActivityWindow::runJob() { controller.savePreset (name, layersOnly); }
