/*
 * Lets a test drive the application's commands and read back what they reached. The overridden
 * controller operations append their own names to one list, and undo, select-all and choosing an
 * image then go on to the base class, so those three keep their real effects while the others stop
 * at the record. The product hooks are looked up at the moment of the call, so a test may switch
 * them between two commands. The layer and the tool keep what they receive in public members that
 * nothing here clears, so counts build up over an object's life.
 */
#pragma once

// A controller that records which of its operations the commands reach, with switchable product
// hooks, and a layer that records the keys and gestures it is sent.

#include "ControllerTestSupport.h"

#include "canvas/SxTool.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"

#include <optional>

namespace tessaly::test
{
//==============================================================================
struct CommandRecordingController : public TessalyAppComponent
{
    // An empty optional leaves the base class's answer in place, which is different from one set
    // to false: with newProject unset the product decides, with newProject = false the answer is
    // no whatever the product says.
    std::optional<bool> projects, newProject, defaultSettings, productTips, secondProductTips, pluginInstaller,
        layerBased, presetFolder;
    // Names in call order, duplicates kept: two undos and a redo give "undo", "undo", "redo".
    juce::StringArray calls;

    // The argument of value_or is evaluated first, so the base hook runs even when a set value
    // replaces its answer.
    bool supportsProjects() override { return projects.value_or (TessalyAppComponent::supportsProjects()); }
    bool supportsNewProject() override { return newProject.value_or (TessalyAppComponent::supportsNewProject()); }
    bool supportsDefaultLayerSettings() override
    {
        return defaultSettings.value_or (TessalyAppComponent::supportsDefaultLayerSettings());
    }
    bool hasProductTips() override { return productTips.value_or (TessalyAppComponent::hasProductTips()); }
    bool hasSecondProductTips() override
    {
        return secondProductTips.value_or (TessalyAppComponent::hasSecondProductTips());
    }
    bool hasPluginInstaller() override { return pluginInstaller.value_or (TessalyAppComponent::hasPluginInstaller()); }
    bool isLayerBased() override { return layerBased.value_or (TessalyAppComponent::isLayerBased()); }
    bool hasPresetFolder() override { return presetFolder.value_or (TessalyAppComponent::hasPresetFolder()); }

    void showSavePresetDialog() override { calls.add ("showSavePresetDialog"); }
    void savePhoto() override { calls.add ("savePhoto"); }
    void undo() override
    {
        // Recorded before the base class runs, so a recorded operation reached from inside it
        // would be listed after "undo".
        calls.add ("undo");
        TessalyAppComponent::undo();
    }
    // Unlike undo, this ends at the record and no state is redone.
    void redo() override { calls.add ("redo"); }
    void selectAll() override
    {
        calls.add ("selectAll");
        TessalyAppComponent::selectAll();
    }
    void showPreferences() override { calls.add ("showPreferences"); }
    void chooseImageToOpen() override
    {
        calls.add ("chooseImageToOpen");
        TessalyAppComponent::chooseImageToOpen();
    }
    void printImage() override { calls.add ("printImage"); }
    void showProductInfo() override { calls.add ("showProductInfo"); }
    void showMakerProducts() override { calls.add ("showMakerProducts"); }
    void showProductTips() override { calls.add ("showProductTips"); }
    void showSecondProductTips() override { calls.add ("showSecondProductTips"); }
    void showAboutBox() override { calls.add ("showAboutBox"); }
    void showPluginInstaller() override { calls.add ("showPluginInstaller"); }
    void saveCurrentSettingsAsDefaults() override { calls.add ("saveCurrentSettingsAsDefaults"); }
    void openProjectCommand() override { calls.add ("openProjectCommand"); }
    void saveProjectCommand() override { calls.add ("saveProjectCommand"); }
    void newProjectCommand() override { calls.add ("newProjectCommand"); }
};

//==============================================================================
/** Records what reaches it; consumes the keys listed in `consumes`. */
struct KeyRecordingLayer : public Layer
{
    juce::String getClassName() const override { return "KeyRecordingLayer"; }
    // The new layer starts with empty records and an empty consumes list; nothing is carried over
    // from this one.
    Layer* createNewInstance() override { return new KeyRecordingLayer(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Added before the answer is worked out, so refused keys are listed too. With only escape
        // in consumes, escape then return leaves both in keys and answers true, then false.
        keys.add (key);
        return consumes.contains (key);
    }
    bool keyStateChanged() override
    {
        ++stateChanges;
        // Counted but not claimed, whatever consumes holds.
        return false;
    }
    void performPenGesture() override { ++penGestures; }

    juce::Array<juce::KeyPress> keys, consumes;
    int stateChanges = 0, penGestures = 0;
};

/** A tool that records the keys it is sent (and takes them all). */
struct KeyRecordingTool : public SxTool
{
    KeyRecordingTool() : SxTool ("keyRecordingTool", {}, {}, {}) {}
    bool toolKeyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }
    // The argument is not kept: a call with true and one with false both add one.
    bool toolKeyStateChanged (bool) override
    {
        ++stateChanges;
        return true;
    }

    juce::Array<juce::KeyPress> keys;
    int stateChanges = 0;
};
} // namespace tessaly::test
