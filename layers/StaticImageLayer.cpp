/*
 * Hands the photo itself on as the stack's base image and prepares the region and mask in the
 * context for whoever uses that context next.
 */
#include "layers/StaticImageLayer.h"

#include "imaging/SxImageRgbaBytes.h"

StaticImageLayer::StaticImageLayer() = default;

StaticImageLayer::~StaticImageLayer() = default;

Layer* StaticImageLayer::createNewInstance() { return new StaticImageLayer(); }

SxImageRgbaBytes* StaticImageLayer::renderIfDirty (LayerRenderContext& context)
{
    dirty = false;

    // The controller always sets the photo before the first render.
    jassert (sourceImage != nullptr);
    if (sourceImage == nullptr)
        return nullptr;

    const int width = sourceImage->width;
    const int height = sourceImage->height;

    // The mask is kept between renders and made anew only when the photo's size changes.
    if (regionMask == nullptr || regionMask->width != width || regionMask->height != height)
        regionMask = makeSxImage<SxImageAlphaByte> (width, height);

    // Clipping comes first, so the fill stays inside the mask.
    clipRectToBounds (context.region, PixelRect::wholeImage (width, height));
    regionMask->fillRect (context.region, 0);
    context.regionMask = regionMask.get();

    return sourceImage;
}
