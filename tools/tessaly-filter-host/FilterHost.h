#pragma once

#include "HandleRegistry.h"
#include "HostDocument.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::filterhost
{

/** An ordered key-to-text map: what a descriptor holds. */
using DescriptorItems = std::vector<std::pair<DescriptorKeyID, std::string>>;

/** The key as its four characters ("aeSA"). */
std::string keyToText (DescriptorKeyID key);

//==============================================================================
/** How the host behaves during a run: which procedures it offers and what it refuses. */
struct HostOptions
{
    OSType hostSig = FILTER_FOURCC ('T', 'F', 'H', 's');
    /** Text sent under 'aeSA' in the descriptor of the first run; none: no descriptor. */
    std::optional<std::string> playback;
    /** The descriptor's playInfo; unset: silent with a playback text, the dialog without. */
    std::optional<int16> playInfo;

    bool offerAbort = true, offerProgress = true, offerAdvance = true, offerDisplay = true;
    enum class DescriptorProcs
    {
        complete,
        incomplete, // tables whose counts say procedures are missing
        none
    } descriptorProcs = DescriptorProcs::complete;

    int inPadding = 0, outPadding = 0, maskPadding = 0; // extra bytes at the end of each row
    /** advanceState refuses with refuseCode while the record's planes exceed this; -1 never. */
    int refusePlanesAbove = -1;
    OSErr refuseCode = kFilterErrMemFull;
    /** newProc fails from its n-th call on; 0 never. */
    int failNewFrom = 0;
    /** abortProc answers true from its n-th call on; 0 never. */
    int abortFrom = 0;
    /** Replaces the record's structSize (to test that a plug-in refuses a mismatched host); 0 keeps it. */
    uint32 structSize = 0;

    /** Install a recording answerer through the plug-in's test entry: each alert presses the next of
        these buttons (by text; the default button once they run out). */
    bool answerAlerts = false;
    std::vector<std::string> alertAnswers;

    int continueIntervalMs = 10;
    double continueLimitSeconds = 120.0;
};

//==============================================================================
/** What one run did, for the run record. */
struct RunRecord
{
    struct Call
    {
        int16 selector = 0;
        OSErr result = 0;
        double milliseconds = 0;
    };
    struct Advance
    {
        std::string during; // the selector's name
        bool byPlugin = true;
        OSErr result = 0;
        Rect inRect {}, outRect {}, maskRect {};
        int inLoPlane = 0, inHiPlane = 0, outLoPlane = 0, outHiPlane = 0;
        int planes = 0;
        int32 inRowBytes = 0, outRowBytes = 0, maskRowBytes = 0;
        std::optional<Rect> committed; // the output taken back at this call
    };
    struct GuardFault
    {
        std::string buffer; // "inData", "outData", "maskData"
        std::string call;
        size_t firstByte = 0; // offset past the buffer's end of the first changed guard byte
    };
    struct Alert
    {
        std::string message, informativeText;
        std::vector<std::string> buttons;
        std::string pressed;
    };
    struct FolderEntry
    {
        std::string name;
        long long size = 0;
    };

    std::vector<Call> calls;
    std::vector<Advance> advances;
    std::optional<DescriptorItems> descriptorSent, descriptorWritten;
    int16 playInfo = 0, recordInfo = -1;
    int dataSlotHandle = 0; // id of the handle in the plug-in's slot, 0 when none
    std::vector<HandleRegistry::Fault> handleFaults;
    std::vector<GuardFault> guardFaults;
    int suitesAcquired = 0, suitesReleased = 0, suitesRefused = 0;
    int abortCalls = 0, progressCalls = 0, displayCalls = 0;
    int unclosedReaders = 0, unclosedWriters = 0;
    bool timedOut = false;
    std::string exchangeFolder;
    bool exchangeFolderExists = false;
    std::vector<FolderEntry> exchangeEntries;
    /** What the plug-in's test entry was asked, when answerAlerts was set. */
    std::vector<Alert> alerts;
    double totalMilliseconds = 0;

    /** True when every call gave 0 and nothing was reported. */
    bool clean() const;
};

const char* selectorName (int16 selector);

//==============================================================================
/**
    A host that loads one filter plug-in with dlopen and drives it through PluginMain: about, parameters,
    prepare, start, continue until the rectangles are empty, finish. The plug-in's data slot, the
    descriptor it wrote and the handles stay from one run to the next, as in a host session. One host
    at a time per process (the procedures it hands out are plain C functions).
*/
class FilterHost
{
public:
    ~FilterHost();

    /** Loads the plug-in (RTLD_NOW | RTLD_LOCAL) and finds PluginMain; null with dlerror's text. */
    static std::unique_ptr<FilterHost> load (const std::string& path, std::string& error);

    /** Runs the filter once over the document, which holds the result afterwards. */
    RunRecord run (HostDocument& document, const HostOptions& options);

    /** The exchange folder of a plug-in session in this environment. */
    static std::string exchangeFolder();

    struct Session; // the state of the run in progress, reached by the procedures

private:
    FilterHost() = default;

    void* library = nullptr;
    PluginMainProc entry = nullptr;
    intptr_t dataSlot = 0;
    Handle descriptor = nullptr; // kept for the next playback
    bool firstRun = true;
    HandleRegistry registry;
};

} // namespace tessaly::filterhost
