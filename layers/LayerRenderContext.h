#pragma once

#include "imaging/PixelRect.h"

class SxImageRgbaBytes;
class SxImageAlphaByte;

/** The record handed to every layer render; each layer keeps a copy of the latest one. */
struct LayerRenderContext
{
    /** Longer side of the photo layer's source image / 1024. */
    float scale = 1.0f;
    /** The running image: the result of the layers rendered so far. */
    SxImageRgbaBytes* image = nullptr;
    void* reserved = nullptr;
    /** The photo layer's output of this render. */
    SxImageRgbaBytes* sourceImage = nullptr;
    /** Set by the photo layer. */
    SxImageAlphaByte* regionMask = nullptr;
    bool fullSizeRender = false;
    /** A synchronous render for a tool drag. */
    bool interactive = false;
    /** Set by the preset-preview renderer; no layer reads it. */
    bool previewFlag = false;
    /** The part of the image to render, inclusive. */
    PixelRect region = PixelRect::empty();
};
