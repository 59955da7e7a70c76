/*
 * Owns the stack of layers from bottom to top, with the photo layer at index 0 and effect layers
 * from index 1. A change marks dependent layers dirty and can ask the callback for a render;
 * renderLayers then passes a running image upwards through the stack. Structure edits and loads
 * are refused while a render is counted in renderInProgress, since both work on the same vector.
 * Saving and loading use numbered keys, so the writer and the two load methods must agree on names
 * and numbering.
 */
#include "layers/LayerManager.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerManagerCallback.h"
#include "layers/LayerRegistry.h"
#include "layers/SubLayer.h"

#include <algorithm>

namespace
{
// Climbs parentLayer to the layer that has no parent; null gives null. Callers need this because
// findLayer searches the top level alone and would report a sub-layer as absent.
Layer* topLevelOf (Layer* layer)
{
    while (layer != nullptr && layer->parentLayer != nullptr)
        layer = layer->parentLayer;
    return layer;
}

// Goes depth first and tests a layer before its children, so a selected parent wins over its own
// selected sub-layer. The layer must not be null.
Layer* firstSelectedIn (Layer* layer)
{
    if (layer->isSelected())
        return layer;

    for (auto* subLayer : layer->subLayers)
        if (auto* found = firstSelectedIn (subLayer))
            return found;

    return nullptr;
}

// Walks like firstSelectedIn but does not stop at a hit, so a selected parent and its selected
// child are both collected.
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
    // Counts instead of setting a flag, so with overlapping renders the stack stays closed to
    // edits until the last one ends. The destructor takes the count back on each early return as
    // well.
    explicit RenderScope (std::atomic<int>& f) : flag (f) { ++flag; }
    ~RenderScope() { --flag; }
    std::atomic<int>& flag;
};
} // namespace

LayerManager::LayerManager() = default;

// The stack owns its layers through raw pointers. A layer that has to outlive the manager must be
// taken out with detachLayer first.
LayerManager::~LayerManager()
{
    for (auto* layer : layers)
        delete layer;
    layers.clear();
}

