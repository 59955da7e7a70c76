#include "layers/LayerManager.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerManagerCallback.h"

#include <algorithm>

namespace
{
    Layer* topLevelOf (Layer* layer)
    {
        while (layer != nullptr && layer->parentLayer != nullptr)
            layer = layer->parentLayer;
        return layer;
    }

    Layer* firstSelectedIn (Layer* layer)
    {
        if (layer->isSelected())
            return layer;

        for (auto* subLayer : layer->subLayers)
            if (auto* found = firstSelectedIn (subLayer))
                return found;

        return nullptr;
    }

    void collectSelected (Layer* layer, std::vector<Layer*>& selected)
    {
        if (layer->isSelected())
            selected.push_back (layer);

        for (auto* subLayer : layer->subLayers)
            collectSelected (subLayer, selected);
    }

    bool containsInTree (Layer* root, Layer* layer)
    {
        if (root == layer)
            return true;

        for (auto* subLayer : root->subLayers)
            if (containsInTree (subLayer, layer))
                return true;

        return false;
    }

    /** Holds the render-in-progress flag for the length of a render. */
    struct RenderScope
    {
        explicit RenderScope (std::atomic<bool>& f) : flag (f) { flag.store (true); }
        ~RenderScope() { flag.store (false); }
        std::atomic<bool>& flag;
    };
} // namespace

LayerManager::LayerManager() = default;

LayerManager::~LayerManager()
{
    for (auto* layer : layers)
        delete layer;
    layers.clear();
}

bool LayerManager::canEditStructure() const
{
    // Loads and edits must not run while a render of the same stack runs.
    jassert (! renderInProgress.load());
    return ! renderInProgress.load();
}

//==============================================================================
void LayerManager::initDefaultsOfAllLayers()
{
    for (auto* layer : layers)
        layer->initDefaults();
}

void LayerManager::randomizeLayers()
{
    for (auto* layer : layers)
        layer->randomize();
}

void LayerManager::randomizeAllLayers()
{
    for (auto* layer : layers)
        layer->randomizeAll();
}

void LayerManager::rescaleLayersToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : layers)
    {
        layer->rescaleToImage (from, to);
        layer->rescaleSubLayersToImage (from, to);
    }
}

void LayerManager::rescaleLayersFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : layers)
    {
        layer->rescaleFromImage (from, to);
        layer->rescaleSubLayersFromImage (from, to);
    }
}

bool LayerManager::addLayerAfterSelection (Layer* layer)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    Layer::setLayerManagerRecursive (layer, this);

    if (auto* selectedLayer = getSelectedLayer())
    {
        const int index = findLayer (topLevelOf (selectedLayer));

        if (index >= 0)
        {
            layers.insert (layers.begin() + index + 1, layer);
            return true;
        }
    }

    layers.push_back (layer);
    return true;
}

std::vector<Layer*> LayerManager::getLayers() { return layers; }

int LayerManager::findLayer (Layer* layer)
{
    auto found = std::find (layers.begin(), layers.end(), layer);
    return found == layers.end() ? -1 : (int) (found - layers.begin());
}

void LayerManager::selectLayer (Layer* layer, bool exclusive)
{
    if (exclusive)
    {
        for (auto* top : layers)
        {
            top->setSelected (top == layer);

            for (auto* subLayer : top->subLayers)
                subLayer->setSelected (subLayer == layer);
        }
    }
    else
    {
        for (auto* top : layers)
        {
            if (top == layer)
                top->setSelected (true);

            for (auto* subLayer : top->subLayers)
                if (subLayer == layer)
                    subLayer->setSelected (true);
        }
    }

    if (callback != nullptr)
        callback->layerSelectionChanged();
}

void LayerManager::deselectOtherLayers (Layer* layer, bool others)
{
    if (! others)
    {
        if (layer != nullptr)
            layer->setSelected (false);
        return;
    }

    for (auto* top : layers)
        if (top != layer)
            top->setSelected (false);
}

Layer* LayerManager::getSelectedLayer()
{
    for (auto* layer : layers)
        if (auto* found = firstSelectedIn (layer))
            return found;

    return nullptr;
}

int LayerManager::getSelectedLayerIndex()
{
    const int index = findLayer (topLevelOf (getSelectedLayer()));
    return index < 0 ? 0 : index;
}

