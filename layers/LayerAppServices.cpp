/*
 * Holds one process-wide services pointer in an atomic, so installing and reading need no lock.
 */
#include "layers/LayerAppServices.h"

#include <atomic>

namespace
{
std::atomic<LayerAppServices*> installedServices { nullptr };
}

LayerAppServices* getLayerAppServices() { return installedServices.load(); }

LayerAppServices* setLayerAppServices (LayerAppServices* services) { return installedServices.exchange (services); }
