#include "layers/PhotoJoinerSelectItemCallback.h"

#include "layers/LayerMessageRetry.h"
#include "layers/PhotoJoiner.h"

PhotoJoinerSelectItemCallback::PhotoJoinerSelectItemCallback (Layer* layerToUse) : layer (layerToUse) {}

void PhotoJoinerSelectItemCallback::messageCallback()
{
    auto* target = layer.get();
    if (target == nullptr)
        return;

    if (retryAfterRender (*target, [again = layer] { (new PhotoJoinerSelectItemCallback (again.get()))->post(); }))
        return;

    if (auto* collage = dynamic_cast<PhotoJoiner*> (target))
    {
        if (! collage->tiles.empty())
            collage->selectTile (0);
    }
}
