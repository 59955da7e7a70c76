#include "layers/LayerAppServices.h"

#include <atomic>

namespace
{
    std::atomic<LayerAppServices*> installedServices { nullptr };
}

LayerAppServices* getLayerAppServices() { return installedServices.load(); }

void setLayerAppServices (LayerAppServices* services) { installedServices.store (services); }
