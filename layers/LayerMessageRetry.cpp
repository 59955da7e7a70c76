#include "layers/LayerMessageRetry.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"

#include <juce_events/juce_events.h>

#include <deque>

namespace
{
constexpr int retryDelayMs = 5;

/** The retries still waiting, owned in one place so that those the message loop never reaches (the
    program ends during a render) are freed with the framework's other singletons. */
class PendingRetries : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~PendingRetries() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void add (std::function<void()> postAgain)
    {
        waiting.push_back (
            { juce::Time::getMillisecondCounter() + (juce::uint32) retryDelayMs, std::move (postAgain) });

        if (! isTimerRunning())
            startTimer (retryDelayMs);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingRetries)

private:
    struct Retry
    {
        juce::uint32 due;
        std::function<void()> postAgain;
    };

    void timerCallback() override
    {
        // Taken out first: a retry that runs may ask for another.
        std::deque<Retry> ready;
        const auto now = juce::Time::getMillisecondCounter();

        while (! waiting.empty() && (juce::int32) (now - waiting.front().due) >= 0)
        {
            ready.push_back (std::move (waiting.front()));
            waiting.pop_front();
        }

        if (waiting.empty())
            stopTimer();

        for (auto& retry : ready)
            retry.postAgain();
    }

    std::deque<Retry> waiting;
};

JUCE_IMPLEMENT_SINGLETON (PendingRetries)
} // namespace

bool retryAfterRender (const Layer& layer, std::function<void()> postAgain)
{
    if (layer.layerManager == nullptr || ! layer.layerManager->isRendering())
        return false;
    PendingRetries::getInstance()->add (std::move (postAgain));
    return true;
}
