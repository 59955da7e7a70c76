#include "presets/RenderPresetImagePreviewsThread.h"

#include "app/GenericAppComponent.h"
#include "app/SettingsContainer.h"
#include "imaging/SxPropertySet.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManager.h"
#include "presets/PresetRenderingLayerCallback.h"

namespace
{
/** The image scale of a 1024-pixel photo. */
constexpr float referenceSide = 1024.0f;
/** Bilinear. */
constexpr int coverResampling = 1;

/** The stack's bottom layer shows the cover: one is made when the stack is empty or starts with
    another kind of layer. */
void ensurePhotoLayer (LayerManager& stack, SxImageRgbaBytes* cover)
{
    auto* photo = stack.layers.empty() ? nullptr : dynamic_cast<StaticImageLayer*> (stack.layers.front());

    if (photo == nullptr)
    {
        photo = new StaticImageLayer();
        Layer::setLayerManagerRecursive (photo, &stack);
        stack.insertLayerAt (photo, 0);
    }

    photo->sourceImage = cover;
}
} // namespace

//==============================================================================
RenderPresetImagePreviewsThread::RenderPresetImagePreviewsThread (GenericAppComponent& controller, PresetManager* bar)
    : juce::Thread ({}), presetBar (bar), layerBased (controller.isLayerBased())
{
    if (auto* list = bar != nullptr ? bar->getPresetList() : nullptr)
    {
        presetFiles = list->getSortedPresetFiles();

        for (const auto& preview : list->getRenderedPreviews())
            previewedKeys.add (preview->key);
    }

    if (controller.workingImage != nullptr)
        photo = SxImageRef<SxImageRgbaBytes>::adopt (controller.workingImage->clone());

    if (auto* stack = controller.getLayerManager())
        if (auto* first = stack->getFirstEffectLayer())
            effectLayerClass = first->getClassName();
}

RenderPresetImagePreviewsThread::~RenderPresetImagePreviewsThread()
{
    live->store (false);
    stopThread (-1);
}

float RenderPresetImagePreviewsThread::previewScaleOf (const SxImageRgbaBytes& source) noexcept
{
    return (float) juce::jmax (source.width, source.height) / referenceSide;
}

//==============================================================================
void RenderPresetImagePreviewsThread::run()
{
    renderedPaths.clear();

    if (photo == nullptr || effectLayerClass.isEmpty())
        return;

    auto cover = SxImageRef<SxImageRgbaBytes>::adopt (photo->clone());

    if (! cover->resizeToFill (PixelRect::wholeImage (previewSide, previewSide), coverResampling))
        return;

    previewSource = cover;
    PresetRenderingLayerCallback previewCallback (previewScaleOf (*cover), cover.get());

    // The stack's host is the preview callback from the start, so no render request of a layer
    // loaded here can reach the controller.
    LayerManager stack;
    stack.callback = &previewCallback;

    for (const auto& path : presetFiles)
    {
        if (threadShouldExit())
            break;

        if (SettingsContainer::isLayerPresetFile (juce::File (path)) || previewedKeys.contains (path, true))
            continue;

        if (! renderPreset (path, stack, previewCallback))
            break;
    }

    stack.clearLayers (true, true);
}

bool RenderPresetImagePreviewsThread::renderPreset (const juce::String& path, LayerManager& stack,
                                                    PresetRenderingLayerCallback& previewCallback)
{
    ensurePhotoLayer (stack, previewSource.get());

    auto* layer = createLayerFromClassName (effectLayerClass);
    if (layer == nullptr)
        return false;

    LayerSaveOptions options;
    options.presetPreview = 1;

    SxPropertySet preset;
    const auto read = SettingsContainer::readPresetFile (juce::File (path), preset, true);

    // An unreadable preset still shows the randomized layer over the photo.
    Layer::setLayerManagerRecursive (layer, &stack);
    Layer::setLayerCallbackRecursive (layer, &previewCallback);
    layer->randomize();

    if (layerBased)
    {
        stack.appendLayer (layer);
        stack.selectLayer (layer, true);
        layer->setDirty (true);

        if (read.wasOk() && preset.getAllProperties().size() > 0)
            stack.loadLayers (preset, &previewCallback, options, true);
    }
    else
    {
        stack.replaceFirstEffectLayer (layer, true);
        stack.selectLayer (layer, true);

        if (read.wasOk() && preset.getAllProperties().size() > 0)
            layer->loadProperties (preset, options);
    }

    LayerRenderContext context;
    context.scale = previewCallback.scale;
    context.previewFlag = true;
    context.region = PixelRect::empty();
    stack.setPendingRenderContext (context);

    auto composite = SxImageRef<SxImageRgbaBytes>::adopt (stack.renderLayers (nullptr, false, true));
    stack.clearLayers (false, true);

    if (composite == nullptr)
        return true;

    renderedPaths.add (path);

    if (threadShouldExit())
        return false;

    (new RenderPresetImagePreviewsCallbackMessage (presetBar, live, path, std::move (composite)))->post();
    return true;
}

//==============================================================================
RenderPresetImagePreviewsCallbackMessage::RenderPresetImagePreviewsCallbackMessage (
    juce::Component::SafePointer<PresetManager> bar, std::shared_ptr<std::atomic<bool>> passLive, juce::String path,
    SxImageRef<SxImageRgbaBytes> image)
    : presetBar (std::move (bar)), live (std::move (passLive)), presetPath (std::move (path)),
      preview (std::move (image))
{
}

void RenderPresetImagePreviewsCallbackMessage::messageCallback()
{
    auto* bar = presetBar.getComponent();

    if (bar == nullptr || ! live->load())
        return;

    bar->setPresetPreview (presetPath, preview.get());
    bar->repaint();
}
