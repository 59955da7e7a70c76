// The filter plug-in end to end through the test host: tessaly-filter-host dlopens the real bundle and
// drives PluginMain over a document, the staged fake editor plays the program, and what the plug-in
// wrote is read back with the program's own exchange codec.
#include "PluginsMainTestSupport.h"

#include "plugin/hostapi/FilterHostApi.h"
#include "plugin/launcher/SpawnedProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tessaly::plugintest;

namespace
{
// The mode is the word given to the host on its command line; the numbers are what the request
// header must then say.
struct Layout
{
    const char* mode;
    int imageMode, planes, bytesPerSample;
};

// Alpha has no image mode of its own: rgba8 shares kFilterModeRGB8 with rgb8 and differs only in
// its plane count, 4 instead of 3.
const Layout grey8 { "grey8", kFilterModeGrey8, 1, 1 }, rgb8 { "rgb8", kFilterModeRGB8, 3, 1 },
    rgba8 { "rgba8", kFilterModeRGB8, 4, 1 }, grey16 { "grey16", kFilterModeGrey16, 1, 2 },
    rgb16 { "rgb16", kFilterModeRGB16, 3, 2 }, rgba16 { "rgba16", kFilterModeRGB16, 4, 2 };

/** The document's tight rows back out of a request (its pixel block without the row padding). */
juce::MemoryBlock tightRowsOf (const ExchangeRequest& request)
{
    const auto& h = request.header;
    // The length without padding: 1200 pixels of rgb8 give 3600 bytes, while inRowBytes is 3605
    // when the host pads by 5.
    const auto rowLength = (size_t) h.getWidth() * (size_t) h.getPlanes() * (size_t) h.getBytesPerSample();
    juce::MemoryBlock rows (rowLength * (size_t) h.getHeight());

    // The source advances by the padded row length and the target by the tight one, so padding
    // never reaches the result.
    for (int y = 0; y < h.getHeight(); ++y)
        std::memcpy (static_cast<char*> (rows.getData()) + (size_t) y * rowLength,
                     static_cast<const char*> (request.pixels.getData()) + (size_t) y * (size_t) h.inRowBytes,
                     rowLength);

    return rows;
}

// Works on its own copy, as the block is passed by value. It gives the picture expected after the
// staged program has inverted the pixels.
juce::MemoryBlock inverted (juce::MemoryBlock rows, int bytesPerSample)
{
    auto* bytes = static_cast<juce::uint8*> (rows.getData());

    if (bytesPerSample == 1)
        for (size_t i = 0; i < rows.getSize(); ++i)
            bytes[i] = (juce::uint8) (255 - bytes[i]);
    else
        for (size_t i = 0; i + 1 < rows.getSize(); i += 2)
        {
            juce::uint16 sample;
            std::memcpy (&sample, bytes + i, 2);
            sample = (juce::uint16) (32768 - sample);
            std::memcpy (bytes + i, &sample, 2);
        }

    return rows;
}

// A file that can't be read gives an empty block, so callers notice it in their size or content
// checks.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    // Appends the first byte in memory of each int, which on a little-endian machine is its low
    // byte. Values must therefore fit in one byte.
    for (const auto value : values)
        block.append (&value, 1);
    return block;
}

/** The request's action block as it stands in the file: its int32 count and its bytes. */
juce::MemoryBlock actionBlockOf (const juce::File& request)
{
    // The file starts with an int32 count and the name's bytes, then an int32 count and the
    // action's bytes. With a 12-byte name the action block starts at offset 16, and a count of 7
    // gives 11 bytes back.
    const auto bytes = fileBytes (request);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    juce::int32 nameCount = 0, actionCount = 0;
    std::memcpy (&nameCount, data, 4);
    std::memcpy (&actionCount, data + 4 + nameCount, 4);
    return juce::MemoryBlock (data + 4 + nameCount, 4 + (size_t) actionCount);
}

// Expects an empty list of handle complaints and every descriptor reader and writer closed; the
// message shows the complaints if there are some.
void expectNoHandleFaults (const PluginRun& run, int runIndex = 0)
{
    EXPECT_EQ (run.run (runIndex)["handles"].size(), 0) << juce::JSON::toString (run.run (runIndex)["handles"]);
    EXPECT_EQ ((int) run.run (runIndex)["unclosedReaders"], 0);
    EXPECT_EQ ((int) run.run (runIndex)["unclosedWriters"], 0);
}

