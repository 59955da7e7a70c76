// The document's undo history: a snapshot after every completed edit, and undo and redo through it.

#include "app/GenericAppComponent.h"

#include "canvas/LayerController.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"

namespace keys = SxSettingsKeys;

namespace
{
LayerSaveOptions undoOptions()
{
    LayerSaveOptions options;
    options.inMemory = 1;
    return options;
}
} // namespace

void GenericAppComponent::pushUndoState()
{
    if (workingImage == nullptr || layerManager == nullptr)
        return;

    // A render under way may still be building what the layers save (a new puzzle layer makes its
    // pieces in its first render): the snapshot is of the finished edit.
    waitForRenderToFinish();

    SxPropertySet snapshot;

    if (isLayerBased())
    {
        layerManager->saveLayers (snapshot, undoOptions());

        // Lets the reload rebuild only the edited layer when the stack keeps its shape.
        if (layerManager->getSelectedLayers().size() == 1)
            snapshot.setIntValue ("ActiveUndoLayer", layerManager->getSelectedLayerIndex());
    }
    else if (auto* effect = layerManager->getFirstEffectLayer())
    {
        effect->saveProperties (snapshot, undoOptions());
        snapshot.setStringValue ("currentEffectName", effect->getDefaultName());
    }

    undoHistory.push (snapshot);

    // The first snapshot after a photo opens records the opened state without making it unsaved.
    if (appSettings != nullptr)
    {
        const int count = keys::freshProjectUndoCount.read (*appSettings);
        keys::freshProjectUndoCount.write (*appSettings, count + 1);

        if (count > 0)
            keys::freshProject.write (*appSettings, false);
    }
}

void GenericAppComponent::undo()
{
    if (workingImage == nullptr)
        return;

    applyUndoSnapshot (undoHistory.stepBack());
}

void GenericAppComponent::redo()
{
    if (workingImage == nullptr)
        return;

    applyUndoSnapshot (undoHistory.stepForward());
}

void GenericAppComponent::applyUndoSnapshot (SxPropertySet snapshot)
{
    if (snapshot.getAllProperties().size() == 0 || layerManager == nullptr)
        return;

    waitForRenderToFinish();

    if (isLayerBased())
    {
        setCurrentTool (nullptr);
        releaseEffectLayerPanels();
        layerManager->loadLayers (snapshot, this, undoOptions(), true);
        refreshLayerPanel();

        if (auto* selected = layerManager->getSelectedLayer())
            showLayerControls (selected);

        return;
    }

    const auto effectName = snapshot.getValue ("currentEffectName");
    int styleIndex = 0;

    if (auto* category = getCurrentCategory())
    {
        for (size_t i = 0; i < category->styles.size(); ++i)
        {
            if (category->styles[i]->getDefaultName().equalsIgnoreCase (effectName))
            {
                styleIndex = (int) i;
                break;
            }
        }
    }

    selectStyle (styleIndex, false);

    if (auto* effect = layerManager->getFirstEffectLayer())
        effect->loadProperties (snapshot, undoOptions());

    renderNow();
}
