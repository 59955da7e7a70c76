/*
 * Gives an image layer its shared behaviour: stored properties, sub-layers, effect items, tools,
 * panel pages and cached rendering. A change sets the dirty flag on the layer and its ancestors;
 * the next renderIfDirty then renders again and otherwise hands back the kept buffer. Sub-layers
 * come in two orders: order 0 alters a private copy of the input before the layer works on it,
 * order 1 works on the output, and the list keeps order 0 in front. The layer owns its buffers,
 * sub-layers, items, tools and pages, while the manager and the callback are plain pointers passed
 * down the tree. Pages must be released with releaseUI before createPanels builds new ones.
 */
#include "layers/Layer.h"

#include "imaging/BlendModes.h"
#include "imaging/SxPaths.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerEffectItem.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerManager.h"
#include "layers/LayerRefreshTarget.h"
#include "layers/LayerUIFactory.h"
#include "layers/SubLayer.h"
#include "toolkit/SxMainTabComponent.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Clearing the list at the end lets this run twice: the destructor finds nothing left after an
// earlier releaseUI.
void deletePanelTabs (std::vector<SxMainTabComponent*>& tabs)
{
    for (auto* tab : tabs)
    {
        if (tab == nullptr)
            continue;

        // The controls go before their page, because a juce::Component does not delete its
        // children when it is destroyed.
        tab->deleteAllChildren();
        delete static_cast<juce::Component*> (tab);
    }

    tabs.clear();
}
} // namespace

Layer::Layer()
{
    placement.scale = { 1.0f, 1.0f };
    placement.update();
}

// The destructor does not take the layer out of its parent's list, so a sub-layer deleted from
// elsewhere has to go through removeSubLayer first; otherwise the parent would delete it a second
// time.
Layer::~Layer()
{
    dropInputCache();

    for (auto* subLayer : subLayers)
        delete subLayer;
    subLayers.clear();

    releaseImage (renderBuffer);
    releaseImage (overlayBuffer);
    releaseImage (spareBuffer);

    for (auto* item : items)
        delete item;
    items.clear();

    deleteTools();

    // Pages still built when the layer goes (a stack cleared without releaseUI) would otherwise leak.
    deletePanelTabs (panelTabs);
}

// The field becomes null as its reference is handed over, so releasing the same field twice drops
// that reference only once.
void Layer::releaseImage (SxImageRgbaBytes*& image)
{
    // The buffers stay plain pointers, since every render passes them on; the one holding a reference
    // hands it to a handle that drops it.
    SxImageRef<SxImageRgbaBytes>::adopt (std::exchange (image, nullptr)).reset();
}

void Layer::dropInputCache()
{
    releaseImage (inputCache);
    // The source is not owned and serves only as an identity to compare, so it must not outlive
    // the cache it describes.
    inputCacheSource = nullptr;
}

//==============================================================================
void Layer::imageListSelectionChanged (GenericImageList*, int) {}

void Layer::deleteTools()
{
    auto* services = getLayerAppServices();

    for (auto& tool : tools)
    {
        // The controller must never keep a tool that is gone.
        if (services != nullptr && services->getCurrentTool() == tool.get())
            services->setCurrentTool (nullptr);
        tool.reset();
    }

    tools.clear();
    activeTool = nullptr;
}

Layer* Layer::createNewInstance() { return new Layer(); }

// Copies through the property set: the other layer saves itself, this one loads the result, then
// each sub-layer is cloned the same way. Items are not cloned; the items this layer already has
// read their values from the set. Copying from itself has to stop early, since the sub-layers
// about to be copied would be deleted first.
void Layer::copyFrom (Layer* other)
{
    if (other == nullptr || other == this)
        return;

    SxPropertySet set;
    LayerSaveOptions options;
    options.forCopy = 1;
    other->saveProperties (set, options);

    for (auto* subLayer : subLayers)
        delete subLayer;
    subLayers.clear();

    selected = false;
    includeInLayerPresets = other->includeInLayerPresets;

    // Both pointers are in place before loadProperties runs, so an override can already use them.
    // The old sub-layers are gone by now, and the copies get theirs on insertion.
    setLayerManagerRecursive (this, other->layerManager);
    setLayerCallbackRecursive (this, other->layerCallback);

    loadProperties (set, options);

    for (auto* source : other->subLayers)
    {
        auto* copy = source->createNewInstance();

        if (dynamic_cast<SubLayer*> (copy) != nullptr)
        {
            // The copy is filled before it is attached, so its own nested sub-layers come along
            // with it.
            copy->copyFrom (source);
            appendSubLayer (copy);
        }
        else
        {
            // A copy that is not a SubLayer is never attached, so nobody else would delete it.
            delete copy;
        }
    }

    setDirty (true);
}

