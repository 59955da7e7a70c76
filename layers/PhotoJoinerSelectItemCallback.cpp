/*
 * Selects tile 0 on delivery; the empty check leaves a collage without tiles untouched.
 */
#include "layers/PhotoJoinerSelectItemCallback.h"

PhotoJoinerSelectItemCallback::PhotoJoinerSelectItemCallback (Layer* layerToUse) : LayerMessage (layerToUse) {}

void PhotoJoinerSelectItemCallback::deliver (PhotoJoiner& collage)
{
    if (! collage.tiles.empty())
        collage.selectTile (0);
}
