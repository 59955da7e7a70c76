#include "imaging/SxSharedRandom.h"

namespace
{
struct ThreadRandom
{
    juce::Random random { 0 };
    bool seeded = false;
};

ThreadRandom& threadRandom() noexcept
{
    thread_local ThreadRandom state;
    return state;
}
} // namespace

juce::Random& sharedRandom() noexcept { return threadRandom().random; }

bool sharedRandomSeeded() noexcept { return threadRandom().seeded; }

void initSharedRandom() noexcept
{
    auto& state = threadRandom();
    state.random.setSeed (0);
    state.seeded = false;
}

void seedSharedRandom (std::int32_t seed) noexcept
{
    auto& state = threadRandom();
    state.random.setSeed ((juce::int64) seed);
    state.seeded = true;
}

float sharedRandomFloat() noexcept
{
    auto& state = threadRandom();
    if (! state.seeded)
    {
        state.random.setSeedRandomly();
        state.seeded = true;
    }
    return state.random.nextFloat();
}

std::uint32_t mixSharedRandomSeed (std::int32_t a, std::int32_t b) noexcept
{
    const auto ua = (std::uint32_t) a;
    const auto ub = (std::uint32_t) b;
    return ((ua + 18862u) * (ua + 4660u)) ^ ((ub + 60138u) * (ub + 43981u));
}

float seedSharedRandomFromPair (std::int32_t a, std::int32_t b) noexcept
{
    auto& random = threadRandom().random;
    random.setSeed ((juce::int64) mixSharedRandomSeed (a, b));
    return random.nextFloat();
}

namespace
{
// The framework's own system generator refuses setSeed, so the process-wide draws have a generator of
// their own that a command line or a test can seed.
juce::SpinLock systemRandomLock;

juce::Random& systemGenerator() noexcept
{
    static juce::Random generator; // seeded randomly
    return generator;
}
} // namespace

float systemRandomFloat() noexcept
{
    const juce::SpinLock::ScopedLockType lock (systemRandomLock);
    return systemGenerator().nextFloat();
}

void seedSystemRandom (juce::int64 seed) noexcept
{
    const juce::SpinLock::ScopedLockType lock (systemRandomLock);
    systemGenerator().setSeed (seed);
}
