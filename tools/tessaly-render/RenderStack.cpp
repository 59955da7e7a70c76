/*
 * Holds a photo, its smaller working copy and the layers above them, and renders the stack at
 * either size. The photo layer normally shows the working copy; a full-size render swaps in the
 * large image, rescales the layers, renders, and then undoes both.
 */
#include "RenderStack.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/WorkingImageFit.h"
#include "layers/Layer.h"
#include "layers/StaticImageLayer.h"

RenderStack::RenderStack (SxImageRgbaBytes& originalImage)
    : original (SxImageRef<SxImageRgbaBytes>::retain (&originalImage))
{
    working = SxImageRef<SxImageRgbaBytes>::adopt (makeWorkingImage (*original, workingBounds, 1));

    manager.callback = this;
    manager.clearLayers (true, true);
    photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = working.get();
    addLayer (photoLayer);
}

RenderStack::~RenderStack() { manager.clearLayers (true, true); }

void RenderStack::addLayer (Layer* layer)
{
    if (manager.appendLayer (layer))
        Layer::setLayerCallbackRecursive (layer, this);
}

float RenderStack::getImageScale()
{
    if (photoLayer == nullptr || photoLayer->sourceImage == nullptr)
        return 1.0f;
    const auto* source = photoLayer->sourceImage;
    // The long side in units of 1024 pixels: 2048 gives 2.0. It follows the photo layer's current
    // source, so it grows during a full-size render.
    return (float) juce::jmax (source->getWidth(), source->getHeight()) * (1.0f / 1024.0f);
}

SxImageRgbaBytes* RenderStack::renderWorkingSize()
{
    manager.fullSizeRender = false;
    return manager.renderLayers (nullptr, false, false);
}

SxImageRgbaBytes* RenderStack::renderFullSize()
{
    manager.fullSizeRender = true;
    // The first effect layer may give a prepared copy of its own (a new image), else the original.
    SxImageRef<SxImageRgbaBytes> prepared;
    SxImageRgbaBytes* fullSource = original.get();
    // Only a new image is adopted; adopting the original here would release it once too often.
    if (auto* first = manager.getFirstEffectLayer())
        if (auto* made = first->prepareSourceImage (fullSource); made != nullptr && made != fullSource)
        {
            prepared = SxImageRef<SxImageRgbaBytes>::adopt (made);
            fullSource = made;
        }

    photoLayer->sourceImage = fullSource;
    manager.rescaleLayersToImage (working.get(), original.get());
    auto* result = manager.renderLayers (nullptr, false, true);
    manager.rescaleLayersFromImage (working.get(), original.get());

    // The controller points the photo layer back at the working image.
    photoLayer->sourceImage = working.get();
    manager.fullSizeRender = false;
    return result;
}
