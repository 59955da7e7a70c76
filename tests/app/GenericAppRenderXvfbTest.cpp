// The busy overlay of a preview render in a real window: it blocks real clicks and is written as
// snapshots/app/render-overlay.png.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"

#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** Passes the image below through; on a worker thread, while holding, waits for `release` first. */
struct HoldingCopyLayer : public Layer
{
    juce::String getClassName() const override { return "HoldingCopyLayer"; }
    Layer* createNewInstance() override { return new HoldingCopyLayer(); }

    void render (LayerRenderContext& context) override
    {
        // Only the render thread is held. The test body runs on the message thread, and holding
        // that would stop the pumping the test relies on. The flag is atomic because the test
        // writes it while the render thread reads it.
        if (holding.load() && ! juce::MessageManager::existsAndIsCurrentThread())
        {
            // Signalling before waiting tells the test that the render is now inside this layer.
            // The wait is capped at ten seconds, so a test that ends early does not leave the
            // render thread blocked for good.
            entered.signal();
            release.wait (10000);
        }

        Layer::render (context);
        renderBuffer->copyFrom (*context.image);
    }

    // Both events reset themselves after one successful wait, so each signal lets a single waiter
    // through.
    juce::WaitableEvent entered, release;
    std::atomic<bool> holding { false };
};

using GenericAppRenderXvfb = ControllerTest;
} // namespace

TEST_F (GenericAppRenderXvfb, TheBusyOverlayBlocksRealClicksUntilTheRenderCompletes)
{
    TESSALY_REQUIRE_DISPLAY();

    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (1024, 768);
    DesktopWindow window (controller);
    ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && controller.isShowing(); }, 5000));

    // A top-level control beside the canvas.
    juce::TextButton button ("Save");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    controller.addAndMakeVisible (button);
    button.setBounds (900, 0, 100, 30);

    juce::String reason;
    auto* photo = loadImageFile (getPhoto ("building.jpg").getFullPathName(), &reason);
    ASSERT_NE (photo, nullptr) << reason;
    auto* working = photo->clone();
    RenderTestPeer::openImages (controller, photo, working);
    auto* held = new HoldingCopyLayer();
    RenderTestPeer::append (controller, held);

    // The photo on the canvas first, then a render held on its thread.
    controller.startRender (true, nullptr);
    // This render runs with `holding` still false, so it passes through the layer and can finish.
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (controller));
    controller.getCanvas()->fitToView (false);

    UiDriver ui;
    ui.click (button, { 50, 15 });
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 1; }, 2000)) << "the control works while idle";

    // The flag must be set before the render starts, or the worker could pass the layer without
    // stopping.
    held->holding = true;
    held->setDirty (true);
    controller.startRender (true, nullptr);
    // From here until `release` the render cannot finish, so the overlay checks do not race
    // against its completion.
    ASSERT_TRUE (held->entered.wait (10000));
    pumpFor (100);

    ASSERT_NE (controller.getActivityOverlay(), nullptr);
    EXPECT_TRUE (controller.getActivityOverlay()->isShowing());
    ui.click (button, { 50, 15 });
    // Nothing signals that a click was swallowed, so the test pumps for a fixed time in which a
    // stray click would have arrived.
    pumpFor (200);
    EXPECT_EQ (clicks, 1) << "the click reached a control behind the overlay";

    const auto file = writeSnapshot (controller, "render-overlay.png", "app");
    EXPECT_TRUE (file.existsAsFile());

    // Clearing the flag before the signal keeps any further pass through the layer from waiting
    // again.
    held->holding = false;
    held->release.signal();
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (controller));
    EXPECT_EQ (controller.getActivityOverlay(), nullptr);

    ui.click (button, { 50, 15 });
    EXPECT_TRUE (pumpUntil ([&] { return clicks == 2; }, 2000)) << "the control works again";

    // The button is a local that the controller holds only as a child, so it is detached while
    // both still exist.
    controller.removeChildComponent (&button);
    window.clearContentComponent();
}
