// Tools in the toolkit test host's window with real input: their buttons make them current, show the
// over image and a tooltip; the pan tool on the real canvas fits on a double click counted by the
// framework and pans past its threshold. Also the tool-button snapshot.

#include "SxToolTestSupport.h"

#include "canvas/SxClickTool.h"
#include "canvas/SxPanTool.h"
#include "harness/TestHarness.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
SxPanTool* makePanTool()
{
    return new SxPanTool ("panTool", SxUiImages::get ("tool.pan.normal"), SxUiImages::get ("tool.pan.over"),
                          SxUiImages::get ("tool.pan.down"));
}

struct NoClicks : public SxClickToolCallback
{
    void addTileAtClick (SxClickTool*, const QuadPoint&, bool) override { ++clicks; }
    int clicks = 0;
};

SxClickTool* makeAddTool (SxClickToolCallback& listener)
{
    return new SxClickTool ("addTool", SxUiImages::get ("tool.addtile.normal"), SxUiImages::get ("tool.addtile.over"),
                            SxUiImages::get ("tool.addtile.down"), listener);
}

/** Paints a component alone with the software renderer. */
juce::Image paintAlone (juce::Component& c) { return renderWithSoftwareRenderer (c); }

/** How a 32 x 32 button looks showing only this image. */
juce::Image lookOf (const juce::Image& image)
{
    juce::ImageButton reference;
    reference.setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
    reference.setSize (32, 32);
    return paintAlone (reference);
}

/** Records the tips the window looked up, so a test can tell which one it showed. */
struct RecordingTooltips : public juce::TooltipWindow
{
    RecordingTooltips (juce::Component* parent) : juce::TooltipWindow (parent, 60) {}

    juce::String getTipFor (juce::Component& c) override
    {
        auto tip = juce::TooltipWindow::getTipFor (c);
        if (tip.isNotEmpty())
            lastTip = tip;
        return tip;
    }

    juce::String lastTip;
};

class ToolXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        layerHost.canvas = &canvas;
        main->addAndMakeVisible (canvas);
        canvas.setBounds (0, 0, 744, 700);
        canvas.setImage (image.get());
        canvas.setView (1.0f, { 100.0f, 100.0f });

        strip = host->getEffectControlComponent();
        pan.reset (makePanTool());
        add.reset (makeAddTool (clicks));
        strip->addAndMakeVisible (*pan);
        strip->addAndMakeVisible (*add);
        pan->setBounds (20, 20, 32, 32);
        add->setBounds (60, 20, 32, 32);
        pumpFor (50);
    }

    void TearDown() override
    {
        layerHost.setCurrentTool (nullptr);
        pan.reset();
        add.reset();
        if (host != nullptr)
            main->removeChildComponent (&canvas);
        DesktopHostTest::TearDown();
    }

    CanvasTestHost layerHost;
    SxImageRef<SxImageRgbaBytes> image = makeGradientImage (400, 300);
    ViewCallCanvas canvas;
    NoClicks clicks;
    std::unique_ptr<SxPanTool> pan;
    std::unique_ptr<SxClickTool> add;
    juce::Component* strip = nullptr;
};
} // namespace

TEST_F (ToolXvfb, ARealClickOnAToolsButtonMakesItCurrentAndASecondClearsIt)
{
    if (! startedUp())
        return;

    ui.click (*pan, { 16, 16 });
    pumpFor (30);
    EXPECT_EQ (layerHost.getCurrentTool(), pan.get());
    EXPECT_EQ (canvas.getCurrentTool(), pan.get());
    EXPECT_TRUE (pan->isActive());

    // Another tool's button takes over.
    ui.click (*add, { 16, 16 });
    pumpFor (30);
    EXPECT_EQ (canvas.getCurrentTool(), add.get());
    EXPECT_FALSE (pan->isActive());
    EXPECT_TRUE (add->isActive());

    ui.click (*add, { 16, 16 });
    pumpFor (30);
    EXPECT_EQ (layerHost.getCurrentTool(), nullptr);
    EXPECT_EQ (canvas.getCurrentTool(), nullptr);
    EXPECT_FALSE (add->isActive());
    EXPECT_EQ (layerHost.setCurrentToolCalls, (std::vector<SxTool*> { pan.get(), add.get(), nullptr }));
    EXPECT_EQ (clicks.clicks, 0);
}

