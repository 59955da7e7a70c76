// Render scheduling: previews on one background thread, synchronous partial renders for tools, and the
// full-size render behind the modal busy panel.
//
// One rule for requests that arrive while a render or a background job runs: none is dropped and none is
// queued on its own. They join one pending request, the union of their regions, which starts once the
// render (its completion message) or the job has ended. Only a request during a host apply is dropped.

#include "app/GenericAppComponent.h"

#include "app/RenderHiResActivityThread.h"
#include "app/RenderThread.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerHelpers.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxActivityContainer.h"

#include <cmath>
#include <utility>

namespace
{
// Timer 300 (a pending preset load) is left running: it hands its preset to the pending request
// itself, so a preset chosen during a render loads afterwards instead of being dropped.
constexpr int defaultStyleTimer = 302;
constexpr int photosSettingsTimer = 304;

bool isPhotoshopTypeHost (int hostType) { return hostType == 2 || hostType == 9 || hostType == 10 || hostType == 11; }

/** The region (none: the whole image) clipped to the image; false when nothing of it is left: a NaN
    edge, an inverted or unset rectangle, or one wholly outside. */
bool clipToImage (const PixelRect* region, const SxImageRgbaBytes& image, PixelRect& clipped)
{
    const auto bounds = PixelRect::wholeImage (image.width, image.height);

    if (region == nullptr)
    {
        clipped = bounds;
        return true;
    }

    const auto& r = *region;

    if (std::isnan (r.left) || std::isnan (r.top) || std::isnan (r.right) || std::isnan (r.bottom))
        return false;

    if (r.left > r.right || r.top > r.bottom)
        return false;

    // clipRectToBounds squeezes a rectangle wholly outside onto the nearest edge; here it renders nothing.
    if (r.right < 0.0f || r.bottom < 0.0f || r.left > bounds.right || r.top > bounds.bottom)
        return false;

    clipped = r;
    clipRectToBounds (clipped, bounds);
    return true;
}

bool sameSize (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height;
}
} // namespace

//==============================================================================
float GenericAppComponent::getImageScale()
{
    if (originalImage == nullptr)
        return 1.0f;

    if (auto* photo = firstStaticImageLayer (layerManager.get()); photo != nullptr && photo->sourceImage != nullptr)
        return (float) juce::jmax (photo->sourceImage->width, photo->sourceImage->height) / 1024.0f;

    return 1.0f;
}

void GenericAppComponent::repaintDocument()
{
    if (canvas != nullptr)
        canvas->repaint();
}

void GenericAppComponent::setDocumentImage (SxImageRgbaBytes* image)
{
    if (canvas != nullptr)
        canvas->setImage (image);
}

bool GenericAppComponent::isAnyRenderRunning() const
{
    return renderThread != nullptr || rendering || backgroundJobDepth > 0 ||
           (layerManager != nullptr && layerManager->isRendering());
}

//==============================================================================
void GenericAppComponent::requestRender()
{
    if (supportsManualRedraw() && usesToolTabBar() && appSettings != nullptr &&
        SxSettingsKeys::manualRedraw.read (*appSettings))
        return; // the user renders with the render button

    startRender (true, nullptr);
}

void GenericAppComponent::renderNow() { startRender (true, nullptr); }

