/*
 * Renders the layer stack at full size on a worker thread and, when asked, once more at working
 * size. The job alters shared state as it goes, the layers' scale and the photo layer's source
 * image, so its steps cannot be reordered. Both images stay here until the caller takes them, and
 * the destructor releases what was not taken.
 */
#include "app/RenderHiResActivityThread.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <utility>

RenderHiResActivityThread::RenderHiResActivityThread (LayerManager& stackToRender, bool renderSecondPass,
                                                      StaticImageLayer& photoLayer, SxImageRgbaBytes* sourceImage,
                                                      SxImageRgbaBytes* workingImage)
    : ThreadedActivityWindow ("Rendering...", 10000), stack (stackToRender), secondPass (renderSecondPass),
      photo (photoLayer), source (sourceImage), working (workingImage)
{
}

RenderHiResActivityThread::~RenderHiResActivityThread()
{
    // The base waits for the worker only in its own destructor, after these members are gone.
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    Layer::releaseImage (fullSizeResult);
    Layer::releaseImage (secondPassResult);
}

SxImageRgbaBytes* RenderHiResActivityThread::takeFullSizeResult() noexcept
{
    // Clears the member in the same step, so the destructor cannot release an image the caller now
    // owns.
    return std::exchange (fullSizeResult, nullptr);
}

SxImageRgbaBytes* RenderHiResActivityThread::takeSecondPassResult() noexcept
{
    return std::exchange (secondPassResult, nullptr);
}

void RenderHiResActivityThread::runJob()
{
    fullSizeResult = stack.renderLayers (nullptr, false, true);

    stack.rescaleLayersFromImage (working, source); // the pair takes the same (from, to): this maps back
    rescaledBack = true;

    if (! secondPass)
        return;

    // Has to follow the rescale above: the layers are back at working scale, so the photo must
    // supply the working image as well.
    stack.fullSizeRender = false;
    photo.sourceImage = working;
    secondPassResult = stack.renderLayers (nullptr, false, true);
}
