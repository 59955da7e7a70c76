// The puzzle layer's tools in the real program window: selected in the layers panel it shows its three
// tools and the placement tool's options; a real drag moves a piece with one undo state; a real 'L'
// makes the light tool current and its bulb drag changes the light with one undo state; the tools'
// tooltips appear.

#include "ControllerTestSupport.h"

#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxPlacementTool.h"
#include "imaging/SxShading.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using namespace tessaly::test;

namespace
{
struct LayerToolsXvfb : public WindowControllerTest<>
{
    PuzzlePiecesPro* puzzleLayer()
    {
        for (auto* layer : controller->getLayerManager()->layers)
            if (auto* puzzle = dynamic_cast<PuzzlePiecesPro*> (layer))
                return puzzle;
        return nullptr;
    }

    int undoIndex() const { return controller->undoHistory.getIndex(); }

    juce::Point<int> viewPoint (QuadPoint imagePoint)
    {
        const auto v = controller->getCanvas()->imageToViewPoint (imagePoint);
        return { juce::roundToInt (v.x), juce::roundToInt (v.y) };
    }

    UiDriver ui;
};
} // namespace

TEST_F (LayerToolsXvfb, ThePuzzlesToolsMoveAPieceAndTheLightEachWithOneUndo)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = *controller;
    ASSERT_TRUE (c.openImage (getPhoto ("building.jpg"), false));
    settle();
    auto* puzzle = puzzleLayer();
    ASSERT_NE (puzzle, nullptr);
    ASSERT_FALSE (puzzle->tiles.empty());

    // The effect panel where its slide-in leaves it, with the layers panel above it.
    sx::setBounds (*c.effectControlComponent,
                   "parent.width - 256, topBar.height, left + 256, presetControlComponent.top");
    c.resized();
    pumpFor (100);

    // Selected in the layers panel (a real click on its row): its tools and the placement tool's options.
    auto& panel = *c.layerController;
    auto* row = panel.findItemForLayer (puzzle);
    ASSERT_NE (row, nullptr);
    ui.click (*row, { row->getWidth() - 30, row->getHeight() / 2 });
    settle();
    ASSERT_NE (puzzle->placementTool, nullptr);
    juce::StringArray names;
    for (auto& tool : puzzle->tools)
        names.add (tool->getName());
    EXPECT_EQ (names, juce::StringArray ({ "placementTool", "moveImageTool", "lightTool" }));
    for (auto& tool : puzzle->tools)
        EXPECT_TRUE (tool->isShowing()) << tool->getName();
    EXPECT_EQ (c.getCanvas()->getCurrentTool(), puzzle->placementTool);
    ASSERT_NE (puzzle->editImageToolButton, nullptr);
    EXPECT_TRUE (puzzle->editImageToolButton->isShowing());
    EXPECT_TRUE (puzzle->moveImageCheckbox->isShowing());

    // A real drag of the first piece moves it; the release leaves one undo state.
    auto* piece = puzzle->tiles.front();
    for (auto* other : puzzle->tiles)
        other->isSelected = other == piece;
    const auto before = piece->center;
    const auto undosBefore = undoIndex();
    auto& canvas = *c.getCanvas();
    const auto from = viewPoint (piece->center);
    ui.pressDragRelease (canvas, from, from + juce::Point<int> (40, 25), 10);
    settle();
    EXPECT_GT (std::hypot (piece->center.x - before.x, piece->center.y - before.y), 20.0f);
    EXPECT_EQ (undoIndex(), undosBefore + 1);

    // A real 'L' makes the light tool current; then a bulb drag: the light turns, one undo state.
    canvas.grabKeyboardFocus();
    pumpFor (50);
    ui.realMove (canvas, canvas.getLocalBounds().getCentre());
    ui.realKey (XK_l, true);
    ui.realKey (XK_l, false);
    ASSERT_TRUE (pumpUntil ([&] { return canvas.getCurrentTool() == puzzle->lightTool; }, 3000));
    settle();
    auto* light = puzzle->shading->lights.getFirst();
    ASSERT_NE (light, nullptr);
    const auto azimuth = light->lightDirection.azimuth;
    const auto bulb = puzzle->lightTool->computeHandlePosition (light);
    const juce::Point<int> bulbPoint (juce::roundToInt (bulb.x), juce::roundToInt (bulb.y));
    const auto lightUndos = undoIndex();
    // Halfway to the picture's centre and a little to the side: the light rises and turns, in view.
    const auto centre = canvas.getLocalBounds().getCentre();
    const auto target = centre + (bulbPoint - centre) / 2 + juce::Point<int> (60, 0);
    const auto elevation = light->lightDirection.elevation;
    ui.pressDragRelease (canvas, bulbPoint, target, 10);
    settle();
    light = puzzle->shading->lights.getFirst();
    EXPECT_NE (light->lightDirection.azimuth, azimuth);
    EXPECT_NE (light->lightDirection.elevation, elevation);
    EXPECT_EQ (undoIndex(), lightUndos + 1);

    // Hovering a tool shows its tooltip.
    ui.realMove (*puzzle->placementTool, puzzle->placementTool->getLocalBounds().getCentre());
    const auto tooltipShown = [&]
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (tip->isVisible())
                    return true;
        return false;
    };
    EXPECT_TRUE (pumpUntil (tooltipShown, 5000));
    ui.realMove (canvas, { 5, 5 });

    // The call-out of the light: its bulb's edit button opens it.
    const auto moved = puzzle->lightTool->computeHandlePosition (light);
    const auto edit = puzzle->lightTool->getHandleButtonBounds (moved, SxLightTool::editButton);
    ui.click (canvas, { juce::roundToInt ((edit.left + edit.right) / 2.0f),
                        juce::roundToInt ((edit.top + edit.bottom) / 2.0f) });
    EXPECT_TRUE (pumpUntil ([&] { return puzzle->lightTool->getCallOutContent() != nullptr; }, 3000));
    pumpFor (500);
    writeSnapshot (*window, "main-window-puzzle.png", "layers-ui");

    deleteUnansweredAlerts (c);
}
