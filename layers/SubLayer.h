#pragma once

#include "layers/Layer.h"

/** A layer that lives inside another layer: order 0 works on the parent's input, order 1 on its output. */
class SubLayer : public Layer
{
public:
    explicit SubLayer (int order = 0);

    juce::String getClassName() const override { return "SubLayer"; }
    Layer* createNewInstance() override;
    int getSubLayerOrder() override;

    virtual void subLayerNotify (int message, int value, void* data);
    /** Applies the sub-layer to the parent's input copy, in place. */
    virtual void subLayerApplyBefore (LayerRenderContext& context, SxImageRgbaBytes* image);
    /** Applies the sub-layer to the parent's output, in place. */
    virtual void subLayerApplyAfter (LayerRenderContext& context, SxImageRgbaBytes* image);

    int subLayerOrder;
};
