#pragma once

#include "layers/LayerMessage.h"
#include "layers/PhotoJoiner.h"

/** Posted by a collage render; delivered (see LayerMessage), it selects the first tile when the layer
    has one. */
class PhotoJoinerSelectItemCallback : public LayerMessage<PhotoJoinerSelectItemCallback, PhotoJoiner>
{
public:
    explicit PhotoJoinerSelectItemCallback (Layer* layerToUse);

    void deliver (PhotoJoiner& collage);
};
