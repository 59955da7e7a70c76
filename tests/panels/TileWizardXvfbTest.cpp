// The tile wizard in the host's window: real drags on its plain and labelled sliders, a typed number,
// the click outside that dismisses it, and the snapshot a person looks at.

#include "TileWizardSupport.h"

#include "toolkit/EditableNumber.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
class TileWizardXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        w = std::make_unique<WizardOnCollage>();
        ASSERT_NE (w->open(), nullptr);
        // The slide-in has slid in and docked over the settings column.
        ASSERT_TRUE (pumpUntil ([this] { return w->slideIn->getX() == 0 && ! w->slideIn->isTimerRunning (51); }, 3000));
        pumpFor (100);
        ASSERT_TRUE (w->wizard->isShowing());
    }

    void TearDown() override
    {
        w.reset();
        DesktopHostTest::TearDown();
    }

    std::unique_ptr<WizardOnCollage> w;
};
} // namespace

TEST_F (TileWizardXvfb, DragsRegenerateOnceAtTheirEndAndOnlyWhenAPlainSliderChanged)
{
    if (! startedUp())
        return;

    auto& layer = *w->layer;
    auto* size = w->slider ("photoSizeSlider")->slider;
    ASSERT_TRUE (size->isShowing());
    const int y = size->getHeight() / 2, x = size->getWidth() / 3;

    ui.pressDragRelease (*size, { x, y }, { x + 30, y });
    pumpFor (40);
    EXPECT_EQ (layer.generations, 1);
    EXPECT_EQ (w->undos(), 1);
    EXPECT_NEAR (layer.settings->tileSize, size->getValue(), 1e-6);

    // Released where it was pressed: the value did not change, nothing regenerates.
    ui.pressDragRelease (*size, { x + 30, y }, { x + 30, y }, 2);
    pumpFor (40);
    EXPECT_EQ (layer.generations, 1);

    auto* fade = w->slider ("paperFadeSlider")->slider;
    ui.pressDragRelease (*fade, { fade->getWidth() / 4, fade->getHeight() / 2 },
                         { fade->getWidth() / 2, fade->getHeight() / 2 });
    pumpFor (40);
    EXPECT_EQ (layer.generations, 2);
    EXPECT_NEAR (layer.settings->paperFade, fade->getValue(), 1e-6);

    // A labelled slider writes at every step and regenerates once, when the drag ends.
    auto* rotation = w->slider ("rotationSliderPro")->slider;
    const float before = layer.settings->tileRotation;
    const int ry = rotation->getHeight() / 2;
    ui.press (*rotation, { rotation->getWidth() / 4, ry });
    for (int step = 1; step <= 6; ++step)
        ui.drag (*rotation, { rotation->getWidth() / 4 + step * 10, ry });
    // No message loop here: the X server's own pointer, with no button down, would end the drag.
    EXPECT_NE (layer.settings->tileRotation, before) << "written during the drag";
    EXPECT_EQ (layer.generations, 2);
    ui.release (*rotation, { rotation->getWidth() / 4 + 60, ry });
    pumpFor (40);
    EXPECT_EQ (layer.generations, 3);
    EXPECT_EQ (w->undos(), 3);
}

TEST_F (TileWizardXvfb, ANumberTypedIntoPhotoVolumeRegeneratesOnce)
{
    if (! startedUp())
        return;

    auto* volume = dynamic_cast<SxLabelSliderPro*> (w->slider ("extraTilesSlider"));
    ASSERT_NE (volume, nullptr);
    auto& field = *volume->numberField;
    ASSERT_TRUE (field.isShowing());
    ui.click (*field.numberLabel, field.numberLabel->getLocalBounds().getCentre());
    pumpFor (40);
    ASSERT_TRUE (field.isEditing());
    ui.type (*field.editor, "35");
    ui.key (*field.editor, juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (60);

    EXPECT_FLOAT_EQ (w->layer->settings->extraTiles, 0.35f);
    EXPECT_EQ (w->layer->generations, 1);
    EXPECT_EQ (w->undos(), 1);
    EXPECT_NEAR (volume->slider->getValue(), 0.35, 1e-6);
}

TEST_F (TileWizardXvfb, AClickOutsideDismissesItAndDeletesTheWizard)
{
    if (! startedUp())
        return;

    juce::Component::SafePointer<juce::Component> wizard (w->wizard);
    const auto tiles = tileLayout (*w->layer);
    // On the canvas, left of the settings column.
    ui.realClick (*main, { 300, 300 });
    ASSERT_TRUE (w->waitUntilGone());
    EXPECT_EQ (w->layer->closings, juce::StringArray ("dismissed"));
    EXPECT_EQ (wizard, nullptr);
    EXPECT_EQ (w->layer->tileWizard, nullptr);
    EXPECT_EQ (w->layer->generations, 0);
    EXPECT_EQ (tileLayout (*w->layer), tiles);
}

TEST_F (TileWizardXvfb, SnapshotOfTheWizardOverTheSettingsColumn)
{
    if (! startedUp())
        return;

    WizardOnCollage::pick (*w->popover().shapeImageList, shapeIndex ("Heart"));
    pumpFor (100);
    EXPECT_TRUE (writeSnapshot (*host->getMainWindow(), "tile-wizard.png", "panels").existsAsFile());
}
