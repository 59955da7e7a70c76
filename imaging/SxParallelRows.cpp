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
constexpr int bandsPerThread = 4;

int coreCount() noexcept
{
    const auto cores = (int) std::thread::hardware_concurrency();
    return std::clamp (cores, 1, mostThreads);
}

/** The threads every run of work shares, started once and kept for the life of the process. A run is a
    list of indices: the caller takes indices itself while kept threads take the rest, so a run that starts
    inside another (a band that runs bands itself) or beside it (another render) never waits for a thread
    that is not working for it, and no thread is ever started for a run. */
class KeptThreads
{
public:
    ~KeptThreads()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    /** Runs work (0 .. count-1) on the calling thread and at most helpers kept threads at once. */
    void run (int count, int helpers, const std::function<void (int)>& work)
    {
        Run job;
        job.work = &work;
        job.count = count;
        job.helperLimit = std::min (helpers, mostThreads - 1);

        std::unique_lock<std::mutex> lock (mutex);
        while ((int) threads.size() < job.helperLimit)
            threads.emplace_back ([this] { serve(); });
        runs.push_back (&job);
        lock.unlock();
        wake.notify_all();

        lock.lock();
        while (job.next < job.count)
            runOne (job, lock);
        job.finished.wait (lock, [&job] { return job.done == job.count; });
    }

private:
    struct Run
    {
        const std::function<void (int)>* work = nullptr;
        int count = 0, next = 0, done = 0, helpers = 0, helperLimit = 0;
        std::condition_variable finished;
    };

    /** Takes the next index of the run and works it without the lock; called with the lock held. */
    void runOne (Run& job, std::unique_lock<std::mutex>& lock)
    {
        const int index = job.next++;
        if (job.next == job.count)
            runs.erase (std::find (runs.begin(), runs.end(), &job));
        lock.unlock();
        (*job.work) (index);
        lock.lock();
        // The caller may return (and the run end) as soon as the count is reached.
        if (++job.done == job.count)
            job.finished.notify_all();
    }

    /** The oldest run with an index left that may take one more kept thread. */
    Run* runWanting() const
    {
        for (auto* job : runs)
            if (job->helpers < job->helperLimit)
                return job;
        return nullptr;
    }

    void serve()
    {
        juce::Thread::setCurrentThreadName ("Row bands");
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            Run* job = nullptr;
            wake.wait (lock, [this, &job] { return stopping || (job = runWanting()) != nullptr; });
            if (stopping)
                return;
            ++job->helpers;
            runOne (*job, lock);
            --job->helpers;
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::vector<Run*> runs;
    bool stopping = false;
};

/** Runs work (0 .. count-1) on at most threads threads, the calling one among them. */
void runAll (int count, int threads, const std::function<void (int)>& work)
{
    if (count <= 0)
        return;
    threads = std::min (threads, count);
    if (threads <= 1)
    {
        for (int i = 0; i < count; ++i)
            work (i);
        return;
    }
    static KeptThreads kept;
    kept.run (count, threads - 1, work);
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
    // A few bands per thread: a thread that the system holds back (the machine is shared) delays only its
    // band while the others take the rest.
    const int limit = parallelRowThreadLimit();
    return (int) std::clamp (byRows, 1LL, (long long) (limit > 1 ? limit * bandsPerThread : 1));
}

void forEachRowBand (int first, int last, int bands, const std::function<void (int band, int begin, int end)>& work)
{
    const long long rows = (long long) last - (long long) first + 1;
    if (bands <= 0 || rows <= 0)
        return;
    bands = (int) std::min ((long long) bands, rows);
    runAll (bands, std::min (bands, parallelRowThreadLimit()),
            [&] (int band)
            {
                const int begin = first + (int) (rows * band / bands);
                const int end = first + (int) (rows * (band + 1) / bands);
                work (band, begin, end);
            });
}

void forEachConcurrently (int count, const std::function<void (int index)>& work)
{
    runAll (count, parallelRowThreadLimit(), work);
}
