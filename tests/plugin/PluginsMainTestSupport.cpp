/*
 * Runs the plug-in module inside a separate host process and gathers what that process left behind
 * for tests to check. PluginStage::run builds an environment and command line, spawns the host,
 * waits for it under a time limit, then fills a PluginRun with its exit status, standard error and
 * JSON record. The PluginRun accessors read that record or the disk at the moment they are called,
 * and a later run on the same stage reuses the same output paths. The exchange folder is emptied
 * when a stage is constructed, not by each run, so successive runs can meet each other's files.
 */
#include "PluginsMainTestSupport.h"

#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::plugintest
{

juce::var PluginRun::run (int index) const
{
    // A record that failed to parse, or an index out of range, gives a void var. Indexing that
    // gives void again, so callers can chain lookups without checks.
    const auto* runs = record["runs"].getArray();
    return runs != nullptr && index >= 0 && index < runs->size() ? (*runs)[index] : juce::var();
}

int PluginRun::result (const char* call, int runIndex) const
{
    // run() returns a temporary, but the var shares its object by reference count with record,
    // which keeps this array alive through the loop. The first entry of that name wins when a call
    // was recorded more than once.
    if (const auto* calls = run (runIndex)["calls"].getArray())
        for (const auto& entry : *calls)
            if (entry["name"].toString() == call)
                return (int) entry["result"];

    // Differs from 0, so a call that was never recorded cannot pass for one that succeeded.
    return -99999;
}

juce::StringArray PluginRun::leftInExchangeFolder (int runIndex) const
{
    juce::StringArray names;

    if (const auto* entries = run (runIndex)["exchangeFolder"]["entries"].getArray())
        for (const auto& entry : *entries)
            names.add (entry["name"].toString());

    return names;
}

juce::Array<juce::File> PluginRun::kept (const char* suffix) const
{
    // Oldest first, so an index follows the order of writing. run() does not clear the records
    // folder, so files of earlier runs on the same stage come before those of the latest.
    auto files = records.findChildFiles (juce::File::findFiles, false, juce::String ("*.") + suffix);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getLastModificationTime() < b.getLastModificationTime(); });
    return files;
}

ExchangeRequest::Parsed PluginRun::keptRequest (int index) const
{
    const auto files = kept ("request");

    if (index >= files.size())
        return { std::nullopt, { "request", 0, "the fake editor kept no request" } };

    return readExchangeRequestFile (files[index]);
}

juce::MemoryBlock PluginRun::rawDocument() const
{
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    return bytes;
}

//==============================================================================
namespace
{
    /** The processes whose parent is this one (the program a plug-in started runs in a session of its own). */
    std::vector<pid_t> childrenOf (pid_t parent)
    {
        std::vector<pid_t> children;

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto pid = entry.getFileName().getIntValue();
            // Names such as "self" or "sys" convert to 0 and are skipped.
            if (pid <= 0)
                continue;
            // Read as a stream: /proc files give their size as 0. The parent is the second field after the
            // command, which is in parentheses and may hold spaces.
            std::ifstream file (entry.getChildFile ("stat").getFullPathName().toStdString());
            const std::string stat ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
            // For "42 (my prog) S 17 17" this leaves "S 17 17", so fields[1] is the parent, 17.
            // The last parenthesis is taken because the command may contain one itself. The size
            // check below covers a process that ended before its file was read.
            const auto fields = juce::StringArray::fromTokens (
                juce::String (stat).fromLastOccurrenceOf (")", false, false).trim(), " ", "");
            if (fields.size() > 1 && fields[1].getIntValue() == parent)
                children.push_back ((pid_t) pid);
        }

        return children;
    }

    /** Waits for the host; true when it ended within the time. When it did not, its children are killed
    first (a plug-in waiting on its program then gets to finish), then the host, which is reaped. */
    bool waitForHost (pid_t pid, int& status, int timeoutSeconds)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            const auto reaped = ::waitpid (pid, &status, WNOHANG);
            // waitpid gives 0 while the host runs, its pid once reaped and -1 on error; an error
            // ends the wait too but does not count as a clean end.
            if (reaped != 0)
                return reaped == pid;
            juce::Thread::sleep (50);
        }

        // The children must be looked up while the host still lives: once it is gone they get
        // another parent and can no longer be found this way.
        for (const auto child : childrenOf (pid))
            ::kill (child, SIGKILL);

        const auto grace = juce::Time::getMillisecondCounterHiRes() + 15000.0;
        while (juce::Time::getMillisecondCounterHiRes() < grace)
        {
            // Ending within the grace period still counts as a time-out, so the caller reports it.
            if (::waitpid (pid, &status, WNOHANG) != 0)
                return false;
            juce::Thread::sleep (50);
        }

        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
        return false;
    }
} // namespace

PluginStage::PluginStage()
{
    const juce::File built (TESSALY_PRO_PLUGIN);
    EXPECT_TRUE (built.copyFileTo (prefix.module));
    work = prefix.root.getChildFile ("work");
    work.createDirectory();
    // Leftovers of an earlier stage would otherwise show up in leftInExchangeFolder().
    exchangeFolder().deleteRecursively();
}