// Where assertions are compiled out this simply answers false, and the editing methods return
// before they touch the stack.
bool LayerManager::canEditStructure() const
{
    // Loads and edits must not run while a render of the same stack runs.
    jassert (renderInProgress.load() == 0);
    return renderInProgress.load() == 0;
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
        // Sub-layers are not in the vector, so each parent rescales them in a separate call after
        // its own placement.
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

// Places the layer directly above the selected one, or on top without a selection. On true the
// stack owns the layer; on false it stays with the caller.
bool LayerManager::addLayerAfterSelection (Layer* layer)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    Layer::setLayerManagerRecursive (layer, this);

    if (auto* selectedLayer = getSelectedLayer())
    {
        // A selected sub-layer counts as its top-level parent. With that parent at index 2 the new
        // layer lands at index 3 and the ones above move up by one.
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

// Returns a copy, so a caller can edit the stack while walking the result. Pointers to layers
// deleted meanwhile dangle in that copy.
std::vector<Layer*> LayerManager::getLayers() { return layers; }

int LayerManager::findLayer (Layer* layer)
{
    auto found = std::find (layers.begin(), layers.end(), layer);
    return found == layers.end() ? -1 : (int) (found - layers.begin());
}

// An exclusive call also clears the other top-level layers and their direct sub-layers, so null
// with exclusive clears them all. Otherwise the layer joins the existing selection. The callback
// is told in both cases, even if nothing changed.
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

// With others false the given layer loses its selection; with others true the remaining top-level
// layers lose theirs and the given one keeps its state. Unlike selectLayer, this does not tell the
// callback.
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

// Searches from the bottom up, sub-layers included, so the lowest selected layer wins when several
// are selected.
Layer* LayerManager::getSelectedLayer()
{
    for (auto* layer : layers)
        if (auto* found = firstSelectedIn (layer))
            return found;

    return nullptr;
}

int LayerManager::getSelectedLayerIndex()
{
    // Without a selection topLevelOf passes null on, findLayer answers -1 and the result becomes
    // 0. A caller cannot tell that from a selected photo layer.
    const int index = findLayer (topLevelOf (getSelectedLayer()));
    return index < 0 ? 0 : index;
}

// Lists top-level layers alone, in stack order; a selected sub-layer is not in the result.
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
    // Starts at 1 because index 0 is the photo layer's place.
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

    // The test on layers[1] has already returned if the background is in place, so here it sits at
    // index 2 or higher. For example, [photo, A, B, background] becomes [photo, background, A, B].
    layers.erase (layers.begin() + findLayer (background));
    layers.insert (layers.begin() + 1, background);
}

bool LayerManager::isAnyLayerAboveVisible (Layer* layer)
{
    // A sub-layer is judged by the position of its top-level parent. A null or unknown layer gives
    // -1 and the answer false.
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

// Marks the layer's top-level parent and the layers above that depend on lower ones. Layers above
// that do not depend on them keep their flag, so their stored output can be used again.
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

    // Also covers a layer that is not in the stack, where the loop above did not run.
    top->setDirty (true);

    if (requestRenderAfter)
        requestRender (nullptr);
}

// Leaves the changed layer's own dirty flag alone and answers whether a layer above it has to
// render. A sub-layer is different: invalidateFromLayer marks its top-level parent too, and the
// answer is true.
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
        // Example: in [photo, A, B, C] layer A changes, B depends on lower layers and C does not.
        // B is marked dirty, C keeps its flag, and the answer is true.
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

// Holds a copy for the next render, which uses it once and drops it. A second call before that
// render replaces the first.
void LayerManager::setPendingRenderContext (const LayerRenderContext& context)
{
    pendingContext = std::make_unique<LayerRenderContext> (context);
}

//==============================================================================
SxImageRgbaBytes* LayerManager::renderLayers (const PixelRect* region, bool interactive, bool giveResult)
{
    // The stack's host answers the image scale; a render without one is a programming error.
    jassert (callback != nullptr);
    // An empty stack or a photo layer without an image gives null too. In the other cases the
    // caller owns the image when giveResult is set; without it the image still belongs to a layer
    // and must not be deleted.
    if (callback == nullptr)
        return nullptr;

    // Stands before the first access to the layers and lasts until return, so edits are refused
    // for the whole pass.
    RenderScope renderScope (renderInProgress);

    LayerRenderContext context;
    context.scale = callback->getImageScale();
    context.fullSizeRender = fullSizeRender;
    context.interactive = interactive;

    if (pendingContext != nullptr)
    {
        // Replaces the scale and flags set above as a whole. The region and images are filled in
        // afterwards, so those of the pending context are not used for the effect layers.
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
        // A whole-image render needs the photo's width and height for its region, so the photo
        // layer has to answer an image before the region can be set.
        auto* photo = photoLayer->renderIfDirty (context);

        if (photo == nullptr)
            return nullptr;

        context.region = PixelRect::wholeImage (photo->width, photo->height);
    }

    bool overlay = false;
    // Decided before the main pass, because the answer settles whether the second loop runs and
    // how the result is returned.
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
        // The copy is taken before the layer renders, so its image is the output from below.
        // Hidden layers receive it too, although they do not render.
        layer->renderContext = context;

        if (rendersAt (i))
        {
            // The output becomes the input of the next layer. In [photo, A, B] with A hidden, B
            // receives the photo and lastRendered ends at 2.
            context.image = layer->renderIfDirty (context);
            lastRendered = i;
        }

        // Full-size renders keep only the topmost buffers alive.
        if (layerCount > 2 && i >= 2 && fullSizeRender)
        {
            auto* below = layers[i - 1];

            // The buffer below can go once this layer holds its own result, unless the layer below
            // takes part in the overlay pass. The first pair tested is 2 and 1, so the photo
            // layer's buffer is not touched here.
            if (below->renderBuffer != nullptr && rendersAt (i) && layer->renderBuffer != nullptr &&
                ! below->needsOverlayPass())
                below->releaseRenderBuffer();
        }
    }

    if (overlay)
    {
        // Runs from bottom to top after the main pass is complete, so the first overlay starts
        // from the finished image. A layer that answers null leaves the running image as it is.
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

        // After an overlay pass no buffer is handed over; the caller gets a clone and the layers
        // keep theirs.
        return giveResult ? context.image->clone() : context.image;
    }

    if (! giveResult)
        return context.image;

    // The pointer comparison shows that the final image is that layer's own buffer. A lastRendered
    // of 0 means that no effect layer rendered, and the photo layer's image must not be given
    // away.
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

    // Sub-layers count here, so a selected parent with a selected child makes two and nothing is
    // randomized.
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
    // The layer goes above the given index. With four layers, index 1 gives position 2, index -5
    // is raised to 1 and index 10 is lowered to 4. An empty stack takes the layer at 0.
    const int position = size == 0 ? 0 : juce::jlimit (1, size, index + 1);
    layers.insert (layers.begin() + position, layer);
    return true;
}

