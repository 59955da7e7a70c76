#pragma once

#include "imaging/PixelRect.h"
#include "imaging/SxPropertySet.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerRenderContext.h"
#include "layers/LayerSaveOptions.h"

#include <atomic>
#include <memory>
#include <vector>

class Layer;
class LayerCallback;
class LayerManagerCallback;
class SxImageRgbaBytes;

/** The ordered layer stack of a document, bottom first: index 0 holds the photo layer, every other
    layer is an effect layer. Owns its layers, keeps the selection, marks what must render again after
    a change and renders the stack into one image, re-rendering only dirty layers.

    Edits run on the message thread and renders on one thread at a time. While renderLayers runs, the
    structural edits refuse (a debug assertion, no change, false), so a posted message can wait for
    isRendering() to turn false. */
class LayerManager
{
public:
    LayerManager();
    virtual ~LayerManager();

    virtual void initDefaultsOfAllLayers();
    virtual void randomizeLayers();
    virtual void randomizeAllLayers();
    virtual void rescaleLayersToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleLayersFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    /** Inserts right after the selected layer's top-level layer, else appends; takes ownership unless
        it refuses. */
    virtual bool addLayerAfterSelection (Layer* layer);
    virtual std::vector<Layer*> getLayers();
    /** Index of the layer in the stack, or -1. */
    virtual int findLayer (Layer* layer);
    virtual void selectLayer (Layer* layer, bool exclusive);
    virtual void deselectOtherLayers (Layer* layer, bool others);
    virtual Layer* getSelectedLayer();
    virtual int getSelectedLayerIndex();
    virtual std::vector<Layer*> getSelectedLayers();
    virtual Layer* findBackgroundLayer();
    virtual void moveBackgroundLayerToBottom();
    virtual bool isAnyLayerAboveVisible (Layer* layer);
    virtual void invalidateAllLayers();
    virtual void invalidateFromLayer (Layer* layer, bool requestRenderAfter);
    /** After a layer changed itself: marks the dependants above it; true when any layer above needs
        rendering. */
    virtual bool layerChanged (Layer* layer, bool requestRenderAfter);
    virtual void requestRender (const PixelRect* region = nullptr);
    virtual void setPendingRenderContext (const LayerRenderContext& context);
    /** Renders the stack. Without giveResult the image belongs to a layer; with it the caller owns it. */
    virtual SxImageRgbaBytes* renderLayers (const PixelRect* region, bool interactive, bool giveResult);

    bool randomizeSelectedLayer();
    /** The structural edits take ownership of the layer when they return true. */
    bool appendLayer (Layer* layer);
    bool insertLayerAt (Layer* layer, int index);
    bool insertLayerBefore (Layer* layer, Layer* other);
    /** Deletes the layer when it is in the stack. */
    bool removeLayer (Layer* layer);
    bool replaceFirstEffectLayer (Layer* layer, bool deleteOld);
    /** Takes the layer out without deleting it; the caller owns it again. */
    bool detachLayer (Layer* layer);
    Layer* getFirstEffectLayer();

    /** Writes the stack: "LayerCount", "SelectedLayer", "SelectedSubLayer", then per effect layer its
        class name, settings (XML text, or a child set with inMemory) and sub-layers. */
    void saveLayers (SxPropertySet& target, const LayerSaveOptions& options);

    /** Rebuilds the effect layers from a stored stack, or with inMemory reloads only the layer named by
        "ActiveUndoLayer" when nothing else differs. The new layers are built before the old ones go, so a
        refused load leaves the stack as it was. Unknown classes and unreadable dictionaries are skipped
        and reported. */
    LayerLoadReport loadLayers (SxPropertySet& source, LayerCallback* layerCallback, const LayerSaveOptions& options,
                                bool requestRenderAfter);

    /** Empties the stack (or everything above the photo layer), deleting the layers or only taking
        them out. */
    bool clearLayers (bool includeBase, bool deleteLayers);

    /** Reads the sub-layer stored under the key suffix ("<i>Sub<j>") and appends it to the parent;
        none when it is missing, unknown or not a sub-layer. */
    Layer* loadSubLayer (SxPropertySet& source, const juce::String& suffix, Layer* parent,
                         const LayerSaveOptions& options, LayerLoadReport* report = nullptr);

    /** Writes the selected effect layers that take part in layer presets, numbered from 0. */
    void saveLayerPreset (SxPropertySet& target, bool layerPresetFlag);

    /** Appends the layers of a layer preset and selects the top layer; false, with nothing changed,
        when they would pass the layer limit. */
    bool loadLayerPreset (SxPropertySet& source, LayerCallback* layerCallback, bool requestRenderAfter,
                          LayerLoadReport* report = nullptr);

    /** True while renderLayers runs on any thread or a RenderHold lives. */
    bool isRendering() const noexcept { return renderInProgress.load() > 0; }

    /** Keeps isRendering() true for a job that renders and rescales the stack several times on one
        thread (the full-size render), so that edits wait for the whole job, not only its renders. */
    class RenderHold
    {
    public:
        explicit RenderHold (LayerManager& stack) : manager (stack) { ++manager.renderInProgress; }
        ~RenderHold() { --manager.renderInProgress; }

    private:
        LayerManager& manager;
        JUCE_DECLARE_NON_COPYABLE (RenderHold)
    };

    SxPropertySet& getSharedProperties() noexcept { return sharedProperties; }

    //==============================================================================
    SxPropertySet sharedProperties;
    std::unique_ptr<LayerRenderContext> pendingContext;
    bool fullSizeRender = false;
    std::vector<Layer*> layers;
    LayerManagerCallback* callback = nullptr;

protected:
    /** False, with a debug assertion, while a render runs: structural edits must wait. */
    bool canEditStructure() const;

private:
    /** Renders and holds in progress; renders nest inside a RenderHold. */
    std::atomic<int> renderInProgress { 0 };

    JUCE_DECLARE_NON_COPYABLE (LayerManager)
};