std::vector<Layer*> LayerManager::getSelectedLayers()
{
    std::vector<Layer*> selected;

    for (auto* layer : layers)
        if (layer->isSelected())
            selected.push_back (layer);

    return selected;
}

Layer* LayerManager::findBackgroundLayer()
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isBackgroundLayer())
            return layers[i];

    return nullptr;
}

void LayerManager::moveBackgroundLayerToBottom()
{
    if (layers.size() < 2 || layers[1]->isBackgroundLayer())
        return;

    auto* background = findBackgroundLayer();

    if (background == nullptr || ! canEditStructure())
        return;

    layers.erase (layers.begin() + findLayer (background));
    layers.insert (layers.begin() + 1, background);
}

bool LayerManager::isAnyLayerAboveVisible (Layer* layer)
{
    const int index = findLayer (topLevelOf (layer));

    if (index < 0)
        return false;

    for (size_t i = (size_t) index + 1; i < layers.size(); ++i)
        if (layers[i]->isVisible())
            return true;

    return false;
}

void LayerManager::invalidateAllLayers()
{
    for (auto* layer : layers)
        layer->setDirty (true);
}

void LayerManager::invalidateFromLayer (Layer* layer, bool requestRenderAfter)
{
    if (layer == nullptr)
        return;

    auto* top = topLevelOf (layer);
    const int first = findLayer (top);

    if (first >= 0)
        for (int i = (int) layers.size() - 1; i >= first; --i)
            if (layers[(size_t) i] == top || layers[(size_t) i]->dependsOnLowerLayers)
                layers[(size_t) i]->setDirty (true);

    top->setDirty (true);

    if (requestRenderAfter)
        requestRender (nullptr);
}

bool LayerManager::layerChanged (Layer* layer, bool requestRenderAfter)
{
    if (layer == nullptr)
        return false;

    if (layer->parentLayer != nullptr)
    {
        invalidateFromLayer (topLevelOf (layer), requestRenderAfter);
        return true;
    }

    bool aboveNeedsRender = false;
    const int index = findLayer (layer);

    if (index >= 0)
    {
        for (int i = (int) layers.size() - 1; i > index; --i)
        {
            auto* above = layers[(size_t) i];

            if (above->dependsOnLowerLayers)
            {
                above->setDirty (true);
                aboveNeedsRender = true;
            }
            else if (above->isDirty())
            {
                aboveNeedsRender = true;
            }
        }
    }

    if (requestRenderAfter)
        requestRender (nullptr);

    return aboveNeedsRender;
}

void LayerManager::requestRender (const PixelRect* region)
{
    if (callback != nullptr)
        callback->startRender (true, region);
}

void LayerManager::setPendingRenderContext (const LayerRenderContext& context)
{
    pendingContext = std::make_unique<LayerRenderContext> (context);
}

