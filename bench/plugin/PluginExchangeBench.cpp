// The filter plug-in's exchange files on an 8000 x 6000 RGBA 16-bit document, run through the test host
// with the fake editor's "apply": the request write and the result read, timed from outside by inotify
// on the exchange folder, each beside a plain write() and read() of the same bytes in the same run
// ("x reference"); and the host process's peak resident memory beyond its own document buffers
// (the document, inData and outData) and beyond what the host needs for a tiny document.

#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// runHost() walks this array to build the host's environment: a copy of this process's own, with
// three entries replaced.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int width = 8000, height = 6000;
// Four channels of two bytes each: 8000 * 6000 * 4 * 2 = 384,000,000 bytes. The cast comes first,
// so the whole product is worked out in 64 bits even if the dimensions grow.
constexpr juce::int64 documentBytes = (juce::int64) width * height * 4 * 2;

// A temporary folder laid out like an installation, with the plug-in under lib and the fake editor
// under bin, plus the two input pictures and the data folder handed to the host. It lives for the
// whole benchmark, so the costly input picture is made once.
struct Stage
{
    Stage()
    {
        // createTempFile() only supplies a path in the temp directory here. The process id in the
        // sibling's name keeps two benchmark processes running at once out of each other's folder.
        root = juce::File::createTempFile ("").getSiblingFile ("tessaly-plugin-bench-" + juce::String (::getpid()));
        root.createDirectory();
        const auto module =
            root.getChildFile ("lib/tessaly-pro/plugins/TessalyProPlugin.plugin/Contents/Linux/TessalyProPlugin.so");
        // copyFileTo() does not create missing parent folders, so the bundle's folders have to
        // exist before the copy.
        module.getParentDirectory().createDirectory();
        juce::File (TESSALY_BENCH_PRO_PLUGIN).copyFileTo (module);
        modulePath = module.getFullPathName();
        // symlink() needs an existing parent folder too, so bin is made before the link to the
        // fake editor.
        root.getChildFile ("bin").createDirectory();
        ::symlink (TESSALY_BENCH_FAKE_EDITOR, root.getChildFile ("bin/tessaly-pro").getFullPathName().toRawUTF8());
        data = root.getChildFile ("data");
        data.createDirectory();
        // Only the path is set here. ExchangeWatch creates the folder, and the benchmark deletes
        // it before each run.
        exchange = data.getChildFile ("KorvaLabCommon");

        // A real photo at camera size, scaled up with the project's resampler.
        SxImageRgbaBytes photo (
            juce::ImageFileFormat::loadFrom (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("coffee.png")));
        photo.resizeImage (width, height, 1);
        input = root.getChildFile ("in.png");
        // The stream buffers its output and closes when the constructor ends, so in.png is
        // complete before a runHost() call can read it.
        juce::FileOutputStream out (input);
        juce::PNGImageFormat().writeImageToStream (photo.createJuceImage(), out);

        tiny = root.getChildFile ("tiny.png");
        juce::FileOutputStream tinyOut (tiny);
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 16, 16, true), tinyOut);
    }
    ~Stage() { root.deleteRecursively(); }

    /** Runs the host; its exit status and the run record. */
    std::pair<int, juce::var> runHost (const std::vector<std::string>& extra, bool tinyDocument = false)
    {
        const auto record = root.getChildFile ("run.json");
        std::vector<std::string> argv { TESSALY_BENCH_FILTER_HOST,
                                        "--plugin",
                                        modulePath.toStdString(),
                                        "--image",
                                        (tinyDocument ? tiny : input).getFullPathName().toStdString(),
                                        "--mode",
                                        "rgba16",
                                        "--out",
                                        root.getChildFile ("out.png").getFullPathName().toStdString(),
                                        "--record",
                                        record.getFullPathName().toStdString() };
        // The extra options go last, after the fixed ones. This has to happen before the pointer
        // array is built, because growing the vector can move the strings.
        argv.insert (argv.end(), extra.begin(), extra.end());
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            // "DISPLAY=:0" gives "DISPLAY". An entry without '=' makes find() return npos, and the
            // whole text is then taken as the name.
            const auto name = text.substr (0, text.find ('='));
            // The inherited values of the three variables set below are dropped, so each name
            // appears once and the child cannot pick up the caller's value instead.
            if (name != "DISPLAY" && name != "XDG_DATA_HOME" && name != "TESSALY_FAKE_EDITOR_SCENARIO")
                variables.push_back (text);
        }
        variables.push_back ("DISPLAY=:987");
        variables.push_back ("XDG_DATA_HOME=" + data.getFullPathName().toStdString());
        variables.push_back ("TESSALY_FAKE_EDITOR_SCENARIO=apply");
        // posix_spawn() takes arrays of mutable char pointers that end in a null pointer. They
        // point into argv and variables, so neither vector may change or go away before the spawn
        // call returns.
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back (s.data());
        a.push_back (nullptr);
        for (auto& s : variables)
            e.push_back (s.data());
        e.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Descriptors 1 and 2 are opened on /dev/null in the child only, which keeps the host's
        // output out of the benchmark's report.
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // The value -1 does not count as a normal exit for WIFEXITED, so a failed spawn leaves a
        // status that is reported as -1 below.
        int status = -1;
        if (::posix_spawn (&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0)
            ::waitpid (pid, &status, 0);
        posix_spawn_file_actions_destroy (&actions);
        // A host ended by a signal also gives -1. The record is parsed after waitpid(), once the
        // host has finished writing it; if it cannot be parsed the result is a void var, whose
        // properties convert to 0.
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, juce::JSON::parse (record) };
    }

    juce::File root, data, exchange, input, tiny;
    juce::String modulePath;
};

