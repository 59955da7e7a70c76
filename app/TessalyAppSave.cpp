// The product's check before the generic photo output: a document needs a visible effect layer.

#include "app/TessalyAppComponent.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxAlert.h"

bool TessalyAppComponent::hasVisibleEffectLayer()
{
    if (layerManager == nullptr)
        return false;

    for (auto* layer : layerManager->getLayers())
    {
        if (layer == nullptr || ! layer->isVisible())
            continue;

        const auto className = layer->getDefaultName();

        if (! className.equalsIgnoreCase ("Background Layer") && ! className.equalsIgnoreCase ("layer"))
            return true;
    }

    return false;
}

void TessalyAppComponent::savePhoto()
{
    if (hasVisibleEffectLayer())
    {
        GenericAppComponent::savePhoto();
        return;
    }

    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent ("NoLayerAlert", "No Effect Layer", "You must have an effect layer in order to save.", this);
}
