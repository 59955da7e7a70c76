#include "layers/PhotoJoinerUpdateUICallback.h"

#include "layers/LayerManager.h"
#include "layers/PhotoJoiner.h"

PhotoJoinerUpdateUICallback::PhotoJoinerUpdateUICallback (Layer* layerToUse) : layer (layerToUse) {}

void PhotoJoinerUpdateUICallback::messageCallback()
{
    auto* target = layer.get();
    if (target == nullptr)
        return;

    if (target->layerManager != nullptr && target->layerManager->isRendering())
    {
        (new PhotoJoinerUpdateUICallback (target))->post();
        return;
    }

    if (auto* collage = dynamic_cast<PhotoJoiner*> (target))
    {
        collage->refreshPanels();
    }
}
