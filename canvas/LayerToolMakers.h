#pragma once

#include "layers/LayerUIFactory.h"

/** The canvas side of the layer-UI factory's tool makers (installed with the layer rows). */
namespace LayerToolMakers
{
std::unique_ptr<SxPlacementTool> makePlacementTool (LayerPlacementToolKind kind, const juce::String& name,
                                                    SxPlacementToolCallback& callback);
std::unique_ptr<SxClickTool> makeClickTool (const juce::String& name, SxClickToolCallback& callback);
std::unique_ptr<SxLightTool> makeLightTool (const juce::String& name, SxLightToolCallback& callback,
                                            SxShading* shading);
} // namespace LayerToolMakers
