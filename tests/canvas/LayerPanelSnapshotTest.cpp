// Pictures of the layers panel and its rows for a person to look at: snapshots/canvas/ in the build tree.

#include "LayerPanelTestSupport.h"

#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** Ends every animation and fade so the picture shows the laid-out state. */
void settle (LayerController& panel)
{
    // Passing true puts animated components at their final place instead of stopping them midway,
    // so positions read afterwards are the settled ones.
    panel.animator.cancelAllAnimations (true);
    for (auto* row : panel.rows)
    {
        row->animator.cancelAllAnimations (true);
        row->setAlpha (1.0f);
        for (auto* sub : row->subRows)
            sub->setAlpha (1.0f);
    }
}
} // namespace

TEST (LayerPanelSnapshot, BackgroundAndTwoPuzzleLayersOneHiddenOneSelected)
{
    PanelFixture f;
    f.add (new BackgroundLayer());
    auto* hidden = f.add (new PuzzlePiecesPro());
    auto* selected = f.add (new PuzzlePiecesPro());
    hidden->setVisible (false);
    selected->name = "Jigsaw";
    f.build();
    // The row is looked up from the layer, so build has to come first; settle follows to end any
    // animation the selection starts.
    f.panel->selectItem (f.panel->findItemForLayer (selected), false, false);
    settle (*f.panel);

    const auto image = renderWithSoftwareRenderer (*f.panel);
    // The selected top row is cyan, the one below grey; the hidden layer's disc is dark.
    EXPECT_GT (image.getPixelAt (240, 60).getBlue(), image.getPixelAt (240, 60).getRed());
    // One 42 px row below the previous sample (60 + 42 = 102), in the same column; equal red and
    // blue mean no cyan tint.
    EXPECT_EQ (image.getPixelAt (240, 102).getRed(), image.getPixelAt (240, 102).getBlue());
    EXPECT_TRUE (writeSnapshot (*f.panel, "layer-panel.png", "canvas").existsAsFile());
}

TEST (LayerPanelSnapshot, ARowWithSubRows)
{
    PanelFixture f;
    auto* parent = f.add (new PanelTestLayer());
    parent->name = "Effects";
    parent->appendSubLayer (new PanelTestSubLayer (0, "Sharpen"));
    parent->appendSubLayer (new PanelTestSubLayer (0, "Blur"));
    auto* after = new PanelTestSubLayer (1, "Vignette");
    parent->appendSubLayer (after);
    f.build();
    f.panel->selectLayer (after, false);
    settle (*f.panel);
    // The fixture's photo layer gets no row, so row 0 belongs to the first layer added here.
    auto* row = f.row (0);

    EXPECT_EQ (row->getHeight(), 119);
    EXPECT_TRUE (writeSnapshot (*row, "layer-row-subrows.png", "canvas").existsAsFile());
}

TEST (LayerPanelSnapshot, ACompositeModeRow)
{
    PanelTestLayer layer;
    layer.compositeRow = true;
    layer.name = "Blend";
    // The layer is declared before the row, so it is destroyed after the row that points to it.
    auto row = buildRow (layer);
    EXPECT_EQ (row->getHeight(), 61);
    EXPECT_TRUE (writeSnapshot (*row, "layer-row-composite.png", "canvas").existsAsFile());
}

TEST (LayerPanelSnapshot, MidDragTheShadowLiesUnderTheDraggedRowAndTheOthersPart)
{
    PanelFixture f;
    f.add (new BackgroundLayer());
    f.add (new PuzzlePiecesPro())->name = "Lower";
    f.add (new PuzzlePiecesPro())->name = "Middle";
    f.add (new PuzzlePiecesPro())->name = "Dragged";
    f.build();
    settle (*f.panel);

    auto* dragged = f.panel->rows.back();
    PanelGesture gesture (*f.panel);
    gesture.press (*dragged, { 235, 20 });
    // Stands in for the hold timer running out. It must come between press and drag, since an
    // unarmed drag scrolls the list instead of reordering.
    f.panel->timerCallback (LayerController::armTimer);
    // The dragged row follows the pointer from y 0 to y 35, most of the way to the next slot at
    // 42.
    gesture.dragBy (0, 35); // over the middle row's slot: that row moves up to the top
    settle (*f.panel);

    ASSERT_NE (f.panel->dragShadow, nullptr);
    const auto image = renderWithSoftwareRenderer (*f.panel);
    const auto inPanel = [&] (juce::Point<int> p) { return f.panel->getLocalPoint (f.panel->getRowContainer(), p); };
    const auto under = inPanel ({ 240, dragged->getBottom() + 2 });
    // Ten pixels below Lower, which puts the sample in the background row, away from the shadow.
    const auto clearOfIt = inPanel ({ 240, f.panel->rows[1]->getBottom() + 10 });
    EXPECT_LT (image.getPixelAt (under.x, under.y).getBrightness(),
               image.getPixelAt (clearOfIt.x, clearOfIt.y).getBrightness() - 0.1f)
        << "the shadow darkens what lies under the dragged row";
    // Rows run lowest first and are already reordered during the drag: background, Lower, Dragged,
    // Middle.
    ASSERT_EQ (f.panel->rows[2], dragged);
    EXPECT_EQ (f.panel->rows[3]->getY(), 0) << "the middle row made way";
    // Taken before the release, while the drag and its shadow still exist.
    EXPECT_TRUE (writeSnapshot (*f.panel, "layer-drag.png", "canvas").existsAsFile());
    gesture.release();
}
