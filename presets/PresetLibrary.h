#pragma once

#include "app/PresetSlot.h"
#include "presets/PresetManager.h"

#include <memory>

//==============================================================================
/**
    The program's preset side as the controller reaches it through the preset slot: the preset bar
    (made by makeBar and owned here) and the preset files (writer, factory presets, their rebuild, the
    data-folder reset). Before makeBar the bar's members do nothing but count rebuilds.
*/
class PresetLibrary : public PresetOperations
{
public:
    PresetLibrary();
    ~PresetLibrary() override;

    //==============================================================================
    // The bar
    juce::Component* getPanelComponent() override;
    void makeBar (GenericAppComponent& controller, bool usesPresetGroups, bool enablesProjectsGroup,
                  bool usesDock) override;
    void buildPanel() override;
    void openPanel() override;
    void setCategoryTitle (const juce::String& name) override;
    void showCategory (int index) override;
    void sendExpandTabToBack() override;
    void selectStyleByName (const juce::String& name) override;
    void buttonClicked (juce::Button* button) override;
    void selectGroupForFile (const juce::String& folder) override;

    /** The bar once makeBar has run, else null. */
    PresetManager* getBar() const noexcept { return bar.get(); }

    //==============================================================================
    // Preset files
    juce::Result savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly) override;
    void installFactoryPresets (bool force) override;
    void rebuildDefaultPresets (GenericAppComponent& controller) override;
    juce::Result resetApplicationFolder() override;
    void forgetRenderedPreview (const juce::String& path) override;

    // Preset preview rendering
    std::unique_ptr<juce::Thread> makePreviewThread (GenericAppComponent& controller) override;
    void clearRenderedPreviews() override;

    //==============================================================================
    // Applying and saving presets from the main window (PresetOperations.cpp)
    juce::File findPresetToReplace (GenericAppComponent& controller, const juce::String& name,
                                    bool layersOnly) override;
    void rebuildStyleSegments() override;

    //==============================================================================
    // Docked bar
    void collapseForOverlay (juce::Component* overlay) override;
    void bringExpandTabToFront() override;

    //==============================================================================
    /** How often the bar was asked to rebuild, and the previews the list was told to forget. */
    int getPanelBuildCount() const noexcept { return panelBuilds; }
    const juce::StringArray& getForgottenPreviews() const noexcept { return forgottenPreviews; }

private:
    std::unique_ptr<PresetManager> bar;
    int panelBuilds = 0;
    juce::StringArray forgottenPreviews;

    // Made on the message thread, so that a save on the worker only copies it.
    juce::WeakReference<PresetLibrary> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLibrary)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