// Joins the host's error output with its whole JSON record, so a failed check shows both.
juce::String describe (const PluginRun& run) { return run.errors + "\n" + juce::JSON::toString (run.record); }
} // namespace

//==============================================================================
TEST (PluginsMainHost, TheRequestCarriesEveryLayoutFieldByFieldAndTheCodecParsesItToTheHostsDocument)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (37, 23, true));
    const auto maskFile = stage.writeImage ("mask.png", makeTestPicture (37, 23));
    const auto iccFile = stage.work.getChildFile ("profile.icc");
    juce::MemoryBlock icc;
    // Only the low byte of i is stored: 0 to 255, then 0 to 43. At 300 bytes, a profile length
    // kept in a single byte could not pass.
    for (int i = 0; i < 300; ++i)
        icc.append (&i, 1);
    iccFile.replaceWithData (icc.getData(), icc.getSize());

    struct Case
    {
        Layout layout;
        bool maskAndProfile;
    };
    // One case has a mask and a profile; the others show that both blocks stay empty when the host
    // offers neither.
    for (const auto& c : { Case { grey8, false }, Case { rgb8, false }, Case { rgba8, true }, Case { grey16, false },
                           Case { rgb16, false } })
    {
        SCOPED_TRACE (c.layout.mode);
        juce::StringArray arguments { "--mode", c.layout.mode, "--in-padding", "3" };
        if (c.maskAndProfile)
            arguments.addArray (
                { "--mask", maskFile.getFullPathName(), "--mask-padding", "2", "--icc", iccFile.getFullPathName() });

        // The program quits without a result: the host's document stays the reference.
        const auto run = stage.run (picture, arguments, "quit");
        EXPECT_EQ (run.result ("start"), 0) << describe (run);
        EXPECT_EQ (run.result ("continue"), kFilterErrUserCanceled);
        EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray());

        const auto requests = run.kept ("request");
        ASSERT_EQ (requests.size(), 1) << describe (run);
        EXPECT_EQ (fileBytes (requests[0]).getSize() > 16, true);
        // Four bytes of count and twelve of name. The count includes the closing zero, which the
        // parsed name below no longer has.
        const juce::MemoryBlock nameBlock (fileBytes (requests[0]).getData(), 16);
        EXPECT_EQ (nameBlock, bytesOf ({ 12, 0, 0, 0, 'T', 'e', 's', 's', 'a', 'l', 'y', ' ', 'P', 'r', 'o', 0 }));
        EXPECT_EQ (actionBlockOf (requests[0]), bytesOf ({ 0, 0, 0, 0 }));
        EXPECT_EQ (fileBytes (run.kept ("flag")[0]), bytesOf ({ 0x20, 0, 0, 0 }));

        const auto parsed = run.keptRequest();
        ASSERT_TRUE (parsed.request.has_value()) << parsed.error.describe();
        const auto& request = *parsed.request;
        const auto& h = request.header;
        EXPECT_EQ (request.name, "Tessaly Pro");
        // Bytes in a row without padding: 148 for rgba8 and 222 for rgb16. The header must report
        // 3 more, as asked with --in-padding.
        const auto rowLength = 37 * c.layout.planes * c.layout.bytesPerSample;
        // Planes are numbered from 0 with both ends included, so four planes give inHiPlane 3 and
        // inLoPlane 0.
        EXPECT_EQ (std::vector<int> ({ h.inHiPlane, h.inLoPlane, h.left, h.top, h.right, h.bottom, h.imageMode,
                                       h.inRowBytes, h.haveMask }),
                   std::vector<int> ({ c.layout.planes - 1, 0, 0, 0, 37, 23, c.layout.imageMode, rowLength + 3,
                                       c.maskAndProfile ? 1 : 0 }));
        EXPECT_TRUE (requestRowsMatch (request, run.rawDocument(), rowLength));

        if (c.maskAndProfile)
        {
            EXPECT_EQ (std::vector<int> ({ h.maskLeft, h.maskTop, h.maskRight, h.maskBottom, h.maskRowBytes }),
                       std::vector<int> ({ 0, 0, 37, 23, 39 }));
            EXPECT_EQ (request.iccProfile, icc);
            // The padding of 2 is part of the mask block on every row, the last one included: 23
            // rows of 39 bytes make 897.
            ASSERT_EQ ((int) request.mask.getSize(), 23 * 39);
            // The mask is the red channel of the mask picture, row by row.
            const auto maskImage = juce::ImageFileFormat::loadFrom (maskFile);
            // Samples rows 0, 11 and 22 and columns 0, 9, 18, 27 and 36, so the first and last of
            // each are covered.
            for (int y = 0; y < 23; y += 11)
                for (int x = 0; x < 37; x += 9)
                    EXPECT_EQ (static_cast<const juce::uint8*> (request.mask.getData())[y * 39 + x],
                               maskImage.getPixelAt (x, y).getRed());
        }
        else
        {
            EXPECT_EQ (request.iccProfile.getSize(), 0u);
            EXPECT_EQ (request.mask.getSize(), 0u);
        }
        // Requests kept by the fake editor add up over runs. Emptying the folder lets the next
        // case expect exactly one.
        stage.prefix.records.deleteRecursively();
        stage.prefix.records.createDirectory();
    }
}