juce::File PluginStage::writeImage (const juce::String& name, const juce::Image& image) const
{
    const auto file = work.getChildFile (name);
    // FileOutputStream appends to an existing file, so an old image has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

PluginRun PluginStage::run (const juce::File& image, const juce::StringArray& arguments, const juce::String& scenario,
                            const std::map<std::string, std::string>& environment) const
{
    PluginRun result;
    result.out = work.getChildFile ("out.png");
    result.raw = work.getChildFile ("out.raw");
    result.records = prefix.records;
    const auto recordFile = work.getChildFile ("run.json");
    const auto errorFile = work.getChildFile ("stderr.txt");
    // A host that fails early must not be judged by the previous run's results. The error file
    // needs no deletion, as it is truncated when opened.
    for (const auto& file : { result.out, result.raw, recordFile })
        file.deleteFile();

    auto changes = environment;
    // emplace keeps a value the caller passed, so these two are only defaults, while the two
    // assignments after them always win.
    changes.emplace ("DISPLAY", ":987"); // a display nobody answers: no window, as on a bare server
    changes.emplace ("PATH", "/usr/bin:/bin");
    changes["TESSALY_FAKE_EDITOR_SCENARIO"] = scenario.toStdString();
    changes["TESSALY_FAKE_EDITOR_RECORDS"] = prefix.records.getFullPathName().toStdString();

    std::vector<std::string> variables;
    // Inherited variables that are about to be set again are dropped, so each changed name appears
    // at most once.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (const std::string text (*entry); changes.count (text.substr (0, text.find ('='))) == 0)
            variables.push_back (text);
    for (const auto& [name, value] : changes)
        if (! value.empty())
            variables.push_back (name + "=" + value);

    std::vector<std::string> argv { TESSALY_FILTER_HOST,
                                    "--plugin",
                                    prefix.module.getFullPathName().toStdString(),
                                    "--image",
                                    image.getFullPathName().toStdString(),
                                    "--out",
                                    result.out.getFullPathName().toStdString(),
                                    "--raw-out",
                                    result.raw.getFullPathName().toStdString(),
                                    "--record",
                                    recordFile.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        argv.push_back (argument.toStdString());

    // The list points into the strings' own buffers and ends with the null that posix_spawn
    // requires. Both vectors must therefore be complete before this is called and stay unchanged
    // until the spawn.
    auto pointers = [] (std::vector<std::string>& texts)
    {
        std::vector<char*> list;
        for (auto& text : texts)
            list.push_back (text.data());
        list.push_back (nullptr);
        return list;
    };
    auto argvPointers = pointers (argv);
    auto environmentPointers = pointers (variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error goes to a file, not a pipe, so the host cannot block on a full pipe while
    // nobody reads.
    posix_spawn_file_actions_addopen (&actions, 2, errorFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn (&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy (&actions);
    EXPECT_EQ (spawned, 0);

    int status = 0;
    // A failed spawn must not reach waitForHost: with pid 0, kill would signal the test's own
    // process group.
    const bool ended = spawned == 0 && waitForHost (pid, status, timeoutSeconds);
    if (ended && WIFEXITED (status))
        result.status = WEXITSTATUS (status);

    result.errors = errorFile.loadFileAsString();
    if (ended && WIFSIGNALED (status))
        result.errors << "\n(tessaly-filter-host ended by signal " << WTERMSIG (status) << ")";
    if (spawned == 0 && ! ended)
        ADD_FAILURE() << "tessaly-filter-host did not end within " << timeoutSeconds
                      << " s: its program, then the host were killed. Its standard error:\n"
                      << result.errors;
    // A missing or broken record parses to a void var, which the accessors turn into their
    // fallback values.
    result.record = juce::JSON::parse (recordFile);
    return result;
}

//==============================================================================
juce::Image makeTestPicture (int width, int height, bool withAlpha)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // jmax avoids a division by zero for a one-pixel side. With width 64 the ramp runs
            // from 0 at x = 0 to 255 at x = 63.
            const auto red = (juce::uint8) ((x * 255) / juce::jmax (1, width - 1));
            const auto green = (juce::uint8) ((y * 255) / juce::jmax (1, height - 1));
            // Wraps at 256, so neighbouring pixels differ: x = 30, y = 10 gives 340, stored as 84.
            const auto blue = (juce::uint8) ((x * 7 + y * 13) & 0xff);
            // Alpha stays between 128 and 255, so no pixel becomes fully transparent and loses its
            // colour.
            const auto alpha = (juce::uint8) (withAlpha ? 255 - ((x + y) & 0x7f) : 255);
            // Opaque colour values, so the host's unpremultiplied reading gives them back exactly.
            pixels.setPixelColour (x, y, juce::Colour (red, green, blue).withAlpha (alpha));
        }

    return image;
}

bool requestRowsMatch (const ExchangeRequest& request, const juce::MemoryBlock& tightRows, int bytesPerRow)
{
    const auto& header = request.header;

    // The expected rows must have exactly the right size, and a request row may be longer but not
    // shorter than one of them.
    if ((juce::int64) tightRows.getSize() != (juce::int64) header.getHeight() * bytesPerRow ||
        header.inRowBytes < bytesPerRow)
        return false;

    // Each side advances by its own stride, so padding is ignored: with 192 bytes per row and
    // inRowBytes 256, row 1 is compared from offset 256 against offset 192. request.pixels must
    // hold inRowBytes for every row but the last, which needs at least bytesPerRow.
    for (int y = 0; y < header.getHeight(); ++y)
        if (std::memcmp (static_cast<const char*> (request.pixels.getData()) + (size_t) y * (size_t) header.inRowBytes,
                         static_cast<const char*> (tightRows.getData()) + (size_t) y * (size_t) bytesPerRow,
                         (size_t) bytesPerRow) != 0)
            return false;

    return true;
}

juce::File exchangeFolder() { return juce::File (getImagePathDirectory()); }

} // namespace tessaly::plugintest
