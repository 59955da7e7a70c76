// The filter host driving the sample filter for real: tessaly-filter-host as a child process, a real
// .so through dlopen, real PNG files.

#include "FilterHostTestSupport.h"

#include <cstring>

using namespace tessaly::test;
using tessaly::filterhost::HostDocument;
using tessaly::filterhost::PngPixels;

namespace
{
/** The sample's answer: colour samples inverted inside the rectangle where the mask selects. */
std::vector<uint8_t> invertedReference (HostDocument document, Rect area, bool useMask)
{
    // An empty rectangle means the whole document, which is what callers get by passing {}. Rect
    // is ordered top, left, bottom, right, hence height before width.
    if (area.bottom == 0)
        area = Rect { 0, 0, (int16) document.height, (int16) document.width };
    // Only colour is inverted: three planes of an RGB or RGBA document, one of a grey one. A
    // fourth plane, alpha, keeps its values.
    const int colour = document.planes >= 3 ? 3 : 1;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
        {
            // A pixel counts as selected from 128 upwards: 127 is left as it was, 128 is inverted.
            if (useMask && document.mask[(size_t) y * document.width + x] < 128)
                continue;
            // The document was passed by value, so writing through this pointer changes the local
            // copy and not the caller's picture.
            auto* px = document.pixel (x, y);
            for (int c = 0; c < colour; ++c)
            {
                if (document.bytesPerSample == 1)
                    px[c] = (uint8_t) (255 - px[c]);
                else
                {
                    // The pixels are held as bytes, so a 16-bit sample is copied out and back
                    // instead of being read through a cast pointer.
                    uint16_t v;
                    std::memcpy (&v, px + c * 2, 2);
                    // 16-bit document samples run from 0 to 32768, not 65535. So 0 becomes 32768,
                    // 32768 becomes 0 and 16384 stays the same.
                    v = (uint16_t) (32768 - v);
                    std::memcpy (px + c * 2, &v, 2);
                }
            }
        }
    return document.pixels;
}

// Reads a test photo as the PNG holds it, before any conversion to a document. A failed read is
// recorded as a test failure, but the function still returns.
PngPixels readPhoto (const char* name)
{
    PngPixels image;
    std::string error;
    EXPECT_TRUE (tessaly::filterhost::readPng (getPhoto (name).getFullPathName().toStdString(), image, error)) << error;
    return image;
}

/** A 16-bit RGB picture with values across the whole range, the extremes included. */
PngPixels gradient16 (int width, int height, int channels)
{
    PngPixels image { width, height, channels, 16, {} };
    // Neighbouring columns, rows and channels get different values, so a swapped channel or a
    // shifted row shows up. For x = 1, y = 0, c = 1 the sample is 977 + 12345 = 13322; larger sums
    // wrap at 65536. Alpha is the constant 40000.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.samples.push_back ((uint16_t) (c == 3 ? 40000 : ((x * 977 + y * 331 + c * 12345) % 65536)));
    // The first two samples of the first pixel are set to the ends of the PNG range, so that the
    // conversion to the 0 to 32768 range meets both.
    image.samples[0] = 0;
    image.samples[1] = 65535;
    return image;
}

// Writes the picture for the host to read. The file lies beside the fixtures folder, not in it:
// "mask.png" becomes "fixtures-mask.png". Using a name again means using the same path again.
juce::File writeFixture (const PngPixels& image, const juce::String& name)
{
    auto file = hostWorkFolder ("fixtures").getSiblingFile ("fixtures-" + name);
    std::string error;
    EXPECT_TRUE (tessaly::filterhost::writePng (file.getFullPathName().toStdString(), image, error)) << error;
    return file;
}

// The rectangles that the filter asked for and got in one run, in call order. Rectangles in the
// record are arrays of top, left, bottom, right.
std::vector<Rect> bandRects (const HostRun& run, int runIndex)
{
    std::vector<Rect> bands;
    for (const auto& a : *run.run (runIndex)["advanceState"].getArray())
    {
        const auto& r = a["inRect"];
        // Leaves out refused requests and calls with an empty rectangle, such as the one a filter
        // makes when it has finished; neither is a band.
        if ((int) a["result"] == 0 && (int) r[2] > (int) r[0])
            bands.push_back ({ (int16) (int) r[0], (int16) (int) r[1], (int16) (int) r[2], (int16) (int) r[3] });
    }
    return bands;
}

// Checks that the first run went through the area from top to bottom in bands of 64 rows, without
// a gap or an overlap, each as wide as the area.
void expectBandsInOrder (const HostRun& run, Rect area)
{
    const auto bands = bandRects (run, 0);
    const int rows = area.bottom - area.top;
    // Division rounded up: 267 rows give (267 + 63) / 64 = 5 bands. The ASSERT leaves only this
    // helper when it fails; the calling test goes on.
    ASSERT_EQ ((int) bands.size(), (rows + 63) / 64);
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_EQ (bands[i].top, area.top + (int) i * 64) << "band " << i;
        // The last band is cut at the bottom of the area. For rows 33 to 300 the bands start at
        // 33, 97, 161, 225 and 289, and the last one ends at 300 instead of 353.
        EXPECT_EQ (bands[i].bottom, std::min (area.top + ((int) i + 1) * 64, (int) area.bottom)) << "band " << i;
        EXPECT_EQ (bands[i].left, area.left);
        EXPECT_EQ (bands[i].right, area.right);
    }
}