TEST (PluginsMainHost, ApplyReturnsTheProgramsPixelsIntoTheHostWithEqualOrDifferentRowLengths)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (1200, 800));

    // Equal padding gives rows of 3605 bytes both ways. The second pair gives 3607 in and 3602
    // out, so one row length used for both directions would shift the picture.
    for (const auto& padding : { std::pair<int, int> { 5, 5 }, std::pair<int, int> { 7, 2 } })
    {
        SCOPED_TRACE (juce::String (padding.first) + " / " + juce::String (padding.second));
        // A watch can only be placed on a folder that exists, so it is made before the plug-in
        // would make it.
        exchangeFolder().createDirectory();
        ::chmod (exchangeFolder().getFullPathName().toRawUTF8(), 0700);

        // Watches the folder from outside: the request must be whole before the flag appears.
        const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        ASSERT_GE (
            ::inotify_add_watch (watch, exchangeFolder().getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_CREATE), 0);

        const auto run = stage.run (picture, { "--mode", "rgb8", "--in-padding", juce::String (padding.first),
                                               "--out-padding", juce::String (padding.second) });
        EXPECT_EQ (run.status, 0) << describe (run);
        for (const auto* call : { "about", "parameters", "prepare", "start", "continue", "finish" })
            EXPECT_EQ (run.result (call), 0) << call;
        EXPECT_TRUE ((bool) run.run()["clean"]) << describe (run);

        const auto request = run.keptRequest();
        ASSERT_TRUE (request.request.has_value()) << request.error.describe();
        EXPECT_EQ (request.request->header.inRowBytes, 1200 * 3 + padding.first);
        // The expected picture comes from the request itself, so this checks the way back on its
        // own, free of both paddings.
        EXPECT_TRUE (run.rawDocument() == inverted (tightRowsOf (*request.request), 1));
        EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray());

        std::vector<std::pair<juce::uint32, juce::String>> events;
        alignas (inotify_event) char buffer[64 * 1024];
        // One read can return several events of different lengths. Each is a fixed header followed
        // by len bytes of name, so the step to the next has to add both.
        for (ssize_t got; (got = ::read (watch, buffer, sizeof (buffer))) > 0;)
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (at);
                events.emplace_back (event->mask, event->len > 0 ? juce::String (event->name) : juce::String());
                at += sizeof (inotify_event) + event->len;
            }
        ::close (watch);

        // Gives the position of the first event with that bit and name, or -1. The mask is tested
        // bit by bit because one event may carry several.
        auto first = [&] (juce::uint32 mask, const char* name)
        {
            for (size_t i = 0; i < events.size(); ++i)
                if ((events[i].first & mask) != 0 && events[i].second == name)
                    return (int) i;
            return -1;
        };
        const auto requestClosed = first (IN_CLOSE_WRITE, ".KorvaImg.dat");
        const auto flagCreated = first (IN_CREATE, ".KorvaFlag.dat");
        EXPECT_GE (requestClosed, 0);
        // The request's first close must come before the flag's creation, as whoever sees the flag
        // may read the request at once. A flag that never appeared is -1 and fails here too.
        EXPECT_GT (flagCreated, requestClosed);
        stage.prefix.records.deleteRecursively();
        stage.prefix.records.createDirectory();
    }
}

