#pragma once

#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"

class SxImageRgbaBytes;

//==============================================================================
/**
    The host of the preview renderer's off-screen stack and of every layer in it: it answers the small
    cover of the photo as both source images and the preview's image scale, and swallows everything a
    layer or the stack would ask of a controller (repaints, undo states, tools, renders), so nothing
    reaches the main window from the worker thread.
*/
class PresetRenderingLayerCallback : public LayerCallback, public LayerManagerCallback
{
public:
    /** The image belongs to the caller and must outlive this callback. */
    PresetRenderingLayerCallback (float previewScale, SxImageRgbaBytes* previewSource);
    ~PresetRenderingLayerCallback() override;

    //==============================================================================
    SxImageRgbaBytes* getWorkingImage() override;
    SxImageRgbaBytes* getOriginalImage() override;
    /** Both bases ask for it; one answer serves both. */
    float getImageScale() override;

    //==============================================================================
    float scale = 1.0f;
    SxImageRgbaBytes* sourceImage = nullptr;
};