// The row gets the address of compositeMode rather than its value, so it works on the layer's
// field directly. Without a UI factory there is no row, and callers must expect null.
LayerItem* Layer::createLayerItem()
{
    auto* factory = getLayerUIFactory();

    if (factory == nullptr)
        return nullptr;

    auto* row = usesCompositeModeItem() ? factory->createCompositeModeLayerItem (*this, &compositeMode)
                                        : factory->createLayerItem (*this);

    if (row != nullptr && isAlwaysRendered())
        factory->hideVisibilityCheckbox (*row);

    return row;
}

bool Layer::usesCompositeModeItem() { return false; }

// Takes down the interface but keeps the tools, which live on until createPanels or the destructor
// deletes them. With a tool tab bar in use, the controller only lets go of its current tool if
// that tool belongs to this layer.
void Layer::releaseUI()
{
    for (auto* subLayer : subLayers)
        subLayer->releaseUI();

    for (auto* item : items)
        item->releaseUI();

    if (auto* services = getLayerAppServices(); services != nullptr && services->usesToolTabBar())
    {
        const auto* current = services->getCurrentTool();

        for (auto& tool : tools)
            if (tool.get() == current && current != nullptr)
            {
                services->setCurrentTool (nullptr);
                break;
            }
    }

    deletePanelTabs (panelTabs);
    // These are plain pointers that refreshPanels calls without a null check, so they are
    // forgotten together with the pages.
    refreshTargets.clear();
}
void Layer::spareHookA() {}
bool Layer::hasOpacitySlider() { return opacitySliderShown; }
bool Layer::hasSourceImageButton() { return sourceImageButtonShown; }
void Layer::initDefaults() {}
void Layer::spareHookB() {}
void Layer::randomize() {}
void Layer::randomizeAll() { randomize(); }
juce::String Layer::getDefaultName() { return "Layer"; }
juce::String Layer::getPresetFolderName() { return getDefaultName(); }
juce::String Layer::getDisplayName() { return name.isEmpty() ? getDefaultName() : name; }

//==============================================================================
void Layer::addTool (std::unique_ptr<SxTool> tool, bool makeFirstActive)
{
    if (tool == nullptr)
        return;

    tools.push_back (std::move (tool));

    // The flag activates the first tool in the list, not the one just added: adding a third tool
    // with it set makes tool 0 active. The controller is not told, unlike in setActiveTool.
    if (makeFirstActive)
        activeTool = tools.front().get();
}

// Passes ownership to the caller, or returns null when the tool is not in this layer. The
// controller is not informed here.
std::unique_ptr<SxTool> Layer::removeTool (SxTool* tool)
{
    std::unique_ptr<SxTool> removed;

    if (tools.empty())
        return removed;

    auto found = std::find_if (tools.begin(), tools.end(), [tool] (const auto& t) { return t.get() == tool; });

    if (found != tools.end())
    {
        removed = std::move (*found);
        tools.erase (found);
    }

    // The choice falls back to the first remaining tool whichever one was asked for, so activeTool
    // cannot point at the tool that just left.
    activeTool = tools.empty() ? nullptr : tools.front().get();
    return removed;
}

SxTool* Layer::getActiveTool() { return activeTool; }
bool Layer::hasTools() { return ! tools.empty(); }
void Layer::spareHookC() {}

juce::Component* Layer::createToolBar (juce::Component* parent)
{
    for (auto* item : items)
        item->createToolBar (this, parent);

    return nullptr;
}
bool Layer::canActivateTool() { return true; }

// A tool that already reports itself active is only recorded, without going through the controller
// again. Null is passed on too and clears the controller's current tool.
void Layer::setActiveTool (SxTool* tool)
{
    if (tool != nullptr && tool->isActive())
    {
        activeTool = tool;
        return;
    }

    if (auto* services = getLayerAppServices())
        services->setCurrentTool (tool);

    activeTool = tool;
}