TEST (PluginsMainHost, TheGlobalsHandleIsMadeOnceAndReusedAndAFailingNewProcGivesMemFull)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (16, 9));

    // Both runs share one host process and one data slot, so the second must find and use the
    // handle the first one made.
    const auto two = stage.run (picture, { "--runs", "2" });
    EXPECT_EQ (two.status, 0) << describe (two);
    const int handle = two.run (0)["dataSlotHandle"];
    EXPECT_NE (handle, 0);
    EXPECT_EQ ((int) two.run (1)["dataSlotHandle"], handle);
    EXPECT_EQ (two.kept ("request").size(), 2);
    expectNoHandleFaults (two, 0);
    expectNoHandleFaults (two, 1);

    // Makes the first handle allocation fail. Parameters has to report it and leave the slot at
    // zero.
    const auto failing = stage.run (picture, { "--fail-new", "1" });
    EXPECT_EQ (failing.result ("parameters"), kFilterErrMemFull) << describe (failing);
    EXPECT_EQ (failing.result ("start"), -99999);
    EXPECT_EQ ((int) failing.run()["dataSlotHandle"], 0);
}

TEST (PluginsMainHost, ARefusedFetchIsRetriedWithThreePlanesAndASecondRefusalGivesTheHostsCode)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (20, 10, true));

    // The document has four planes but the host hands out at most three, so the first fetch is
    // refused and the second succeeds. The request then describes planes 0 to 2 with rows of 20 *
    // 3 = 60 bytes.
    const auto retried = stage.run (picture, { "--mode", "rgba8", "--refuse-planes-above", "3" }, "quit");
    EXPECT_EQ (retried.result ("start"), 0) << describe (retried);
    const auto request = retried.keptRequest();
    ASSERT_TRUE (request.request.has_value()) << request.error.describe();
    EXPECT_EQ (request.request->header.inHiPlane, 2);
    EXPECT_EQ (request.request->header.inRowBytes, 20 * 3);

    // With a limit of 0 the three-plane retry is refused as well, and the host's own code, -25,
    // must come back unchanged.
    const auto refused =
        stage.run (picture, { "--mode", "rgba8", "--refuse-planes-above", "0", "--refuse-code", "-25" }, "quit");
    EXPECT_EQ (refused.result ("start"), -25) << describe (refused);
    EXPECT_EQ (refused.kept ("request").size(), 1); // only the first run's
    EXPECT_EQ (refused.leftInExchangeFolder(), juce::StringArray());
}

TEST (PluginsMainHost, MissingProceduresAndUnreadableModesStopTheStartWithNothingWritten)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (8, 8));

    struct Case
    {
        juce::StringArray arguments;
        int code;
    };
    // A missing procedure counts as a cancel, while an image mode the plug-in can't read has an
    // error code of its own.
    for (const auto& c :
         { Case { { "--no-advance" }, kFilterErrUserCanceled }, Case { { "--no-display" }, kFilterErrUserCanceled },
           Case { { "--no-abort" }, kFilterErrUserCanceled },
           Case { { "--image-mode", "2" }, kFilterErrUnsupportedMode } })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = stage.run (picture, c.arguments);
        EXPECT_EQ (run.result ("start"), c.code) << describe (run);
        EXPECT_EQ (run.result ("continue"), -99999);
        EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray());
        // No record from the fake editor means the program was never started.
        EXPECT_TRUE (stage.prefix.readRecords().isEmpty());
        // The plug-in asked nothing of the host, or only the one advance before the fetch.
        EXPECT_LE (run.run()["advanceState"].size(), 0);
    }
}

