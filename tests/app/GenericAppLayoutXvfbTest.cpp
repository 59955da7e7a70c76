// The main window in a real window: its look before and after a photo, the splitter drag and the
// tooltips.

#include "ControllerTestSupport.h"

#include "app/GenericAppComponentStretchableLayoutResizerBar.h"
#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/LayerRegistry.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
// Adds a UiDriver to the windowed controller fixture, so that the splitter and tooltip tests can
// send drags and pointer moves to the shown window.
struct LayoutXvfb : public WindowControllerTest<>
{
    UiDriver ui;
};
} // namespace

TEST_F (LayoutXvfb, TheWindowBeforeAndAfterAPhoto)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = *controller;
    pumpFor (200);
    const auto empty = writeSnapshot (c, "window-empty.png", "app");
    EXPECT_TRUE (empty.existsAsFile());

    // Every top-bar icon is drawn: each button's middle differs from the bar's flat grey.
    const auto emptyImage = renderWithSoftwareRenderer (c);

    for (auto* button : c.topBarButtons)
    {
        if (! button->isVisible())
            continue;

        bool drawn = false;
        // The search area loses 8 pixels at the left and right and 4 at the top and bottom, so a
        // button's border alone can't count as an icon. Both loops test drawn and so stop at the
        // first pixel that isn't the grey.
        const auto r = button->getBounds().reduced (8, 4);

        for (int y = r.getY(); y < r.getBottom() && ! drawn; ++y)
            for (int x = r.getX(); x < r.getRight() && ! drawn; ++x)
                drawn = emptyImage.getPixelAt (x, y) != juce::Colour (65, 65, 65);

        EXPECT_TRUE (drawn) << button->getName();
    }

    // A photo with the background and puzzle layers above it, rendered and shown.
    const juce::File coffee = juce::File (TESSALY_PHOTOS_DIR).getChildFile ("coffee.png");
    ASSERT_TRUE (coffee.existsAsFile());
    // The custom deleter gives the reference back with decRef instead of delete, also when a later
    // ASSERT leaves the test early.
    std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> decoded (loadImageFile (coffee.getFullPathName()),
                                                                             [] (SxImageRgbaBytes* p)
                                                                             {
                                                                                 if (p != nullptr)
                                                                                     p->decRef();
                                                                             });
    ASSERT_NE (decoded, nullptr);
    c.originalImage = new SxImageRgbaBytes (*decoded);
    c.workingImage = new SxImageRgbaBytes (*decoded);

    auto* stack = c.getLayerManager();
    auto* photo = new StaticImageLayer();
    photo->sourceImage = c.workingImage;
    // The photo goes in first and so lies at the bottom; the puzzle is added last, which is why
    // getLayers().back() finds it further down.
    stack->appendLayer (photo);
    photo->layerCallback = &c;

    // The background and the product's style, made from their prototypes as the controller makes them.
    for (auto* prototype : getLayerPrototypes())
        if (prototype->getClassName() == "BackgroundLayer")
            ASSERT_NE (c.addLayer (prototype, false), nullptr);

    ASSERT_NE (c.getCurrentCategory(), nullptr);
    ASSERT_NE (c.addLayer (c.getCurrentCategory()->styles.front(), false), nullptr);

    c.layerController->updateFromModel();
    // The pieces are cut by the first render; the second draws them.
    ASSERT_NE (stack->renderLayers (nullptr, false, false), nullptr);
    pumpFor (500);
    auto* puzzle = dynamic_cast<PuzzlePiecesPro*> (stack->getLayers().back());
    ASSERT_NE (puzzle, nullptr);
    // Asks for the pieces again and invalidates every layer, so that the second render does its
    // work anew instead of handing back the first result.
    puzzle->generateTilesPending = true;
    stack->invalidateAllLayers();
    auto* rendered = stack->renderLayers (nullptr, false, false);
    ASSERT_NE (rendered, nullptr);
    EXPECT_FALSE (puzzle->tiles.empty()) << puzzle->lastGenerationProblem;
    c.getCanvas()->setImage (rendered);
    c.getCanvas()->fitToView (false);
    c.enableControls();
    placeEffectPanel();
    pumpFor (300);

    EXPECT_EQ (c.layerController->rows.size(), 2u) << "background and puzzle rows above the photo";
    // The panel ends at 1024 + 256 = 1280 and 33 + 767 = 800. The canvas ends at 1025 and 63 + 738
    // = 801, one pixel past the panel's left edge and one past its bottom; the comparison is
    // exact.
    EXPECT_EQ (c.effectControlComponent->getBounds(), juce::Rectangle<int> (1024, 33, 256, 767));
    EXPECT_EQ (c.getCanvas()->getBounds(), juce::Rectangle<int> (0, 63, 1025, 738));

    const auto shown = writeSnapshot (c, "window-photo.png", "app");
    EXPECT_TRUE (shown.existsAsFile());
    const auto photoImage = renderWithSoftwareRenderer (c);
    // Samples one point, 1025 / 2 = 512 across and 63 + 738 / 2 = 432 down, in both renderings;
    // the empty canvas is the reference.
    const auto middle =
        photoImage.getPixelAt (c.getCanvas()->getBounds().getCentreX(), c.getCanvas()->getBounds().getCentreY());
    EXPECT_NE (middle,
               emptyImage.getPixelAt (c.getCanvas()->getBounds().getCentreX(), c.getCanvas()->getBounds().getCentreY()))
        << "the canvas shows the picture";
}

