#pragma once

#include "imaging/PixelRect.h"
#include "imaging/SxPropertySet.h"
#include "layers/LayerRenderContext.h"

#include <atomic>
#include <memory>
#include <vector>

class Layer;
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

    /** True while renderLayers runs on any thread. */
    bool isRendering() const noexcept { return renderInProgress.load(); }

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
    std::atomic<bool> renderInProgress { false };

    JUCE_DECLARE_NON_COPYABLE (LayerManager)
};
