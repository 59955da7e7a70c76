/*
 * Renders a small preview of the open photo for listed presets that have none yet. The constructor
 * copies all input on the message thread; run() then shrinks the photo to one cover and takes the
 * presets in list order. For each, renderPreset() loads the preset into a new off-screen stack,
 * renders it and posts two messages: one deletes the stack on the message thread, the other gives
 * the image to the preset bar. The live flag, shared by the thread and its preview messages,
 * silences previews still queued when the thread is destroyed.
 */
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

/** The off-screen stack of one preset, with its host and the cover its photo layer shows. */
struct PreviewStack
{
    PreviewStack (SxImageRef<SxImageRgbaBytes> coverToShow, float scale)
        : cover (std::move (coverToShow)), host (scale, cover.get())
    {
        // The stack's host is the preview callback from the start, so no render request of a layer
        // loaded here can reach the controller.
        stack.callback = &host;

        auto* photo = new StaticImageLayer();
        photo->sourceImage = cover.get();
        Layer::setLayerManagerRecursive (photo, &stack);
        stack.appendLayer (photo);
    }

    // Declaration order matters: cover is set before host takes its raw pointer, and stack is
    // destroyed first, while the host and cover it points to still exist.
    SxImageRef<SxImageRgbaBytes> cover;
    PresetRenderingLayerCallback host;
    LayerManager stack;
};

/** Deletes a rendered preset's stack on the message thread. Loading and rendering a layer posts
    messages that name it (tile selection, panel refreshes); they are delivered there, in order, before
    this one, so none of them finds its layer, its stack or its host being deleted on the worker. */
class PreviewStackDisposalMessage : public juce::CallbackMessage
{
public:
    explicit PreviewStackDisposalMessage (std::unique_ptr<PreviewStack> done) : preview (std::move (done)) {}
    // Destroys the stack at delivery, rather than whenever the message object itself is released.
    void messageCallback() override { preview.reset(); }

private:
    std::unique_ptr<PreviewStack> preview;
};
} // namespace

//==============================================================================
RenderPresetImagePreviewsThread::RenderPresetImagePreviewsThread (GenericAppComponent& controller, PresetManager* bar)
    : juce::Thread ({}), presetBar (bar), layerBased (controller.isLayerBased())
{
    // Without a bar or a list presetFiles stays empty, and the loop in run() has nothing to do.
    if (auto* list = bar != nullptr ? bar->getPresetList() : nullptr)
    {
        presetFiles = list->getSortedPresetFiles();

        for (const auto& preview : list->getRenderedPreviews())
            previewedKeys.add (preview->key);
    }

    // A clone, so the worker does not read workingImage itself.
    if (controller.workingImage != nullptr)
        photo = SxImageRef<SxImageRgbaBytes>::adopt (controller.workingImage->clone());

    // The class name stays empty when there is no stack or no effect layer; run() then returns
    // before making a cover.
    if (auto* stack = controller.getLayerManager())
        if (auto* first = stack->getFirstEffectLayer())
            effectLayerClass = first->getClassName();
}

RenderPresetImagePreviewsThread::~RenderPresetImagePreviewsThread()
{
    // The flag goes first, so previews already queued, or posted during the wait, are dropped.
    // stopThread (-1) then waits without a time limit, because the worker uses this object's
    // members until run() returns.
    live->store (false);
    stopThread (-1);
}

float RenderPresetImagePreviewsThread::previewScaleOf (const SxImageRgbaBytes& source) noexcept
{
    // A 300 x 300 cover gives 300 / 1024, about 0.293.
    return (float) juce::jmax (source.width, source.height) / referenceSide;
}

//==============================================================================
void RenderPresetImagePreviewsThread::run()
{
    renderedPaths.clear();

    if (photo == nullptr || effectLayerClass.isEmpty())
        return;

    // Resizing changes the image in place, so it works on a second clone and photo keeps its full
    // size.
    auto cover = SxImageRef<SxImageRgbaBytes>::adopt (photo->clone());

    if (! cover->resizeToFill (PixelRect::wholeImage (previewSide, previewSide), coverResampling))
        return;

    // Set only after the resize succeeded, so getPreviewSource() stays null on failure.
    previewSource = cover;

    for (const auto& path : presetFiles)
    {
        if (threadShouldExit())
            break;

        // Keys are compared without regard to case, so a path that differs from a key only in case
        // counts as previewed.
        if (SettingsContainer::isLayerPresetFile (juce::File (path)) || previewedKeys.contains (path, true))
            continue;

        if (! renderPreset (path))
            break;
    }
}

bool RenderPresetImagePreviewsThread::renderPreset (const juce::String& path)
{
    // Each preset uses the same class, so a failure here would repeat for the rest; false ends the
    // pass.
    auto* layer = createLayerFromClassName (effectLayerClass);
    if (layer == nullptr)
        return false;

    auto preview = std::make_unique<PreviewStack> (previewSource, previewScaleOf (*previewSource));
    auto& stack = preview->stack;
    auto* host = &preview->host;

    LayerSaveOptions options;
    options.presetPreview = 1;

    SxPropertySet preset;
    // A file that reads well but holds no properties counts as unreadable too.
    const bool readable = SettingsContainer::readPresetFile (juce::File (path), preset, true).wasOk() &&
                          preset.getAllProperties().size() > 0;

    // An unreadable preset still shows the randomized layer over the photo.
    Layer::setLayerManagerRecursive (layer, &stack);
    Layer::setLayerCallbackRecursive (layer, host);
    layer->randomize();

    // In layer-based mode the preset describes a whole stack and is loaded through the stack;
    // otherwise the one effect layer reads the properties itself.
    if (layerBased)
    {
        stack.appendLayer (layer);
        stack.selectLayer (layer, true);
        layer->setDirty (true);

        if (readable)
            stack.loadLayers (preset, host, options, true);
    }
    else
    {
        stack.replaceFirstEffectLayer (layer, true);
        stack.selectLayer (layer, true);

        if (readable)
            layer->loadProperties (preset, options);
    }

    LayerRenderContext context;
    context.scale = host->scale;
    context.previewFlag = true;
    context.region = PixelRect::empty();
    stack.setPendingRenderContext (context);

    // The composite has its own reference and outlasts the stack. Once the disposal message is
    // posted, stack, host and layer must not be used here, since the message thread may already be
    // deleting them.
    auto composite = SxImageRef<SxImageRgbaBytes>::adopt (stack.renderLayers (nullptr, false, true));
    (new PreviewStackDisposalMessage (std::move (preview)))->post();

    // A failed render skips only this preset; the pass goes on with the next.
    if (composite == nullptr)
        return true;

    // Recorded before the exit check, so a path can be listed although its preview was not posted.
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
    // Components are deleted on the message thread, where this runs, so a bar found here stays
    // valid for both calls below.
    auto* bar = presetBar.getComponent();

    if (bar == nullptr || ! live->load())
        return;

    bar->setPresetPreview (presetPath, preview.get());
    bar->repaint();
}
