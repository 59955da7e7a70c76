#include "TestLayerHost.h"
#include "TestLayers.h"

#include "harness/TestHarness.h"
#include "layers/LayerManager.h"
#include "layers/LayerMessage.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A message to fill layers that counts its deliveries.
struct FillLayerMessage : LayerMessage<FillLayerMessage, FillLayer>
{
    explicit FillLayerMessage (juce::WeakReference<Layer> target) : LayerMessage (std::move (target)) {}
    void deliver (FillLayer&) { ++deliveries; }
    static inline std::atomic<int> deliveries { 0 };
};
} // namespace

TEST (LayerStackThreads, StructuralEditsAreRefusedWhileAWorkerRenders)
{
    TestLayerHost host;
    auto photo = makeImage (32, 16, 0xff202020u);
    host.photo = photo.get();

    LayerManager manager;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = photo.get();
    manager.appendLayer (photoLayer);
    auto* first = new FillLayer();
    auto* blocking = new BlockingLayer();
    manager.appendLayer (first);
    manager.appendLayer (blocking);

    std::atomic<SxImageRgbaBytes*> result { nullptr };
    std::thread worker ([&] { result = manager.renderLayers (nullptr, false, false); });

    ASSERT_TRUE (blocking->entered.wait (10000));
    EXPECT_TRUE (manager.isRendering());

    // The message thread keeps running its loop; its edits wait for the render.
    std::atomic<bool> editsDone { false };
    int refusals = 0;
    auto* extra = new FillLayer();

    juce::MessageManager::callAsync (
        [&]
        {
            refusals += manager.appendLayer (extra) ? 0 : 1;
            refusals += manager.insertLayerAt (extra, 1) ? 0 : 1;
            refusals += manager.insertLayerBefore (extra, first) ? 0 : 1;
            refusals += manager.addLayerAfterSelection (extra) ? 0 : 1;
            refusals += manager.removeLayer (first) ? 0 : 1;
            refusals += manager.detachLayer (first) ? 0 : 1;
            refusals += manager.replaceFirstEffectLayer (extra, true) ? 0 : 1;
            refusals += manager.clearLayers (false, true) ? 0 : 1;
            SxPropertySet stored;
            stored.setIntValue ("LayerCount", 0);
            refusals += manager.loadLayers (stored, &host, LayerSaveOptions(), true).wasRefused() ? 1 : 0;
            refusals += manager.loadLayerPreset (stored, &host, true) ? 0 : 1;
            editsDone = true;
        });

    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return editsDone.load(); }, 10000));
    blocking->release.signal();
    worker.join();

    EXPECT_EQ (refusals, 10);
    EXPECT_FALSE (manager.isRendering());
    EXPECT_EQ (manager.layers.size(), 3u);
    EXPECT_EQ (result.load(), blocking->renderBuffer);

    // Once the render ended the same edit goes through.
    EXPECT_TRUE (manager.appendLayer (extra));
    EXPECT_EQ (manager.layers.size(), 4u);
}

TEST (LayerStackThreads, LayerMessagesWaitForTheRenderAndSkipOtherLayers)
{
    TestLayerHost host;
    auto photo = makeImage (32, 16, 0xff202020u);
    host.photo = photo.get();

    LayerManager manager;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = photo.get();
    manager.appendLayer (photoLayer);
    auto* fill = new FillLayer();
    auto* blocking = new BlockingLayer();
    manager.appendLayer (fill);
    manager.appendLayer (blocking);
    FillLayerMessage::deliveries = 0;

    std::thread worker ([&] { manager.renderLayers (nullptr, false, false); });
    ASSERT_TRUE (blocking->entered.wait (10000));

    (new FillLayerMessage (juce::WeakReference<Layer> (fill)))->post();
    (new FillLayerMessage (juce::WeakReference<Layer> (photoLayer)))->post(); // not a fill layer
    tessaly::test::pumpFor (100);
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 0) << "held back while the stack renders";

    blocking->release.signal();
    worker.join();
    EXPECT_TRUE (tessaly::test::pumpUntil ([] { return FillLayerMessage::deliveries.load() > 0; }, 10000));
    tessaly::test::pumpFor (50);
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 1) << "delivered once, after the render, to the fill layer only";

    // A layer deleted before delivery is left alone.
    auto* gone = new FillLayer();
    FillLayerMessage late ((juce::WeakReference<Layer> (gone)));
    delete gone;
    late.messageCallback();
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 1);
}
