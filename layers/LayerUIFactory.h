#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

class Layer;
class LayerItem;
class SxClickTool;
class SxClickToolCallback;
class SxLightTool;
class SxLightToolCallback;
class SxPlacementTool;
class SxPlacementToolCallback;
class SxShading;

/** The placement tools a layer makes, each with the options it needs. */
enum class LayerPlacementToolKind
{
    placement,      // moves whole tiles or pieces
    moveImage,      // moves and resizes the picture inside each selected one
    layoutPlacement // the puzzle wizard's cut-outs
};

/** Makes the layers' canvas classes: the layers panel's rows for Layer::createLayerItem and the tools of
    a layer's tool bar. This library does not link the canvas, so the canvas installs the real maker at
    start-up; without one a layer has no row and no tools (none). */
class LayerUIFactory
{
public:
    virtual ~LayerUIFactory() = default;

    /** A new, unbuilt row of the layer; the caller owns it. */
    virtual LayerItem* createLayerItem (Layer& layer) = 0;
    /** A new, unbuilt row with the blend-mode list, bound to the mode value; the caller owns it. */
    virtual LayerItem* createCompositeModeLayerItem (Layer& layer, int32_t* compositeMode) = 0;
    /** Hides the row's visibility toggle. */
    virtual void hideVisibilityCheckbox (LayerItem& row) = 0;

    /** A new placement tool named name, reporting to callback, with the kind's options, its images and
        its size in a tool strip; none from a factory without tools. */
    virtual std::unique_ptr<SxPlacementTool> createPlacementTool (LayerPlacementToolKind kind, const juce::String& name,
                                                                  SxPlacementToolCallback& callback);
    /** A new click tool named name, reporting to callback; none from a factory without tools. */
    virtual std::unique_ptr<SxClickTool> createClickTool (const juce::String& name, SxClickToolCallback& callback);
    /** A new light tool named name that edits shading (not owned) and reports to callback; none from a
        factory without tools. */
    virtual std::unique_ptr<SxLightTool> createLightTool (const juce::String& name, SxLightToolCallback& callback,
                                                          SxShading* shading);
};

/** Installs the factory (not owned; none removes it) and returns the one before. */
LayerUIFactory* setLayerUIFactory (LayerUIFactory* factory);
LayerUIFactory* getLayerUIFactory();