//==============================================================================
SxImageRgbaBytes* LayerManager::renderLayers (const PixelRect* region, bool interactive, bool giveResult)
{
    // The stack's host answers the image scale; a render without one is a programming error.
    jassert (callback != nullptr);
    if (callback == nullptr)
        return nullptr;

    RenderScope renderScope (renderInProgress);

    LayerRenderContext context;
    context.scale = callback->getImageScale();
    context.fullSizeRender = fullSizeRender;
    context.interactive = interactive;

    if (pendingContext != nullptr)
    {
        context = *pendingContext;
        pendingContext.reset();
    }

    const size_t layerCount = layers.size();

    if (layerCount == 0)
        return nullptr;

    auto* photoLayer = layers[0];

    if (region != nullptr)
    {
        context.region = *region;
    }
    else
    {
        auto* photo = photoLayer->renderIfDirty (context);

        if (photo == nullptr)
            return nullptr;

        context.region = PixelRect::wholeImage (photo->width, photo->height);
    }

    bool overlay = false;
    for (size_t i = 1; i < layerCount; ++i)
        overlay = overlay || layers[i]->needsOverlayPass();

    photoLayer->renderContext = context;
    context.image = photoLayer->renderIfDirty (context);
    context.sourceImage = context.image;

    // A photo layer without its photo cannot render, and nothing above it can.
    jassert (context.image != nullptr);
    if (context.image == nullptr)
        return nullptr;

    const auto rendersAt = [this] (size_t i) { return layers[i]->isVisible() || layers[i]->isAlwaysRendered(); };

    size_t lastRendered = 0;

    for (size_t i = 1; i < layerCount; ++i)
    {
        auto* layer = layers[i];
        layer->renderContext = context;

        if (rendersAt (i))
        {
            context.image = layer->renderIfDirty (context);
            lastRendered = i;
        }

        // Full-size renders keep only the topmost buffers alive.
        if (layerCount > 2 && i >= 2 && fullSizeRender)
        {
            auto* below = layers[i - 1];

            if (below->renderBuffer != nullptr && rendersAt (i) && layer->renderBuffer != nullptr
                && ! below->needsOverlayPass())
                below->releaseRenderBuffer();
        }
    }

    if (overlay)
    {
        for (size_t i = 1; i < layerCount; ++i)
        {
            auto* layer = layers[i];

            if (rendersAt (i) && layer->needsOverlayPass())
                if (auto* result = layer->renderOverlay (context))
                    context.image = result;

            if (layerCount > 2 && i >= 2 && fullSizeRender)
            {
                auto* below = layers[i - 1];

                if (below->overlayBuffer != nullptr && rendersAt (i) && layer->overlayBuffer != nullptr)
                    below->releaseOverlayBuffer();
            }
        }

        return giveResult ? context.image->clone() : context.image;
    }

    if (! giveResult)
        return context.image;

    if (lastRendered > 0 && context.image == layers[lastRendered]->renderBuffer)
    {
        // Hand the buffer over instead of copying it; the layer makes a new one next time.
        layers[lastRendered]->renderBuffer = nullptr;
        return context.image;
    }

    if (context.image == context.sourceImage)
        return context.sourceImage->clone();

    // A layer answered an image that is not its render buffer: the caller still needs its own.
    return context.image->clone();
}

//==============================================================================
bool LayerManager::randomizeSelectedLayer()
{
    std::vector<Layer*> selected;

    for (auto* layer : layers)
        collectSelected (layer, selected);

    if (selected.size() != 1)
        return false;

    selected.front()->randomize();
    invalidateFromLayer (selected.front(), true);
    return true;
}

bool LayerManager::appendLayer (Layer* layer)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    Layer::setLayerManagerRecursive (layer, this);
    layers.push_back (layer);
    return true;
}

bool LayerManager::insertLayerAt (Layer* layer, int index)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    Layer::setLayerManagerRecursive (layer, this);

    // Indices outside the stack clamp to its ends, never below the photo layer.
    const int size = (int) layers.size();
    const int position = size == 0 ? 0 : juce::jlimit (1, size, index + 1);
    layers.insert (layers.begin() + position, layer);
    return true;
}

bool LayerManager::insertLayerBefore (Layer* layer, Layer* other)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    const int index = findLayer (other);

    if (index < 0)
        return false;

    Layer::setLayerManagerRecursive (layer, this);
    layers.insert (layers.begin() + index, layer);
    return true;
}

bool LayerManager::removeLayer (Layer* layer)
{
    if (! canEditStructure())
        return false;

    const int index = findLayer (layer);

    if (index < 0)
    {
        for (auto* other : layers)
            if (other->dependsOnLowerLayers)
                other->setDirty (true);
        return false;
    }

    invalidateFromLayer (layer, false);
    delete layer;
    layers.erase (layers.begin() + index);

    for (int i = (int) layers.size() - 1; i >= index; --i)
        if (layers[(size_t) i]->dependsOnLowerLayers)
            layers[(size_t) i]->setDirty (true);

    return true;
}

bool LayerManager::replaceFirstEffectLayer (Layer* layer, bool deleteOld)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    if (layers.size() > 1)
    {
        if (deleteOld)
            removeLayer (layers[1]);
        else
            layers.erase (layers.begin() + 1);
    }

    Layer::setLayerManagerRecursive (layer, this);
    layers.push_back (layer);
    layer->setDirty (true);
    return true;
}

bool LayerManager::detachLayer (Layer* layer)
{
    if (! canEditStructure())
        return false;

    const int index = findLayer (layer);

    if (index < 0)
        return false;

    layers.erase (layers.begin() + index);
    return true;
}

Layer* LayerManager::getFirstEffectLayer() { return layers.size() > 1 ? layers[1] : nullptr; }
