/*
 * Answers a renderer's questions from two stored values; the working and the original image are
 * the same borrowed pointer, so a change through one shows in the other.
 */
#include "presets/PresetRenderingLayerCallback.h"

PresetRenderingLayerCallback::PresetRenderingLayerCallback (float previewScale, SxImageRgbaBytes* previewSource)
    : scale (previewScale), sourceImage (previewSource)
{
}

PresetRenderingLayerCallback::~PresetRenderingLayerCallback() = default;

SxImageRgbaBytes* PresetRenderingLayerCallback::getWorkingImage() { return sourceImage; }
SxImageRgbaBytes* PresetRenderingLayerCallback::getOriginalImage() { return sourceImage; }
float PresetRenderingLayerCallback::getImageScale() { return scale; }
