#pragma once

// Timing shared by the benchmarks that measure a reference in the same run and report the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

/** The best of repeated timings of run, in seconds. */
template <typename F>
double bestSecondsOf (F&& run, int repeats = 20)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

/** Runs the loop and reports its mean time per iteration over the reference's time as "vs_reference". */
template <typename F>
void runAgainst (benchmark::State& state, double referenceSeconds, F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double perIteration = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                                (double) std::max<int64_t> (1, state.iterations());
    state.counters["vs_reference"] = perIteration / referenceSeconds;
}