TEST_F (LayoutXvfb, DraggingTheSplitterKeepsBothPartsWithinTheirLimits)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = *controller;
    placeEffectPanel();
    // The shares below are fractions of this height; above 300 pixels the 0.01 of slack is at
    // least 3 pixels, enough for rounding to whole pixels.
    const int panelHeight = c.effectControlComponent->getHeight();
    ASSERT_GT (panelHeight, 300);

    // The distance is far more than the parts can give, so the limit stops the bar and not the end
    // of the drag. Dragging up shrinks the layer list to 0.25, dragging down shrinks the controls.
    // In a 767-pixel panel 0.25 is about 192 pixels and 0.8 about 614.
    for (const int towards : { -2000, 2000 })
    {
        SCOPED_TRACE (towards);
        auto* bar = c.splitterBar;
        const juce::Point<int> grip (bar->getWidth() / 2, bar->getHeight() / 2);
        ui.pressDragRelease (*bar, grip, grip.translated (0, towards), 12);
        pumpFor (100);

        const double layers = c.layerController->getHeight() / (double) panelHeight;
        const double controls = c.lowerEffectArea->getHeight() / (double) panelHeight;
        EXPECT_GE (layers, 0.25 - 0.01);
        EXPECT_LE (layers, 0.8 + 0.01);
        EXPECT_GE (controls, 0.25 - 0.01);
        EXPECT_LE (controls, 0.8 + 0.01);
        // The smaller part is the one the bar moved towards; the other gets the rest less the bar,
        // just under 0.75, which is within 0.8.
        EXPECT_NEAR (towards < 0 ? layers : controls, 0.25, 0.03) << "went to the limit";
        EXPECT_EQ (c.splitterBar->getY(), c.layerController->getBottom());
        EXPECT_EQ (c.lowerEffectArea->getY(), c.splitterBar->getBottom());

        // The drag stored the new sizes.
        EXPECT_NEAR (keys::layerSplitterBarSize.read (*c.getAppSettingsFile()), -layers, 0.01);
    }
}

TEST_F (LayoutXvfb, HoveringATopBarButtonShowsItsTooltip)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = *controller;
    ASSERT_NE (c.tooltipWindow, nullptr);
    auto* button = c.findLayoutWidget ("getPhotoButton");
    ASSERT_NE (button, nullptr);

    // The pointer enters the button, moves a little within it and then rests, since the tooltip
    // appears only after a delay.
    ui.realMove (*button, { 20, 12 });
    pumpFor (50);
    ui.realMove (*button, { 25, 15 });
    pumpFor (300);
    EXPECT_FALSE (c.tooltipWindow->isVisible()) << "not before the delay";

    ASSERT_TRUE (pumpUntil ([&] { return c.tooltipWindow->isVisible(); }, 4000));
    EXPECT_TRUE (c.tooltipWindow->isOnDesktop());
    EXPECT_EQ (c.tooltipWindow->getTipFor (*button), "Load a photo from your hard drive. ");
    writeSnapshot (*c.tooltipWindow, "tooltip.png", "app");
}
