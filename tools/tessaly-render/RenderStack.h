#pragma once

#include "imaging/SxImageRef.h"
#include <juce_graphics/juce_graphics.h>
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"

class SxImageRgbaBytes;
class StaticImageLayer;

/** A document's layer stack as the main controller builds and drives it after a photo is opened: the
    working image by the working-image fit, the photo layer, then the effect layers; renders at
    working size (the preview) and at full size (as on save). */
class RenderStack : public LayerCallback, public LayerManagerCallback
{
public:
    /** This product's working-image bounds. */
    static inline const juce::Rectangle<int> workingBounds { 0, 0, 1400, 1400 };

    /** Holds a reference to the original; makes the working image and the photo layer. */
    explicit RenderStack (SxImageRgbaBytes& original);
    ~RenderStack() override;

    /** Appends an effect layer (taking ownership) and makes this stack its host. */
    void addLayer (Layer* layer);

    /** The whole stack at working size; the image belongs to a layer. */
    SxImageRgbaBytes* renderWorkingSize();

    /** The whole stack at the original's size through the controller's full-size steps; the caller
        owns the image (null when the stack could not render). */
    SxImageRgbaBytes* renderFullSize();


    // LayerCallback and LayerManagerCallback
    SxImageRgbaBytes* getWorkingImage() override { return working.get(); }
    SxImageRgbaBytes* getOriginalImage() override { return original.get(); }
    /** The longer side of the photo layer's current source / 1024. */
    float getImageScale() override;

    LayerManager manager;

private:
    SxImageRef<SxImageRgbaBytes> original;
    SxImageRef<SxImageRgbaBytes> working;
    StaticImageLayer* photoLayer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RenderStack)
};