TEST (PluginsMainHost, FolderAndWriteFailuresReportTheirCodesAndLeaveNoRequest)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (64, 64));

    // A data folder that is a file: the exchange folder cannot be made.
    const auto blocker = stage.work.getChildFile ("not-a-folder");
    // Folders can't be created below a regular file, so making the exchange folder fails whatever
    // the user's rights are.
    blocker.replaceWithText ("x");
    const auto unmade =
        stage.run (picture, {}, "apply", { { "XDG_DATA_HOME", blocker.getFullPathName().toStdString() } });
    EXPECT_EQ (unmade.result ("start"), kFilterErrOpen) << describe (unmade);

    // An exchange folder that is a link is not followed.
    const auto elsewhere = stage.work.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The parent must exist for the link to be made, while the exchange folder itself must not.
    // The run above used another data folder and left none here.
    exchangeFolder().getParentDirectory().createDirectory();
    // The final slash is trimmed because the link has to be made under the folder's own name; a
    // path ending in a slash would ask for a directory.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(),
                          exchangeFolder().getFullPathName().trimCharactersAtEnd ("/").toRawUTF8()),
               0);
    const auto linked = stage.run (picture, {});
    EXPECT_EQ (linked.result ("start"), kFilterErrOpen) << describe (linked);
    // The exchange names start with a dot, which the first search leaves out, so hidden files are
    // counted separately. Nothing may have been written through the link.
    EXPECT_EQ (
        elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
            elsewhere.findChildFiles (juce::File::findFiles, false, ".*").size(),
        0);
    ::unlink (exchangeFolder().getFullPathName().trimCharactersAtEnd ("/").toRawUTF8());

    // A full disk in the host process: the write fails part-way and the half request goes.
    const auto limited = stage.run (picture, { "--file-size-limit", "4096" });
    EXPECT_EQ (limited.result ("start"), kFilterErrWrite) << describe (limited);
    EXPECT_EQ (limited.leftInExchangeFolder(), juce::StringArray());
    EXPECT_TRUE (limited.errors.contains ("Tessaly Pro plug-in: the request file")) << limited.errors;

    // The program quits without a result: the run counts as cancelled and the files go.
    const auto quit = stage.run (picture, {}, "quit");
    EXPECT_EQ (quit.result ("start"), 0) << describe (quit);
    EXPECT_EQ (quit.result ("continue"), kFilterErrUserCanceled);
    EXPECT_EQ (quit.result ("finish"), 0);
    EXPECT_EQ (quit.leftInExchangeFolder(), juce::StringArray());
    // One record over the whole test: the three failed starts never launched the program.
    EXPECT_EQ (stage.prefix.readRecords().size(), 1);
}

TEST (PluginsMainHost, AProgramStillRunningAtFinishIsStoppedAndReapedThoughItIgnoresTheTerm)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (32, 32));

    // The result is written but the program stays: the host gives up on continue and finishes.
    const auto run = stage.run (picture, { "--continue-limit", "1" }, "apply-ignore-term");
    const auto records = stage.prefix.readRecords();
    ASSERT_EQ (records.size(), 1) << describe (run);
    const auto pid = (pid_t) (int) records[0]["pid"];
    // Signal 0 sends nothing and only asks whether the process exists. An unreaped child would
    // still answer. The pid > 0 test matters because zero and negative values address whole groups
    // of processes.
    const bool stillThere = pid > 0 && ::kill (pid, 0) == 0;
    // Stops a leftover process before the checks, so a failing test doesn't leave it running.
    if (stillThere)
        ::kill (pid, SIGKILL);

    EXPECT_TRUE ((bool) run.run()["timedOut"]) << describe (run);
    EXPECT_EQ (run.result ("finish"), 0) << describe (run);
    EXPECT_FALSE (stillThere) << "the program outlived the host's finish";

    // The SIGTERM's grace time passed before the SIGKILL, and finish waited no longer than that allows.
    double finishMs = -1;
    if (const auto* calls = run.run()["calls"].getArray())
        for (const auto& call : *calls)
            if (call["name"].toString() == "finish")
                finishMs = (double) call["ms"];
    // Allows 200 ms below the kill delay for timing differences and three seconds above it for the
    // kill, the reaping and a slow machine.
    EXPECT_GE (finishMs, SpawnedProgram::killDelaySeconds * 1000.0 - 200.0);
    EXPECT_LT (finishMs, SpawnedProgram::killDelaySeconds * 1000.0 + 3000.0);
}

