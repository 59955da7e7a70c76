#pragma once

#include "imaging/SxImageRef.h"
#include "layers/Layer.h"

/** The photo layer at index 0 of every stack: passes the photo on unchanged as the base image. */
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer();
    ~StaticImageLayer() override;

    juce::String getClassName() const override { return "StaticImageLayer"; }
    Layer* createNewInstance() override;
    /** Returns sourceImage itself (not a copy), after clipping the context's region to it and zeroing
        that region of the mask; none without a source image. */
    SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context) override;

    /** The photo the stack renders from; belongs to the controller. */
    SxImageRgbaBytes* sourceImage = nullptr;
    /** An 8-bit mask at the size of sourceImage. */
    SxImageRef<SxImageAlphaByte> regionMask;
};