bool LayerManager::insertLayerBefore (Layer* layer, Layer* other)
{
    if (layer == nullptr || ! canEditStructure())
        return false;

    const int index = findLayer (other);

    // Tested before the manager is set, so a layer that is turned down goes back to the caller
    // unchanged.
    if (index < 0)
        return false;

    Layer::setLayerManagerRecursive (layer, this);
    layers.insert (layers.begin() + index, layer);
    return true;
}

// On true the layer has been deleted and the caller's pointer is dead. A layer that is not in the
// stack is not deleted; the dependent layers are marked dirty and the answer is false.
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

    // Has to come before the delete because it reads the layer's parent and sets its dirty flag.
    invalidateFromLayer (layer, false);
    delete layer;
    layers.erase (layers.begin() + index);

    // After the erase, index names the layer that sat directly above the removed one. Removing
    // index 2 of five layers leaves 3 and 2 to check.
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
        // With deleteOld false the old layer is taken out but stays alive, so the caller must
        // already hold a pointer to it.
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

// Passes ownership back to the caller without deleting. The layer's manager pointer and the dirty
// flags of the remaining layers stay as they were.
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

//==============================================================================
namespace
{
// Layer 2 with sub-layer 0 gives "2Sub0". The word between the numbers keeps 1 and 12 ("1Sub12")
// apart from 11 and 2 ("11Sub2").
juce::String subLayerSuffix (int index, int subIndex) { return juce::String (index) + "Sub" + juce::String (subIndex); }

/** Writes one layer's class name, settings and sub-layers under the number k. */
void writeLayerRecord (SxPropertySet& target, Layer* layer, int k, const LayerSaveOptions& options,
                       bool dictionaryAsChildSet)
{
    const juce::String number (k);
    target.setStringValue ("ClassName" + number, layer->getClassName());

    SxPropertySet settings;
    layer->saveProperties (settings, options);

    // loadLayers reads a child set for in-memory data and plist XML otherwise, so saving and
    // loading must use the same inMemory setting. Presets use the XML form.
    if (dictionaryAsChildSet)
        target.addChildSet (settings, "EffectDictionary" + number);
    else
        target.setValue ("EffectDictionary" + number, settings.createPlistXml().get());

    target.setIntValue ("SubLayerCount" + number, (int) layer->subLayers.size());

    for (size_t j = 0; j < layer->subLayers.size(); ++j)
    {
        auto* subLayer = layer->subLayers[j];
        const auto suffix = subLayerSuffix (k, (int) j);
        target.setStringValue ("SubLayerClassName" + suffix, subLayer->getClassName());

        SxPropertySet subSettings;
        subLayer->saveProperties (subSettings, options);
        // Sub-layer settings are written as XML in both modes, which is the one form loadSubLayer
        // reads.
        target.setValue ("SubLayerEffectDictionary" + suffix, subSettings.createPlistXml().get());
    }
}

/** A stored count that the set cannot hold (each entry needs keys of its own) is outside input gone
        wrong: it is never used to size a loop or an allocation. */
bool isPlausibleCount (SxPropertySet& source, int count)
{
    // Each stored layer has at least its own class name key, so a real count cannot pass the
    // number of properties. A count of 5000 in a set of 12 properties is rejected.
    return count >= 0 && count <= source.getAllProperties().size();
}

/** The stored sub-layer count of layer k, limited to what the set can hold. */
int storedSubLayerCount (SxPropertySet& source, int k)
{
    // An implausible sub-layer count is read as 0, so the parent layer still loads instead of the
    // whole load being refused.
    const int count = source.getIntValue ("SubLayerCount" + juce::String (k), 0);
    return isPlausibleCount (source, count) ? count : 0;
}

int maxEffectLayerCount()
{
    // Without installed services there is no limit, the same -1 that the services use for it.
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getMaxLayerCount() : -1;
}
} // namespace

