/*
 * Gives the layer stack target and the seed writer a common set of layer prototypes and a small
 * stack to load into or save from. The stack's host and its bottom layer both point at one photo
 * that the stack itself owns.
 */
#include "FuzzLayers.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerRegistry.h"
#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/StaticImageLayer.h"

namespace tessaly::fuzz
{
void registerRealLayers()
{
    // Prototypes live as long as the process, as the program's do.
    static BackgroundLayer background;
    static PhotoJoiner photoJoiner;
    static StaticImageLayer staticImage;
    static PuzzlePiecesPro puzzlePro;
    static PuzzlePieces puzzle;
    // Initialising a static runs the lambda on the first call only, so calling again registers
    // nothing twice.
    static const bool registered = []
    {
        registerLayerPrototype (&background);
        registerLayerPrototype (&photoJoiner);
        registerLayerPrototype (&staticImage);
        registerLayerPrototype (&puzzlePro);
        registerLayerPrototype (&puzzle);
        return true;
    }();
    juce::ignoreUnused (registered);
}

PhotoStack::PhotoStack()
{
    photo = makeSxImage<SxImageRgbaBytes> (16, 12);
    host.photo = photo.get();
    manager = std::make_unique<LayerManager>();
    manager->callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = photo.get();
    manager->appendLayer (photoLayer);
}

// The manager goes first, while the host it calls back and the photo its layer points to still
// exist.
PhotoStack::~PhotoStack() { manager.reset(); }
} // namespace tessaly::fuzz
