// The effect panel and the add-layer list in a real window: what a user sees, and a real pick from the
// list adding a second puzzle layer.

#include "ControllerTestSupport.h"
#include "EffectControlsTestLayer.h"

#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
struct EffectControlsXvfb : public WindowControllerTest<>
{
    /** A copy of the stack rendered now (the caller owns it). */
    juce::Image renderStack()
    {
        auto* rendered = controller->getLayerManager()->renderLayers (nullptr, false, false);
        return rendered != nullptr ? rendered->createJuceImage().createCopy() : juce::Image();
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    EffectLog log;
    // One page, as every layer of the product has: the tab bar then stays out of the title's way.
    PagedTestLayer style { { "Test Pages", { "Adjust" }, { "Size", "Angle", "Depth", "Softness" } }, log };
    UiDriver ui;
};
} // namespace

TEST_F (EffectControlsXvfb, ThePanelTheListAndAPickFromIt)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = *controller;
    auto& stack = *c.getLayerManager();
    c.addStyle (&style);

    ASSERT_TRUE (c.openImage (getPhoto ("coffee.png"), false));
    settle();
    c.buildStyleControls (&style, true);
    settle();
    placeEffectPanel();

    // The title reads fully, and the strip's options sit beside the tools.
    auto* title = c.findEffectTitleLabel();
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getText(), "ADJUST : Test Pages");
    EXPECT_LE (title->getFont().getStringWidth (title->getText()), title->getWidth());
    auto* layer = stack.layers.back();
    ASSERT_EQ (layer->tools.size(), 2u);
    auto* options = c.toolTabController->getOptionsArea();
    ASSERT_NE (options, nullptr);
    EXPECT_GE (options->getX(), layer->tools.back()->getRight());
    EXPECT_TRUE (options->isVisible());
    EXPECT_GT (options->getNumChildComponents(), 0) << "the current tool's options";
    EXPECT_EQ (c.tabPageHolder->getCurrentPage(), 0);
    EXPECT_TRUE (c.tabPageHolder->getPages()[0]->isShowing());

    const auto panelShot = writeSnapshot (*window, "effect-panel.png", "app");
    EXPECT_TRUE (panelShot.existsAsFile());

    // The list opens under its button through a real click.
    auto& panel = *c.layerController;
    ui.click (*panel.addLayerButton, panel.addLayerButton->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil (
        [&] { return ! panel.openPopovers.empty() && panel.openPopovers.back()->callOut != nullptr; }, 3000));
    auto* list = panel.openPopovers.back();
    pumpFor (200);
    EXPECT_EQ (list->getItemText (0), "Puzzle Pieces");
    EXPECT_EQ (list->getItemText (1), "Test Pages");
    const auto listBounds = list->callOut->getScreenBounds();
    EXPECT_GT (listBounds.getCentreY(), panel.addLayerButton->getScreenBounds().getBottom()) << "below its button";

    const auto listShot = writeSnapshot (*window, "add-layer-menu.png", "app");
    EXPECT_TRUE (listShot.existsAsFile());

    // Picking "Puzzle Pieces" adds a second real puzzle layer with its row.
    const auto rowsBefore = panel.getRows().size();
    const auto layersBefore = stack.layers.size();
    auto* row = list->getRowButton (0);
    ui.click (*row, row->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return stack.layers.size() == layersBefore + 1; }, 3000));
    settle();

    std::vector<Layer*> puzzles;
    for (auto* placed : stack.layers)
        if (placed->getClassName() == "PuzzlePiecesPro")
            puzzles.push_back (placed);
    ASSERT_EQ (puzzles.size(), 2u);
    auto* added = puzzles.back();
    EXPECT_EQ (stack.layers.back(), added) << "above the selected test layer";
    EXPECT_EQ (panel.getRows().size(), rowsBefore + 1);
    EXPECT_NE (panel.findItemForLayer (added), nullptr);
    EXPECT_TRUE (c.hasKeyboardFocus (true));

    // The render shows both puzzles: hiding either one changes the picture.
    const auto both = renderStack();
    ASSERT_TRUE (both.isValid());
    c.getCanvas()->setImage (stack.renderLayers (nullptr, false, false));
    pumpFor (100);
    writeSnapshot (*window, "add-layer-picked.png", "app");

    for (auto* hidden : puzzles)
    {
        hidden->setVisible (false);
        stack.invalidateAllLayers();
        const auto without = renderStack();
        EXPECT_GT (differingPixels (both, without), 100) << "puzzle " << (hidden == added ? "added" : "first");
        hidden->setVisible (true);
    }

    stack.invalidateAllLayers();
    window->clearContentComponent();
}
