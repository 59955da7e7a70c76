#include "layers/PhotoJoinerUpdateUICallback.h"

#include "layers/LayerMessageRetry.h"
#include "layers/PhotoJoiner.h"

PhotoJoinerUpdateUICallback::PhotoJoinerUpdateUICallback (Layer* layerToUse) : layer (layerToUse) {}

void PhotoJoinerUpdateUICallback::messageCallback()
{
    auto* target = layer.get();
    if (target == nullptr)
        return;

    if (retryAfterRender (*target, [again = layer] { (new PhotoJoinerUpdateUICallback (again.get()))->post(); }))
        return;

    if (auto* collage = dynamic_cast<PhotoJoiner*> (target))
    {
        collage->refreshPanels();
    }
}