// The photo layer is not stored, so numbering starts at 1. With a photo and three effect layers,
// and the first sub-layer of the second one selected, this writes LayerCount 3, SelectedLayer 2
// and SelectedSubLayer 0.
void LayerManager::saveLayers (SxPropertySet& target, const LayerSaveOptions& options)
{
    target.setIntValue ("LayerCount", (int) layers.size() - 1);
    target.setIntValue ("SelectedLayer", getSelectedLayerIndex());

    // Stays -1 when a top-level layer or nothing is selected; otherwise it is the position within
    // the direct parent.
    int selectedSubLayer = -1;
    if (auto* selectedLayer = getSelectedLayer())
        if (auto* parent = selectedLayer->parentLayer)
            selectedSubLayer = (int) (std::find (parent->subLayers.begin(), parent->subLayers.end(), selectedLayer) -
                                      parent->subLayers.begin());
    target.setIntValue ("SelectedSubLayer", selectedSubLayer);

    for (size_t i = 1; i < layers.size(); ++i)
        writeLayerRecord (target, layers[i], (int) i, options, options.inMemory != 0);
}

// A sub-layer that cannot be built costs a warning and gives null; it does not refuse the load. On
// success the parent owns the returned sub-layer.
Layer* LayerManager::loadSubLayer (SxPropertySet& source, const juce::String& suffix, Layer* parent,
                                   const LayerSaveOptions& options, LayerLoadReport* report)
{
    const auto className = source.getValue ("SubLayerClassName" + suffix, {});
    auto element = source.getXmlValue ("SubLayerEffectDictionary" + suffix);

    if (element == nullptr || parent == nullptr)
    {
        if (report != nullptr)
            report->addWarning ("sub-layer " + suffix + " (" + className + ") has no readable settings");
        return nullptr;
    }

    auto* created = createLayerFromClassName (className);

    // The cast fails for an unknown class, where created is null and the delete does nothing, and
    // also for a known class that is no SubLayer, which is deleted here.
    if (dynamic_cast<SubLayer*> (created) == nullptr)
    {
        delete created;
        if (report != nullptr)
            report->addWarning ("sub-layer " + suffix + " of unknown class \"" + className + "\" was skipped");
        return nullptr;
    }

    SxPropertySet settings;
    settings.restoreFromPlistXml (*element);
    // Attached before its settings load, so the parent already owns it while loadProperties runs.
    parent->appendSubLayer (created);
    created->loadProperties (settings, options, report);
    return created;
}

