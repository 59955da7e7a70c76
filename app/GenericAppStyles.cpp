// Style categories, turning a style prototype into a layer of the stack, and the current canvas tool.

#include "app/GenericAppComponent.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/SxTool.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxMainTabController.h"
#include "canvas/LayerController.h"

namespace
{
constexpr int categoryIconSize = 128;

/** The product icon embedded as "icon_png" at the category icon's size; an empty icon without one. */
juce::Image loadCategoryIcon()
{
    // `adopt` takes over the image that `loadNamedImage` returns, so it is released on leaving
    // this block; the scaled picture returned below does not depend on it.
    if (const auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (loadNamedImage ("icon_png")))
    {
        const auto picture = decoded->createJuceImage();

        if (picture.isValid())
            return picture.rescaled (categoryIconSize, categoryIconSize, juce::Graphics::mediumResamplingQuality);
    }

    // Cleared to transparent and the same size as a real icon, so callers get a valid image either
    // way.
    return juce::Image (juce::Image::ARGB, categoryIconSize, categoryIconSize, true);
}
} // namespace

//==============================================================================
void GenericAppComponent::addStyleCategory (const juce::String& name, const juce::Image& icon)
{
    StyleCategory category;
    category.name = name;
    // A `juce::Image` shares its pixels when assigned; the deep copy keeps later drawing into the
    // caller's image out of the category.
    category.icon = icon.createCopy();
    styleCategories.push_back (std::move (category));
    // The new category becomes the current one, so `addStyle` calls that follow fill it: after a
    // third category the index is 2.
    currentCategoryIndex = (int) styleCategories.size() - 1;
}

const std::vector<StyleCategory>& GenericAppComponent::getStyleCategories() { return styleCategories; }

// Points into the `styleCategories` vector, so the pointer must not be kept across
// `addStyleCategory`, which may move the elements. Null when the index matches no category, as
// with an empty list.
StyleCategory* GenericAppComponent::getCurrentCategory()
{
    if (! juce::isPositiveAndBelow (currentCategoryIndex, (int) styleCategories.size()))
        return nullptr;

    return &styleCategories[(size_t) currentCategoryIndex];
}

// Stores the pointer itself, not a copy. `buildStyleControls` may later put this very object into
// the layer stack, so the prototype has to outlive its registration here.
void GenericAppComponent::addStyle (Layer* prototype)
{
    jassert (prototype != nullptr);

    if (prototype == nullptr)
        return;

    // A style needs a category to land in; the first one registered without any creates a category
    // named after the product.
    if (styleCategories.empty())
        addStyleCategory (getProductName(), loadCategoryIcon());

    auto* category = getCurrentCategory();

    if (category == nullptr)
        return;

    // A valid sub-category index takes precedence. Styles filed there are not in
    // `category->styles`, the list that `selectStyle` indexes.
    if (juce::isPositiveAndBelow (currentSubCategoryIndex, (int) category->subCategories.size()))
        category->subCategories[(size_t) currentSubCategoryIndex].styles.push_back (prototype);
    else
        category->styles.push_back (prototype);
}

std::vector<juce::Image> GenericAppComponent::getCategoryIcons()
{
    std::vector<juce::Image> icons;

    for (const auto& category : styleCategories)
        icons.push_back (category.icon);

    return icons;
}

// Same order as `getCategoryIcons`, so one index fits both lists.
std::vector<juce::String> GenericAppComponent::getCategoryNames()
{
    std::vector<juce::String> names;

    for (const auto& category : styleCategories)
        names.push_back (category.name);

    return names;
}

//==============================================================================
Layer* GenericAppComponent::makeBoundCopy (Layer* prototype)
{
    // The copy belongs to the caller until the layer manager accepts it; a caller whose
    // `appendLayer` fails has to delete it.
    auto* copy = prototype->createNewInstance();

    if (copy == nullptr)
        return nullptr;

    // New layers start with random settings.
    copy->randomize();
    Layer::setLayerManagerRecursive (copy, layerManager.get());
    Layer::setLayerCallbackRecursive (copy, static_cast<LayerCallback*> (this));
    return copy;
}