TEST (PluginsMainHost, BadResultFilesLeaveTheHostsImageUntouchedWithAWriteError)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (30, 20));
    // With "quit" nothing is applied, so this run supplies the untouched document to compare with.
    // Its 30 * 20 * 3 = 1800 bytes show that the 4 bytes of row padding are not in it.
    const auto reference = stage.run (picture, { "--in-padding", "4" }, "quit");
    const auto original = reference.rawDocument();
    ASSERT_EQ ((int) original.getSize(), 30 * 20 * 3);

    for (const auto* scenario : { "result-short", "result-long", "result-negative", "result-huge", "result-missing" })
    {
        SCOPED_TRACE (scenario);
        const auto run = stage.run (picture, { "--in-padding", "4" }, scenario);
        EXPECT_EQ (run.status, 1) << describe (run); // the host says the filter failed; it did not crash
        EXPECT_EQ (run.result ("start"), 0);
        // The bad file is noticed only when the result is read, so start succeeds and continue
        // reports the error.
        EXPECT_EQ (run.result ("continue"), kFilterErrWrite);
        EXPECT_TRUE (run.rawDocument() == original);
        EXPECT_TRUE (run.errors.contains ("Tessaly Pro plug-in: the host's image is left as it was")) << run.errors;
        EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray());
        // An empty value means the host was given no descriptor, so a failed run leaves no
        // settings recorded.
        EXPECT_EQ (run.run()["descriptorWritten"], juce::var());
    }
}

TEST (PluginsMainHost, RecordedSettingsAreSentOnPlaybackAndLeftAloneInteractively)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (12, 7));
    const auto actionFile = exchangeFolder().getChildFile (".KorvaActionData.dat");

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::MemoryBlock actionBlock;
        juce::String actionFileAfter;
    };
    // The count includes the closing zero: "look A" is sent as 7, and playback without text as 1
    // with a lone zero. A count of 0 means no action at all, as in the interactive run. Playback
    // replaces the action file, even with nothing, while the last two cases leave it alone.
    const Case cases[] = {
        { "playback with text",
          { "--playback", "look A" },
          bytesOf ({ 7, 0, 0, 0, 'l', 'o', 'o', 'k', ' ', 'A', 0 }),
          "look A" },
        { "playback without text", { "--play-info", "0" }, bytesOf ({ 1, 0, 0, 0, 0 }), "" },
        { "interactive", { "--playback", "look A", "--play-info", "1" }, bytesOf ({ 0, 0, 0, 0 }), "kept" },
        { "incomplete descriptor tables",
          { "--playback", "look A", "--descriptor-procs", "incomplete" },
          bytesOf ({ 0, 0, 0, 0 }),
          "kept" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        exchangeFolder().createDirectory();
        ::chmod (exchangeFolder().getFullPathName().toRawUTF8(), 0700);
        // Known text put there beforehand separates a file left alone from one that was rewritten
        // or emptied.
        actionFile.replaceWithText ("kept");

        const auto run = stage.run (picture, c.arguments, "quit");
        EXPECT_EQ (run.result ("start"), 0) << describe (run);
        const auto requests = run.kept ("request");
        ASSERT_EQ (requests.size(), 1);
        EXPECT_EQ (actionBlockOf (requests[0]), c.actionBlock);
        EXPECT_EQ (actionFile.loadFileAsString(), c.actionFileAfter);
        // The request and flag are removed after the run, but the action file stays in the folder.
        EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray (".KorvaActionData.dat"));
        expectNoHandleFaults (run);
        stage.prefix.records.deleteRecursively();
        stage.prefix.records.createDirectory();
    }
}

