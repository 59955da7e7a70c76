/*
 * Turns a list of command-line words into one or more runs of a filter plug-in over a PNG image,
 * and writes the result back out. Words are first sorted into flags, set directly in the options,
 * and a map from option name to text, which later steps read, convert and range-check. The image,
 * mask and profile then fill one document, which the host loaded from the plug-in path changes in
 * place on each run. The run records, raw pixels and PNG are written only after the last run, and
 * every failure leaves through one helper that sets the message and gives the status.
 */
#include "FilterHostCommand.h"

#include "FilterHost.h"
#include "RunRecordJson.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <map>
#include <sys/resource.h>

namespace tessaly::filterhost
{

namespace
{
    constexpr const char* usage =
        "usage: tessaly-filter-host --plugin X.so --image in.png --out out.png "
        "[--mode grey8|rgb8|rgba8|grey16|rgb16|rgba16] [--image-mode N] [--mask m.png] "
        "[--filter-rect top,left,bottom,right] [--icc p.icc] [--playback TEXT] [--playback-file FILE] [--play-info N] "
        "[--sig ABCD] "
        "[--in-padding N] [--out-padding N] [--mask-padding N] [--refuse-planes-above N] [--refuse-code N] "
        "[--fail-new N] [--abort-from N] [--no-abort] [--no-progress] [--no-advance] [--no-display] "
        "[--descriptor-procs complete|incomplete|none] [--struct-size N] [--runs N] [--continue-limit S] "
        "[--file-size-limit BYTES] [--answer-alerts BUTTON,...] [--record r.json] [--raw-out doc.raw]";

    // Accepts a whole decimal number within low and high, both inclusive. The output is written
    // even when the answer is false, so callers must not use it then.
    bool toInt (const std::string& text, long low, long high, long& value)
    {
        // strtol would give 0 for an empty text and stop at its terminator, which the checks below
        // would take for a valid zero.
        if (text.empty())
            return false;
        // strtol sets errno on overflow but never clears it, so a value left from an earlier call
        // would fail a good number.
        errno = 0;
        char* end = nullptr;
        value = std::strtol (text.c_str(), &end, 10);
        // The test on end refuses trailing text: "12x" stops at the x and fails, as does a lone
        // "-".
        return errno == 0 && *end == 0 && value >= low && value <= high;
    }

    // Reads exactly four numbers in the order top, left, bottom, right. "0,0,20,30" gives a
    // rectangle 20 high and 30 wide; three or five numbers, or an empty rectangle, are refused.
    bool parseRect (const std::string& text, Rect& rect)
    {
        long v[4];
        size_t at = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto comma = text.find (',', at);
            const auto part = text.substr (at, comma == std::string::npos ? std::string::npos : comma - at);
            if (! toInt (part, 0, 32767, v[i]) || (i < 3 && comma == std::string::npos))
                return false;
            // After the last number comma is npos and this wraps to 0, which does no harm because
            // the loop ends there.
            at = comma + 1;
            if (i == 3 && comma != std::string::npos)
                return false;
        }
        // The casts lose nothing, as each part was held to 0 to 32767 above.
        rect = { (int16) v[0], (int16) v[1], (int16) v[2], (int16) v[3] };
        return rect.top < rect.bottom && rect.left < rect.right;
    }
} // namespace

