#include "imaging/SxParallelRows.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

/** Threads kept for the bands, so that a render with thousands of band runs starts no thread for each.
    One run at a time uses them; a run started meanwhile (another render, or a band that runs bands
    itself) gets threads of its own. */
class BandThreads
{
public:
    ~BandThreads()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    /** Runs work (0 .. count-1) on the kept threads and the calling one; false when they are in use. */
    bool run (int count, const std::function<void (int)>& work)
    {
        bool expected = false;
        if (insideRun || ! busy.compare_exchange_strong (expected, true))
            return false;
        insideRun = true;

        std::unique_lock<std::mutex> lock (mutex);
        while ((int) threads.size() < count - 1)
            threads.emplace_back ([this] { serve(); });
        job = &work;
        jobCount = count;
        next = 0;
        completed = 0;
        lock.unlock();
        wake.notify_all();

        lock.lock();
        while (next < jobCount)
            runOne (lock);
        finished.wait (lock, [this] { return completed == jobCount; });
        job = nullptr;
        lock.unlock();

        insideRun = false;
        busy.store (false);
        return true;
    }

private:
    // Takes the next index and runs it without the lock; called with the lock held.
    void runOne (std::unique_lock<std::mutex>& lock)
    {
        const int index = next++;
        const auto* work = job;
        lock.unlock();
        (*work) (index);
        lock.lock();
        if (++completed == jobCount)
            finished.notify_all();
    }

    void serve()
    {
        juce::Thread::setCurrentThreadName ("Row bands");
        insideRun = true;
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return stopping || (job != nullptr && next < jobCount); });
            if (stopping)
                return;
            runOne (lock);
        }
    }

    std::atomic<bool> busy { false };
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    const std::function<void (int)>* job = nullptr;
    int jobCount = 0, next = 0, completed = 0;
    bool stopping = false;
    static thread_local bool insideRun;
};

thread_local bool BandThreads::insideRun = false;

/** Runs work (0 .. count-1) concurrently, index 0 on the calling thread when the kept threads are busy. */
void runAll (int count, const std::function<void (int)>& work)
{
    if (count <= 0)
        return;
    if (count == 1)
    {
        work (0);
        return;
    }
    static BandThreads kept;
    if (kept.run (count, work))
        return;

    std::vector<std::thread> workers;
    workers.reserve ((size_t) count - 1);
    for (int i = 1; i < count; ++i)
        workers.emplace_back ([&work, i] { work (i); });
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
