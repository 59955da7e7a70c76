#include "layers/PhotoJoinerSelectItemCallback.h"

#include "layers/LayerManager.h"
#include "layers/PhotoJoiner.h"

PhotoJoinerSelectItemCallback::PhotoJoinerSelectItemCallback (Layer* layerToUse) : layer (layerToUse) {}

void PhotoJoinerSelectItemCallback::messageCallback()
{
    auto* target = layer.get();
    if (target == nullptr)
        return;

    if (target->layerManager != nullptr && target->layerManager->isRendering())
    {
        (new PhotoJoinerSelectItemCallback (target))->post();
        return;
    }

    if (auto* collage = dynamic_cast<PhotoJoiner*> (target))
    {
        if (! collage->tiles.empty())
            collage->selectTile (0);
    }
}
