#pragma once

#include <cstdint>

class Layer;
class LayerItem;

/** Makes the layers panel's rows for Layer::createLayerItem. The rows are canvas classes, which this
    library does not link, so the canvas installs the real maker at start-up; without one a layer has no
    row (none). Later makers of layer user interface join this one. */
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
};

/** Installs the factory (not owned; none removes it) and returns the one before. */
LayerUIFactory* setLayerUIFactory (LayerUIFactory* factory);
LayerUIFactory* getLayerUIFactory();
