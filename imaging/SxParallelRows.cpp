#include "imaging/SxParallelRows.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> threadLimit { 0 };

// Past this, more threads mostly fight over memory bandwidth.
constexpr int mostThreads = 16;

int coreCount() noexcept
{
    const auto cores = (int) std::thread::hardware_concurrency();
    return std::clamp (cores, 1, mostThreads);
}

/** Runs work (0 .. count-1), index 0 on the calling thread. */
void runAll (int count, const std::function<void (int)>& work)
{
    std::vector<std::thread> workers;
    workers.reserve ((size_t) std::max (count - 1, 0));
    for (int i = 1; i < count; ++i)
        workers.emplace_back ([&work, i] { work (i); });
    if (count > 0)
        work (0);
    for (auto& worker : workers)
        worker.join();
}
} // namespace

int parallelRowThreadLimit() noexcept
{
    const int limit = threadLimit.load();
    return limit > 0 ? std::min (limit, mostThreads) : coreCount();
}

void setParallelRowThreadLimit (int limit) noexcept { threadLimit.store (limit); }

int rowBandCount (int first, int last, int minRowsPerBand) noexcept
{
    const long long rows = (long long) last - (long long) first + 1;
    if (rows <= 0)
        return 0;
    const long long byRows = rows / std::max (minRowsPerBand, 1);
    return (int) std::clamp (byRows, 1LL, (long long) parallelRowThreadLimit());
}

void forEachRowBand (int first, int last, int bands, const std::function<void (int band, int begin, int end)>& work)
{
    const long long rows = (long long) last - (long long) first + 1;
    if (bands <= 0 || rows <= 0)
        return;
    bands = (int) std::min ((long long) bands, rows);
    runAll (bands,
            [&] (int band)
            {
                const int begin = first + (int) (rows * band / bands);
                const int end = first + (int) (rows * (band + 1) / bands);
                work (band, begin, end);
            });
}

void forEachConcurrently (int count, const std::function<void (int index)>& work)
{
    if (count <= 0)
        return;
    const int threads = std::min (count, parallelRowThreadLimit());
    std::atomic<int> next { 0 };
    runAll (threads,
            [&] (int)
            {
                for (int i = next++; i < count; i = next++)
                    work (i);
            });
}
