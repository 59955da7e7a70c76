#pragma once

#include "toolkit/ThreadedActivityWindow.h"

class GenericAppComponent;

/** A preset save behind the modal busy panel: the controller's savePreset runs on the job's worker
    while the message thread keeps dispatching. One window per save; the controller reads the result
    (its lastPresetSave) after runThread has returned. */
class SavePresetActivityWindow : public ThreadedActivityWindow
{
public:
    static constexpr const char* statusText = "Saving Preset...";
    static constexpr int stopTimeout = 10000;

    SavePresetActivityWindow (bool layersOnly, const juce::String& name, GenericAppComponent& controller);

protected:
    void runJob() override;

private:
    const bool layersOnly;
    const juce::String name;
    GenericAppComponent& controller;
};