TEST (PluginsMainHost, TheReturnedActionIsRecordedUnderOneKeyAndSentBackAtTheNextPlayback)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (12, 7));
    const juce::String action = "<actionData>seed 7</actionData>";

    // Both runs are playbacks in one host. The first has no recorded text and gets the action back
    // from the program; the second must be handed what the first one recorded.
    const auto run = stage.run (picture, { "--runs", "2", "--play-info", "0" }, "apply",
                                { { "TESSALY_FAKE_EDITOR_ACTION", action.toStdString() } });
    EXPECT_EQ (run.status, 0) << describe (run);

    const auto first = run.run (0);
    ASSERT_TRUE (first["descriptorWritten"].isObject()) << describe (run);
    // Counts the keys, so an extra entry in the descriptor fails even when "aeSA" is right.
    EXPECT_EQ (first["descriptorWritten"].getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (first["descriptorWritten"]["aeSA"].toString(), action);
    EXPECT_EQ ((int) first["recordInfo"], kFilterRecordDialogOptional);
    EXPECT_EQ (run.run (1)["descriptorSent"]["aeSA"].toString(), action);

    // The second request, index 1, has to carry the recorded text on to the program, which closes
    // the circle.
    const auto second = run.keptRequest (1);
    ASSERT_TRUE (second.request.has_value()) << second.error.describe();
    EXPECT_EQ (second.request->actionText, action);
    EXPECT_EQ (exchangeFolder().getChildFile (".KorvaActionData.dat").loadFileAsString(), action);
    expectNoHandleFaults (run, 0);
    expectNoHandleFaults (run, 1);
}

TEST (PluginsMainHost, ASecondRunWhileOneHoldsTheSessionGetsAnAlertAndWritesNothing)
{
    PluginStage stage;
    const auto picture = stage.writeImage ("in.png", makeTestPicture (8, 8));
    const auto lockPath =
        juce::File (juce::String::fromUTF8 (std::getenv ("XDG_RUNTIME_DIR"))).getChildFile ("tessaly-pro-plugin.lock");
    // Close-on-exec keeps the descriptor out of the host process. If the host inherited it,
    // closing it here would not release the lock while the host still ran.
    const int held = ::open (lockPath.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    // A flock belongs to the open file, so the host's own open of the same path conflicts with it.
    // Without waiting, a lock already held elsewhere fails the test at once.
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    const auto run = stage.run (picture, { "--answer-alerts", "OK" });
    ::close (held);

    EXPECT_EQ (run.result ("start"), kFilterErrUserCanceled) << describe (run);
    const auto alerts = run.run()["alerts"];
    ASSERT_EQ (alerts.size(), 1) << describe (run);
    EXPECT_EQ (alerts[0]["informativeText"].toString(), "Another Tessaly Pro plugin session is running.");
    EXPECT_EQ (run.leftInExchangeFolder(), juce::StringArray());
    // The refused run must not have started the program either.
    EXPECT_TRUE (stage.prefix.readRecords().isEmpty());

    // Released, the next run goes through.
    const auto after = stage.run (picture, {});
    EXPECT_EQ (after.status, 0) << describe (after);
}

TEST (PluginsMainHost, TheBundleExportsExactlyTheEntryTheHelpersAndTheTestEntry)
{
    juce::ChildProcess nm;
    // Lists the dynamic symbols the bundle itself defines. The posix format puts the name first on
    // each line, which the cut at the first space relies on.
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", "--format=posix", TESSALY_PRO_PLUGIN }));
    const auto output = nm.readAllProcessOutput();
    EXPECT_EQ (nm.getExitCode(), 0u) << output;

    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        names.add (line.upToFirstOccurrenceOf (" ", false, false));
    names.sort (false);

    // Both lists are sorted so that order doesn't matter. Comparing them whole catches an extra
    // export as well as a missing one.
    auto expected = juce::StringArray::fromTokens (TESSALY_PRO_PLUGIN_EXPORTS, " ", "");
    expected.sort (false);
    EXPECT_EQ (names, expected);

    // Two levels above the library is the folder that holds Info.plist, and its parent is the
    // bundle. The plist must name the library file for a host to find it.
    const auto bundle = juce::File (TESSALY_PRO_PLUGIN).getParentDirectory().getParentDirectory();
    EXPECT_EQ (bundle.getParentDirectory().getFileName(), "TessalyProPlugin.plugin");
    EXPECT_TRUE (
        bundle.getChildFile ("Info.plist").loadFileAsString().contains ("<string>TessalyProPlugin.so</string>"));
}