void GenericAppComponent::startRender (bool showOverlay, const PixelRect* region)
{
    if (originalImage == nullptr || workingImage == nullptr || layerManager == nullptr)
        return;

    stopTimer (defaultStyleTimer);

    PixelRect clipped;

    if (! clipToImage (region, *workingImage, clipped))
        return;

    // A replayed host action applies its own settings; what it asks for meanwhile is its own doing.
    if (hostApplyInProgress)
        return;

    if (renderThread != nullptr || rendering || backgroundJobDepth > 0)
    {
        addPendingRenderRequest (clipped, showOverlay);
        return;
    }

    markRenderStart();
    rendering = true;
    repaintDocument();

    // Deleting a thread that has not quite returned would wait for it in steps of milliseconds.
    if (retiredRenderThread != nullptr && ! retiredRenderThread->isThreadRunning())
        retiredRenderThread.reset();

    // The thread starts first, so that it renders while the overlay is built: nothing below reaches
    // the layers, and no input can arrive before this returns to the message loop.
    layerManager->fullSizeRender = false;
    const auto serial = ++lastRenderSerial;
    juce::MessageManager::MessageBase::Ptr completion = new RenderPreviewCompleteMessage (*this, serial);
    renderThread = std::make_unique<RenderThread> (*layerManager, clipped, serial, completion);
    preparePictureJob (*renderThread, clipped);

    if (! renderThread->startThread())
    {
        // No thread: nothing rendered, so the request waits for the next render to start.
        jassertfalse;
        renderThread.reset();
        rendering = false;
        addPendingRenderRequest (clipped, showOverlay);
        return;
    }

    showActivityOverlay ("Rendering...", true, showOverlay && shouldShowBusyOverlay());

    // The overlay is modal for the whole render, shown or not: input must not reach the layers the
    // thread renders. Only a shown one disables the controls.
    if (activityOverlay != nullptr && juce::Component::getCurrentlyModalComponent() != activityOverlay.get())
    {
        if (activityOverlay->getParentComponent() != nullptr)
            beginModalPanel (activityOverlay.get(), 1);
        else
            activityOverlay->enterModalState (false, nullptr, false);
    }
}

void GenericAppComponent::previewRenderFinished (juce::uint32 renderSerial)
{
    // A render that a full-size render already waited for and showed sends its message anyway.
    if (renderThread == nullptr || renderThread->serial != renderSerial)
        return;

    finishPreviewRender (true);
}

void GenericAppComponent::finishPreviewRender (bool startPending)
{
    if (renderThread == nullptr)
        return;

    // The message comes at the end of run(): the stack is free, the thread about to return.
    renderThread->waitForRender();

    showRenderedImage();
    endModalPanel (activityOverlay.get());
    hideActivityOverlay();
    rendering = false;
    // Deleted later on this thread (at a render's start or with the controller), once it has returned.
    retiredRenderThread = std::move (renderThread);
    renderComplete();

    if (startPending)
        startPendingRender();
}

void GenericAppComponent::showRenderedImage()
{
    if (layerManager == nullptr || workingImage == nullptr)
        return;

    layerManager->fullSizeRender = false;

    if (renderThread != nullptr && showPreparedPicture (*renderThread))
        return;

    // A preview of the whole image is already composed; composing it again would cost a pass over
    // every layer on the message thread. Else the layers are clean now and this only composes.
    SxImageRgbaBytes* composed = nullptr;

    if (renderThread != nullptr && renderThread->hasRendered() &&
        renderThread->region == PixelRect::wholeImage (workingImage->width, workingImage->height))
        composed = renderThread->getResult();

    if (composed == nullptr || ! sameSize (*composed, *workingImage))
        composed = layerManager->renderLayers (nullptr, false, false);

    if (composed == nullptr)
        return;

    // The preview is the controller's own copy: the next render writes the layers' buffers while the
    // canvas still shows and samples this one.
    if (renderedImage != nullptr && sameSize (*renderedImage, *composed))
    {
        renderedImage->copyFrom (*composed);
    }
    else
    {
        auto* previous = renderedImage;
        renderedImage = composed->clone();
        setDocumentImage (renderedImage);
        Layer::releaseImage (previous);
    }

    if (isPhotoshopTypeHost (hostType))
        blendHostMaskIntoPreview (nullptr);

    lastRenderedImageSize = juce::Rectangle<int> (renderedImage->width, renderedImage->height);
    setDocumentImage (renderedImage);
}

void GenericAppComponent::preparePictureJob (RenderThread& thread, const PixelRect& region)
{
    if (region != PixelRect::wholeImage (workingImage->width, workingImage->height))
        return;

    // Only buffers nothing else holds may be written while the canvas shows the current preview.
    RenderThread::PictureJob job;

    if (spareRenderedImage != nullptr && spareRenderedImage->getReferenceCount() == 1)
        job.spareImage = std::move (spareRenderedImage);

    if (spareDisplayImage.isValid() && spareDisplayImage.getPixelData()->getReferenceCount() == 1)
        job.spareDisplay = std::move (spareDisplayImage);

    spareRenderedImage = nullptr;
    spareDisplayImage = {};

    if (isPhotoshopTypeHost (hostType) && workingHostMask != nullptr)
    {
        job.workingImage = SxImageRef<SxImageRgbaBytes>::retain (workingImage);
        job.hostMask = SxImageRef<SxImageAlphaByte>::retain (workingHostMask);
    }

    thread.setPictureJob (std::move (job));
}

