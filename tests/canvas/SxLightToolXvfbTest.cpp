// The light tool on the real canvas in the toolkit test host's window, with real input: the edit
// button's call-out blocks the canvas until a click outside closes it, and a bulb drag changes the
// light once, on the release.

#include "CanvasTestSupport.h"

#include "canvas/SxLightTool.h"
#include "canvas/SxLightToolCallback.h"
#include "imaging/SxShading.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit_support/DesktopHostTest.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
struct CountingLights : public SxLightToolCallback
{
    void lightToolLightChanged (SxLight*) override { ++changed; }
    void lightSelectionChanged (SxLight*) override { ++selections; }
    void refreshPanels() override {}
    int changed = 0, selections = 0;
};

class SxLightToolXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        shading.lights.clear();
        shading.addLight (new SxLight (0xFFFFFFFFu, 0.05f, 0.3f));
        shading.addLight (new SxLight (0xFFFFFFFFu, 0.4f, 0.2f));
        shading.lights[0]->selected = true;

        canvasHost.canvas = &canvas;
        main->addAndMakeVisible (canvas);
        canvas.setBounds (0, 0, 800, 650);
        canvas.setImage (image.get());
        canvas.setView (1.0f, { 150.0f, 120.0f });
        tool =
            std::make_unique<SxLightTool> ("lightTool", juce::Image(), juce::Image(), juce::Image(), &lights, &shading);
        canvasHost.setCurrentTool (tool.get());
        pumpFor (50);
        lights = {};
    }

    void TearDown() override
    {
        if (tool != nullptr)
        {
            canvasHost.setCurrentTool (nullptr);
            tool.reset();
        }
        if (main != nullptr)
            main->removeChildComponent (&canvas);
        DesktopHostTest::TearDown();
    }

    juce::Point<int> handle (int i)
    {
        const auto p = tool->computeHandlePosition (shading.lights[i]);
        return { juce::roundToInt (p.x), juce::roundToInt (p.y) };
    }

    CanvasTestHost canvasHost;
    SxImageRef<SxImageRgbaBytes> image { makeGradientImage (400, 300) };
    RecordingCanvas canvas;
    SxShading shading;
    CountingLights lights;
    std::unique_ptr<SxLightTool> tool;
};
} // namespace

TEST_F (SxLightToolXvfb, TheEditCallOutBlocksTheCanvasUntilAClickOutsideClosesIt)
{
    if (! startedUp())
        return;

    // A quick click (closed by the release hook), then a slow one whose press dismisses the box
    // before its release arrives; a press on a bulb would start a drag, one on empty canvas would
    // hide the bulbs, so neither may reach the tool.
    struct Row
    {
        const char* what;
        int waitBeforeMs, waitBetweenMs;
        bool onBulb;
    };
    int opened = 0;
    for (auto row :
         { Row { "quick click on empty canvas", 0, 0, false }, Row { "slow click on empty canvas", 300, 60, false },
           Row { "slow click on the other bulb", 300, 60, true } })
    {
        ui.click (canvas, handle (0) + juce::Point<int> (-25, -12));
        ASSERT_TRUE (pumpUntil ([this] { return tool->getCallOut() != nullptr; }, 500)) << row.what;
        ++opened;
        juce::Component::SafePointer<juce::Component> box (tool->getCallOut());
        juce::Component::SafePointer<juce::Component> content (tool->getCallOutContent());
        EXPECT_TRUE (box->isShowing()) << row.what;
        EXPECT_TRUE (canvas.isCurrentlyBlockedByAnotherModalComponent()) << row.what;
        EXPECT_EQ (host->countCalls ("beginModalPanel"), opened) << row.what;

        const auto target = row.onBulb ? handle (1) : juce::Point<int> (760, 620);
        ASSERT_FALSE (box->getBounds().contains (target)) << row.what; // canvas and main share their corner
        pumpFor (row.waitBeforeMs);
        ui.press (canvas, target);
        pumpFor (row.waitBetweenMs);
        ui.release (canvas, target);
        ASSERT_TRUE (pumpUntil ([&] { return box == nullptr; }, 500)) << row.what;

        EXPECT_EQ (content, nullptr) << row.what << ": the tool freed the content with the call-out";
        EXPECT_EQ (tool->getCallOut(), nullptr) << row.what;
        EXPECT_TRUE (tool->getControls().empty()) << row.what;
        EXPECT_EQ (host->countCalls ("endModalPanel"), opened) << row.what;
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << row.what;
        EXPECT_FALSE (tool->areHandlesHidden()) << row.what << ": the closing click never reached the tool";
        EXPECT_TRUE (shading.lights[0]->selected) << row.what;
        EXPECT_EQ (lights.changed + lights.selections, 0) << row.what;
    }

    // With the call-out gone the canvas takes clicks again.
    ui.click (canvas, { 760, 620 });
    pumpFor (30);
    EXPECT_TRUE (tool->areHandlesHidden());
}

TEST_F (SxLightToolXvfb, ARealBulbDragChangesTheLightOnceOnRelease)
{
    if (! startedUp())
        return;

    auto* light = shading.lights[0];
    const auto before = light->lightDirection;
    const auto from = handle (0);
    const auto to = from + juce::Point<int> (-90, 70);

    ui.press (canvas, from);
    for (int i = 1; i <= 6; ++i)
    {
        ui.drag (canvas, from + (to - from) * i / 6);
        EXPECT_EQ (light->lightDirection.azimuth, before.azimuth) << "unchanged while dragging";
    }
    EXPECT_EQ (lights.changed, 0);
    ui.release (canvas, to);
    pumpFor (30);

    EXPECT_EQ (lights.changed, 1);
    EXPECT_EQ (lights.selections, 0) << "the selected bulb was dragged";

    // The bulb now sits where it was released, give or take the half pixel the press was off its centre.
    const auto now = tool->computeHandlePosition (light);
    EXPECT_NEAR (now.x, (float) to.x, 0.75f);
    EXPECT_NEAR (now.y, (float) to.y, 0.75f);
}
