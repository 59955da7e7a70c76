// tessaly-fake-editor: stands in for the program in the plug-in's tests. It records how it was
// started (argv, HOME, pid, open descriptors) as JSON in $TESSALY_FAKE_EDITOR_RECORDS/<pid>.json,
// opens the exchange files as the program does (exit 174 when they do not open), keeps copies of the
// request, the flag and the action file as <pid>.request, <pid>.flag and <pid>.action beside the
// record, then plays the
// scenario named by $TESSALY_FAKE_EDITOR_SCENARIO:
//   apply         the request's pixels inverted (8-bit: 255 - v, 16-bit: 32768 - v) and written back
//                 with the exchange codec, with $TESSALY_FAKE_EDITOR_ACTION as the action text, then the
//                 result flag; exit 0
//   result-short, result-long, result-negative, result-huge, result-missing
//                 a result file that is one byte short, one byte long, has a negative or huge block
//                 count, or is missing, then the result flag; exit 0
//   quit          exit 0 without a result
//   exit174       a line on standard error, exit 174
//   hang          wait until signalled
//   ignore-term   ignore SIGTERM and wait
//   apply-ignore-term
//                 apply, then ignore SIGTERM and wait
//   slow-start    wait 2.5 s, then apply
//   abort         a line on standard error, then abort()
//   flood-stderr  8 MB on standard error, then exit 3
//   close-stderr  close standard error, then exit 3
#include "app/exchange/ExchangeSession.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string jsonText (const std::string& text)
{
    std::string out = "\"";

    for (const unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += std::string ("\\") + (char) c;
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += (char) c;
    }

    return out + "\"";
}

