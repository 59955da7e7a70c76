#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*  The random sources of layouts, per-tile looks and tone curves.

    sharedRandom is the generator that layouts and renderers reseed from a stored seed and then draw a
    fixed sequence from, so a seed always repeats its result. There is one generator (and one seeded
    flag) per thread: a render thread reseeding for every tile and the message thread drawing for a
    panel must never interleave their draws, and no lock is wanted on this path. Each thread's
    generator starts with seed 0 and unseeded, as if initSharedRandom had just run on it.

    Draws that need not repeat (restyling, jitter) use systemRandomFloat instead. */

/** The calling thread's shared generator. */
juce::Random& sharedRandom() noexcept;

/** True once the calling thread's generator has been seeded explicitly or randomly; never cleared
    except by initSharedRandom. */
bool sharedRandomSeeded() noexcept;

/** Puts the calling thread's generator back to its start state: seed 0, not seeded. */
void initSharedRandom() noexcept;

/** Seeds the calling thread's generator with the seed sign-extended to 64 bits and marks it seeded. */
void seedSharedRandom (std::int32_t seed) noexcept;

/** Puts the calling thread's generator in that state (what getSeed gave, or a jumped one) and marks it
    seeded: a share of one sequence of draws can go on on another thread. */
void setSharedRandomState (juce::int64 state) noexcept;

/** The state of a juce::Random with that state after count draws, in log(count) steps. */
juce::int64 sharedRandomStateAfter (juce::int64 state, std::uint64_t count) noexcept;

/** The next float in [0, 1) of the calling thread's generator; the first draw on a generator that was
    never seeded seeds it randomly. */
float sharedRandomFloat() noexcept;

/** Seeds the calling thread's generator from a 32-bit mix of the pair (zero-extended) and returns its
    next float. The seeded flag is left as it was, so an unseeded thread still seeds randomly on its
    next sharedRandomFloat. */
float seedSharedRandomFromPair (std::int32_t a, std::int32_t b) noexcept;

/** The 32-bit mix of a pair used by seedSharedRandomFromPair. */
std::uint32_t mixSharedRandomSeed (std::int32_t a, std::int32_t b) noexcept;

/** The next float of the process-wide system generator; the shared generator is not touched. */
float systemRandomFloat() noexcept;

/** Seeds the process-wide system generator (it starts seeded randomly), so its draws repeat. */
void seedSystemRandom (juce::int64 seed) noexcept;