bool GenericAppComponent::showPreparedPicture (RenderThread& thread)
{
    if (! thread.hasRendered() || thread.region != PixelRect::wholeImage (workingImage->width, workingImage->height))
        return false;

    auto* composed = thread.getResult();

    if (composed == nullptr || ! sameSize (*composed, *workingImage))
        return false;

    // Composing a preview of an unchanged size over a display image of another size makes a new
    // display image, which premultiplies with other rounding than the picture: that case composes.
    if (canvas != nullptr && renderedImage != nullptr && sameSize (*renderedImage, *composed) &&
        ! canvas->refreshesDisplayInPlace (*composed))
        return false;

    SxImageRef<SxImageRgbaBytes> picture;
    GenericAppDocument::PreparedImage shown;

    if (! thread.takePicture (picture, shown))
        return false;

    auto previous = SxImageRef<SxImageRgbaBytes>::adopt (std::exchange (renderedImage, picture.release()));

    if (canvas != nullptr)
        canvas->setPreparedImage (renderedImage, shown);

    lastRenderedImageSize = juce::Rectangle<int> (renderedImage->width, renderedImage->height);

    // The canvas shows the new picture now: the old one is the next render's to write into.
    spareRenderedImage = std::move (previous);
    spareDisplayImage = std::move (shown.display);
    return true;
}

void GenericAppComponent::blendHostMaskIntoPreview (const PixelRect* region)
{
    if (renderedImage == nullptr || workingImage == nullptr || workingHostMask == nullptr)
        return;

    if (! sameSize (*renderedImage, *workingImage) || workingHostMask->width != renderedImage->width ||
        workingHostMask->height != renderedImage->height)
        return;

    renderedImage->compositeOverThroughMask (*workingImage, *workingHostMask, region);
}

void GenericAppComponent::renderRegion (const PixelRect& region, bool interactive)
{
    if (originalImage == nullptr || workingImage == nullptr || layerManager == nullptr)
        return;

    PixelRect clipped;

    if (! clipToImage (&region, *workingImage, clipped))
        return;

    // The thread owns the stack now; the region joins the render that follows it.
    if (renderThread != nullptr || rendering || backgroundJobDepth > 0)
    {
        addPendingRenderRequest (clipped, false);
        return;
    }

    layerManager->fullSizeRender = false;
    auto* composed = layerManager->renderLayers (&clipped, interactive, false);

    if (composed == nullptr)
        return;

    if (renderedImage != nullptr && sameSize (*renderedImage, *composed))
    {
        renderedImage->copyRect (*composed, clipped, clipped.left, clipped.top);
    }
    else
    {
        auto* previous = renderedImage;
        renderedImage = composed->clone();
        setDocumentImage (renderedImage);
        Layer::releaseImage (previous);
    }

    if (isPhotoshopTypeHost (hostType))
        blendHostMaskIntoPreview (&clipped);

    lastRenderedImageSize = juce::Rectangle<int> (renderedImage->width, renderedImage->height);

    if (canvas != nullptr)
    {
        if (canvas->getImage() != renderedImage)
            setDocumentImage (renderedImage);

        canvas->refreshImageRegion (clipped);
    }
}

void GenericAppComponent::renderComplete()
{
    logRenderTime ("Render Complete");
    resumePresetAfterRender();

    if (isHost (8) && ! photosFollowUpStarted)
    {
        photosFollowUpStarted = true;
        startTimer (photosSettingsTimer, 100);
    }
}

//==============================================================================
void GenericAppComponent::addPendingRenderRequest (const PixelRect& region, bool showOverlay)
{
    if (renderRequestPending)
        uniteRects (pendingRenderRegion, region);
    else
        pendingRenderRegion = region;

    renderRequestPending = true;
    pendingRequestShowsOverlay = pendingRequestShowsOverlay || showOverlay;
}

void GenericAppComponent::startPendingRender()
{
    if (! renderRequestPending || renderThread != nullptr || rendering || backgroundJobDepth > 0)
        return;

    const auto region = pendingRenderRegion;
    const bool showOverlay = pendingRequestShowsOverlay;
    renderRequestPending = false;
    pendingRequestShowsOverlay = false;
    pendingRenderRegion = PixelRect::empty();

    startRender (showOverlay, &region);
}

