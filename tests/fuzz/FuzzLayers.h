#pragma once

#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"

#include <memory>

class SxImageRgbaBytes;

namespace tessaly::fuzz
{
/** Registers the product's layer classes as the prototypes loading builds from (once). */
void registerRealLayers();

/** A layer stack over a small photo, as the document holds it, with a host that answers nothing. */
struct PhotoStack
{
    PhotoStack();
    ~PhotoStack();

    struct Host : LayerCallback, LayerManagerCallback
    {
        SxImageRgbaBytes* photo = nullptr;
        SxImageRgbaBytes* getWorkingImage() override { return photo; }
        SxImageRgbaBytes* getOriginalImage() override { return photo; }
    };

    Host host;
    SxImageRef<SxImageRgbaBytes> photo;
    std::unique_ptr<LayerManager> manager;
};
} // namespace tessaly::fuzz
