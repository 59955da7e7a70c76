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
    // Asked once: the C library reads it from a file each time (several microseconds), and every call of
    // the scheduler asks.
    static const int cores = std::clamp ((int) std::thread::hardware_concurrency(), 1, mostThreads);
    return cores;
}

/** The threads every run of work shares, started once and kept for the life of the process. A run is a
    list of indices: the caller takes indices itself while kept threads take the rest, so a run that starts
    inside another (a band that runs bands itself) or beside it (another render) never waits for a thread
    that is not working for it, and no thread is ever started for a run.

    Indices are taken without the lock, and the lock is held only when a kept thread joins or leaves a
    run. Waking a sleeping thread costs its waker several microseconds here, so the caller wakes only a
    few, and each thread that joins wakes a few more while the run still has indices and room for them. */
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
        const int woken = wakesFor (job);
        lock.unlock();
        for (int i = 0; i < woken; ++i)
            wake.notify_one();

        workItems (job);

        lock.lock();
        unlist (job);
        // A kept thread that joined may still be in its last index; none joins once the run is unlisted.
        job.finished.wait (lock, [&job] { return job.helpers == 0; });
    }

private:
    // How many threads each joining thread wakes at most.
    static constexpr int wakesPerJoin = 2;

    struct Run
    {
        const std::function<void (int)>* work = nullptr;
        int count = 0;
        std::atomic<int> next { 0 };
        // Under the lock.
        int helpers = 0, helperLimit = 0, waking = 0;
        bool listed = true;
        std::condition_variable finished;
    };

    static bool hasIndexLeft (const Run& job) noexcept { return job.next.load (std::memory_order_relaxed) < job.count; }

    static void workItems (Run& job)
    {
        for (int index; (index = job.next.fetch_add (1, std::memory_order_relaxed)) < job.count;)
            (*job.work) (index);
    }

    /** How many more threads to wake for the run, counted as waking; called with the lock held. */
    static int wakesFor (Run& job) noexcept
    {
        if (! hasIndexLeft (job))
            return 0;
        const int room = job.helperLimit - job.helpers - job.waking;
        const int woken = std::clamp (room, 0, wakesPerJoin);
        job.waking += woken;
        return woken;
    }

    void unlist (Run& job)
    {
        if (job.listed)
        {
            runs.erase (std::find (runs.begin(), runs.end(), &job));
            job.listed = false;
        }
    }

    /** The oldest run with an index left that may take one more kept thread. */
    Run* runWanting() const
    {
        for (auto* job : runs)
            if (job->helpers < job->helperLimit && hasIndexLeft (*job))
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
            job->waking = std::max (job->waking - 1, 0);
            const int woken = wakesFor (*job);
            lock.unlock();
            for (int i = 0; i < woken; ++i)
                wake.notify_one();

            workItems (*job);

            lock.lock();
            unlist (*job);
            // The caller may return (and the run end) as soon as the lock is let go.
            if (--job->helpers == 0)
                job->finished.notify_all();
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
    if (limit <= 1)
        return 1;
    // Below the cap, whole rounds of bands: 18 bands on 15 threads would wait for a second round of three
    // bands, where 15 larger bands take one.
    const long long cap = (long long) limit * bandsPerThread;
    const long long bands = byRows >= cap ? cap : byRows >= limit ? byRows / limit * limit : byRows;
    return (int) std::max (bands, 1LL);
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