/** The times between inotify events on the request file: its write by the plug-in (create to first
    close-write) and its last read (the plug-in's open of the result to its close). */
struct ExchangeWatch
{
    // The folder must exist before inotify can watch it, and the watch must be in place before the
    // host starts, or the first events would be missed. Construct this before calling runHost().
    explicit ExchangeWatch (const juce::File& folder)
    {
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        // With a blocking descriptor, collect() could sleep in read() and never see running turn
        // false, and stop() would then wait for ever in join().
        fd = ::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_OPEN | IN_CLOSE | IN_MOVED_TO);
        // Started from the constructor's body, when all members are initialised, including events,
        // which is declared after the thread.
        worker = std::thread ([this] { collect(); });
    }
    ~ExchangeWatch() { stop(); }

    // The worker is joined before the descriptor is closed, so it never reads from a closed or
    // reused one. A second call does nothing, which lets the benchmark stop the watch early and
    // the destructor call this again.
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    void collect()
    {
        alignas (inotify_event) char buffer[16384];
        while (running)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            // Events returned by one read() share this time stamp. With the 200 microsecond sleep
            // between empty reads, that bounds how finely the times can be resolved.
            const auto now = Clock::now();
            if (got <= 0)
            {
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                continue;
            }
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (at);
                // Events about the watched folder itself carry no name and have len 0. Events for
                // other files in the folder are skipped here.
                if (event->len > 0 && juce::String (event->name) == ".KorvaImg.dat")
                    events.push_back ({ event->mask, now });
                // Records vary in length: a fixed header, then len bytes of name including its
                // null padding. Stepping by the header size alone would land inside the name.
                at += sizeof (inotify_event) + event->len;
            }
        }
    }

    double writeSeconds() const
    {
        // The default time point stands for "no create seen yet", so a close-write before the
        // first create is ignored. A create at 10 ms and a close-write at 130 ms give 0.12;
        // without such a pair the result is 0.
        Clock::time_point created {};
        for (const auto& [mask, when] : events)
        {
            if ((mask & IN_CREATE) != 0)
                created = when;
            else if ((mask & IN_CLOSE_WRITE) != 0 && created != Clock::time_point {})
                return std::chrono::duration<double> (when - created).count();
        }
        return 0;
    }

    double lastReadSeconds() const
    {
        Clock::time_point opened {};
        double seconds = 0;
        for (const auto& [mask, when] : events)
        {
            // Each open restarts the clock and each read-only close overwrites the result, so the
            // last pair wins. Opens at 1.0 s and 5.0 s with closes at 1.2 s and 5.3 s give 0.3.
            if ((mask & IN_OPEN) != 0)
                opened = when;
            else if ((mask & IN_CLOSE_NOWRITE) != 0 && opened != Clock::time_point {})
                seconds = std::chrono::duration<double> (when - opened).count();
        }
        return seconds;
    }

    int fd = -1;
    // Atomic because stop() clears it on the caller's thread while the worker polls it.
    std::atomic<bool> running { true };
    std::thread worker;
    // Filled by the worker without a lock, so the two time queries may be called only after stop()
    // has joined it.
    std::vector<std::pair<juce::uint32, Clock::time_point>> events;
};

