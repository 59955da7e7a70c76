#include "layers/LayerMessageRetry.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"

#include <juce_events/juce_events.h>

#include <set>

namespace
{
constexpr int retryDelayMs = 5;

class RetryTimer;

/** The retries still waiting, so that those the message loop never reaches (the program ends during a
    render) are freed with the framework's other singletons instead of leaking. */
class PendingRetries : private juce::DeletedAtShutdown
{
public:
    ~PendingRetries() override;

    std::set<RetryTimer*> waiting;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingRetries)
};

JUCE_IMPLEMENT_SINGLETON (PendingRetries)

/** One retry on a timer of its own, as the framework's delayed call does: it goes before it calls. */
class RetryTimer : private juce::Timer
{
public:
    explicit RetryTimer (std::function<void()> f) : postAgain (std::move (f))
    {
        PendingRetries::getInstance()->waiting.insert (this);
        startTimer (retryDelayMs);
    }

    ~RetryTimer() override { stopTimer(); }

private:
    void timerCallback() override
    {
        auto f = std::move (postAgain);

        if (auto* pending = PendingRetries::getInstanceWithoutCreating())
            pending->waiting.erase (this);

        delete this;
        f();
    }

    std::function<void()> postAgain;
};

PendingRetries::~PendingRetries()
{
    for (auto* retry : waiting)
        delete retry;

    clearSingletonInstance();
}
} // namespace

bool retryAfterRender (const Layer& layer, std::function<void()> postAgain)
{
    if (layer.layerManager == nullptr || ! layer.layerManager->isRendering())
        return false;
    new RetryTimer (std::move (postAgain));
    return true;
}

int pendingRenderRetries()
{
    auto* pending = PendingRetries::getInstanceWithoutCreating();
    return pending != nullptr ? (int) pending->waiting.size() : 0;
}
