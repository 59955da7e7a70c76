// The collage's and the background layer's panels in the host's window: real drags on the plain
// sliders, the colour call-out's one report per opening, a panel deleted under an open call-out, and
// the snapshots a person looks at.

#include "TilePanelsSupport.h"

#include "toolkit/SxCallOutBox.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
/** The component as it shows on the program's dark panel column. */
juce::Image onPanelColumn (juce::Component& component, juce::Rectangle<int> area)
{
    // The image takes the size of the requested area, not of the component. Line for line this
    // crops: with an area starting at (0, 50) the component is drawn at y = -50, so its first 50
    // rows fall outside the picture.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The grey goes down before the component, because the component's see-through parts let it
    // show and the later draw blends over it.
    g.fillAll (juce::Colour (46, 46, 49));
    g.drawImageAt (renderWithSoftwareRenderer (component), -area.getX(), -area.getY());
    return image;
}

// Fixture for panels that must sit in a real window. It keeps one photo with its layer alive and
// puts that layer's tab into the host's control column. Without a started host the members stay
// null, so each test asks startedUp() again before it touches them.
class TilePanelsXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        collage = std::make_unique<CollageOnPhoto>();
        // The render comes before the tab is shown and before a test picks tiles, since
        // selectTiles() works on the tiles the layer holds by then.
        collage->render();
        showTab (*collage->tab());
    }

    void TearDown() override
    {
        // The layers' tabs are children of the host's window, so their owners go before the base
        // class takes the window down. Resetting a null pointer does nothing, which covers a
        // failed start and a test that has already dropped the collage.
        collage.reset();
        background.reset();
        DesktopHostTest::TearDown();
    }

    void showTab (SxMainTabComponent& tab)
    {
        host->getEffectControlComponent()->addAndMakeVisible (tab);
        tab.setTopLeftPosition (0, 0);
        pumpFor (30);
    }

    // Selects the first count tiles and clears the others, so an earlier selection does not
    // matter. With a count above the number of tiles, all of them are selected.
    void selectTiles (int count)
    {
        auto& tiles = collage->layer->tiles;
        for (size_t i = 0; i < tiles.size(); ++i)
            tiles[i]->isSelected = (int) i < count;
        collage->layer->tileSelectionChanged (nullptr);
        // The fade test leaves this call out and then has to wait for the panel to reach full
        // opacity.
        collage->layer->updateSelectionPanels (true);
        pumpFor (30);
    }

    std::unique_ptr<CollageOnPhoto> collage;
    std::unique_ptr<BackgroundOnPhoto> background;
};
} // namespace

TEST_F (TilePanelsXvfb, APlainSliderReportsOnceAtTheEndOfADragThatChangedIt)
{
    if (! startedUp())
        return;

    // Three tiles, so that one drag has to reach several of them and still count as one undo
    // state.
    selectTiles (3);
    auto& c = *collage;
    auto* fade = find<juce::Slider> (c.layer->selectPanel, "paperFadeSlider");
    ASSERT_NE (fade, nullptr);
    ASSERT_TRUE (fade->isShowing());
    const int y = fade->getHeight() / 2;
    const int x = fade->getWidth() / 3;

    // Counts are compared with a value taken just before the drag, as setting up the selection may
    // have recorded states of its own.
    int undos = c.host.pushUndoStateCount;
    ui.pressDragRelease (*fade, { x, y }, { x + 40, y });
    pumpFor (30);
    EXPECT_EQ (c.host.pushUndoStateCount, undos + 1);
    for (auto* tile : c.layer->getSelectedTiles())
        EXPECT_NEAR (tile->paperFade, fade->getValue(), 1e-6);

    // Pressed and released on the same value: nothing to report.
    undos = c.host.pushUndoStateCount;
    // This press lands where the last drag ended, so the slider already has the value belonging to
    // that point.
    ui.pressDragRelease (*fade, { x + 40, y }, { x + 40, y }, 2);
    pumpFor (30);
    EXPECT_EQ (c.host.pushUndoStateCount, undos);

    // The variation amounts: the drag writes the bound amount, the layer records nothing.
    auto* size = find<juce::Slider> (c.layer->multiSelectPanel, "tileSizeSlider");
    ASSERT_TRUE (size->isShowing());
    undos = c.host.pushUndoStateCount;
    ui.pressDragRelease (*size, { size->getWidth() / 4, size->getHeight() / 2 },
                         { size->getWidth() * 3 / 4, size->getHeight() / 2 });
    pumpFor (30);
    EXPECT_NEAR (c.layer->tileSizeShiftAmount, size->getValue(), 1e-6);
    EXPECT_EQ (c.host.pushUndoStateCount, undos);
}

TEST_F (TilePanelsXvfb, ASecondSelectedTileFadesTheMultipleSelectionPanelIn)
{
    if (! startedUp())
        return;

    // The test starts from one tile, where the panel must be hidden; either being invisible or
    // having zero opacity counts as hidden.
    selectTiles (1);
    auto* multi = collage->layer->multiSelectPanel;
    ASSERT_FALSE (multi->isVisible() && multi->getAlpha() > 0.0f);
    collage->layer->tiles[1]->isSelected = true;
    collage->layer->tileSelectionChanged (nullptr);
    // Read before any messages are pumped, so a fade has had no time to finish. Full opacity here
    // would mean the panel appeared at once.
    EXPECT_LT (multi->getAlpha(), 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return multi->isVisible() && multi->getAlpha() == 1.0f; }, 3000))
        << multi->isVisible() << " " << multi->getAlpha();
}

