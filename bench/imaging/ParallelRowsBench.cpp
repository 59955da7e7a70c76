// The kept threads' hand-off: one run of one or four items per thread, each empty or of 20 us of work, run
// after run as the passes of a small render follow one another; beyond the items' own time, the time is
// what each pass pays for the hand-off.

#include "imaging/SxParallelRows.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

static void BM_ParallelRowsHandOff (benchmark::State& state)
{
    const int items = parallelRowThreadLimit() * (int) state.range (0);
    std::atomic<int> sink { 0 };
    for (auto _ : state)
        forEachConcurrently (items,
                             [&sink, &state] (int i)
                             {
                                 // Each item works about as long as the argument says, in microseconds.
                                 const auto until =
                                     std::chrono::steady_clock::now() + std::chrono::microseconds (state.range (1));
                                 while (std::chrono::steady_clock::now() < until)
                                     sink.fetch_add (i, std::memory_order_relaxed);
                             });
    benchmark::DoNotOptimize (sink.load());
    state.counters["items"] = items;
}
BENCHMARK (BM_ParallelRowsHandOff)
    ->ArgNames ({ "perThread", "itemMicroseconds" })
    ->ArgsProduct ({ { 1, 4 }, { 0, 20 } })
    ->Unit (benchmark::kMicrosecond)
    ->UseRealTime();
