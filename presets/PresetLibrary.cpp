/*
 * Owns the preset bar and passes the controller's calls on to it, doing nothing when there is no
 * bar yet. File work goes to the writer, the factory presets and the data folder reset. A save may
 * run on another thread, so its announcement travels back to the message thread, guarded by a weak
 * reference to this object.
 */
#include "presets/PresetLibrary.h"

#include "presets/DataFolderReset.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManagerCategory.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxPaths.h"
#include "layers/Layer.h"

PresetLibrary::PresetLibrary() { self = this; }

PresetLibrary::~PresetLibrary()
{
    // The weak references go first, so a message still queued by savePreset finds null and leaves
    // the controller alone.
    masterReference.clear();
    bar.reset();
}

//==============================================================================
void PresetLibrary::makeBar (GenericAppComponent& controller, bool usesPresetGroups, bool enablesProjectsGroup,
                             bool usesDock)
{
    // Grouped preset bar -- begin h-groups block
    if (usesPresetGroups)
    {
        // setProjectsEnabled is called through the grouped type; bar then holds the object as a
        // PresetManager.
        auto grouped = std::make_unique<PresetManagerCategory> (&controller);
        grouped->setProjectsEnabled (enablesProjectsGroup);
        bar = std::move (grouped);
    }
    else
        bar = std::make_unique<PresetManager> (&controller);
    // end h-groups block
    // The dock goes into the bar's parent, so the bar joins the controller first.
    controller.addAndMakeVisible (*bar);
    // The bar offers its category strip only when it has a callback, so this is set before any
    // buildPanel.
    bar->callback = &controller;
    if (usesDock)
        bar->createDock();
}

void PresetLibrary::collapseForOverlay (juce::Component* overlay)
{
    if (bar != nullptr)
        bar->collapseForOverlay (overlay);
}

void PresetLibrary::bringExpandTabToFront()
{
    if (bar != nullptr)
        bar->bringExpandTabToFront();
}

juce::Component* PresetLibrary::getPanelComponent() { return bar != nullptr ? bar->getPanelComponent() : nullptr; }

void PresetLibrary::buildPanel()
{
    ++panelBuilds;
    if (bar != nullptr)
        bar->buildPanel();
}

void PresetLibrary::openPanel()
{
    if (bar != nullptr)
        bar->openPanel();
}

void PresetLibrary::setCategoryTitle (const juce::String& name)
{
    if (bar != nullptr)
        bar->setCategoryTitle (name);
}

void PresetLibrary::showCategory (int index)
{
    if (bar != nullptr)
        bar->showCategory (index);
}

void PresetLibrary::sendExpandTabToBack()
{
    if (bar != nullptr)
        bar->sendExpandTabToBack();
}

void PresetLibrary::selectStyleByName (const juce::String& name)
{
    if (bar != nullptr)
        bar->selectStyleByName (name);
}

void PresetLibrary::selectGroupForFile (const juce::String& folder)
{
    // The cast gives null for a bar without groups and for no bar at all; the call then does
    // nothing.
    if (auto* grouped = dynamic_cast<PresetManagerCategory*> (bar.get()))
        grouped->selectGroupForFile (folder);
}

void PresetLibrary::buttonClicked (juce::Button* button)
{
    if (bar != nullptr)
        bar->buttonClicked (button);
}

//==============================================================================
juce::Result PresetLibrary::savePreset (GenericAppComponent& controller, const juce::String& name, bool layersOnly)
{
    juce::File target;
    // The message below is posted whatever the result, and the path is copied as text because
    // target is gone when the message arrives.
    const auto result = PresetFileWriter::savePreset (controller, name, layersOnly, target);

    // The controller's timers and the list belong to the message thread. The controller owns this
    // object, so while it lives the controller does.
    juce::MessageManager::callAsync (
        [library = self, controller = &controller, path = target.getFullPathName()]
        {
            if (library != nullptr)
                controller->presetFileWritten (path);
        });

    return result;
}

void PresetLibrary::installFactoryPresets (bool force) { FactoryPresets::install (force); }

void PresetLibrary::rebuildDefaultPresets (GenericAppComponent& controller)
{
    // A layer-based controller reinstalls the factory presets; otherwise each style prototype
    // rebuilds its own. Both come before buildPanel, which rereads the folders.
    if (controller.isLayerBased())
    {
        controller.installFactoryPresets (true);
    }
    else
    {
        for (const auto& category : controller.getStyleCategories())
            for (auto* prototype : category.styles)
                prototype->rebuildDefaultPresets();
    }

    buildPanel();
}

juce::Result PresetLibrary::resetApplicationFolder()
{
    return resetProductDataFolder (SxPaths::getProductDataFolder());
}

void PresetLibrary::forgetRenderedPreview (const juce::String& path)
{
    if (path.isEmpty())
        return;

    // Recorded even without a bar; the same path given twice is kept twice.
    forgottenPreviews.add (path);

    if (auto* list = bar != nullptr ? bar->getPresetList() : nullptr)
        list->dropRenderedPreview (path);
}