void Layer::spareHookD() {}

// The layer takes ownership and deletes the item in its destructor. The item must not be null,
// since the loops over the items call it unchecked.
void Layer::addItem (LayerEffectItem* item) { items.push_back (item); }

// Only takes the pointer out of the list; the item is not deleted and belongs to the caller from
// then on.
void Layer::removeItem (LayerEffectItem* item)
{
    auto found = std::find (items.begin(), items.end(), item);

    if (found != items.end())
        items.erase (found);
}

void Layer::createPanels()
{
    // The tools are owned here: dropping only the pointers would leave the controller's current tool
    // pointing at a tool nobody deletes, so they are deleted the way the controller expects.
    deleteTools();
    // New pages are appended to panelTabs, so pages left from an earlier call would stay in front
    // of them; releaseUI empties the list.
    createPanelTabs();
}

void Layer::panelsShown() {}
bool Layer::usesAlternatePanelLayout() { return false; }

void Layer::createPanelTabs()
{
    // A layer always gets at least one page: the base count of 0 becomes 1, while a count of 3
    // gives pages named "0", "1" and "2" with only "0" visible.
    const int count = juce::jmax (1, getPanelTabCount());

    for (int i = 0; i < count; ++i)
    {
        auto* tab = new SxMainTabComponent (0, usesAlternatePanelLayout());
        tab->setName (juce::String (i));
        tab->setBounds (0, 0, 256, 1000);
        tab->setVisible (i == 0);
        panelTabs.push_back (tab);
    }
}

int Layer::getPanelTabCount() { return 0; }

//==============================================================================
void Layer::controlChanged (juce::Component* sender)
{
    for (auto* item : items)
        item->controlChanged (sender);
}

// Buttons, sliders and combo boxes all end in controlChanged, so a subclass can handle its
// controls in one override and pass the rest on to the items.
void Layer::buttonClicked (juce::Button* button) { controlChanged (button); }
// A timer that no override handles stops itself after its first tick.
void Layer::timerCallback (int timerID) { stopTimer (timerID); }
void Layer::segmentChanged (int, juce::Component*) {}
void Layer::sliderValueChanged (juce::Slider* slider) { controlChanged (slider); }
void Layer::comboBoxChanged (juce::ComboBox* comboBox) { controlChanged (comboBox); }

void Layer::refreshPanels()
{
    for (auto* tab : panelTabs)
        if (tab != nullptr)
            tab->updateFromModel();

    for (auto* target : refreshTargets)
        target->refreshFromLayer();

    for (auto* item : items)
        item->refresh();
}

void Layer::pushUndoState()
{
    if (layerCallback != nullptr)
        layerCallback->pushUndoState();
}

// Returns a copy of the list, but the pages in it still belong to the layer and are gone after
// releaseUI.
std::vector<SxMainTabComponent*> Layer::getPanelTabs() { return panelTabs; }

SxTool* Layer::getPanTool()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getPanTool() : nullptr;
}

void* Layer::spareHookF() { return nullptr; }

bool Layer::hasPresets()
{
    const auto folder =
        SxPaths::getProductDataFolder().getChildFile ("EffectPresets").getChildFile (getPresetFolderName());

    if (! folder.isDirectory())
        return false;

    // One file is not enough: a folder with a single visible file gives false, two give true.
    // Subfolders and hidden files do not count.
    return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*") > 1;
}

void Layer::rebuildDefaultPresets() {}

//==============================================================================
void Layer::saveProperties (SxPropertySet& set, const LayerSaveOptions& options)
{
    for (auto* item : items)
        item->saveProperties (set, options);

    set.setStringValue ("layerName", name);
    set.setBoolValue ("subLayersShown", subLayersShown);
    set.setFloatValue ("layerOpacity", opacity);
    set.setBoolValue ("visible", visible);
    set.setIntValue ("compositeMode", compositeMode);
}