// Looks up one value in the notes that the sample filter writes under smpN, a text of the form
// "name=value;name=value". The split is at the first equals sign, so a value may contain another
// one. An absent name gives "<missing>", which tells it apart from an empty value.
juce::String notesValue (const HostRun& run, int runIndex, const juce::String& name)
{
    for (const auto& item : juce::StringArray::fromTokens (run.written (runIndex, "smpN"), ";", ""))
        if (item.upToFirstOccurrenceOf ("=", false, false) == name)
            return item.fromFirstOccurrenceOf ("=", false, false);
    return "<missing>";
}
} // namespace

//==============================================================================
struct InversionCase
{
    // Also goes into the names of the fixture file and the work folder, so it must be unique among
    // the cases.
    const char* name;
    // Given to the host as --mode and to documentFor for the reference, so both sides convert the
    // picture in the same way.
    const char* layout;
    // Extra bytes after each row of the input and output buffers.
    int inPadding, outPadding;
    // A function, so that a picture is read or made only when its case runs.
    std::function<PngPixels()> image;
};

TEST (FilterHostInversion, InvertsEveryLayoutWithPaddedRowsExactly)
{
    // Input and output padding differ in each case, so a filter that used one row distance for
    // both buffers would give wrong pixels. The heights of the 16-bit pictures, 130 and 65, are
    // not multiples of 64 and leave short last bands of 2 rows and 1 row.
    const InversionCase cases[] = {
        { "rgb8", "rgb8", 3, 7, [] { return readPhoto ("coffee.png"); } },
        { "grey8", "grey8", 0, 5, [] { return readPhoto ("chelsea.png"); } }, // odd width
        { "rgba8", "rgba8", 1, 2, [] { return readPhoto ("chicky_512.png"); } },
        { "rgb16", "rgb16", 3, 7, [] { return gradient16 (301, 130, 3); } },
        { "rgba16", "rgba16", 6, 0, [] { return gradient16 (97, 65, 4); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = c.image();
        const auto input = writeFixture (image, juce::String (c.name) + ".png");
        const auto run =
            runSampleHost (juce::String ("invert-") + c.name,
                           { "--image", input.getFullPathName().toStdString(), "--mode", c.layout, "--in-padding",
                             std::to_string (c.inPadding), "--out-padding", std::to_string (c.outPadding) });
        // An ASSERT, because what follows reads the record and the raw output of a completed run.
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The reference starts from the picture in memory, while the host reads the file written
        // from it. The comparison therefore covers the PNG round trip and the layout conversion as
        // well as the filter.
        const auto document = documentFor (image, c.layout);
        EXPECT_TRUE (readRaw (run.rawOut) == invertedReference (document, {}, false));
        EXPECT_TRUE ((bool) run.run (0)["clean"]);
        // The 16-bit fixtures contain 65535, so this holds only if the host scaled the samples
        // down to its own range.
        if (document.bytesPerSample == 2)
        {
            EXPECT_LE ((int) run.record["document"]["maxSample"], 32768);
        }

        // The rows the filter saw were as far apart as the host said.
        const int samples = document.planes * document.bytesPerSample;
        for (const auto& a : *run.run (0)["advanceState"].getArray())
        {
            // Right minus left. A call with an empty rectangle has no columns, and its row
            // distance is not checked.
            const int columns = (int) a["inRect"][3] - (int) a["inRect"][1];
            if (columns > 0)
            {
                // For rgb16, 301 columns of 6 bytes give 1806, so the input rows are 1809 bytes
                // apart and the output rows 1813.
                EXPECT_EQ ((int) a["inRowBytes"], columns * samples + c.inPadding);
                EXPECT_EQ ((int) a["outRowBytes"], columns * samples + c.outPadding);
            }
        }
        expectBandsInOrder (run, Rect { 0, 0, (int16) image.height, (int16) image.width });
    }
}

TEST (FilterHostInversion, CoffeeInvertedForReview)
{
    // A person looks at test-output/plugin-host/sample-invert.png and the record beside it.
    const auto folder = getOutputFolder().getChildFile ("plugin-host");
    folder.createDirectory();
    const auto out = folder.getChildFile ("sample-invert.png");
    // Removes the picture of an earlier run, so that a failed run cannot leave an old one to be
    // looked at.
    out.deleteFile();
    auto run = runSampleHost ("sample-invert",
                              { "--image", getPhoto ("coffee.png").getFullPathName().toStdString(), "--out",
                                out.getFullPathName().toStdString(), "--in-padding", "3", "--out-padding", "7" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    run.rawOut.getSiblingFile ("record.json").copyFileTo (folder.getChildFile ("sample-invert.json"));

    PngPixels result;
    std::string error;
    ASSERT_TRUE (tessaly::filterhost::readPng (out.getFullPathName().toStdString(), result, error)) << error;
    const auto photo = readPhoto ("coffee.png");
    // The sizes must agree before the loop, which indexes both vectors with one counter.
    ASSERT_EQ (result.samples.size(), photo.samples.size());
    // The photo has 8-bit samples, so the inverse is taken from 255. The ASSERT stops at the first
    // wrong sample instead of reporting thousands.
    for (size_t i = 0; i < photo.samples.size(); ++i)
        ASSERT_EQ (result.samples[i], 255 - photo.samples[i]) << "sample " << i;
}

TEST (FilterHostInversion, MaskAndFilterRectangleReachTheFilter)
{
    // Mask: the left 120 columns selected, the rest not; filter rectangle away from every edge.
    auto image = readPhoto ("coffee.png");
    PngPixels mask { image.width, image.height, 1, 8, {} };
    // Columns 120 to 124 hold 127, one below the threshold, to catch a filter that takes any
    // non-zero mask value as selected. Together with the rectangle's left edge at 50, only columns
    // 50 to 119 may change.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            mask.samples.push_back (x < 120 ? 255 : (x < 125 ? 127 : 0));
    const auto maskFile = writeFixture (mask, "mask.png");
    // The same numbers as in the --filter-rect argument below, in the order top, left, bottom,
    // right. The two must be changed together.
    const Rect area { 33, 50, 300, 517 };

    const auto run = runSampleHost ("mask", { "--image", getPhoto ("coffee.png").getFullPathName().toStdString(),
                                              "--mask", maskFile.getFullPathName().toStdString(), "--filter-rect",
                                              "33,50,300,517", "--mask-padding", "5", "--out-padding", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The mask is added to the reference by hand, since documentFor is given only the picture. The
    // 16-bit sample values are narrowed to bytes, which loses nothing with 255, 127 and 0.
    auto document = documentFor (image, "rgb8");
    document.haveMask = true;
    document.mask.assign (mask.samples.begin(), mask.samples.end());
    EXPECT_TRUE (readRaw (run.rawOut) == invertedReference (document, area, true));

    expectBandsInOrder (run, area);
    // The mask must be asked for band by band with the same rows as the input. Its row distance is
    // one byte for each of the 467 columns plus 5 of padding, 472 in all. The call with the
    // emptied rectangle is passed over.
    for (const auto& a : *run.run (0)["advanceState"].getArray())
        if ((int) a["inRect"][2] > 0)
        {
            EXPECT_EQ (a["maskRect"][0], a["inRect"][0]);
            EXPECT_EQ (a["maskRect"][2], a["inRect"][2]);
            EXPECT_EQ ((int) a["maskRowBytes"], area.right - area.left + 5);
        }
    EXPECT_EQ (notesValue (run, 0, "mask"), "1");
    EXPECT_EQ (notesValue (run, 0, "filter"), "33,50,300,517");
    // One display call per band: 267 rows give 5.
    EXPECT_EQ (notesValue (run, 0, "displayed"), juce::String ((area.bottom - area.top + 63) / 64));
}

//==============================================================================
TEST (FilterHostDescriptor, PlaybackTextReachesTheFilterAndTheWrittenTextComesBackNextRun)
{
    // Holds a space, an equals sign, double quotes and a two-byte UTF-8 character, which must come
    // through the command line, the descriptor and the JSON record unchanged.
    const std::string text = "tiles=12 caf\xc3\xa9 \"quoted\"";
    const auto run = runSampleHost ("descriptor", { "--image", getPhoto ("coffee.png").getFullPathName().toStdString(),
                                                    "--playback", text, "--runs", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The bytes are UTF-8 and must be decoded as such, or the comparisons below would fail on the
    // accented letter.
    const auto sent = juce::String::fromUTF8 (text.c_str());

    EXPECT_EQ ((int) run.run (0)["playInfo"], kFilterPlaySilent);
    // Follows the text both ways: descriptorSent is what the host handed over, smpR is what the
    // filter says it read, and aeSA is what the filter wrote for the next playback.
    EXPECT_EQ (run.run (0)["descriptorSent"]["aeSA"].toString(), sent);
    EXPECT_EQ (run.written (0, "smpR"), sent);
    EXPECT_EQ (run.written (0, "aeSA"), "sample run 1");
    EXPECT_EQ ((int) run.run (0)["recordInfo"], kFilterRecordDialogOptional);

    // The second run of the same host process plays back what the first one recorded, and the plug-in's
    // globals handle in the data slot survived.
    EXPECT_EQ (run.run (1)["descriptorSent"]["aeSA"].toString(), "sample run 1");
    EXPECT_EQ (run.written (1, "smpR"), "sample run 1");
    EXPECT_EQ (run.written (1, "aeSA"), "sample run 2");
    // The first handle must not be 0; otherwise two runs without a handle would pass the equality
    // on the next line.
    EXPECT_NE ((int) run.run (0)["dataSlotHandle"], 0);
    EXPECT_EQ (run.run (1)["dataSlotHandle"], run.run (0)["dataSlotHandle"]);
    // The array lists handle faults, not live handles, so a correct run leaves it empty.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (run.run (i)["handles"].size(), 0) << juce::JSON::toString (run.run (i)["handles"]);

    // Inverted twice: the photo again.
    const auto photo = documentFor (readPhoto ("coffee.png"), "rgb8");
    // Inverting twice restores each sample: 200 becomes 55, then 200 again. This also shows that
    // the second run started from the first run's result and not from the file.
    EXPECT_TRUE (readRaw (run.rawOut) == photo.pixels);
}

TEST (FilterHostDescriptor, WithoutPlaybackTheDialogIsAskedForAndNothingIsSent)
{
    const auto run =
        runSampleHost ("interactive", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ ((int) run.run (0)["playInfo"], kFilterPlayDisplayDialog);
    EXPECT_TRUE (run.run (0)["descriptorSent"].isVoid());
    // An empty string here means that the filter found no text to play back.
    EXPECT_EQ (run.written (0, "smpR"), "");
    // The about call acquired the host's suite and gave it back.
    EXPECT_EQ ((int) run.run (0)["suites"]["acquired"], 1);
    EXPECT_EQ ((int) run.run (0)["suites"]["released"], 1);
}

//==============================================================================
TEST (FilterHostHandles, RegistryReportsMisuseByHandleAndCall)
{
    // The playback text doubles as a command to the sample filter: "leak" and "double-dispose"
    // make it misuse a handle, and the other text leaves it well behaved.
    struct Case
    {
        const char* playback;
        const char* kind; // nullptr: nothing to report
        int exitCode;
    };
    const Case cases[] = { { "clean run", nullptr, 0 },
                           { "leak", "leak", 1 },
                           { "double-dispose", "doubleDispose", 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.playback);
        const auto run =
            runSampleHost ("handles", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(),
                                        "--playback", c.playback });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        const auto& faults = run.run (0)["handles"];
        if (c.kind == nullptr)
        {
            EXPECT_EQ (faults.size(), 0) << juce::JSON::toString (faults);
            // The checks below index the first fault, which a correct run does not have.
            continue;
        }
        // Exactly one fault: a single misuse must not be reported twice, and the lines below need
        // the element to exist.
        ASSERT_EQ (faults.size(), 1) << juce::JSON::toString (faults);
        EXPECT_EQ (faults[0]["kind"].toString(), c.kind);
        EXPECT_GT ((int) faults[0]["handle"], 0);
        EXPECT_EQ (faults[0]["madeBy"].toString(), "newProc");
        EXPECT_EQ (faults[0]["madeIn"].toString(), "start");
        // The call in which the fault was noticed. A leak can be known only once the run is over,
        // a double dispose at once, within the start call that makes it.
        EXPECT_TRUE (
            faults[0]["call"].toString().startsWith (std::strcmp (c.kind, "leak") == 0 ? "end of run" : "start"));
    }
}

TEST (FilterHostHandles, FailingNewProcGivesTheFiltersMemoryError)
{
    const auto run = runSampleHost (
        "fail-new", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(), "--fail-new", "1" });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    // The filter allocates as early as its parameters call, so the error appears there, before any
    // pixels are asked for.
    EXPECT_EQ ((int) run.callResult (0, "parameters"), kFilterErrMemFull);
    EXPECT_TRUE (run.callResult (0, "start").isVoid()); // the run stopped there
    // The raw output is still written after a failed run, and it must hold the untouched photo.
    EXPECT_EQ (readRaw (run.rawOut), documentFor (readPhoto ("chelsea.png"), "rgb8").pixels);
}

//==============================================================================
TEST (FilterHostRefusals, RefusedPlanesAndMissingProceduresAreSeenByTheFilter)
{
    const auto photo = getPhoto ("chicky_512.png").getFullPathName().toStdString();

    // A host that refuses more than three planes: the filter asks again for the colour planes only,
    // so alpha is never handed out and stays as it was.
    const auto refusing = runSampleHost ("refuse-planes", { "--image", photo, "--mode", "rgba8",
                                                            "--refuse-planes-above", "3", "--refuse-code", "-108" });
    ASSERT_EQ (refusing.exitCode, 0) << refusing.output;
    // The first request is for all four planes and gets the refusal code; the second is for planes
    // 0 to 2 and succeeds. Both are in the record, since it keeps refused calls too.
    const auto& first = refusing.run (0)["advanceState"][0];
    const auto& second = refusing.run (0)["advanceState"][1];
    EXPECT_EQ ((int) first["result"], -108);
    EXPECT_EQ ((int) first["planes"], 4);
    EXPECT_EQ ((int) second["result"], 0);
    EXPECT_EQ ((int) second["inPlanes"][1], 2);
    EXPECT_EQ (notesValue (refusing, 0, "refused"), "-108");
    auto document = documentFor (readPhoto ("chicky_512.png"), "rgba8");
    // The reference leaves the fourth plane alone, so equality also proves that alpha did not
    // change.
    EXPECT_TRUE (readRaw (refusing.rawOut) == invertedReference (document, {}, false));

    // No displayPixels: the filter cancels before it asks for anything.
    const auto blind = runSampleHost ("no-display", { "--image", photo, "--no-display" });
    EXPECT_EQ (blind.exitCode, 1);
    EXPECT_EQ ((int) blind.callResult (0, "start"), kFilterErrUserCanceled);
    EXPECT_EQ (blind.run (0)["advanceState"].size(), 0);
    // Void means that the call was not made: a filter that fails in start gets no finish call.
    // Compare the abort test below, where the failure comes in continue and finish does follow.
    EXPECT_TRUE (blind.callResult (0, "finish").isVoid());
}

TEST (FilterHostRefusals, MismatchedRecordIsRefusedBeforeTheFilterReadsIt)
{
    const auto run =
        runSampleHost ("struct-size", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(),
                                        "--struct-size", std::to_string (sizeof (FilterRecord) - 4) });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ ((int) run.callResult (0, "about"), 0); // the about record is of the right size
    // The refusal comes in the parameters call, the first one that gets the altered record.
    EXPECT_EQ ((int) run.callResult (0, "parameters"), kFilterErrRecordMismatch);
    // It asked for no handle and no pixels: nothing of the record was used.
    EXPECT_EQ ((int) run.run (0)["dataSlotHandle"], 0);
    EXPECT_EQ (run.run (0)["advanceState"].size(), 0);
}

TEST (FilterHostRefusals, UnsupportedImageModeIsRefused)
{
    const auto run = runSampleHost (
        "mode", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(), "--image-mode", "4" });
    EXPECT_EQ (run.exitCode, 1);
    // The mode is refused in start, after the parameters call and before the first request for
    // pixels, so advanceState stays empty.
    EXPECT_EQ ((int) run.callResult (0, "start"), kFilterErrUnsupportedMode);
    EXPECT_EQ (run.run (0)["advanceState"].size(), 0);
}

TEST (FilterHostDescriptor, ProfileAndSignatureReachTheFilterAndTheFolderIsListed)
{
    const auto work = hostWorkFolder ("profile");
    juce::MemoryBlock profile;
    uint32_t sum = 0;
    // Makes a profile of bytes 3, 10, 17 and so on, wrapping at 256, and adds them up on the way.
    // The content need not be a real profile: the filter only reports "length:sum", so a lost, cut
    // or altered byte changes the note.
    for (int i = 0; i < 3001; ++i)
    {
        const auto byte = (uint8_t) ((i * 7 + 3) & 0xff);
        profile.append (&byte, 1);
        sum += byte;
    }
    const auto iccFile = work.getChildFile ("profile.icc");
    iccFile.replaceWithData (profile.getData(), profile.getSize());
    // The exchange folder of this environment, with one file the listing must show.
    const auto exchange = getTemporaryHome().getChildFile (".local/share/KorvaLabCommon");
    exchange.createDirectory();
    exchange.getChildFile (".KorvaActionData.dat").replaceWithText ("abc");

    const auto run =
        runSampleHost ("profile-run", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(), "--icc",
                                        iccFile.getFullPathName().toStdString(), "--sig", "AffP" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (notesValue (run, 0, "icc"), "3001:" + juce::String (sum));
    EXPECT_EQ (notesValue (run, 0, "sig"), "AffP");
    const auto& folder = run.run (0)["exchangeFolder"];
    EXPECT_EQ (folder["path"].toString(), exchange.getFullPathName());
    // Exactly one entry, so the listing must leave out things such as "." and "..", and the folder
    // must not hold files from other tests.
    ASSERT_EQ (folder["entries"].size(), 1);
    EXPECT_EQ (folder["entries"][0]["name"].toString(), ".KorvaActionData.dat");
    EXPECT_EQ ((int) folder["entries"][0]["size"], 3);
    // Removes the folder so that its file does not turn up in the listing of a later test.
    exchange.deleteRecursively();
}

//==============================================================================
TEST (FilterHostDriver, ContinueStopsAtTheCapAndAnAbortCancels)
{
    const auto photo = getPhoto ("chelsea.png").getFullPathName().toStdString();

    // A filter that never empties its rectangles is called every 10 ms until the cap, then finished.
    const auto stalled = runSampleHost ("stall", { "--image", photo, "--playback", "stall", "--continue-limit", "1" });
    EXPECT_EQ (stalled.exitCode, 1);
    EXPECT_TRUE ((bool) stalled.run (0)["timedOut"]);
    // With a limit of 1 second and a call every 10 ms, about 100 calls are expected. The lower
    // bound of 20 leaves room for a slow machine; the upper bound of 110 fails a host that calls
    // without waiting.
    int continues = 0;
    for (const auto& call : *stalled.run (0)["calls"].getArray())
        continues += call["name"].toString() == "continue" ? 1 : 0;
    EXPECT_GT (continues, 20);
    EXPECT_LT (continues, 110);
    // Reaching the limit must not skip the finish call, in which a filter gives back what it
    // holds.
    EXPECT_EQ ((int) stalled.callResult (0, "finish"), 0);

    // The user's abort at the second band: cancelled, finished, and only the first band was taken back.
    const auto aborted = runSampleHost ("abort", { "--image", photo, "--abort-from", "2" });
    EXPECT_EQ (aborted.exitCode, 1);
    EXPECT_EQ ((int) aborted.callResult (0, "continue"), kFilterErrUserCanceled);
    EXPECT_EQ ((int) aborted.callResult (0, "finish"), 0);
    auto document = documentFor (readPhoto ("chelsea.png"), "rgb8");
    // Rows 0 to 63 over the full width of 451 are inverted, and the rest is the photo as it was. A
    // second band taken back in spite of the abort would fail here.
    EXPECT_TRUE (readRaw (aborted.rawOut) == invertedReference (document, Rect { 0, 0, 64, 451 }, false));
}

TEST (FilterHostDriver, FileSizeLimitBindsThePluginsWritesOnly)
{
    const auto photo = getPhoto ("chelsea.png").getFullPathName().toStdString();
    const auto exchange = getTemporaryHome().getChildFile (".local/share/KorvaLabCommon");
    struct Case
    {
        const char* limit;
        // What the filter reports of its write: the number of bytes, or the error number made
        // negative. On Linux EFBIG is 27, hence "-27".
        const char* wrote;
    };
    // The partial write stops at the limit and the next one fails with EFBIG; the host's own output
    // (record, PNG) is written after the limit is lifted.
    for (const auto& c : { Case { nullptr, "4096" }, Case { "1000", "-27" } })
    {
        std::vector<std::string> arguments { "--image", photo, "--playback", "write-file" };
        // Without a limit the option is left out altogether, so the first case shows the normal
        // write of 4096 bytes.
        if (c.limit != nullptr)
            arguments.insert (arguments.end(), { "--file-size-limit", c.limit });
        const auto run = runSampleHost ("file-limit", arguments);
        // The failed write is only noted by the filter, so the run still ends with 0 in both
        // cases.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (notesValue (run, 0, "wrote"), c.wrote);
        // The bytes written before the limit was met stay in the file: 1000 with the limit, 4096
        // without.
        EXPECT_EQ ((int) run.run (0)["exchangeFolder"]["entries"][0]["size"], c.limit != nullptr ? 1000 : 4096);
        EXPECT_TRUE (run.out.existsAsFile());
    }
    // The folder goes away at the end so that later listings start without this file.
    exchange.deleteRecursively();
}

//==============================================================================
TEST (FilterHostGuards, WritingPastTheOutputIsReported)
{
    const auto run = runSampleHost (
        "overrun", { "--image", getPhoto ("chelsea.png").getFullPathName().toStdString(), "--playback", "overrun" });
#if defined(__SANITIZE_ADDRESS__)
    // The guard is poisoned in this build: the sanitizer stops the host at the write. With
    // abort_on_error the host dies by a signal, which the child-process exit code reports as 0, so
    // the sanitizer's own report is the evidence.
    EXPECT_TRUE (run.output.contains ("AddressSanitizer")) << run.output;
#else
    // Without the sanitizer the stray write does not stop the host. The run goes on to its record,
    // which names the buffer and the call, and the exit code is 1.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    const auto& guards = run.run (0)["guards"];
    ASSERT_EQ (guards.size(), 1) << juce::JSON::toString (guards);
    EXPECT_EQ (guards[0]["buffer"].toString(), "outData");
    EXPECT_EQ (guards[0]["call"].toString(), "continue");
    EXPECT_EQ ((int) guards[0]["firstByte"], 0);
#endif
}

//==============================================================================
TEST (FilterHostBadInput, RefusesWithOneLineAndWritesNothing)
{
    const auto work = hostWorkFolder ("bad-input");
    const auto truncated = work.getChildFile ("truncated.png");
    {
        juce::MemoryBlock bytes;
        getPhoto ("coffee.png").loadFileAsData (bytes);
        // Half of the file keeps the PNG signature at its start, so the host sees a PNG and fails
        // only where the data breaks off.
        truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    }
    const auto wide = work.getChildFile ("wide.png");
    {
        // One row of 40000 pixels with 3 channels makes the 120000 samples. The width is above
        // 32767, the largest value that the int16 fields of a Rect can hold, although the picture
        // itself is small.
        PngPixels image { 40000, 1, 3, 8, std::vector<uint16_t> (120000, 7) };
        std::string error;
        ASSERT_TRUE (tessaly::filterhost::writePng (wide.getFullPathName().toStdString(), image, error));
    }
    // A valid header of 32767 x 32767 RGBA 16-bit and an empty data chunk: refused before anything is allocated.
    const auto huge = work.getChildFile ("huge.png");
    {
        const uint8_t bytes[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0,    13,
                                  'I',  'H', 'D', 'R', 0,    0,    0x7f, 0xff, 0,    0, 0x7f, 0xff,
                                  16,   6,   0,   0,   0,    0x19, 0x62, 0xda, 0x7e, 0, 0,    0,
                                  0,    'I', 'D', 'A', 'T',  0x35, 0xaf, 0x06, 0x1e };
        // Each side just fits an int16, so only the total can be the reason for the refusal: 32767
        // x 32767 pixels of 8 bytes are about 8 GiB.
        huge.replaceWithData (bytes, sizeof (bytes));
    }
    const auto notPlugin = work.getChildFile ("not-a-plugin.so");
    notPlugin.replaceWithText ("not an ELF file\n");
    const auto coffee = getPhoto ("coffee.png").getFullPathName().toStdString();

    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // The code tells the two kinds of failure apart: 2 for a plug-in that cannot be used, 3
        // for a picture that cannot be read.
        int exitCode;
        const char* named; // what the line must name
    };
    const Case cases[] = {
        { "missing plug-in",
          { "--plugin", work.getChildFile ("none.so").getFullPathName().toStdString(), "--image", coffee },
          2,
          "none.so" },
        { "not a shared object",
          { "--plugin", notPlugin.getFullPathName().toStdString(), "--image", coffee },
          2,
          "not-a-plugin.so" },
        { "no PluginMain", { "--plugin", TESSALY_NO_ENTRY_LIBRARY, "--image", coffee }, 2, "PluginMain" },
        { "truncated PNG", { "--image", truncated.getFullPathName().toStdString() }, 3, "truncated.png" },
        { "too wide", { "--image", wide.getFullPathName().toStdString() }, 3, "wide.png" },
        { "too large", { "--image", huge.getFullPathName().toStdString() }, 3, "larger than 2 GiB" },
        { "missing PNG", { "--image", work.getChildFile ("none.png").getFullPathName().toStdString() }, 3, "none.png" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy, since the cases are const and the output path is added to the list.
        auto arguments = c.arguments;
        const auto out = hostWorkFolder ("bad-input-out").getChildFile ("out.png");
        arguments.insert (arguments.end(), { "--out", out.getFullPathName().toStdString() });
        const auto run = runSampleHost ("bad-input-run", arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        // Only the line's own end is trimmed, so a newline that remains means that the host
        // printed more than one line.
        const auto line = run.output.trimEnd();
        EXPECT_FALSE (line.containsChar ('\n')) << line;
        EXPECT_TRUE (line.contains (c.named)) << line;
        // Neither the PNG, the record nor the raw output may exist after a refusal, not even as an
        // empty file.
        EXPECT_FALSE (out.exists());
        EXPECT_TRUE (run.record.isVoid());
        EXPECT_FALSE (run.rawOut.exists());
    }
    // dlerror's own text is on the line.
    const auto missing = runSampleHost ("bad-input-run", { "--plugin", "/nonexistent/x.so", "--image", coffee });
    EXPECT_TRUE (missing.output.contains ("No such file")) << missing.output;
}