/** Plain write() and read() of as many bytes, in the same folder. */
std::pair<double, double> plainFileSeconds (const juce::File& folder, juce::int64 bytes)
{
    const auto path = folder.getChildFile ("reference.bin").getFullPathName();
    // Filling the block before the clock starts touches its memory up front, so that cost stays
    // out of the timed write.
    std::vector<char> block ((size_t) bytes, 0x3c);
    const auto start = Clock::now();
    int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // write() may accept fewer bytes than asked, so the loop goes on from where it stopped. The
    // step of at least 1 keeps it moving to its end.
    for (size_t done = 0; done < block.size();)
        done += (size_t) juce::jmax<ssize_t> (1, ::write (fd, block.data() + done, block.size() - done));
    ::close (fd);
    const auto written = Clock::now();
    fd = ::open (path.toRawUTF8(), O_RDONLY);
    for (size_t done = 0; done < block.size();)
        done += (size_t) juce::jmax<ssize_t> (1, ::read (fd, block.data() + done, block.size() - done));
    ::close (fd);
    const auto read = Clock::now();
    ::unlink (path.toRawUTF8());
    return { std::chrono::duration<double> (written - start).count(),
             std::chrono::duration<double> (read - written).count() };
}
} // namespace

static void BM_PluginExchangeFiles (benchmark::State& state)
{
    Stage stage;
    // The host with the plug-in loaded and a tiny document, which the plug-in refuses at once.
    const auto refused = stage.runHost ({ "--no-advance" }, true);
    // Resident memory of the host with a tiny document, subtracted at the end. With a peak of
    // 1,000,000 KiB and a base of 50,000 KiB, 927.7 MB remain; the two buffers take 732.4 MB of
    // that, leaving about 195.3 MB extra.
    const double baseKiB = refused.second["peakResidentKiB"];
    double write = 0, read = 0, plainWrite = 0, plainRead = 0, peakKiB = 0;
    int runs = 0;

    for (auto _ : state)
    {
        // Deleted before the watch is set up, since a watch does not survive the removal of its
        // folder. An empty folder also means the request file is really created, and
        // writeSeconds() needs that create event.
        stage.exchange.deleteRecursively();
        ExchangeWatch watch (stage.exchange);
        const auto run = stage.runHost ({});
        // Joins the worker, after which its events can be read from this thread.
        watch.stop();
        if (run.first != 0)
        {
            state.SkipWithError ("the filter run failed");
            return;
        }
        write += watch.writeSeconds();
        read += watch.lastReadSeconds();
        // The highest peak of the runs is kept, while the times are summed.
        peakKiB = juce::jmax (peakKiB, (double) run.second["peakResidentKiB"]);
        // 384,000,040 bytes, written to the exchange folder so that both measurements use the same
        // file system.
        const auto plain = plainFileSeconds (stage.exchange, documentBytes + 40);
        plainWrite += plain.first;
        plainRead += plain.second;
        ++runs;
    }

    state.counters["request write ms"] = write / runs * 1e3;
    // Both sums cover the same runs, so their ratio needs no division by the number of runs.
    state.counters["request x write()"] = write / plainWrite;
    state.counters["result read ms"] = read / runs * 1e3;
    state.counters["result x read()"] = read / plainRead;
    // inData and outData are the host's buffers beside its document.
    state.counters["extra resident MB"] =
        (peakKiB - baseKiB) / 1024.0 - 2.0 * (double) documentBytes / (1024.0 * 1024.0);
}
// Two fixed iterations, as each starts a host process and moves hundreds of megabytes. The time
// the library reports covers the whole loop body, so the exchange costs are in the counters.
BENCHMARK (BM_PluginExchangeFiles)->Unit (benchmark::kMillisecond)->Iterations (2);
