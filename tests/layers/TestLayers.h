#pragma once

// Layers and tools for the layer tests. They stay in the global namespace like the product's layer
// classes, so their class names follow the same rule.

#include "canvas/SxTool.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "layers/LayerRegistry.h"
#include "layers/SubLayer.h"

#include <atomic>
#include <memory>
#include <vector>

/** A layer that fills its render buffer with one colour, counts its renders and its destruction and
    records the region of each render and every rescale call. */
class FillLayer : public Layer
{
public:
    explicit FillLayer (uint32_t colourToUse = 0xff0000ffu, bool dependsOnLower = true,
                        int* destructionCounter = nullptr)
        : colour (colourToUse), destructions (destructionCounter)
    {
        dependsOnLowerLayers = dependsOnLower;
    }

    ~FillLayer() override
    {
        if (destructions != nullptr)
            ++*destructions;
    }

    juce::String getClassName() const override { return "FillLayer"; }
    Layer* createNewInstance() override { return new FillLayer (colour, dependsOnLowerLayers, destructions); }
    bool isAlwaysRendered() override { return alwaysRendered; }
    bool needsOverlayPass() override { return overlayColour != 0; }

    void saveProperties (SxPropertySet& set, const LayerSaveOptions& options) override
    {
        Layer::saveProperties (set, options);
        set.setStringValue ("fillColour", juce::String::toHexString ((juce::int64) colour));
    }

    void loadProperties (SxPropertySet& set, const LayerSaveOptions& options, LayerLoadReport* report) override
    {
        ++loadCount;
        colour =
            (uint32_t) set.getValue ("fillColour", juce::String::toHexString ((juce::int64) colour)).getHexValue64();
        Layer::loadProperties (set, options, report);
    }

    /** With alwaysDirty every render of the stack renders this layer again, as after an edit. */
    SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context) override
    {
        if (alwaysDirty)
            dirty = true;

        return Layer::renderIfDirty (context);
    }

    void render (LayerRenderContext& context) override
    {
        ++renderCount;
        renderedRegions.push_back (context.region);
        renderedOnMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
        renderedFullSize.push_back (context.fullSizeRender);
        Layer::render (context);
        renderBuffer->fill (colour);
    }

    /** One rescale call: its direction and the sizes of its two images. */
    struct RescaleCall
    {
        bool toImage;
        juce::Rectangle<int> from, to;
        bool operator== (const RescaleCall& o) const { return toImage == o.toImage && from == o.from && to == o.to; }
    };

    void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
    {
        rescaleCalls.push_back ({ true, sizeOf (from), sizeOf (to) });
        Layer::rescaleToImage (from, to);
    }

    void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
    {
        rescaleCalls.push_back ({ false, sizeOf (from), sizeOf (to) });
        Layer::rescaleFromImage (from, to);
    }

    static juce::Rectangle<int> sizeOf (const SxImageRgbaBytes* image)
    {
        return image != nullptr ? juce::Rectangle<int> (image->width, image->height) : juce::Rectangle<int>();
    }

    SxImageRgbaBytes* renderOverlay (LayerRenderContext& context) override
    {
        ++overlayCount;
        if (overlayBuffer == nullptr || overlayBuffer->width != context.image->width ||
            overlayBuffer->height != context.image->height)
        {
            releaseOverlayBuffer();
            overlayBuffer = new SxImageRgbaBytes (context.image->width, context.image->height);
        }
        overlayBuffer->fill (overlayColour);
        return overlayBuffer;
    }

    uint32_t colour;
    uint32_t overlayColour = 0;
    bool alwaysRendered = false;
    bool alwaysDirty = false;
    int renderCount = 0;
    int overlayCount = 0;
    int loadCount = 0;
    std::vector<PixelRect> renderedRegions;
    std::vector<bool> renderedFullSize;
    std::vector<bool> renderedOnMessageThread;
    std::vector<RescaleCall> rescaleCalls;
    int* destructions;
};

/** A sub-layer that counts what its parent asks of it. */
class CountingSubLayer : public SubLayer
{
public:
    explicit CountingSubLayer (int order = 0, int* destructionCounter = nullptr)
        : SubLayer (order), destructions (destructionCounter)
    {
    }

    ~CountingSubLayer() override
    {
        if (destructions != nullptr)
            ++*destructions;
    }

    juce::String getClassName() const override { return "CountingSubLayer"; }
    Layer* createNewInstance() override { return new CountingSubLayer (subLayerOrder, destructions); }

    void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
    {
        ++rescaleToCount;
        SubLayer::rescaleToImage (from, to);
    }

    void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
    {
        ++rescaleFromCount;
        SubLayer::rescaleFromImage (from, to);
    }

    void subLayerApplyBefore (LayerRenderContext&, SxImageRgbaBytes* image) override
    {
        ++applyBeforeCount;
        lastImage = image;
    }

    void subLayerApplyAfter (LayerRenderContext&, SxImageRgbaBytes* image) override
    {
        ++applyAfterCount;
        lastImage = image;
    }

    void subLayerNotify (int message, int value, void*) override
    {
        lastMessage = message;
        lastValue = value;
    }

    int rescaleToCount = 0;
    int rescaleFromCount = 0;
    int applyBeforeCount = 0;
    int applyAfterCount = 0;
    int lastMessage = 0;
    int lastValue = 0;
    SxImageRgbaBytes* lastImage = nullptr;
    int* destructions;
};

/** A real canvas tool without images, made active through setActive; counts its destruction. */
class TestTool : public SxTool
{
public:
    explicit TestTool (int* destructionCounter = nullptr)
        : SxTool ("testTool", {}, {}, {}), destructions (destructionCounter)
    {
    }

    ~TestTool() override
    {
        if (destructions != nullptr)
            ++*destructions;
    }

    int* destructions;
};

/** A fill layer whose render on a worker thread signals `entered` and then waits for `release` (one
    signal lets one render through): holds its stack in the render for as long as a test needs. Renders
    on the message thread and, after open(), every render pass. Two renders inside it at once set
    `overlapped`. */
struct BlockingLayer : public FillLayer
{
    void render (LayerRenderContext& context) override
    {
        if (rendersInside.fetch_add (1) > 0)
            overlapped = true;

        if (holding.load() && ! juce::MessageManager::existsAndIsCurrentThread())
        {
            entered.signal();
            release.wait (10000);
        }

        FillLayer::render (context);
        --rendersInside;
    }

    /** Lets the held render and every later one through. */
    void open()
    {
        holding = false;
        release.signal();
    }

    juce::WaitableEvent entered, release;
    std::atomic<bool> holding { true };
    std::atomic<int> rendersInside { 0 };
    std::atomic<bool> overlapped { false };
};

/** An image of the given size filled with one colour. */
inline SxImageRef<SxImageRgbaBytes> makeImage (int width, int height, uint32_t colour = 0)
{
    auto image = makeSxImage<SxImageRgbaBytes> (width, height);
    if (colour != 0)
        image->fill (colour);
    return image;
}

/** Empties the layer registries for one test and puts the old ones back. */
struct ScopedRegistries
{
    ScopedRegistries() : savedLayers (getLayerPrototypes()), savedSubLayers (getSubLayerPrototypes())
    {
        getLayerPrototypes().clear();
        getSubLayerPrototypes().clear();
    }

    ~ScopedRegistries()
    {
        getLayerPrototypes() = savedLayers;
        getSubLayerPrototypes() = savedSubLayers;
    }

    std::vector<Layer*> savedLayers, savedSubLayers;
};
