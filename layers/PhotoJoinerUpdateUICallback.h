#pragma once

#include "layers/LayerMessage.h"
#include "layers/PhotoJoiner.h"

/** Posted by a collage render; delivered (see LayerMessage), it refreshes the layer's panels. */
class PhotoJoinerUpdateUICallback : public LayerMessage<PhotoJoinerUpdateUICallback, PhotoJoiner>
{
public:
    explicit PhotoJoinerUpdateUICallback (Layer* layerToUse);

    void deliver (PhotoJoiner& collage);
};
