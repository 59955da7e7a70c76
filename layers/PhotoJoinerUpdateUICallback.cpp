/*
 * Forwards delivery to the collage's refreshPanels, adding no state or condition.
 */
#include "layers/PhotoJoinerUpdateUICallback.h"

PhotoJoinerUpdateUICallback::PhotoJoinerUpdateUICallback (Layer* layerToUse) : LayerMessage (layerToUse) {}

void PhotoJoinerUpdateUICallback::deliver (PhotoJoiner& collage) { collage.refreshPanels(); }
