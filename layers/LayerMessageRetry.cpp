#include "layers/LayerMessageRetry.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int retryDelayMs = 5;
}

bool retryAfterRender (const Layer& layer, std::function<void()> postAgain)
{
    if (layer.layerManager == nullptr || ! layer.layerManager->isRendering())
        return false;
    juce::Timer::callAfterDelay (retryDelayMs, std::move (postAgain));
    return true;
}