// Returns 0 on success, 1 when the runs finished but a record is not clean, 2 for bad arguments or
// a plug-in that does not load, 3 for an input that cannot be used and 4 for an output that cannot
// be written. errorLine is set for each nonzero status and for --help, and is otherwise left
// alone.
int runFilterHostCommand (const std::vector<std::string>& arguments, std::string& errorLine)
{
    // Looking up a missing name with [] would insert an empty value, so optional entries are
    // tested with count first.
    std::map<std::string, std::string> values;
    HostOptions options;
    std::string layout;

    // Options that take the next word as their value. A name missing here is refused as unknown,
    // even if code further down reads it.
    static const char* const valued[] = { "--plugin",
                                          "--image",
                                          "--out",
                                          "--mode",
                                          "--image-mode",
                                          "--mask",
                                          "--filter-rect",
                                          "--icc",
                                          "--playback",
                                          "--playback-file",
                                          "--play-info",
                                          "--sig",
                                          "--in-padding",
                                          "--out-padding",
                                          "--mask-padding",
                                          "--refuse-planes-above",
                                          "--refuse-code",
                                          "--fail-new",
                                          "--abort-from",
                                          "--descriptor-procs",
                                          "--struct-size",
                                          "--runs",
                                          "--continue-limit",
                                          "--record",
                                          "--raw-out",
                                          "--file-size-limit",
                                          "--answer-alerts" };
    auto fail = [&] (const std::string& line, int status)
    {
        errorLine = "tessaly-filter-host: " + line;
        return status;
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& a = arguments[i];
        if (a == "--help")
        {
            // Help goes out through errorLine with status 0, so a caller has to look at the text
            // on success too.
            errorLine = usage;
            return 0;
        }
        if (a == "--no-abort")
            options.offerAbort = false;
        else if (a == "--no-progress")
            options.offerProgress = false;
        else if (a == "--no-advance")
            options.offerAdvance = false;
        else if (a == "--no-display")
            options.offerDisplay = false;
        else if (std::find (std::begin (valued), std::end (valued), a) != std::end (valued))
        {
            if (i + 1 >= arguments.size())
                return fail (a + " needs a value\n" + usage, 2);
            // The next word is taken whatever it looks like, so "--out --help" names an output.
            // When an option is repeated, the last value wins.
            values[a] = arguments[++i];
        }
        else
            return fail ("unknown argument " + a + "\n" + usage, 2);
    }
    for (const char* required : { "--plugin", "--image", "--out" })
        if (values.count (required) == 0)
            return fail (std::string ("missing ") + required + "\n" + usage, 2);

    long number = 0;
    // An absent option counts as success and leaves the target at its default; false means only
    // that a given value was malformed or out of range.
    auto intOption = [&] (const char* name, long low, long high, auto& target)
    {
        auto found = values.find (name);
        if (found == values.end())
            return true;
        if (! toInt (found->second, low, high, number))
            return false;
        // decltype of the auto& parameter is a reference type, so the reference is stripped to
        // cast to the plain type. The range passed by the caller must fit that type.
        target = (std::remove_reference_t<decltype (target)>) number;
        return true;
    };
    int16 imageMode = 0, playInfo = 0;
    int runs = 1;
    long structSize = 0;
    if (! intOption ("--image-mode", 0, 32767, imageMode) || ! intOption ("--in-padding", 0, 4096, options.inPadding) ||
        ! intOption ("--out-padding", 0, 4096, options.outPadding) ||
        ! intOption ("--mask-padding", 0, 4096, options.maskPadding) ||
        ! intOption ("--refuse-planes-above", 0, 32767, options.refusePlanesAbove) ||
        ! intOption ("--refuse-code", -32768, 32767, options.refuseCode) ||
        ! intOption ("--fail-new", 0, INT_MAX, options.failNewFrom) ||
        ! intOption ("--abort-from", 0, INT_MAX, options.abortFrom) ||
        ! intOption ("--play-info", -32768, 32767, playInfo) || ! intOption ("--runs", 1, 100, runs) ||
        ! intOption ("--struct-size", 1, 1 << 20, structSize))
        return fail ("a numeric option is out of range\n" + std::string (usage), 2);
    // Stays 0 without the option, which keeps the record's own size; the option itself starts at
    // 1.
    options.structSize = (uint32) structSize;
    // Set only when given, because an unset playInfo lets the host choose by whether there is a
    // playback text.
    if (values.count ("--play-info") != 0)
        options.playInfo = playInfo;
    if (values.count ("--playback") != 0)
        options.playback = values["--playback"];
    if (values.count ("--playback-file") != 0)
    {
        // A recorded document can be longer than one command-line argument may be.
        std::vector<uint8_t> bytes;
        std::string error;
        if (! readFileBytes (values["--playback-file"], 16u << 20, bytes, error))
            return fail ("cannot read playback " + values["--playback-file"] + ": " + error, 3);
        // Replaces a text given with --playback. Building from the byte range keeps zero bytes
        // that a C string would cut off.
        options.playback = std::string (bytes.begin(), bytes.end());
    }
    if (values.count ("--answer-alerts") != 0)
    {
        options.answerAlerts = true;
        std::string rest = values["--answer-alerts"];
        // "OK,Cancel" gives two answers and "OK," gives one, since the loop stops once nothing is
        // left. An empty value gives none, so each alert gets its default button.
        for (size_t comma; ! rest.empty(); rest = comma == std::string::npos ? std::string() : rest.substr (comma + 1))
        {
            comma = rest.find (',');
            options.alertAnswers.push_back (rest.substr (0, comma));
        }
    }
    if (values.count ("--continue-limit") != 0)
    {
        long seconds = 0;
        if (! toInt (values["--continue-limit"], 1, 3600, seconds))
            return fail ("--continue-limit takes 1 to 3600 seconds", 2);
        options.continueLimitSeconds = (double) seconds;
    }
    if (values.count ("--sig") != 0)
    {
        const auto& sig = values["--sig"];
        if (sig.size() != 4)
            return fail ("--sig takes four characters", 2);
        // Where char is signed, a byte above 127 would be negative without the uint8 casts.
        options.hostSig = FILTER_FOURCC ((uint8) sig[0], (uint8) sig[1], (uint8) sig[2], (uint8) sig[3]);
    }
    if (values.count ("--descriptor-procs") != 0)
    {
        const auto& kind = values["--descriptor-procs"];
        if (kind == "complete")
            options.descriptorProcs = HostOptions::DescriptorProcs::complete;
        else if (kind == "incomplete")
            options.descriptorProcs = HostOptions::DescriptorProcs::incomplete;
        else if (kind == "none")
            options.descriptorProcs = HostOptions::DescriptorProcs::none;
        else
            return fail ("--descriptor-procs takes complete, incomplete or none", 2);
    }

    // The inputs, all checked before the plug-in is loaded or anything is written.
    HostDocument document;
    PngPixels image;
    std::string error;
    const auto& imagePath = values["--image"];
    if (! readPng (imagePath, image, error))
        return fail ("cannot read image " + imagePath + ": " + error, 3);
    // Without --mode the layout follows the PNG's own channels and bit depth.
    layout = values.count ("--mode") != 0 ? values["--mode"] : layoutForPng (image.channels, image.bitDepth);
    if (! setLayout (document, layout))
        return fail ("unknown --mode " + layout + "\n" + usage, 2);
    // Comes after setLayout so that the explicit number has the last word; 0 is the same as
    // leaving the option out.
    if (imageMode != 0)
        document.imageMode = imageMode;
    loadPixels (document, image);
    image = PngPixels {}; // the document holds the pixels now

    if (values.count ("--filter-rect") != 0)
    {
        // parseRect already ensures that no edge is negative and the area is not empty, so only
        // the bottom and right edges are compared with the image.
        if (! parseRect (values["--filter-rect"], document.filterRect) ||
            document.filterRect.bottom > document.height || document.filterRect.right > document.width)
            return fail ("--filter-rect must be top,left,bottom,right inside the image", 2);
    }
    if (values.count ("--mask") != 0)
    {
        PngPixels mask;
        const auto& maskPath = values["--mask"];
        if (! readPng (maskPath, mask, error))
            return fail ("cannot read mask " + maskPath + ": " + error, 3);
        if (mask.width != document.width || mask.height != document.height)
            return fail ("mask " + maskPath + " is not the image's size", 3);
        document.haveMask = true;
        document.mask.resize ((size_t) mask.width * mask.height);
        for (size_t i = 0; i < document.mask.size(); ++i)
        {
            // Takes the first channel of each pixel; further channels of the mask are ignored.
            const uint32_t value = mask.samples[i * (size_t) mask.channels];
            // Scales 16 bits to 8 with rounding: 128 becomes 0, 129 becomes 1, 32768 becomes 128
            // and 65535 becomes 255. The largest product still fits in 32 bits.
            document.mask[i] = (uint8_t) (mask.bitDepth == 16 ? (value * 255 + 32767) / 65535 : value);
        }
    }
    if (values.count ("--icc") != 0)
    {
        const auto& iccPath = values["--icc"];
        if (! readFileBytes (iccPath, 16u << 20, document.icc, error))
            return fail ("cannot read colour profile " + iccPath + ": " + error, 3);
    }

    const auto& pluginPath = values["--plugin"];
    auto host = FilterHost::load (pluginPath, error);
    if (host == nullptr)
        return fail ("cannot load plug-in " + pluginPath + ": " + error, 2);

    // A limit on the files written during the runs (a full disk for the plug-in), lifted before the
    // host writes its own output.
    struct rlimit previousLimit
    {
    };
    const bool limitFiles = values.count ("--file-size-limit") != 0;
    if (limitFiles)
    {
        long bytes = 0;
        if (! toInt (values["--file-size-limit"], 0, LONG_MAX, bytes))
            return fail ("--file-size-limit takes a byte count", 2);
        ::getrlimit (RLIMIT_FSIZE, &previousLimit);
        // Starting from a copy keeps the hard limit as it was. Only the soft limit is lowered, so
        // an ordinary process may raise it again afterwards.
        struct rlimit limited = previousLimit;
        limited.rlim_cur = (rlim_t) bytes;
        ::signal (SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead of ending the host
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }
    std::vector<RunRecord> records;
    bool clean = true;
    for (int i = 0; i < runs; ++i)
    {
        // The same document goes in each time, so with --runs 2 the second run filters the first
        // one's result.
        records.push_back (host->run (document, options));
        // One unclean run makes the whole command fail, but the remaining runs still take place
        // and are recorded.
        clean = clean && records.back().clean();
    }
    // Must come before the writes below, or the host's own record and images would fall under the
    // plug-in's limit.
    if (limitFiles)
        ::setrlimit (RLIMIT_FSIZE, &previousLimit);

    if (values.count ("--record") != 0)
    {
        // Written before the images, so the record exists even if one of those writes fails.
        const auto json = runRecordToJson (pluginPath, document, records);
        if (! writeFileAtomically (values["--record"], json.data(), json.size(), error))
            return fail ("cannot write record " + values["--record"] + ": " + error, 4);
    }
    if (values.count ("--raw-out") != 0 &&
        ! writeFileAtomically (values["--raw-out"], document.pixels.data(), document.pixels.size(), error))
        return fail ("cannot write " + values["--raw-out"] + ": " + error, 4);
    if (! writePng (values["--out"], documentToPng (document), error))
        return fail ("cannot write " + values["--out"] + ": " + error, 4);
    // Tested last so that an unclean run still leaves its record and output images to look at.
    if (! clean)
        return fail ("the filter reported an error or misused the host; see the run record", 1);
    return 0;
}

} // namespace tessaly::filterhost