TEST_F (ToolXvfb, TheButtonShowsItsOverImageUnderThePointerAndItsTooltip)
{
    if (! startedUp())
        return;

    RecordingTooltips tips (host->getMainComponent());
    pan->setTooltip ("Pan the picture (hold Space)");

    ui.move (*strip, { 400, 400 });
    pumpFor (30);
    EXPECT_FALSE (pan->isOver());
    EXPECT_TRUE (samePixels (paintAlone (*pan), lookOf (SxUiImages::get ("tool.pan.normal"))));

    ui.move (*pan, { 16, 16 });
    pumpFor (30);
    EXPECT_TRUE (pan->isOver());
    EXPECT_TRUE (samePixels (paintAlone (*pan), lookOf (SxUiImages::get ("tool.pan.over"))));
    EXPECT_FALSE (samePixels (paintAlone (*pan), lookOf (SxUiImages::get ("tool.pan.normal"))));

    ASSERT_TRUE (pumpUntil ([&] { return tips.isVisible(); }, 3000)) << "no tooltip appeared";
    EXPECT_EQ (tips.lastTip, "Pan the picture (hold Space)");

    // Active, the down image shows under the pointer too.
    pan->setActive (true);
    pumpFor (20);
    EXPECT_TRUE (samePixels (paintAlone (*pan), lookOf (SxUiImages::get ("tool.pan.down"))));
    pan->setActive (false);

    ui.move (*strip, { 400, 400 });
    ASSERT_TRUE (pumpUntil ([&] { return ! tips.isVisible(); }, 3000));
}

TEST_F (ToolXvfb, ThePanToolPansPastItsThresholdAndFitsOnARealDoubleClick)
{
    if (! startedUp())
        return;

    layerHost.setCurrentTool (pan.get());
    canvas.calls.clear();

    // 30 px in 5-px steps: nothing until past 8 px, then the whole way.
    ui.pressDragRelease (canvas, { 300, 300 }, { 330, 300 }, 6);
    pumpFor (30);
    EXPECT_EQ (canvas.calls.joinIntoString (", "), "panBy 10,0, panBy 5,0, panBy 5,0, panBy 5,0, panBy 5,0");
    EXPECT_EQ (canvas.getPan(), juce::Point<float> (130.0f, 100.0f));
    EXPECT_FALSE (canvas.isAnimating());

    // Later and elsewhere, two clicks: the framework counts the second, and the fit starts.
    for (int i = 0; i < 100; ++i)
        ui.nextTime();
    canvas.calls.clear();
    ui.click (canvas, { 500, 400 });
    ui.click (canvas, { 500, 400 });
    pumpFor (30);
    EXPECT_EQ (canvas.calls.joinIntoString (", "), "fitToView 1");
    EXPECT_TRUE (pumpUntil ([&] { return ! canvas.isAnimating(); }, 3000));

    // The canvas's own clock ran the 400-ms animation: fitted at 95 %.
    const float fit = juce::jmin (0.95f * 744.0f / 400.0f, 0.95f * 700.0f / 300.0f);
    EXPECT_NEAR (canvas.getZoom(), fit, 1.0e-4f);
}

TEST_F (ToolXvfb, SnapshotOfToolButtonsInactiveActiveAndUnderThePointer)
{
    if (! startedUp())
        return;

    // One row: the pan tool inactive, active and under the pointer, then the add tool inactive and active.
    juce::Component row;
    struct Background : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (38, 38, 38)); }
    } background;
    row.addAndMakeVisible (background);
    row.setSize (5 * 44 + 8, 52);
    background.setBounds (row.getLocalBounds());

    std::vector<std::unique_ptr<SxTool>> tools;
    for (int i = 0; i < 5; ++i)
    {
        tools.emplace_back (i < 3 ? static_cast<SxTool*> (makePanTool()) : makeAddTool (clicks));
        row.addAndMakeVisible (*tools.back());
        tools.back()->setBounds (10 + i * 44, 10, 32, 32);
    }
    tools[1]->setActive (true);
    tools[4]->setActive (true);

    strip->addAndMakeVisible (row);
    row.setTopLeftPosition (20, 100);
    pumpFor (30);
    ui.move (*tools[2], { 16, 16 });
    pumpFor (30);
    ASSERT_TRUE (tools[2]->isOver());

    const auto file = writeSnapshot (row, "tool-buttons.png", "canvas");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (samePixels (paintAlone (*tools[2]), lookOf (SxUiImages::get ("tool.pan.over"))));
    EXPECT_TRUE (samePixels (paintAlone (*tools[1]), lookOf (SxUiImages::get ("tool.pan.down"))));
    EXPECT_TRUE (samePixels (paintAlone (*tools[0]), lookOf (SxUiImages::get ("tool.pan.normal"))));
    EXPECT_TRUE (samePixels (paintAlone (*tools[4]), lookOf (SxUiImages::get ("tool.addtile.down"))));

    strip->removeChildComponent (&row);
}
