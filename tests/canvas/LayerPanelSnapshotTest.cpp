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
    f.panel->selectItem (f.panel->findItemForLayer (selected), false, false);
    settle (*f.panel);

    const auto image = renderWithSoftwareRenderer (*f.panel);
    // The selected top row is cyan, the one below grey; the hidden layer's disc is dark.
    EXPECT_GT (image.getPixelAt (240, 60).getBlue(), image.getPixelAt (240, 60).getRed());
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
    auto* row = f.row (0);

    EXPECT_EQ (row->getHeight(), 119);
    EXPECT_TRUE (writeSnapshot (*row, "layer-row-subrows.png", "canvas").existsAsFile());
}

TEST (LayerPanelSnapshot, ACompositeModeRow)
{
    PanelTestLayer layer;
    layer.compositeRow = true;
    layer.name = "Blend";
    auto row = buildRow (layer);
    EXPECT_EQ (row->getHeight(), 61);
    EXPECT_TRUE (writeSnapshot (*row, "layer-row-composite.png", "canvas").existsAsFile());
}