TEST_F (TilePanelsXvfb, OneCallOutOpeningIsOneUndoStateAndLiveChangesReportNothing)
{
    if (! startedUp())
        return;

    auto& c = *collage;
    c.layer->backgroundStyleMode = 1;
    c.layer->refreshPanels();
    auto* picker = find<LayerColorPicker> (c.layer->backgroundPanel, "tileBackgroundColorPicker2");
    ASSERT_TRUE (picker->isShowing());

    // Both passes expect one more undo state: the report belongs to the opening and its close,
    // whether or not a colour was changed in between.
    for (const bool changed : { true, false })
    {
        SCOPED_TRACE (changed ? "changed" : "unchanged");
        const int undos = c.host.pushUndoStateCount;
        ui.click (*picker, { 10, 10 });
        pumpFor (30);
        ASSERT_NE (picker->callOut, nullptr);
        if (changed)
        {
            // The selector posts its change messages and may merge two that follow each other, so
            // the layer's colour is read after pumping and has to match the second one.
            picker->getSelector()->setCurrentColour (juce::Colour (200, 40, 10), juce::sendNotification);
            picker->getSelector()->setCurrentColour (juce::Colour (20, 140, 30), juce::sendNotification);
            pumpFor (50);
            // The bytes run alpha, red, green, blue: Colour (20, 140, 30) is opaque and becomes
            // 255, 20, 140, 30.
            EXPECT_EQ (c.layer->backgroundColor, (SxColourBytes { 255, 20, 140, 30 }));
            EXPECT_EQ (c.host.pushUndoStateCount, undos);
        }
        ui.key (*picker, juce::KeyPress (juce::KeyPress::escapeKey));
        pumpFor (50);
        EXPECT_EQ (picker->callOut, nullptr);
        EXPECT_EQ (c.host.pushUndoStateCount, undos + 1);
    }

    // Deleting the panels under an open call-out closes it first; nothing modal is left behind.
    ui.click (*picker, { 10, 10 });
    pumpFor (30);
    ASSERT_NE (picker->callOut, nullptr);
    // The picker is deleted with its panel here, so the checks below go through the layer and the
    // modal count instead of the picker.
    c.layer->releaseUI();
    pumpFor (30);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (c.layer->backgroundPanel, nullptr);
}

TEST_F (TilePanelsXvfb, SnapshotsOfThePanelsAndTheShiftedCollage)
{
    if (! startedUp())
        return;

    auto& c = *collage;
    c.layer->backgroundStyleMode = 2;
    c.layer->tilesLeaveImage = true;
    selectTiles (3);
    c.layer->refreshPanels();
    auto* tab = c.tab();
    // The background panel's lower edge in the tab's coordinates; the snapshot ends there and
    // leaves out the empty column below.
    const auto bottom =
        tab->getLocalArea (c.layer->backgroundPanel, c.layer->backgroundPanel->getLocalBounds()).getBottom();
    EXPECT_TRUE (
        writeImageSnapshot (onPanelColumn (*tab, { 0, 0, tab->getWidth(), bottom }), "tile-panels.png", "panels")
            .existsAsFile());

    // The colour call-out at the tile-background swatch, over the window.
    auto* swatch = find<LayerColorPicker> (c.layer->backgroundPanel, "tileBackgroundColorPicker");
    ASSERT_TRUE (swatch->isShowing());
    ui.click (*swatch, { 10, 10 });
    pumpFor (80);
    ASSERT_NE (swatch->callOut, nullptr);
    EXPECT_TRUE (writeSnapshot (*host->getMainWindow(), "tile-background-color.png", "panels").existsAsFile());
    ui.key (*swatch, juce::KeyPress (juce::KeyPress::escapeKey));
    pumpFor (30);

    // Three selected tiles turned by "Rotation Shift".
    c.render();
    EXPECT_TRUE (writeImageForReview (c.layer->workImage->createJuceImage(), "tile-shift-before.png").existsAsFile());
    c.layer->tileRotationShiftAmount = 1.0f;
    std::vector<float> before;
    for (auto* tile : c.layer->tiles)
        before.push_back (tile->orientation);
    // Calling the handler through the listener interface runs it at once, whereas triggerClick()
    // would queue the click and need pumping before the render.
    dynamic_cast<juce::Button::Listener*> (c.layer->multiSelectPanel)
        ->buttonClicked (find<juce::Button> (c.layer->multiSelectPanel, "tileRotationSliderButton"));
    c.render();
    EXPECT_TRUE (writeImageForReview (c.layer->workImage->createJuceImage(), "tile-shift-after.png").existsAsFile());
    int turned = 0;
    // Orientations are compared exactly. Tiles outside the selection must keep their value to the
    // bit, so a total of 3 matches the three selected ones.
    for (size_t i = 0; i < c.layer->tiles.size(); ++i)
        turned += c.layer->tiles[i]->orientation != before[i] ? 1 : 0;
    EXPECT_EQ (turned, 3);

    // The collage goes first, which takes its tab out of the column before the background layer's
    // tab is placed at the same spot.
    collage.reset();
    background = std::make_unique<BackgroundOnPhoto>();
    background->layer->backgroundStyleMode = 2;
    background->layer->refreshPanels();
    showTab (*background->tab());
    auto& panel = *background->layer->panel;
    EXPECT_TRUE (
        writeImageSnapshot (onPanelColumn (panel, panel.getLocalBounds()), "background-layer-panel.png", "panels")
            .existsAsFile());
}