// Gives a prepared copy that is not in the stack: nothing is appended, selected or rendered, and
// the caller has to place or delete it.
Layer* GenericAppComponent::createLayerFromPrototype (Layer* prototype)
{
    if (prototype == nullptr)
        return nullptr;

    auto* copy = makeBoundCopy (prototype);

    if (copy != nullptr)
    {
        copy->resetForNewSourceImage (workingImage, false);
        copy->setDirty (true);
    }

    return copy;
}

// A layer-based product stacks a new copy on each call, while the others swap the prototype itself
// in as the single effect. Builds no panels, unlike `buildStyleControls`. Returns the placed
// layer, or null if nothing was placed.
Layer* GenericAppComponent::addLayer (Layer* prototype, bool requestRenderAfter)
{
    if (prototype == nullptr || layerManager == nullptr)
        return nullptr;

    Layer* placed = nullptr;

    if (isLayerBased())
    {
        // No layer limit here: the layers panel applies getMaxLayerCount before it asks.
        placed = makeBoundCopy (prototype);

        if (placed == nullptr)
            return nullptr;

        if (! layerManager->appendLayer (placed))
        {
            // The manager refused the copy, so it is still ours to free.
            delete placed;
            return nullptr;
        }

        placed->resetForNewSourceImage (workingImage, false);
    }
    else
    {
        // The prototype itself is used, so its settings survive switching to another style and
        // back. For the same reason a failure below must not delete it: `styleCategories` may
        // still point to it.
        placed = prototype;
        Layer::setLayerManagerRecursive (placed, layerManager.get());
        Layer::setLayerCallbackRecursive (placed, static_cast<LayerCallback*> (this));

        if (! layerManager->replaceFirstEffectLayer (placed, false))
            return nullptr;

        layerManager->selectLayer (placed, true);
    }

    // Marked before the invalidation, which carries the render request, so a render started from
    // there finds the layer dirty.
    placed->setDirty (true);
    layerManager->invalidateFromLayer (placed, requestRenderAfter);
    return placed;
}

// Counts within the current category's own styles: with five of them 0 to 4 are accepted, and -1
// or 5 does nothing.
void GenericAppComponent::selectStyle (int index, bool requestRenderAfter)
{
    auto* category = getCurrentCategory();

    if (category == nullptr || ! juce::isPositiveAndBelow (index, (int) category->styles.size()))
        return;

    buildStyleControls (category->styles[(size_t) index], requestRenderAfter);
}