// Checks the counts, tries to reload one layer in place, and otherwise builds all new layers apart
// from the stack before swapping them in. A refusal during the checks or the building leaves the
// old stack standing. The photo layer stays throughout.
LayerLoadReport LayerManager::loadLayers (SxPropertySet& source, LayerCallback* layerCallbackToUse,
                                          const LayerSaveOptions& options, bool requestRenderAfter)
{
    LayerLoadReport report;

    if (! canEditStructure())
    {
        report.refuse ("the layer stack is rendering");
        return report;
    }

    const int selectedIndex = source.getIntValue ("SelectedLayer", -1);
    const int count = source.getIntValue ("LayerCount", 0);
    const int selectedSubIndex = source.getIntValue ("SelectedSubLayer", -1);

    if (! isPlausibleCount (source, count))
    {
        report.refuse ("the stored layer count " + juce::String (count) + " does not match the stored data");
        return report;
    }

    const int limit = maxEffectLayerCount();
    if (limit != -1 && count > limit)
    {
        report.refuse ("the stored stack holds " + juce::String (count) + " effect layers, more than " +
                       juce::String (limit));
        return report;
    }

    // Sub-layers in the present stack or in the stored data rule out the in-place reload, which
    // restores the settings of one top-level layer and nothing below it.
    bool subLayersInvolved = selectedSubIndex >= 0;
    for (auto* layer : layers)
        subLayersInvolved = subLayersInvolved || ! layer->subLayers.empty();
    for (int i = 1; i <= count && ! subLayersInvolved; ++i)
        subLayersInvolved = source.getIntValue ("SubLayerCount" + juce::String (i), 0) > 0;

    // An undo step that changed only the selected layer reloads that layer in place.
    if (options.inMemory != 0 && ! subLayersInvolved && (int) layers.size() == count + 1 &&
        getSelectedLayerIndex() == selectedIndex)
    {
        // Without this key the value is -1 and the full rebuild follows. Index 0 is ruled out as
        // well, since the photo layer is not stored.
        const int undoLayer = source.getIntValue ("ActiveUndoLayer", -1);
        bool sameClasses = undoLayer > 0 && undoLayer < (int) layers.size();

        // Reloading in place keeps the existing objects, so each stored class must match the layer
        // at the same index. One difference leads to the full rebuild.
        for (int i = 1; i <= count && sameClasses; ++i)
            sameClasses = source.getValue ("ClassName" + juce::String (i), {}) == layers[(size_t) i]->getClassName();

        if (sameClasses)
        {
            auto settings = source.getChildSet ("EffectDictionary" + juce::String (undoLayer));
            layers[(size_t) undoLayer]->loadProperties (settings, options, &report);

            if (callback != nullptr)
            {
                auto* services = getLayerAppServices();
                callback->startRender (services != nullptr && services->showsOverlayOnLayerLoad(), nullptr);
            }

            return report;
        }
    }

    std::vector<Layer*> loaded;
    Layer* chosen = nullptr;

    for (int i = 1; i <= count; ++i)
    {
        const juce::String number (i);
        const auto className = source.getValue ("ClassName" + number, {});
        auto* layer = createLayerFromClassName (className);

        if (layer == nullptr)
        {
            report.addSkippedItem (className, i);
            continue;
        }

        Layer::setLayerManagerRecursive (layer, this);
        Layer::setLayerCallbackRecursive (layer, layerCallbackToUse);

        SxPropertySet settings;

        if (options.inMemory != 0)
        {
            settings = source.getChildSet ("EffectDictionary" + number);
        }
        else if (auto element = source.getXmlValue ("EffectDictionary" + number))
        {
            settings.restoreFromPlistXml (*element);
        }
        else
        {
            // The layer is not in loaded yet, so it must be deleted here or it would leak.
            delete layer;
            report.addSkippedItem (className, i);
            report.addWarning ("layer " + number + " (" + className + ") has no readable settings");
            continue;
        }

        layer->loadProperties (settings, options, &report);

        // A layer that refused its data refuses the whole load: nothing is committed.
        if (report.wasRefused())
        {
            delete layer;
            for (auto* built : loaded)
                delete built;
            return report;
        }

        Layer::setLayerManagerRecursive (layer, this);

        // Compares stored numbers, not final positions. If layer 2 of three was skipped, a stored
        // selection of 3 still finds its layer, although that one ends up at index 2.
        if (i == selectedIndex)
            chosen = layer;

        const int subCount = storedSubLayerCount (source, i);
        for (int j = 0; j < subCount; ++j)
        {
            auto* subLayer = loadSubLayer (source, subLayerSuffix (i, j), layer, options, &report);
            if (i == selectedIndex && j == selectedSubIndex && subLayer != nullptr)
                chosen = subLayer;
        }

        loaded.push_back (layer);
    }

    // Only now that the new layers exist do the old ones go.
    while (layers.size() > 1)
    {
        delete layers.back();
        layers.pop_back();
    }

    layers.insert (layers.end(), loaded.begin(), loaded.end());

    // Nothing matches when the stored selection is missing, names the photo layer or belongs to a
    // skipped layer; the topmost layer is then chosen.
    if (chosen == nullptr && layers.size() > 1)
        chosen = layers.back();

    // Has to follow the insert, because selectLayer reaches just the layers that are in the stack.
    if (chosen != nullptr)
        selectLayer (chosen, true);

    if (requestRenderAfter)
        requestRender (nullptr);

    return report;
}