// A missing key falls back to its default, so an empty set gives an unnamed, visible layer at full
// opacity in normal mode. Items load first, then the layer's own values.
void Layer::loadProperties (SxPropertySet& set, const LayerSaveOptions& options, LayerLoadReport* report)
{
    releaseImage (spareBuffer);

    for (auto* item : items)
        item->loadProperties (set, options);

    name = set.getValue ("layerName", juce::String());
    subLayersShown = set.getBoolValue ("subLayersShown", true);

    const auto storedOpacity = (float) set.getDoubleValue ("layerOpacity", 1.0);

    // The check comes after the narrowing to float, so it also catches a finite double too large
    // for one: 1e39 turns into infinity and opacity becomes 1. Finite values are not limited to
    // 0..1 here.
    if (std::isfinite (storedOpacity))
    {
        opacity = storedOpacity;
    }
    else
    {
        opacity = 1.0f;
        if (report != nullptr)
            report->addWarning ("\"layerOpacity\" is not a finite number: " + set.getValue ("layerOpacity", {}));
    }

    visible = set.getIntValue ("visible", 1) != 0;
    // The number is taken without a range check; compositeInto copes with a mode it does not know.
    compositeMode = set.getIntValue ("compositeMode", compositeNormal);

    setDirty (true);
}

//==============================================================================
void Layer::invalidate() { setDirty (true); }

void Layer::resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag)
{
    dropInputCache();

    for (auto* subLayer : subLayers)
        subLayer->resetForNewSourceImage (newSourceImage, flag);

    releaseImage (spareBuffer);

    for (auto* item : items)
        item->reset (newSourceImage, flag);

    // With no render buffer, renderIfDirty has to render again even if the dirty flag is not set.
    releaseRenderBuffer();
}

// Frees memory without touching the dirty flag: the missing render buffer alone makes the next
// renderIfDirty produce the image again.
void Layer::releaseCachedImages()
{
    dropInputCache();

    for (auto* subLayer : subLayers)
        subLayer->releaseCachedImages();

    releaseImage (spareBuffer);
    releaseRenderBuffer();
}

SxImageRgbaBytes* Layer::prepareSourceImage (SxImageRgbaBytes* image) { return image; }
void Layer::spareHookG() {}

void Layer::rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    rescaleSubLayersToImage (from, to);

    for (auto* item : items)
        item->rescaleToImage (from, to);
}

void Layer::rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    rescaleSubLayersFromImage (from, to);

    for (auto* item : items)
        item->rescaleFromImage (from, to);
}

// A null region means the whole image. A sub-layer passes the request up until a layer without a
// parent reaches the manager; without a manager, the layer is only marked dirty and renders when
// next asked.
void Layer::requestRender (const PixelRect* region)
{
    if (parentLayer != nullptr)
    {
        if (region == nullptr)
            setDirty (true);
        parentLayer->requestRender (region);
    }
    else if (layerManager != nullptr)
    {
        if (region == nullptr)
        {
            layerManager->invalidateFromLayer (this, true);
        }
        else
        {
            // For a region the manager is told with false and then asked for just that part,
            // whereas the whole-image branch leaves everything to the invalidate call.
            layerManager->invalidateFromLayer (this, false);
            layerManager->requestRender (region);
        }
    }
    else
    {
        setDirty (true);
    }
}

bool Layer::isBackgroundLayer() { return false; }
bool Layer::isSelected() { return selected; }
void Layer::setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
// The value -1 stands for no remembered tab, and the layer's default is used instead.
int Layer::getInitialPanelTabIndex() { return panelTabIndex == -1 ? getDefaultPanelTabIndex() : panelTabIndex; }
int Layer::getDefaultPanelTabIndex() { return 0; }
bool Layer::isVisible() { return visible; }
void Layer::setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }
bool Layer::isDirty() { return dirty; }

// Dirty travels up to every ancestor and down to the order-0 sub-layers; clean travels down only,
// as a parent may have other reasons to render.
void Layer::setDirty (bool shouldBeDirty)
{
    dirty = shouldBeDirty;

    if (shouldBeDirty)
    {
        dropInputCache();

        for (auto* ancestor = parentLayer; ancestor != nullptr; ancestor = ancestor->parentLayer)
        {
            // The fields are set directly because calling setDirty on the parent would come back
            // down to this sub-layer and recurse without end.
            ancestor->dirty = true;
            ancestor->dropInputCache();
        }
    }

    // Order-1 sub-layers work on the output and keep their state.
    for (auto* subLayer : subLayers)
        if (subLayer->getSubLayerOrder() == 0)
            subLayer->setDirty (shouldBeDirty);
}

