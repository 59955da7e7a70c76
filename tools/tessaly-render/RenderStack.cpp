#include "RenderStack.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/StaticImageLayer.h"

RenderStack::RenderStack (SxImageRgbaBytes& originalImage)
    : original (SxImageRef<SxImageRgbaBytes>::retain (&originalImage))
{
    int workingWidth = 0, workingHeight = 0;
    fitWorkingSize (original->getWidth(), original->getHeight(), workingBound, workingWidth, workingHeight);
    working = makeSxImage<SxImageRgbaBytes> (workingWidth, workingHeight);
    working->resampleRect (*original, PixelRect::wholeImage (original->getWidth(), original->getHeight()),
                           PixelRect::wholeImage (workingWidth, workingHeight), 1);

    manager.callback = this;
    manager.clearLayers (true, true);
    photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = working.get();
    addLayer (photoLayer);
}

RenderStack::~RenderStack() { manager.clearLayers (true, true); }

void RenderStack::fitWorkingSize (int width, int height, int bound, int& fittedWidth, int& fittedHeight)
{
    const juce::int64 w = width - 1, h = height - 1;

    if (w == 0 || h == 0)
    {
        fittedWidth = width;
        fittedHeight = height;
        return;
    }

    juce::int64 fitW = bound, fitH = h * bound / w;
    if (fitH > bound)
    {
        fitW = w * bound / h;
        fitH = bound;
    }
    fittedWidth = (int) fitW + 1;
    fittedHeight = (int) fitH + 1;
}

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