// Takes down the old layer's panels, pages and tool, places the new layer, then builds its panels.
// The teardown has to come first because it finds the leaving layer through the stack's current
// state.
void GenericAppComponent::buildStyleControls (Layer* prototype, bool requestRenderAfter)
{
    // No photo open yet: nothing to place the style over.
    if (prototype == nullptr || layerManager == nullptr || firstStaticImageLayer (layerManager.get()) == nullptr)
        return;

    const bool layerBased = isLayerBased();

    // With a single effect, choosing the style already in place keeps its panels. A layer-based
    // product goes on, since choosing a style twice adds two layers.
    if (! layerBased && prototype == layerManager->getFirstEffectLayer())
        return;

    // The layer leaving the effect panel lets go of its user interface; the holder lets go of its pages
    // first, so it never lists a page that is gone.
    if (tabPageHolder != nullptr)
        tabPageHolder->clearPages();

    if (auto* leaving = layerBased ? layerManager->getSelectedLayer() : layerManager->getFirstEffectLayer())
        leaving->releaseUI();

    // Done before placement, because without layers the chosen prototype is itself in these lists.
    for (auto& category : styleCategories)
        for (auto* style : category.styles)
            style->releaseCachedImages();

    // Runs while the leaving layer is still in the stack, as `setCurrentTool` asks the stack's
    // layer for consent.
    setCurrentTool (nullptr);

    Layer* layer = nullptr;

    if (layerBased)
    {
        layer = makeBoundCopy (prototype);

        if (layer == nullptr)
            return;

        layer->resetForNewSourceImage (workingImage, false);

        if (! layerManager->appendLayer (layer))
        {
            delete layer;
            return;
        }
    }
    else
    {
        layer = prototype;
        Layer::setLayerManagerRecursive (layer, layerManager.get());
        Layer::setLayerCallbackRecursive (layer, static_cast<LayerCallback*> (this));

        if (! layerManager->replaceFirstEffectLayer (layer, false))
            return;
    }

    layerManager->selectLayer (layer, true);
    layer->setDirty (true);
    layerManager->invalidateFromLayer (layer, requestRenderAfter);

    // Recorded host settings are being applied: the layer is placed, but no panels are built for it.
    if (applyingRecordedSettings)
        return;

    auto* holder = ensureTabPageHolder();

    if (holder == nullptr)
        return;

    // The page memory is switched to the new layer before its panels are installed, so they are
    // not built against the previous layer's memory.
    layerPageMemory.setLayer (layer);
    holder->pageMemory = &layerPageMemory;
    holder->clearPages();

    setEffectTitle (layer);
    installLayerPanels (layer);

    // Matched by name because in a layer-based product the layer is a copy, whose pointer is in no
    // category.
    if (presetOperations != nullptr)
        presetOperations->selectStyleByName (layer->getDefaultName());

    // The four parts are left, top, right and bottom. With a top bar 50 high the strip spans 50 to
    // 80; when hidden it is parked at 20 to 50, over the bar's lower edge.
    const juce::String stripBounds =
        "0, " + juce::String (topBar != nullptr ? topBar->getHeight() : 0) + ", effectControlComponent.left, top+30";
    const bool showsStrip = showLayerTools (layer);

    if (toolStrip != nullptr)
    {
        sx::setBounds (*toolStrip,
                       showsStrip ? stripBounds : "0, topBar.bottom - 30, effectControlComponent.left, top+30");
        toolStrip->setVisible (showsStrip);
    }

    if (toolArea != nullptr && usesToolTabBar())
        toolArea->setVisible (true);

    if (layerController != nullptr)
        layerController->updateFromModel();

    // Comes last, when the pages, the tool strip and the layer controller already reflect this
    // layer.
    layer->panelsShown();
}

//==============================================================================
void GenericAppComponent::setCurrentTool (SxTool* tool)
{
    // Null both when no tool was set and when the tool has since been deleted; the canvas check
    // below tells the two apart.
    auto* current = currentTool.getComponent();

    // A current tool its layer has deleted leaves the canvas pointing at nothing: clear that too.
    const bool canvasHoldsStaleTool = current == nullptr && canvas != nullptr && canvas->getCurrentTool() != nullptr;

    if (tool == current && ! canvasHoldsStaleTool)
        return;

    if (layerManager != nullptr)
    {
        auto* asked = isLayerBased() ? layerManager->getSelectedLayer() : layerManager->getFirstEffectLayer();

        // Applies to clearing as well: if the layer declines, a null `tool` also leaves the
        // current tool and the canvas unchanged.
        if (asked != nullptr && ! asked->canActivateTool())
            return;
    }

    // The old tool is switched off and taken from the canvas before the new one is stored, so two
    // tools are not active at once.
    if (current != nullptr)
        current->setActive (false);

    if (canvas != nullptr)
        canvas->setCurrentTool (nullptr);

    currentTool = tool;

    if (tool != nullptr)
    {
        // The tool gets its document before it is activated; without a canvas that document is
        // null.
        tool->setDocument (canvas.get());

        if (canvas != nullptr)
            canvas->setCurrentTool (tool);

        tool->setActive (true);
    }
    else if (canvas != nullptr)
    {
        canvas->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    repaintDocument();
}

SxTool* GenericAppComponent::getCurrentTool() { return currentTool.getComponent(); }