//==============================================================================
void Layer::render (LayerRenderContext& context)
{
    // The cache is matched by the input's address and size alone, so pixels changed in place since
    // the last render would go unnoticed if it survived.
    dropInputCache();

    for (auto* item : items)
        item->render (context);

    // The base only makes sure the buffer exists at the right size; its pixels are the business of
    // an override.
    ensureRenderBuffer (context);
}

// Writes the image below into the destination, then blends the layer onto it in place. The region
// is first clipped to the layer image: columns 900 to 1100 of a 1000 pixel wide image end at 1000.
void Layer::compositeInto (LayerRenderContext& context, SxImageRgbaBytes* layerImage, SxImageRgbaBytes* destination)
{
    if (destination == nullptr || layerImage == nullptr || context.image == nullptr)
        return;

    auto region = context.region;
    clipRectToBounds (region, PixelRect::wholeImage (layerImage->width, layerImage->height));

    // The blends take the destination as their lower image too, so it must hold the running image
    // before any of them runs.
    destination->copyRect (*context.image, region, region.left, region.top);

    auto& out = *destination;
    const auto& top = *layerImage;

    switch (compositeMode)
    {
        case compositeNormal:
            destination->compositeOver (*layerImage, &region);
            break;
        case compositeDarken:
            blendDarken (out, out, top);
            break;
        case compositeMultiply:
            blendMultiply (out, out, top, &region);
            break;
        case compositeColorBurn:
            blendColorBurn (out, out, top, 1.0f);
            break;
        case compositeLighten:
            blendLighten (out, out, top, 1.0f);
            break;
        case compositeScreen:
            blendScreen (out, out, top);
            break;
        case compositeColorDodge:
            blendColorDodge (out, out, top);
            break;
        case compositeOverlay:
            blendOverlay (out, out, top, &region);
            break;
        case compositeSoftLight:
            blendSoftLight (out, out, top, &region);
            break;
        case compositeHardLight:
            blendHardLight (out, out, top, 1.0f);
            break;
        case compositeLinearLight:
            blendLinearLight (out, out, top);
            break;
        default:
            break; // Vivid Light and unknown modes have no blend: the copied region stays.
    }
}

// The returned buffer stays the layer's own. A size differing from the running image forces a
// render even when clean, and so does a context without an image.
SxImageRgbaBytes* Layer::renderIfDirty (LayerRenderContext& context)
{
    if (! dirty && renderBuffer != nullptr && context.image != nullptr && renderBuffer->width == context.image->width &&
        renderBuffer->height == context.image->height)
        return renderBuffer;

    render (context);
    // Only this layer's flag is cleared; going through setDirty would also mark the order-0
    // sub-layers clean.
    dirty = false;
    return renderBuffer;
}

// Without a context image the wanted size is 0 by 0. A change of size replaces the buffer, so a
// plain pointer fetched earlier must not be kept across this call.
void Layer::ensureBuffer (SxImageRgbaBytes*& buffer, const LayerRenderContext& context)
{
    const int width = context.image != nullptr ? context.image->width : 0;
    const int height = context.image != nullptr ? context.image->height : 0;

    // A kept buffer is not cleared: the renderer overwrites what it needs.
    if (buffer != nullptr && buffer->width == width && buffer->height == height)
        return;

    releaseImage (buffer);
    buffer = new SxImageRgbaBytes (width, height);
}

void Layer::ensureRenderBuffer (LayerRenderContext& context) { ensureBuffer (renderBuffer, context); }
void Layer::releaseRenderBuffer() { releaseImage (renderBuffer); }
bool Layer::isAlwaysRendered() { return false; }
bool Layer::needsOverlayPass() { return false; }
SxImageRgbaBytes* Layer::renderOverlay (LayerRenderContext&) { return nullptr; }
void Layer::releaseOverlayBuffer() { releaseImage (overlayBuffer); }
void Layer::paintOnDocument (juce::Graphics&, juce::Component*, juce::Rectangle<float>, juce::Rectangle<float>) {}
bool Layer::keyPressed (const juce::KeyPress&) { return false; }
bool Layer::keyStateChanged() { return false; }
void Layer::performPenGesture() {}

