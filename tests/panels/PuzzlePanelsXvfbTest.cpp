// The puzzle layer's panels in the host's window: real drags and clicks, the colour call-out's one
// report per opening, and the snapshot a person looks at.

#include "PuzzlePanelsSupport.h"

#include "toolkit/SxCallOutBox.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
// Paints one area of a component over a fixed dark grey, which shows wherever the component is
// transparent. The whole component is rendered and then shifted by the area's negative origin, so
// the area's top left lands on 0, 0 and the rest is clipped by the image's size.
juce::Image onPanelColumn (juce::Component& component, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (46, 46, 49));
    g.drawImageAt (renderWithSoftwareRenderer (component), -area.getX(), -area.getY());
    return image;
}

class PuzzlePanelsXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        puzzle = std::make_unique<PuzzleOnPhoto>();
        puzzle->render();
        auto* tab = puzzle->layer->getPanelTabs().front();
        // The panels have to sit inside the host's window for isShowing() to hold and for real
        // pointer events to reach them.
        host->getEffectControlComponent()->addAndMakeVisible (tab);
        tab->setTopLeftPosition (0, 0);
        // The first render selects the first piece later, with an animated relayout: let both end.
        pumpFor (700);
    }

    void TearDown() override
    {
        puzzle.reset();
        DesktopHostTest::TearDown();
    }

    // Selects through the puzzle fixture and then runs the message loop briefly, so that the
    // panels can follow the selection before a test looks for their controls.
    void selectPieces (size_t count)
    {
        puzzle->selectFirst (count);
        pumpFor (30);
    }

    std::unique_ptr<PuzzleOnPhoto> puzzle;
};
} // namespace

TEST_F (PuzzlePanelsXvfb, ATextureScaleDragWritesTheLayerAndReportsOnce)
{
    // Without a started host SetUp made no puzzle, so the pointer below would be null.
    if (! startedUp())
        return;

    auto& p = *puzzle;
    auto* slider = find<juce::Slider> (p.layer->backgroundPanel, "textureScaleSlider");
    ASSERT_NE (slider, nullptr);
    ASSERT_TRUE (slider->isShowing());
    RecordingOwner owner;
    dynamic_cast<SxUIComponent*> (p.layer->backgroundPanel)->ownerCallback = &owner;

    // Through the X server, step by step with the message loop running between the steps: the driver's
    // synthetic drag warps the real pointer, and the server's motion event without a button held ends
    // that drag early (one report per warp the loop sees), which no user's drag does.
    const int y = slider->getHeight() / 2;
    const int w = slider->getWidth();
    const float before = p.layer->paperTextureScale;
    ui.realPress (*slider, { w / 4, y });
    pumpFor (20);
    // Read after the press, because pressing a slider can already move its value. The first step
    // is compared with this and not with the value from before the press.
    float last = p.layer->paperTextureScale;
    for (int step = 1; step <= 8; ++step)
    {
        // With w = 160 the press is at 40 and each step adds 10, ending at 120, which is where the
        // release happens. Multiplying before dividing keeps the steps even.
        ui.realMove (*slider, { w / 4 + w / 2 * step / 8, y });
        pumpFor (20);
        EXPECT_GT (p.layer->paperTextureScale, last) << "step " << step;
        last = p.layer->paperTextureScale;
        EXPECT_NEAR (p.layer->paperTextureScale, slider->getValue(), 1e-6) << "step " << step;
        EXPECT_TRUE (owner.reports.isEmpty()) << "step " << step << ": " << owner.reports.joinIntoString (",");
    }
    EXPECT_NE (p.layer->paperTextureScale, before);
    ui.realRelease (*slider, { w * 3 / 4, y });
    pumpFor (30);
    EXPECT_NEAR (p.layer->paperTextureScale, slider->getValue(), 1e-6);
    // Comparing the whole list checks both the name and the count: a second report would make it
    // longer.
    EXPECT_EQ (owner.reports, juce::StringArray ("textureScaleSlider"));
}

