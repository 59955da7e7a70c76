#include "layers/LayerTypeRegistration.h"

#include "layers/BackgroundLayer.h"
#include "layers/LayerRegistry.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

void registerLayerTypes()
{
    // The prototypes live as long as the run; the registry keeps pointers to them.
    static BackgroundLayer background;
    static PuzzlePiecesPro puzzlePro;
    static PuzzlePieces puzzle;
    static const bool registered = []
    {
        registerLayerPrototype (&background);
        registerLayerPrototype (&puzzlePro);
        registerLayerPrototype (&puzzle);
        return true;
    }();
    juce::ignoreUnused (registered);
}