// A layer without a manager uses its own set. Values written there are not carried over when a
// manager is assigned later.
SxPropertySet& Layer::getSharedProperties()
{
    if (layerManager != nullptr)
        return layerManager->getSharedProperties();

    return detachedSharedProperties;
}

void Layer::renderRegionNow (PixelRect region, bool interactive)
{
    if (auto* services = getLayerAppServices())
        services->renderRegion (region, interactive);
}

// The image only supplies the size: the layer's own buffer if there is one, else the working
// image. With neither, nothing is rendered.
void Layer::renderWholeImageNow (bool interactive)
{
    auto* image = renderBuffer;

    if (image == nullptr && layerCallback != nullptr)
        image = layerCallback->getWorkingImage();

    if (image == nullptr)
        return;

    renderRegionNow (PixelRect::wholeImage (image->width, image->height), interactive);
}

void Layer::ensureSpareBuffer (LayerRenderContext& context) { ensureBuffer (spareBuffer, context); }
void Layer::spareHookI() {}
bool Layer::acceptsSubLayersBefore() { return false; }
bool Layer::acceptsSubLayersAfter() { return false; }
int Layer::getSubLayerOrder() { return 0; }
bool Layer::showsStageLabel() { return true; }
bool Layer::spareHookJ() { return true; }
bool Layer::supportsSubLayers() { return true; }

//==============================================================================
SxImageRgbaBytes* Layer::getInputImage (LayerRenderContext& context) { return context.sourceImage; }

// Returns the input as the order-0 sub-layers leave it. They work on a clone, so the shared input
// keeps its pixels; the clone belongs to the layer and is reused until it is dropped or the
// input's address or size changes. With no visible order-0 sub-layer the caller gets the shared
// input itself.
SxImageRgbaBytes* Layer::getInputImageWithSubLayers (LayerRenderContext& context)
{
    auto* input = getInputImage (context);

    const bool anyBefore = std::any_of (subLayers.begin(), subLayers.end(),
                                        [] (Layer* s) { return s->isVisible() && s->getSubLayerOrder() == 0; });

    if (input != nullptr && anyBefore)
    {
        if (inputCache != nullptr && inputCacheSource == input && inputCache->width == input->width &&
            inputCache->height == input->height)
            return inputCache;

        releaseImage (inputCache);
        inputCacheSource = input;
        inputCache = input->clone();
        applySubLayersBefore (context, inputCache);
        return inputCache;
    }

    dropInputCache();
    return input;
}

// The last index means "after everything", yet an order-0 sub-layer still lands before the order-1
// ones: appended to orders 0, 0, 1 it goes to position 2.
void Layer::appendSubLayer (Layer* subLayer) { insertSubLayer (subLayer, (int) subLayers.size() - 1); }

// Takes ownership on success. A null pointer, or a layer that is this one or one of its ancestors,
// is turned away without notice and stays with the caller; accepting an ancestor would close a
// loop that the recursive walks never leave.
void Layer::insertSubLayer (Layer* subLayer, int afterIndex)
{
    if (subLayer == nullptr)
        return;

    for (auto* ancestor = this; ancestor != nullptr; ancestor = ancestor->parentLayer)
        if (ancestor == subLayer)
            return;

    // Detaching comes before counting: if the old parent is this layer, its list shrinks by one,
    // and afterIndex refers to the shortened list.
    if (subLayer->parentLayer != nullptr)
        subLayer->parentLayer->removeSubLayer (subLayer);

    const int count = (int) subLayers.size();
    const int orderZeroRun =
        (int) (std::find_if (subLayers.begin(), subLayers.end(), [] (Layer* s) { return s->getSubLayerOrder() == 1; }) -
               subLayers.begin());

    int position;

    // Keeps order 0 in front of order 1. With orders 0, 0, 1, 1, an order-1 sub-layer and
    // afterIndex -1 give 0, raised to 2; an order-0 one and afterIndex 3 give 4, lowered to 2.
    if (subLayer->getSubLayerOrder() == 1)
        position = juce::jlimit (orderZeroRun, count, afterIndex + 1);
    else
        position = afterIndex < -1 ? 0 : std::min (afterIndex + 1, orderZeroRun);

    subLayers.insert (subLayers.begin() + position, subLayer);

    subLayer->parentLayer = this;
    setLayerCallbackRecursive (subLayer, layerCallback);
    setLayerManagerRecursive (subLayer, layerManager);
    setDirty (true);
}

