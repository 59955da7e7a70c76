/*
 * Composes one region of the stack on a background thread and can turn the result into a ready
 * picture, a private copy with its display image, before telling the controller. run() goes
 * through render, picture, signal and message in that order, so the results are final by the time
 * the signal or the message is seen. The message carries the serial back to the controller on the
 * message thread.
 */
#include "app/RenderThread.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "layers/LayerManager.h"

#include <algorithm>
#include <vector>

namespace
{
/** Rows of a band are few enough to stay in cache between its copy, blend and display passes. */
constexpr int minRowsPerPictureBand = 16;
} // namespace

RenderPreviewCompleteMessage::RenderPreviewCompleteMessage (GenericAppComponent& owner, juce::uint32 renderSerial)
    : controller (&owner), serial (renderSerial)
{
}

void RenderPreviewCompleteMessage::messageCallback()
{
    if (auto* owner = controller.getComponent())
        owner->previewRenderFinished (serial);
}

//==============================================================================
RenderThread::RenderThread (LayerManager& stackToRender, const PixelRect& regionToRender, juce::uint32 renderSerial,
                            juce::MessageManager::MessageBase::Ptr completionMessage)
    : juce::Thread ("Rendering..."), region (regionToRender), serial (renderSerial), stack (stackToRender),
      completion (std::move (completionMessage))
{
}

RenderThread::~RenderThread()
{
    // The render is never cut short: its layers would be left half drawn.
    waitForThreadToExit (-1);
}

void RenderThread::setPictureJob (PictureJob job)
{
    // run() uses pictureJob without a lock, so setting it on a running thread would be a race.
    jassert (! isThreadRunning());
    pictureJob = std::move (job);
}

void RenderThread::run()
{
    result = SxImageRef<SxImageRgbaBytes>::retain (stack.renderLayers (&region, false, false));

    if (pictureJob.has_value() && result != nullptr && result->pixels != nullptr && result->width >= 1 &&
        result->height >= 1)
        makePicture (*result, *pictureJob, pictureImage, pictureShown);

    // Lets go of the job's images before the signal, so a waiter no longer shares them with this
    // thread.
    pictureJob.reset();
    // The event is manual-reset: polling hasRendered() does not use the signal up.
    renderDone.signal();
    completion->post();
}

bool RenderThread::takePicture (SxImageRef<SxImageRgbaBytes>& image, GenericAppDocument::PreparedImage& shown)
{
    if (! hasRendered() || pictureImage == nullptr || ! pictureShown.display.isValid())
        return false;

    image = std::move (pictureImage);
    shown = std::move (pictureShown);
    // The default value has an invalid display, which makes a second take return false.
    pictureShown = {};
    return true;
}

void RenderThread::makePicture (const SxImageRgbaBytes& composed, PictureJob& job, SxImageRef<SxImageRgbaBytes>& image,
                                GenericAppDocument::PreparedImage& shown)
{
    const int w = composed.width, h = composed.height;
    auto copy = std::move (job.spareImage);

    // The spare is overwritten only when this is its sole reference, since another holder would
    // see its pixels change.
    if (copy == nullptr || copy->width != w || copy->height != h || copy->pixels == nullptr ||
        copy->getReferenceCount() != 1)
        copy = SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (w, h));

    // The blend the controller gives a shown preview, only where the three images agree in size.
    const bool blend = job.workingImage != nullptr && job.hostMask != nullptr && job.workingImage->width == w &&
                       job.workingImage->height == h && job.hostMask->width == w && job.hostMask->height == h;

    shown.display = GenericAppDocument::makePreparedDisplay (*copy, std::move (job.spareDisplay));

    if (! shown.display.isValid())
    {
        image = nullptr;
        return;
    }

    const int bands = rowBandCount (0, h - 1, minRowsPerPictureBand);
    // One char per band: vector<bool> packs its elements, so bands running at once could not each
    // write their own.
    std::vector<char> opaque ((size_t) bands, 0);

    forEachRowBand (0, h - 1, bands,
                    [&] (int band, int begin, int end)
                    {
                        // PixelRect edges are inclusive but end is not: begin 16 and end 32 give
                        // rows 16 to 31.
                        const PixelRect rows (0.0f, (float) begin, (float) (w - 1), (float) (end - 1));
                        copy->copyRect (composed, rows, 0.0f, (float) begin);

                        if (blend)
                            copy->compositeOverThroughMask (*job.workingImage, *job.hostMask, &rows);

                        // Comes after the blend because the display is made from the copy's
                        // finished rows.
                        opaque[(size_t) band] =
                            GenericAppDocument::prepareImageRows (*copy, shown.display, begin, end - 1) ? 1 : 0;
                    });

    // A single band that reported 0 makes the whole picture non-opaque.
    shown.opaque = std::find (opaque.begin(), opaque.end(), 0) == opaque.end();
    image = std::move (copy);
}