// With deleteLayers false the pointers are merely dropped, so the caller must hold them already.
// Without includeBase the photo layer remains.
bool LayerManager::clearLayers (bool includeBase, bool deleteLayers)
{
    if (! canEditStructure())
        return false;

    if (includeBase)
    {
        // removeLayer refuses during a render and this loop ends when the stack is empty, so it
        // relies on the check above.
        if (deleteLayers)
            while (! layers.empty())
                removeLayer (layers.front());
        else
            layers.clear();

        return true;
    }

    while (layers.size() > 1)
    {
        if (deleteLayers)
            delete layers.back();
        layers.pop_back();
    }

    return true;
}

// Writes the selected top-level effect layers that allow it, with their sub-layers. A selected
// sub-layer alone adds nothing.
void LayerManager::saveLayerPreset (SxPropertySet& target, bool layerPresetFlag)
{
    LayerSaveOptions options;
    options.layerPreset = layerPresetFlag ? 1 : 0;

    std::vector<Layer*> written;
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isSelected() && layers[i]->includeInLayerPresets)
            written.push_back (layers[i]);

    target.setIntValue ("LayerCount", (int) written.size());

    // Numbers count the written layers from 0, not their stack positions: selected layers 2 and 5
    // become 0 and 1. loadLayerPreset counts the same way, unlike the full stack format.
    for (size_t k = 0; k < written.size(); ++k)
        writeLayerRecord (target, written[k], (int) k, options, false);
}

// Adds the preset's layers on top of the present stack instead of replacing it. False means that
// nothing was added; true can still come with skipped layers in the report.
bool LayerManager::loadLayerPreset (SxPropertySet& source, LayerCallback* layerCallbackToUse, bool requestRenderAfter,
                                    LayerLoadReport* report)
{
    if (! canEditStructure())
    {
        if (report != nullptr)
            report->refuse ("the layer stack is rendering");
        return false;
    }

    const int count = juce::jmax (0, source.getIntValue ("LayerCount", 0));
    const int limit = maxEffectLayerCount();

    // The photo layer does not count towards the limit. With nine layers in the stack, a preset of
    // three and a limit of 10, the sum is 9 - 1 + 3 = 11 and the preset is refused.
    if (limit != -1 && (int) layers.size() - 1 + count > limit)
    {
        if (report != nullptr)
            report->refuse ("the preset would pass the limit of " + juce::String (limit) + " layers");
        return false;
    }

    if (! isPlausibleCount (source, count))
    {
        if (report != nullptr)
            report->refuse ("the stored layer count " + juce::String (count) + " does not match the stored data");
        return false;
    }

    const LayerSaveOptions options;

    for (int k = 0; k < count; ++k)
    {
        const juce::String number (k);
        const auto className = source.getValue ("ClassName" + number, {});
        auto* layer = createLayerFromClassName (className);

        if (layer == nullptr)
        {
            if (report != nullptr)
                report->addSkippedItem (className, k);
            continue;
        }

        Layer::setLayerManagerRecursive (layer, this);
        Layer::setLayerCallbackRecursive (layer, layerCallbackToUse);

        // A layer without readable settings stays in the preset as it was created, whereas
        // loadLayers would skip it. Its sub-layers are then not read.
        if (auto element = source.getXmlValue ("EffectDictionary" + number))
        {
            SxPropertySet settings;
            settings.restoreFromPlistXml (*element);
            layer->loadProperties (settings, options, report);
            Layer::setLayerManagerRecursive (layer, this);

            const int subCount = storedSubLayerCount (source, k);
            for (int j = 0; j < subCount; ++j)
                loadSubLayer (source, subLayerSuffix (k, j), layer, options, report);
        }
        else if (report != nullptr)
        {
            report->addWarning ("layer " + number + " (" + className + ") has no readable settings: defaults used");
        }

        layers.push_back (layer);
    }

    // Selects the topmost layer, which is the last one added if the preset gave any.
    if (layers.size() > 1)
        selectLayer (layers.back(), true);

    if (requestRenderAfter)
        requestRender (nullptr);

    return true;
}
