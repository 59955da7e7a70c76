/*
 * Keeps one program-wide pointer to the installed layer-UI factory, and gives the three tool
 * makers base versions that return none, so a factory that makes only rows need not override them.
 */
#include "layers/LayerUIFactory.h"

#include "canvas/SxClickTool.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxPlacementTool.h"

namespace
{
LayerUIFactory* installedFactory = nullptr;
}

LayerUIFactory* setLayerUIFactory (LayerUIFactory* factory)
{
    // The caller can hand the returned pointer back later to restore the earlier factory.
    auto* previous = installedFactory;
    installedFactory = factory;
    return previous;
}

LayerUIFactory* getLayerUIFactory() { return installedFactory; }

std::unique_ptr<SxPlacementTool> LayerUIFactory::createPlacementTool (LayerPlacementToolKind, const juce::String&,
                                                                      SxPlacementToolCallback&)
{
    return nullptr;
}

std::unique_ptr<SxClickTool> LayerUIFactory::createClickTool (const juce::String&, SxClickToolCallback&)
{
    return nullptr;
}

std::unique_ptr<SxLightTool> LayerUIFactory::createLightTool (const juce::String&, SxLightToolCallback&, SxShading*)
{
    return nullptr;
}
