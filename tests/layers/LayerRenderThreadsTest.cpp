/*
 * Checks what the layer stack allows while a worker thread renders it. A blocking layer at the top
 * signals when its render begins and then waits, which keeps renderLayers open for as long as a
 * test needs. Meanwhile the test pumps the message loop, so that queued edits and layer messages
 * arrive in the middle of the render. After the release and the join, it checks that the edits
 * were refused and that the messages came through late.
 */
#include "layers_support/TestLayerHost.h"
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

// The photo, a fill layer and a blocking layer, whose render a worker thread holds between
// startRender and finishRender.
struct HeldRender
{
    // The blocking layer goes in last, so the photo and the fill layer below it are already done
    // when the worker stops there.
    HeldRender()
    {
        host.photo = photo.get();
        manager.callback = &host;
        photoLayer->sourceImage = photo.get();
        manager.appendLayer (photoLayer);
        manager.appendLayer (first);
        manager.appendLayer (blocking);
    }

    // A failed ASSERT leaves the test with the worker still waiting. Destroying a joinable
    // std::thread ends the process, so the render is released and joined here first.
    ~HeldRender()
    {
        if (worker.joinable())
            finishRender();
    }

    /** True once the worker is inside the blocking layer's render. */
    bool startRender()
    {
        worker = std::thread ([this] { result = manager.renderLayers (nullptr, false, false); });
        // A false answer means that the worker did not reach the blocking layer within ten
        // seconds.
        return blocking->entered.wait (10000);
    }

    void finishRender()
    {
        blocking->release.signal();
        worker.join();
    }

    // Members are destroyed in reverse order, so the manager goes before the photo and the host
    // that it points to.
    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo = makeImage (32, 16, 0xff202020u);
    LayerManager manager;
    StaticImageLayer* photoLayer = new StaticImageLayer();
    FillLayer* first = new FillLayer();
    BlockingLayer* blocking = new BlockingLayer();
    std::atomic<SxImageRgbaBytes*> result { nullptr };
    std::thread worker;
};
} // namespace

TEST (LayerStackThreads, StructuralEditsAreRefusedWhileAWorkerRenders)
{
    HeldRender held;
    auto& manager = held.manager;
    auto& host = held.host;
    auto* first = held.first;

    ASSERT_TRUE (held.startRender());
    EXPECT_TRUE (manager.isRendering());

    // The message thread keeps running its loop; its edits wait for the render.
    std::atomic<bool> editsDone { false };
    int refusals = 0;
    auto* extra = new FillLayer();

    juce::MessageManager::callAsync (
        [&]
        {
            // Each line adds 1 when its call is refused, ten in all. The extra layer can be
            // offered again and again because a refused call leaves it with the caller.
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
    held.finishRender();

    EXPECT_EQ (refusals, 10);
    EXPECT_FALSE (manager.isRendering());
    EXPECT_EQ (manager.layers.size(), 3u);
    // The result is the buffer of the topmost layer, so the render ran to its end undisturbed by
    // the attempts.
    EXPECT_EQ (held.result.load(), held.blocking->renderBuffer);

    // Once the render ended the same edit goes through.
    EXPECT_TRUE (manager.appendLayer (extra));
    EXPECT_EQ (manager.layers.size(), 4u);
}

TEST (LayerStackThreads, LayerMessagesWaitForTheRenderAndSkipOtherLayers)
{
    HeldRender held;
    // The counter is static and outlives a test, so it starts again from 0 here.
    FillLayerMessage::deliveries = 0;
    ASSERT_TRUE (held.startRender());

    (new FillLayerMessage (juce::WeakReference<Layer> (held.first)))->post();
    (new FillLayerMessage (juce::WeakReference<Layer> (held.photoLayer)))->post(); // not a fill layer
    tessaly::test::pumpFor (100);
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 0) << "held back while the stack renders";

    held.finishRender();
    EXPECT_TRUE (tessaly::test::pumpUntil ([] { return FillLayerMessage::deliveries.load() > 0; }, 10000));
    // One delivery has already ended the wait above. The extra time lets a second delivery, or one
    // to the photo layer, show up in the count.
    tessaly::test::pumpFor (50);
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 1) << "delivered once, after the render, to the fill layer only";

    // A layer deleted before delivery is left alone.
    auto* gone = new FillLayer();
    FillLayerMessage late ((juce::WeakReference<Layer> (gone)));
    delete gone;
    // The callback is called directly, without the queue, once the weak reference to the deleted
    // layer has turned null.
    late.messageCallback();
    EXPECT_EQ (FillLayerMessage::deliveries.load(), 1);
}