/** The descriptors open now, with what they point at; the listing's own descriptor left out. */
std::string openDescriptors()
{
    std::string out = "[";
    DIR* folder = ::opendir ("/proc/self/fd");

    if (folder == nullptr)
        return "[]";

    const int own = ::dirfd (folder);
    bool first = true;

    while (const auto* entry = ::readdir (folder))
    {
        if (entry->d_name[0] == '.')
            continue;

        const int fd = std::atoi (entry->d_name);

        if (fd == own)
            continue;

        char target[4096] = {};
        const auto length =
            ::readlink ((std::string ("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof (target) - 1);
        out += std::string (first ? "" : ", ") + "{\"fd\": " + std::to_string (fd) +
               ", \"target\": " + jsonText (length > 0 ? std::string (target, (size_t) length) : "") + "}";
        first = false;
    }

    ::closedir (folder);
    return out + "]";
}

void writeRecord (int argc, char** argv)
{
    const char* folder = std::getenv ("TESSALY_FAKE_EDITOR_RECORDS");

    if (folder == nullptr)
        return;

    std::string json = "{\"pid\": " + std::to_string (::getpid()) + ", \"argv\": [";

    for (int i = 0; i < argc; ++i)
        json += std::string (i == 0 ? "" : ", ") + jsonText (argv[i]);

    const char* home = std::getenv ("HOME");
    json += "], \"home\": " + jsonText (home != nullptr ? home : "") + ", \"fds\": " + openDescriptors() + "}\n";

    // Written whole under a temporary name, so a test never reads half a record.
    const auto path = std::string (folder) + "/" + std::to_string (::getpid()) + ".json";
    const auto temporary = path + ".part";

    if (FILE* file = std::fopen (temporary.c_str(), "w"))
    {
        std::fputs (json.c_str(), file);
        std::fclose (file);
        std::rename (temporary.c_str(), path.c_str());
    }
}

[[noreturn]] void waitForSignals()
{
    for (;;)
        ::pause();
}

void invert (ExchangeRequest& request)
{
    const auto& header = request.header;
    const auto rowLength =
        (size_t) header.getWidth() * (size_t) header.getPlanes() * (size_t) header.getBytesPerSample();

    for (int y = 0; y < header.getHeight(); ++y)
    {
        auto* row = static_cast<juce::uint8*> (request.pixels.getData()) + (size_t) y * (size_t) header.inRowBytes;

        if (header.getBytesPerSample() == 1)
            for (size_t i = 0; i < rowLength; ++i)
                row[i] = (juce::uint8) (255 - row[i]);
        else
            for (size_t i = 0; i < rowLength; i += 2)
            {
                juce::uint16 sample;
                std::memcpy (&sample, row + i, 2);
                sample = (juce::uint16) (32768 - juce::jmin<int> (sample, 32768));
                std::memcpy (row + i, &sample, 2);
            }
    }
}

int apply (const ExchangeSessionFiles& files)
{
    ExchangeResult result;
    result.name = "Tessaly Pro";

    if (const char* action = std::getenv ("TESSALY_FAKE_EDITOR_ACTION"))
        result.actionText = juce::String::fromUTF8 (action);

    // A request that does not parse (the launcher's tests stage one once for two sessions) gets a
    // result without pixels, as before.
    if (auto parsed = readExchangeRequestFile (files.image); parsed.request)
    {
        invert (*parsed.request);
        result.pixels = parsed.request->pixels;
    }

    if (auto written = writeExchangeResult (files, result); written.failed())
    {
        std::fprintf (stderr, "tessaly-fake-editor: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }

    // The program quits a moment after its result flag, as "Apply to Photo..." does.
    ::usleep (300 * 1000);
    return 0;
}

void appendInt32 (juce::MemoryOutputStream& out, juce::int32 value) { out.writeInt (value); }

/** A result file that is wrong in one way, written in place of the request, then the result flag. */
int writeBadResult (const ExchangeSessionFiles& files, const std::string& kind)
{
    auto parsed = readExchangeRequestFile (files.image);

    if (! parsed.request)
        return 1;

    const auto pixels = parsed.request->header.getPixelBlockSize();
    juce::MemoryOutputStream out;
    appendInt32 (out, 12);
    out.write ("Tessaly Pro", 12);

    if (kind == "result-negative")
    {
        appendInt32 (out, -5);
        out.writeRepeatedByte (0, (size_t) pixels);
    }
    else
    {
        appendInt32 (out, 0);
        appendInt32 (out, kind == "result-huge" ? 0x7fffffff : (juce::int32) pixels);
        const auto length = kind == "result-short" ? pixels - 1 : (kind == "result-long" ? pixels + 1 : pixels);
        out.writeRepeatedByte (0x5a, (size_t) length);
    }

    files.image.deleteFile();

    if (kind != "result-missing" && ! files.image.replaceWithData (out.getData(), out.getDataSize()))
        return 1;

    return writeExchangeFlag (files.resultFlag).wasOk() ? 0 : 1;
}

/** Keeps a copy of a file the plug-in wrote, for the test to read after the run. */
void keepCopy (const juce::File& file, const char* suffix)
{
    const char* folder = std::getenv ("TESSALY_FAKE_EDITOR_RECORDS");

    if (folder != nullptr && file.existsAsFile())
        file.copyFileTo (
            juce::File (juce::String::fromUTF8 (folder)).getChildFile (juce::String (::getpid()) + "." + suffix));
}
} // namespace

int main (int argc, char** argv)
{
    writeRecord (argc, argv);

    const char* chosen = std::getenv ("TESSALY_FAKE_EDITOR_SCENARIO");
    const std::string scenario = chosen != nullptr ? chosen : "apply";

    if (scenario == "exit174")
    {
        std::fputs ("tessaly-pro: the exchange files of the plug-in session do not open\n", stderr);
        return 174;
    }
    if (scenario == "abort")
    {
        std::fputs ("tessaly-fake-editor: aborting on purpose\n", stderr);
        std::fflush (stderr);
        std::abort();
    }
    if (scenario == "flood-stderr")
    {
        const std::string block (64 * 1024, 'x');

        for (int i = 0; i < 128; ++i)
            if (::write (2, block.data(), block.size()) < 0)
                break;

        return 3;
    }
    if (scenario == "close-stderr")
    {
        ::close (2);
        return 3;
    }

    if (argc != 2 || std::strncmp (argv[1], "Photoshop", 9) != 0)
    {
        std::fputs ("tessaly-fake-editor: expected one argument \"Photoshop\" + folder\n", stderr);
        return 2;
    }

    const ExchangeSessionFiles files (juce::File (juce::String::fromUTF8 (argv[1] + 9)));

    if (! ExchangeFile (files.flag).isOpen() || ! ExchangeFile (files.image).isOpen())
    {
        std::fprintf (stderr, "tessaly-pro: the exchange files in %s do not open\n", argv[1] + 9);
        return 174;
    }

    keepCopy (files.image, "request");
    keepCopy (files.flag, "flag");
    keepCopy (files.action, "action");

    if (scenario == "apply")
        return apply (files);
    if (scenario == "apply-ignore-term")
    {
        std::signal (SIGTERM, SIG_IGN);
        apply (files);
        waitForSignals();
    }
    if (scenario.rfind ("result-", 0) == 0)
        return writeBadResult (files, scenario);
    if (scenario == "slow-start")
    {
        ::usleep (2500 * 1000);
        return apply (files);
    }
    if (scenario == "quit")
        return 0;
    if (scenario == "ignore-term")
        std::signal (SIGTERM, SIG_IGN);
    if (scenario == "hang" || scenario == "ignore-term")
        waitForSignals();

    std::fprintf (stderr, "tessaly-fake-editor: unknown scenario %s\n", scenario.c_str());
    return 2;
}
