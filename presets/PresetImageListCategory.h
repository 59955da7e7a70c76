#pragma once

#include "presets/PresetImageList.h"

/** The thumbnail list of one preset group: the folder EffectPresets/<group>/. In the group named
    exactly "Projects", when the controller shows a projects group, it lists the project files first. */
class PresetImageListCategory : public PresetImageList
{
public:
    PresetImageListCategory (const juce::String& groupName, bool columnMode);
    ~PresetImageListCategory() override;

    juce::StringArray findPresetFiles (const juce::String& subFolder) override;
    juce::String getEffectPresetsFolder (const juce::String& subFolder) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListCategory)
};
