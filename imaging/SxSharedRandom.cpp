/*
 * Supplies random numbers from two sources: a generator per thread, and one generator for the
 * whole process behind a spin lock. Per-thread state needs no lock, but a seed set on one thread
 * has no effect on another. The thread's flag tells sharedRandomFloat whether it must first pick a
 * random seed.
 */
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

// Clearing the flag means the zero seed lasts only until sharedRandomFloat next runs, which then
// reseeds randomly.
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

void setSharedRandomState (juce::int64 state) noexcept
{
    auto& thread = threadRandom();
    thread.random.setSeed (state);
    thread.seeded = true;
}

// Jumps ahead by repeated squaring, so the cost grows with the bits of count, not its value. From
// state 0, a count of 1 gives 11.
juce::int64 sharedRandomStateAfter (juce::int64 state, std::uint64_t count) noexcept
{
    // juce::Random is the 48-bit linear congruence x' = x * 0x5DEECE66D + 11.
    if (count == 0)
        return state;
    constexpr std::uint64_t mask = 0xffffffffffffULL;
    std::uint64_t multiplier = 0x5deece66dULL, increment = 11, totalMultiplier = 1, totalIncrement = 0;
    for (; count != 0; count >>= 1)
    {
        // The totals hold the steps composed so far; count 3 merges the one-step and two-step
        // maps.
        if ((count & 1) != 0)
        {
            totalMultiplier = (totalMultiplier * multiplier) & mask;
            totalIncrement = (totalIncrement * multiplier + increment) & mask;
        }
        // Must precede the squaring, since doubling the step needs the old multiplier.
        increment = ((multiplier + 1) * increment) & mask;
        multiplier = (multiplier * multiplier) & mask;
    }
    return (juce::int64) ((totalMultiplier * (std::uint64_t) state + totalIncrement) & mask);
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
    // Unsigned arithmetic makes negative inputs and overflow wrap predictably.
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
    // Held through the draw, because nextFloat advances the shared state.
    const juce::SpinLock::ScopedLockType lock (systemRandomLock);
    return systemGenerator().nextFloat();
}

void seedSystemRandom (juce::int64 seed) noexcept
{
    const juce::SpinLock::ScopedLockType lock (systemRandomLock);
    systemGenerator().setSeed (seed);
}
