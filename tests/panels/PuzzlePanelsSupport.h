#pragma once

// What the puzzle-panel tests share: a real PuzzlePiecesPro on building.jpg with its panels made.

#include "TilePanelsSupport.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "panels/PuzzlePiecesMainUI2.h"
#include "panels/PuzzlePiecesMultiSelectUI.h"
#include "panels/PuzzlePiecesSelectUI.h"

namespace tessaly::test
{
/** A puzzle layer on building.jpg (scaled to 480 wide) in a stack, with its panels made. */
template <typename L = PuzzlePiecesPro>
struct PuzzleLayerOnPhoto : public PanelServicesInstalled
{
    PuzzleLayerOnPhoto()
    {
        const auto file = juce::ImageFileFormat::loadFrom (getPhoto ("building.jpg"));
        photo = makeSxImage<SxImageRgbaBytes> (file);
        photo->resizeImage (480, juce::jmax (1, file.getHeight() * 480 / juce::jmax (1, file.getWidth())), 1);
        host.photo = photo.get();
        manager.callback = &host;
        layer = new L();
        layer->layerCallback = &host;
        manager.appendLayer (layer);
        layer->createPanels();
    }

    ~PuzzleLayerOnPhoto()
    {
        if (layer != nullptr)
            layer->releaseUI();
    }

    void render()
    {
        LayerRenderContext context;
        context.image = photo.get();
        context.sourceImage = photo.get();
        context.scale = 480.0f / 1024.0f;
        layer->render (context);
    }

    void selectFirst (size_t count)
    {
        for (size_t i = 0; i < layer->tiles.size(); ++i)
            layer->tiles[i]->isSelected = i < count;
        layer->tileSelectionChanged (nullptr);
        layer->updateSelectionPanels (true);
    }

    int renders() const { return (int) host.startRenderCalls.size() + host.requestRenderCount; }

    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    LayerManager manager;
    L* layer = nullptr;
};

using PuzzleOnPhoto = PuzzleLayerOnPhoto<>;
} // namespace tessaly::test
