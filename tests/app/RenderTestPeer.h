#pragma once

// Gives the controller a document without opening a photo, and reads its render state.

#include "app/GenericAppComponent.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerHelpers.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include "harness/TestHarness.h"

#include <initializer_list>
#include <vector>

namespace tessaly::test
{
struct RenderTestPeer
{
    /** An original (a gradient) and a working image of the sizes given, and a stack of the photo layer
        and the layers, bound to the controller. Nothing renders yet. */
    static StaticImageLayer* openDocument (GenericAppComponent& controller, juce::Rectangle<int> originalSize,
                                           juce::Rectangle<int> workingSize, std::initializer_list<Layer*> layers)
    {
        auto* stack = controller.getLayerManager();
        stack->clearLayers (true, true);
        Layer::releaseImage (controller.originalImage);
        Layer::releaseImage (controller.workingImage);

        controller.originalImage = makeGradient (originalSize.getWidth(), originalSize.getHeight());
        controller.workingImage = makeGradient (workingSize.getWidth(), workingSize.getHeight());

        auto* photo = new StaticImageLayer();
        photo->sourceImage = controller.workingImage;
        append (controller, photo);

        for (auto* layer : layers)
            append (controller, layer);

        return photo;
    }

    /** Takes the images over (count 1 each) as the document of the real stack the caller builds. */
    static StaticImageLayer* openImages (GenericAppComponent& controller, SxImageRgbaBytes* original,
                                         SxImageRgbaBytes* working)
    {
        controller.getLayerManager()->clearLayers (true, true);
        Layer::releaseImage (controller.originalImage);
        Layer::releaseImage (controller.workingImage);
        controller.originalImage = original;
        controller.workingImage = working;

        auto* photo = new StaticImageLayer();
        photo->sourceImage = working;
        append (controller, photo);
        return photo;
    }

    static void append (GenericAppComponent& controller, Layer* layer)
    {
        Layer::setLayerCallbackRecursive (layer, &controller);
        EXPECT_TRUE (controller.getLayerManager()->appendLayer (layer));
    }

    /** Red rises to the right, green downwards: every pixel differs from its neighbours. */
    static SxImageRgbaBytes* makeGradient (int width, int height)
    {
        auto* image = new SxImageRgbaBytes (width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->setPixel (0xffu | ((juce::uint32) (x * 255 / juce::jmax (1, width - 1)) << 8) |
                                     ((juce::uint32) (y * 255 / juce::jmax (1, height - 1)) << 16) | (0x40u << 24),
                                 x, y);

        return image;
    }

    static bool isPreviewRunning (const GenericAppComponent& controller) { return controller.renderThread != nullptr; }
    static juce::uint32 lastSerial (const GenericAppComponent& controller) { return controller.lastRenderSerial; }
    static bool hasPendingRequest (const GenericAppComponent& controller) { return controller.renderRequestPending; }
    static PixelRect pendingRegion (const GenericAppComponent& controller) { return controller.pendingRenderRegion; }

    /** Runs the message loop until no preview runs and nothing is pending any more. */
    static bool waitUntilIdle (GenericAppComponent& controller, int timeoutMs = 20000)
    {
        return pumpUntil (
            [&]
            {
                return ! controller.isAnyRenderRunning() && ! controller.renderRequestPending &&
                       controller.backgroundJobDepth == 0;
            },
            timeoutMs);
    }
};

/** Captures what logRenderTime writes while it lives. */
struct ScopedLogCapture
{
    ScopedLogCapture()
    {
        setSystemLogWriter ([this] (const juce::String& line) { lines.add (line); });
    }

    ~ScopedLogCapture() { setSystemLogWriter ({}); }

    juce::StringArray lines;
};
} // namespace tessaly::test
