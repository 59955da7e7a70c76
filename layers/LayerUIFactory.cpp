#include "layers/LayerUIFactory.h"

namespace
{
LayerUIFactory* installedFactory = nullptr;
}

LayerUIFactory* setLayerUIFactory (LayerUIFactory* factory)
{
    auto* previous = installedFactory;
    installedFactory = factory;
    return previous;
}

LayerUIFactory* getLayerUIFactory() { return installedFactory; }