TEST_F (PuzzlePanelsXvfb, PaperFadeReleasedWherePressedReportsNothingElsewhereOnce)
{
    if (! startedUp())
        return;

    // Two pieces, so the loop below shows that the fade reaches the whole selection and not just
    // one piece.
    selectPieces (2);
    auto& p = *puzzle;
    auto* fade = find<juce::Slider> (p.layer->selectPanel, "paperFadeSlider");
    ASSERT_NE (fade, nullptr);
    ASSERT_TRUE (fade->isShowing());
    const int y = fade->getHeight() / 2;
    const int x = fade->getWidth() / 3;

    // Undo pushes are counted from here, leaving out those made while the puzzle was set up.
    int undos = p.host.pushUndoStateCount;
    ui.pressDragRelease (*fade, { x, y }, { x + 30, y });
    pumpFor (30);
    EXPECT_EQ (p.host.pushUndoStateCount, undos + 1);
    for (auto* piece : p.layer->getSelectedTiles())
        EXPECT_NEAR (piece->paperFade, fade->getValue(), 1e-6);

    undos = p.host.pushUndoStateCount;
    // Pressed where the last drag ended, so the slider already has the value of this position and
    // nothing changes between press and release. No undo step may come from that.
    ui.pressDragRelease (*fade, { x + 30, y }, { x + 30, y }, 2);
    pumpFor (30);
    EXPECT_EQ (p.host.pushUndoStateCount, undos);
}

TEST_F (PuzzlePanelsXvfb, OneColourCallOutOpeningIsOneReport)
{
    if (! startedUp())
        return;

    selectPieces (2);
    auto& p = *puzzle;
    auto* picker = find<LayerColorPicker> (p.layer->selectPanel, "paperFadeColorPicker");
    ASSERT_TRUE (picker->isShowing());
    RecordingOwner owner;
    dynamic_cast<SxUIComponent*> (p.layer->selectPanel)->ownerCallback = &owner;

    ui.click (*picker, { 10, 10 });
    pumpFor (30);
    ASSERT_NE (picker->callOut, nullptr);
    // Two colours are set during one opening. A picker that reported each change would leave two
    // entries in the list.
    picker->getSelector()->setCurrentColour (juce::Colour (200, 40, 10), juce::sendNotification);
    picker->getSelector()->setCurrentColour (juce::Colour (20, 140, 30), juce::sendNotification);
    // Gives posted notifications time to arrive, so that the empty list below means silence and
    // not a delay.
    pumpFor (50);
    EXPECT_TRUE (owner.reports.isEmpty());
    // Escape closes the call-out, and the closing is what sends the single report.
    ui.key (*picker, juce::KeyPress (juce::KeyPress::escapeKey));
    pumpFor (50);
    EXPECT_EQ (picker->callOut, nullptr);
    EXPECT_EQ (owner.reports, juce::StringArray ("paperFadeColorPicker"));
}

TEST_F (PuzzlePanelsXvfb, SnapshotOfThePanels)
{
    if (! startedUp())
        return;

    auto& p = *puzzle;
    p.layer->tilesLeaveImage = true;
    selectPieces (3);
    // The flag above was written straight into the layer's field, so the panels are refreshed to
    // show it.
    p.layer->refreshPanels();
    pumpFor (30);
    auto* tab = p.layer->getPanelTabs().front();
    // The background panel's bottom edge in the tab's coordinates, where the snapshot is cut off.
    const auto bottom =
        tab->getLocalArea (p.layer->backgroundPanel, p.layer->backgroundPanel->getLocalBounds()).getBottom();
    EXPECT_TRUE (
        writeImageSnapshot (onPanelColumn (*tab, { 0, 0, tab->getWidth(), bottom }), "puzzle-panels.png", "panels")
            .existsAsFile());
}
