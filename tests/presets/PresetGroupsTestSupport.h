#pragma once

// The grouped preset bar in the product's controller with the groups (and, when asked, projects) hooks
// on: real preset folders in the test's home, laid out before the bar is first built.

#include "PresetOperationsTestSupport.h"

#include "imaging/SxSettingsKeys.h"
#include "presets/PresetManagerCategory.h"
#include "toolkit/SxActivityContainer.h"

namespace tessaly::test
{
/** The product's controller answering the grouped-bar hooks true; every override ends in the product's
    body except the project reader and writer (tested with the controller), which are recorded, the
    writer leaving a file where the project would be. */
struct GroupsController : public TessalyAppComponent
{
    bool projects = false, layerBased = true, twoCategories = false;
    int previewRefreshes = 0;
    juce::StringArray openedProjects, savedProjects, randomGroups;

    bool usesPresetGroups() override { return true; }
    juce::StringArray getRandomPresetGroups() override { return randomGroups; }
    bool enablesProjectsGroup() override { return projects; }
    bool isLayerBased() override { return layerBased; }
    std::vector<juce::String> getCategoryNames() override
    {
        return twoCategories ? std::vector<juce::String> { "Puzzle", "Collage" }
                             : TessalyAppComponent::getCategoryNames();
    }
    void refreshPresetPreviews() override
    {
        ++previewRefreshes;
        TessalyAppComponent::refreshPresetPreviews();
    }
    void openProjectAskingToSave (const juce::File& file) override { openedProjects.add (file.getFullPathName()); }
    bool saveProject (const juce::File& file) override
    {
        savedProjects.add (file.getFullPathName());
        return file.replaceWithText ("project");
    }
};

inline juce::StringArray fileNames (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getFileName());
    return names;
}

class PresetGroupsFixture : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        slot = std::make_unique<ScopedPresetSlot>();
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            deleteUnansweredAlerts (*controller);
            // A naming dialog deletes itself only once answered.
            for (int i = controller->getNumChildComponents(); --i >= 0;)
                if (auto* dialog = dynamic_cast<SxNamingDialog*> (controller->getChildComponent (i)))
                    delete dialog;
            pumpFor (30);
        }
        window.reset();
        controller.reset();
        pack.reset();
        slot.reset();
        ControllerTest::TearDown();
    }

    /** Starts the controller over exactly these folders below "EffectPresets" (none: no such folder),
        with the settings the test writes before the bar is built. */
    GroupsController& start (const juce::StringArray& folders,
                             const std::function<void (GroupsController&)>& configure = {},
                             const std::function<void (juce::PropertiesFile&)>& remember = {}, bool enable = true)
    {
        controller = std::make_unique<Packed<GroupsController>>();
        if (configure)
            configure (*controller);
        controller->initialise();
        presets().deleteRecursively();
        for (const auto& folder : folders)
            EXPECT_TRUE (presets().getChildFile (folder).createDirectory()) << folder;
        if (remember)
            remember (*controller->getAppSettingsFile());
        controller->createUserInterface();
        controller->setSize (1280, 800);
        // As the controller does once a photo is open.
        if (enable)
            bar().setEnabled (true);
        boxes = new AnsweredMessageBoxes();
        controller->messageBoxes.reset (boxes);
        return *controller;
    }

    void showInWindow()
    {
        window = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    PresetManagerCategory& bar()
    {
        auto* found = dynamic_cast<PresetManagerCategory*> (controller->findChildWithID ("presetControlComponent"));
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::StringArray segmentNames()
    {
        auto* strip = bar().getStyleSegments();
        return strip != nullptr ? strip->getSegmentNames() : juce::StringArray { "<no strip>" };
    }

    juce::String overlayText()
    {
        auto* overlay = controller->getActivityOverlay();
        return overlay != nullptr && overlay->isVisible() && overlay->getStatusLabel() != nullptr
                   ? overlay->getStatusLabel()->getText()
                   : juce::String();
    }

    static juce::File presets() { return juce::File (PresetFolderLayout::getEffectPresetsFolder()); }

    std::unique_ptr<ScopedPresetSlot> slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<GroupsController> controller;
    std::unique_ptr<DesktopWindow> window;
    AnsweredMessageBoxes* boxes = nullptr;
};
} // namespace tessaly::test
