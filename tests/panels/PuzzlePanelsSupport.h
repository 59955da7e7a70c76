/*
 * Builds a small layer stack around a real photo so that puzzle panels can be tested against a
 * live layer. The constructor scales the photo, appends photo, background and puzzle layer to the
 * manager, connects them to the test host and then makes the panels. Tiles exist only after a
 * render, so tests call render or renderStack before selecting any. The destructor releases the
 * panels while manager and host still exist.
 */
#pragma once

// What the puzzle-panel tests share: a real PuzzlePiecesPro on building.jpg with its panels made.

#include "TilePanelsSupport.h"
#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/StaticImageLayer.h"
#include "panels/PuzzlePiecesMainUI2.h"
#include "panels/PuzzlePiecesMultiSelectUI.h"
#include "panels/PuzzlePiecesSelectUI.h"

namespace tessaly::test
{
/** A puzzle layer over the photo and background layers of building.jpg (scaled to 480 wide), with its
    panels made. */
template <typename L = PuzzlePiecesPro>
struct PuzzleLayerOnPhoto : public PanelServicesInstalled
{
    PuzzleLayerOnPhoto()
    {
        const auto file = juce::ImageFileFormat::loadFrom (getPhoto ("building.jpg"));
        photo = makeSxImage<SxImageRgbaBytes> (file);
        // Keeps the proportions: 1024 by 768 becomes 480 by 360. The guards prevent a division by
        // zero and a height of zero.
        photo->resizeImage (480, juce::jmax (1, file.getHeight() * 480 / juce::jmax (1, file.getWidth())), 1);
        host.photo = photo.get();
        manager.callback = &host;
        auto* photoLayer = new StaticImageLayer();
        photoLayer->sourceImage = photo.get();
        manager.appendLayer (photoLayer);
        manager.appendLayer (new BackgroundLayer());
        layer = new L();
        manager.appendLayer (layer);
        for (auto* each : manager.getLayers())
            each->layerCallback = &host;
        // Comes after the callbacks are set, so the panels are made on a connected layer.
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

    /** What the stack shows, as the canvas gets it. */
    juce::Image renderStack()
    {
        manager.invalidateAllLayers();
        auto* result = manager.renderLayers (nullptr, false, false);
        return result != nullptr ? result->createJuceImage() : juce::Image();
    }

    // Selects the first count tiles and deselects the rest, then lets the layer react as it would
    // to a user's selection. A count above the number of tiles selects them all.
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
