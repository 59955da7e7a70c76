#pragma once

struct PixelRect;

/** A layer stack's host. Every operation has an empty default. */
class LayerManagerCallback
{
public:
    virtual ~LayerManagerCallback() = default;

    /** Start a render of the region (none: the whole image) unless one runs. */
    virtual void startRender (bool showActivity, const PixelRect* region) {}
    virtual void requestRender() {}
    /** Image scale of a render: the photo's longer side / 1024. */
    virtual float getImageScale() { return 1.0f; }
    virtual void layerSelectionChanged() {}
};