// Detaches without deleting, so the caller owns the sub-layer afterwards. A layer that is not a
// direct child is left alone.
void Layer::removeSubLayer (Layer* subLayer)
{
    auto found = std::find (subLayers.begin(), subLayers.end(), subLayer);

    if (found == subLayers.end())
        return;

    subLayers.erase (found);
    subLayer->parentLayer = nullptr;
    setLayerCallbackRecursive (subLayer, nullptr);
    setLayerManagerRecursive (subLayer, nullptr);
    setDirty (true);
}

void Layer::rescaleSubLayersToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    dropInputCache();

    // The manager calls this and rescaleToImage (which calls it again): rescale once per pair.
    if (subLayersRescaled)
        return;

    subLayersRescaled = true;

    for (auto* subLayer : subLayers)
    {
        subLayer->rescaleToImage (from, to);
        // Reaches nested sub-layers even if an override of rescaleToImage leaves out the base
        // call; if it did call it, the child's flag makes this one do nothing.
        subLayer->rescaleSubLayersToImage (from, to);
    }
}

void Layer::rescaleSubLayersFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    // Undoes only what rescaleSubLayersToImage began, so the second of two calls in a row, or a
    // call with no rescale before it, has no effect.
    if (! subLayersRescaled)
        return;

    subLayersRescaled = false;

    for (auto* subLayer : subLayers)
    {
        subLayer->rescaleFromImage (from, to);
        subLayer->rescaleSubLayersFromImage (from, to);
    }
}

// Reaches direct sub-layers only, hidden ones included; passing a message further down is up to
// the receiver.
void Layer::notifySubLayers (int message, int value, void* data)
{
    for (auto* subLayer : subLayers)
        if (auto* sub = dynamic_cast<SubLayer*> (subLayer))
            sub->subLayerNotify (message, value, data);
}

// Sub-layers change the image in place in list order, so each one sees the result of those before
// it. Each gets its own copy of the context first.
void Layer::applySubLayersBefore (LayerRenderContext& context, SxImageRgbaBytes* image)
{
    for (auto* subLayer : subLayers)
    {
        if (! subLayer->isVisible() || subLayer->getSubLayerOrder() != 0)
            continue;

        subLayer->renderContext = context;

        if (auto* sub = dynamic_cast<SubLayer*> (subLayer))
            sub->subLayerApplyBefore (context, image);
    }
}

// The order-1 counterpart, with the same in-place chain in list order; the image passed in is the
// layer's output, not its input.
void Layer::applySubLayersAfter (LayerRenderContext& context, SxImageRgbaBytes* image)
{
    for (auto* subLayer : subLayers)
    {
        if (! subLayer->isVisible() || subLayer->getSubLayerOrder() != 1)
            continue;

        subLayer->renderContext = context;

        if (auto* sub = dynamic_cast<SubLayer*> (subLayer))
            sub->subLayerApplyAfter (context, image);
    }
}

//==============================================================================
void Layer::setLayerManagerRecursive (Layer* layer, LayerManager* manager)
{
    if (layer == nullptr)
        return;

    layer->layerManager = manager;

    for (auto* subLayer : layer->subLayers)
        setLayerManagerRecursive (subLayer, manager);
}

void Layer::setLayerCallbackRecursive (Layer* layer, LayerCallback* callback)
{
    if (layer == nullptr)
        return;

    layer->layerCallback = callback;

    for (auto* subLayer : layer->subLayers)
        setLayerCallbackRecursive (subLayer, callback);
}

// Asks the acceptance hook that matches the candidate's order; both hooks refuse in the base
// class, so a layer type has to opt in. insertSubLayer does not check this itself, so callers must
// ask first.
bool Layer::canAcceptSubLayer (Layer* layer, Layer* candidate)
{
    if (layer == nullptr || candidate == nullptr)
        return false;

    return candidate->getSubLayerOrder() == 1 ? layer->acceptsSubLayersAfter() : layer->acceptsSubLayersBefore();
}