void GenericAppComponent::backgroundJobStarted() { ++backgroundJobDepth; }

void GenericAppComponent::backgroundJobEnded()
{
    backgroundJobDepth = juce::jmax (0, backgroundJobDepth - 1);

    if (backgroundJobDepth == 0 && renderRequestPending)
    {
        // After the job's caller has finished with the stack (a full-size render still restores it).
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<GenericAppComponent> (this)]
            {
                if (auto* controller = safeThis.getComponent())
                    controller->startPendingRender();
            });
    }
}

void GenericAppComponent::stopRenderThreadForDestruction()
{
    // The thread renders this controller's stack: it must end before the stack goes. Its message
    // then finds no controller.
    if (renderThread != nullptr)
        renderThread->waitForThreadToExit (-1);

    renderThread.reset();
    retiredRenderThread.reset();
    renderRequestPending = false;
}

//==============================================================================
SxImageRgbaBytes* GenericAppComponent::renderFullResolution()
{
    auto* photo = firstStaticImageLayer (layerManager.get());

    if (originalImage == nullptr || workingImage == nullptr || photo == nullptr)
        return nullptr;

    // From inside another job's loop the stack may already be rendering on that job's thread.
    jassert (backgroundJobDepth == 0);
    if (backgroundJobDepth > 0)
        return nullptr;

    // A running preview renders the same stack: let it finish and show first.
    if (renderThread != nullptr)
        finishPreviewRender (false);

    markRenderStart();
    Layer::releaseImage (fullSizeRenderResult);
    rendering = true;

    // The canvas shows a copy of its own during the job, without the tool's overlays.
    SxImageRgbaBytes* privateCopy = nullptr;

    if (canvas != nullptr)
    {
        canvas->setHideToolOverlay (true);

        if (auto* shown = canvas->getImage())
        {
            privateCopy = shown->clone();
            canvas->setImage (privateCopy);
        }

        canvas->repaint();
    }

    // Edits posted while the nested loop runs wait for the whole job, rescales included.
    LayerManager::RenderHold hold (*layerManager);

    layerManager->fullSizeRender = true;
    SxImageRgbaBytes* source = originalImage;

    if (auto* first = layerManager->getFirstEffectLayer())
        if (auto* prepared = first->prepareSourceImage (originalImage))
            source = prepared;

    photo->sourceImage = source;
    layerManager->rescaleLayersToImage (workingImage, source);

    const bool secondPass = rerendersPreviewAfterFullRender() || isLayerBased();
    RenderHiResActivityThread job (*layerManager, secondPass, *photo, source, workingImage);
    job.setStatusText ("Saving...");
    const bool finished = job.runThread (juce::Thread::Priority::normal);

    auto* result = job.takeFullSizeResult();
    auto* secondPassResult = job.takeSecondPassResult();

    // A job that failed part way still leaves the layers at working size.
    if (! job.hasRescaledBack())
        layerManager->rescaleLayersFromImage (workingImage, source);

    layerManager->fullSizeRender = false;
    photo->sourceImage = workingImage;

    if (source != originalImage)
        Layer::releaseImage (source);

    if (canvas != nullptr)
        canvas->setHideToolOverlay (false);

    if (secondPassResult != nullptr)
    {
        Layer::releaseImage (secondPassImage);
        secondPassImage = secondPassResult;

        auto* previous = renderedImage;
        renderedImage = secondPassImage->clone();

        if (isPhotoshopTypeHost (hostType))
            blendHostMaskIntoPreview (nullptr);

        lastRenderedImageSize = juce::Rectangle<int> (renderedImage->width, renderedImage->height);
        setDocumentImage (renderedImage);
        Layer::releaseImage (previous);
    }
    else if (renderedImage != nullptr)
    {
        setDocumentImage (renderedImage);
    }
    else
    {
        // Nothing rendered before: the copy stays on screen as the preview.
        renderedImage = std::exchange (privateCopy, nullptr);
    }

    Layer::releaseImage (privateCopy);
    rendering = false;
    renderComplete();

    if (! finished)
    {
        Layer::releaseImage (result);
        return nullptr;
    }

    fullSizeRenderResult = result;
    return fullSizeRenderResult;
}
