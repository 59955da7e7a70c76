#pragma once

#include "app/PresetSlot.h"

//==============================================================================
/**
    The program's preset side as the controller reaches it through the preset slot: the preset files
    (writer, factory presets, their rebuild, the data-folder reset). The bar and the thumbnail list
    that the other members stand for are not built yet: until they are, the bar's members keep no
    component, and a rebuild or a forgotten preview is only counted.
*/
class PresetLibrary : public PresetOperations
{
public:
    PresetLibrary();
    ~PresetLibrary() override;

    //==============================================================================
    // The bar
    juce::Component* getPanelComponent() override { return nullptr; }
    void makeBar (GenericAppComponent& controller, bool usesPresetGroups, bool enablesProjectsGroup,
                  bool usesDock) override;
    void buildPanel() override;
    void openPanel() override {}
    void setCategoryTitle (const juce::String&) override {}
    void showCategory (int) override {}
    void sendExpandTabToBack() override {}
    void buttonClicked (juce::Button*) override {}

    //==============================================================================
    // Preset files
    juce::Result savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly) override;
    void installFactoryPresets (bool force) override;
    void rebuildDefaultPresets (GenericAppComponent& controller) override;
    juce::Result resetApplicationFolder() override;
    void forgetRenderedPreview (const juce::String& path) override;

    //==============================================================================
    /** How often the bar was asked to rebuild, and the previews dropped, while no bar exists. */
    int getPanelBuildCount() const noexcept { return panelBuilds; }
    const juce::StringArray& getForgottenPreviews() const noexcept { return forgottenPreviews; }

private:
    int panelBuilds = 0;
    juce::StringArray forgottenPreviews;

    // Made on the message thread, so that a save on the worker only copies it.
    juce::WeakReference<PresetLibrary> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLibrary)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
