// A filter plug-in for the host's own tests: inverts the filter rectangle band by band through
// advanceState, where the mask selects, and records what it saw in the host's descriptor. Some playback
// texts make it misuse the host on purpose: "leak", "double-dispose", "overrun", never finish: "stall", or
// write a file of 4096 bytes into the exchange folder: "write-file".

#include "plugin/hostapi/FilterHostApi.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>

namespace
{
constexpr DescriptorKeyID receivedKey = FILTER_FOURCC ('s', 'm', 'p', 'R');
constexpr DescriptorKeyID notesKey = FILTER_FOURCC ('s', 'm', 'p', 'N');
constexpr int bandRows = 64;

/** Kept by the host in the data slot from run to run. */
struct SampleGlobals
{
    // Raised by each start and reported by finish, also for a start that is then refused.
    int32 runs;
};

/** What the current run has seen; rebuilt by every start. */
struct RunState
{
    // The action text found in the playback descriptor, empty when there was none. It selects the
    // misuse.
    std::string received;
    // The error with which the host refused more than three planes, 0 when it did not.
    OSErr refused = 0;
    // band is the zero-based index of the band in hand, bands their number, and displayed counts
    // the displayPixels calls that returned 0.
    int band = 0, bands = 0, displayed = 0;
    bool overrun = false, stall = false;
    long wrote = 0; // bytes written by "write-file", or -errno of the write that failed
} state;

// Version and count are tested before the pointers, so the members of a table that is too old or
// too short are not read. PluginMain asks this before any other function here uses a handle.
bool handleProcsComplete (const HandleProcs* procs)
{
    return procs != nullptr && procs->handleProcsVersion >= kFilterHandleProcsVersion &&
           procs->numHandleProcs >= kFilterHandleProcsCount && procs->newProc != nullptr &&
           procs->disposeProc != nullptr && procs->getSizeProc != nullptr && procs->lockProc != nullptr &&
           procs->unlockProc != nullptr;
}

// Asks for both the reading and the writing procs, even where the caller needs one of them. The
// descriptor itself is not tested, because it may be null when there is nothing to play back.
bool descriptorsComplete (const PIDescriptorParameters* p)
{
    if (p == nullptr || p->readDescriptorProcs == nullptr || p->writeDescriptorProcs == nullptr)
        return false;
    const auto& r = *p->readDescriptorProcs;
    const auto& w = *p->writeDescriptorProcs;
    return r.numReadDescriptorProcs >= kFilterReadDescriptorProcsCount && r.openReadDescriptorProc != nullptr &&
           r.closeReadDescriptorProc != nullptr && r.getKeyProc != nullptr && r.getTextProc != nullptr &&
           w.numWriteDescriptorProcs >= kFilterWriteDescriptorProcsCount && w.openWriteDescriptorProc != nullptr &&
           w.closeWriteDescriptorProc != nullptr && w.putTextProc != nullptr;
}

// Empty rectangles ask the host for no more pixels. Each way out of a run sets them: a refusal, an
// error, a cancel or the last band done.
void emptyRectangles (FilterRecord& r) { r.inRect = r.outRect = r.maskRect = Rect {}; }

// Sound only for the four modes that start lets through: anything that is not grey counts as three
// colour planes.
int colourPlanes (const FilterRecord& r)
{
    return r.imageMode == kFilterModeGrey8 || r.imageMode == kFilterModeGrey16 ? 1 : 3;
}

int bytesPerSample (const FilterRecord& r)
{
    return r.imageMode == kFilterModeGrey16 || r.imageMode == kFilterModeRGB16 ? 2 : 1;
}

//==============================================================================
void readPlayback (FilterRecord& r)
{
    auto* p = r.descriptorParameters;
    if (! descriptorsComplete (p) || p->descriptor == nullptr)
        return;
    const DescriptorKeyID everyKey[] = { 0 };
    auto* reader = p->readDescriptorProcs->openReadDescriptorProc (p->descriptor, everyKey);
    if (reader != nullptr)
    {
        DescriptorKeyID key = 0;
        DescType type = 0;
        int32 flags = 0;
        while (p->readDescriptorProcs->getKeyProc (reader, &key, &type, &flags))
        {
            Handle text = nullptr;
            // The text is fetched only for the action key, so no handle is obtained for other
            // keys. Should the key occur twice, the later text replaces the earlier one.
            if (key != kFilterActionTextKey || p->readDescriptorProcs->getTextProc (reader, &text) != 0 ||
                text == nullptr)
                continue;
            const auto size = r.handleProcs->getSizeProc (text);
            const char* bytes = r.handleProcs->lockProc (text, false);
            // The length comes from the handle, not from a terminator, and the bytes are copied
            // before the handle is unlocked and disposed.
            state.received.assign (bytes, (size_t) size);
            r.handleProcs->unlockProc (text);
            r.handleProcs->disposeProc (text); // the text handle is ours once read
        }
        p->readDescriptorProcs->closeReadDescriptorProc (reader);
    }
    // The descriptor handed in is ours to dispose once read.
    r.handleProcs->disposeProc (p->descriptor);
    // recordSettings disposes a descriptor it finds here, so a pointer left in place would be
    // disposed twice.
    p->descriptor = nullptr;
}

// Acts on an exact match of the playback text, so readPlayback has to run first. The two handle
// misuses happen at once, while overrun and stall are only noted for advanceBands.
void misuseHandles (FilterRecord& r)
{
    if (state.received == "leak")
        r.handleProcs->newProc (32);
    if (state.received == "double-dispose")
    {
        Handle handle = r.handleProcs->newProc (8);
        r.handleProcs->disposeProc (handle);
        r.handleProcs->disposeProc (handle);
    }
    state.overrun = state.received == "overrun";
    state.stall = state.received == "stall";
}

/** Writes 4096 bytes into the exchange folder as far as the process may. */
void writeExchangeFile()
{
    const char* data = std::getenv ("XDG_DATA_HOME");
    const std::string folder = std::string (data != nullptr ? data : "") + "/KorvaLabCommon";
    ::mkdir (folder.c_str(), 0700);
    // The result of mkdir is not looked at, since the folder may already exist; if it could not be
    // made, this open fails and reports the error. Truncating makes the file start empty in each
    // run.
    const int fd = ::open ((folder + "/.sample.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        // Negative, so that finish can report an error and a byte count in the same field.
        state.wrote = -errno;
        return;
    }
    const std::string bytes (4096, 'x');
    size_t done = 0;
    // A write may take fewer bytes than offered, so the loop goes on from where the last one
    // stopped: after 1000 of the 4096 bytes the next asks for 3096. A failure replaces the count
    // reached so far.
    while (done < bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
        {
            state.wrote = -errno;
            break;
        }
        done += (size_t) n;
        state.wrote = (long) done;
    }
    ::close (fd);
}

// Stores one text under a key, without a terminator, in a handle of exactly its size. When no
// handle can be had the key is left out and the others are still written.
void putText (FilterRecord& r, PIWriteDescriptor writer, DescriptorKeyID key, const std::string& text)
{
    Handle handle = r.handleProcs->newProc ((int32) text.size());
    if (handle == nullptr)
        return;
    std::memcpy (r.handleProcs->lockProc (handle, false), text.data(), text.size());
    r.handleProcs->unlockProc (handle);
    r.descriptorParameters->writeDescriptorProcs->putTextProc (writer, key, handle); // the host's from here
}

// Runs at finish, when state holds all the run has seen, and replaces the descriptor with three
// texts: the action text, the text received and the notes. Incomplete procs or no writer mean that
// nothing is recorded.
void recordSettings (FilterRecord& r, const SampleGlobals& globals)
{
    auto* p = r.descriptorParameters;
    if (! descriptorsComplete (p))
        return;
    auto* writer = p->writeDescriptorProcs->openWriteDescriptorProc();
    if (writer == nullptr)
        return;
    const auto& f = r.filterRect;
    // The colour profile as its size and byte sum, the host as its signature.
    uint32 iccSum = 0;
    if (r.iCCprofileData != nullptr && r.iCCprofileSize > 0)
    {
        const auto* bytes = reinterpret_cast<const uint8*> (r.handleProcs->lockProc (r.iCCprofileData, false));
        // Bytes are added as unsigned values, so a profile of the bytes 1, 2 and 255 is noted as
        // icc=3:258.
        for (int32 i = 0; i < r.iCCprofileSize; ++i)
            iccSum += bytes[i];
        r.handleProcs->unlockProc (r.iCCprofileData);
    }
    // Highest byte first, so 0x41424344 reads ABCD. The closing zero lets the array be appended as
    // a C string.
    const char sig[] = { (char) (r.hostSig >> 24), (char) (r.hostSig >> 16), (char) (r.hostSig >> 8), (char) r.hostSig,
                         0 };
    const std::string notes = "runs=" + std::to_string (globals.runs) + ";planes=" + std::to_string (r.planes) +
                              ";refused=" + std::to_string (state.refused) + ";bands=" + std::to_string (state.bands) +
                              ";mask=" + std::to_string (r.haveMask ? 1 : 0) + ";filter=" + std::to_string (f.top) +
                              "," + std::to_string (f.left) + "," + std::to_string (f.bottom) + "," +
                              std::to_string (f.right) + ";displayed=" + std::to_string (state.displayed) +
                              ";icc=" + std::to_string (r.iCCprofileSize) + ":" + std::to_string (iccSum) +
                              ";sig=" + sig + ";wrote=" + std::to_string (state.wrote);
    putText (r, writer, kFilterActionTextKey, "sample run " + std::to_string (globals.runs));
    putText (r, writer, receivedKey, state.received);
    putText (r, writer, notesKey, notes);
    PIDescriptorHandle written = nullptr;
    // The old descriptor is given up only once the new one exists. If closing fails, descriptor
    // and recordInfo stay as they were.
    if (p->writeDescriptorProcs->closeWriteDescriptorProc (writer, &written) == 0)
    {
        if (p->descriptor != nullptr)
            r.handleProcs->disposeProc (p->descriptor);
        p->descriptor = written;
        p->recordInfo = kFilterRecordDialogOptional;
    }
}

//==============================================================================
void setBand (FilterRecord& r, int band)
{
    // Bands count from the top of the filter rectangle and the last one is cut at its bottom. Rows
    // 10 to 150 give the bands 10 to 74, 74 to 138 and 138 to 150.
    const auto& f = r.filterRect;
    const int top = f.top + band * bandRows;
    // The end is computed and limited as int, because top + 64 can pass 32767; after the limit it
    // fits int16 again.
    const Rect rect { (int16) top, f.left, (int16) std::min<int> (top + bandRows, f.bottom), f.right };
    r.inRect = r.outRect = rect;
    r.maskRect = r.haveMask ? rect : Rect {};
    r.inLoPlane = r.outLoPlane = 0;
    // The plane range includes both ends, so four planes are 0 to 3.
    r.inHiPlane = r.outHiPlane = (int16) (r.planes - 1);
}

/** Asks for a band; a host that refuses more than three planes is asked again for the colour planes. */
OSErr requestBand (FilterRecord& r, int band)
{
    setBand (r, band);
    OSErr error = r.advanceState();
    // With three planes or fewer there is nothing to give up, and the error goes straight back to
    // the caller.
    if (error != 0 && r.planes > 3)
    {
        state.refused = error;
        // Lowered in the record itself, so later bands ask for three planes from the outset.
        // setBand must run again, as the high planes were derived from the old count: 3 becomes 2.
        r.planes = 3;
        setBand (r, band);
        error = r.advanceState();
    }
    return error;
}

/** Rows may start at any byte (the host pads them as it likes), so 16-bit samples are copied, not cast. */
template <typename Sample>
void invertBand (FilterRecord& r)
{
    const int planes = r.inHiPlane - r.inLoPlane + 1;
    // White is 32768 in 16-bit modes, not 65535. A sample of 0 becomes 32768 there, and an 8-bit
    // 10 becomes 245.
    const Sample full = sizeof (Sample) == 2 ? 32768 : 255;
    // Planes from this number on, such as transparency, are copied without inverting.
    const int colour = colourPlanes (r);
    for (int y = r.inRect.top; y < r.inRect.bottom; ++y)
    {
        // The data pointers address the first row of their rectangles, so rows are counted from
        // each rectangle's own top and stepped by its own row bytes.
        const auto* in = static_cast<const uint8*> (r.inData) + (size_t) (y - r.inRect.top) * (size_t) r.inRowBytes;
        auto* out = static_cast<uint8*> (r.outData) + (size_t) (y - r.outRect.top) * (size_t) r.outRowBytes;
        const auto* mask = r.maskData != nullptr ? static_cast<const uint8*> (r.maskData) +
                                                       (size_t) (y - r.maskRect.top) * (size_t) r.maskRowBytes
                                                 : nullptr;
        for (int x = 0; x < r.inRect.right - r.inRect.left; ++x)
        {
            // The mask has one byte for each pixel and is used as a yes or no: 128 selects, 127
            // does not. Without mask data each pixel is selected.
            const bool selected = mask == nullptr || mask[x] >= 128;
            for (int p = 0; p < planes; ++p)
            {
                // Samples are interleaved by pixel. With three planes of 16 bits, plane 1 of pixel
                // 2 lies at (2 * 3 + 1) * 2 = 14 bytes.
                const size_t at = ((size_t) x * (size_t) planes + (size_t) p) * sizeof (Sample);
                Sample v;
                std::memcpy (&v, in + at, sizeof (Sample));
                // p counts from the first plane requested, so the low plane is added before
                // comparing. The minimum keeps the subtraction from wrapping: a 16-bit 40000 is
                // taken as 32768 and gives 0.
                if (selected && r.inLoPlane + p < colour)
                    v = (Sample) (full - std::min (v, full));
                // Samples that were not inverted are written as well, so the output holds the
                // source values there.
                std::memcpy (out + at, &v, sizeof (Sample));
            }
        }
    }
}

// Shows the band from the output buffer, so it has to run after invertBand and before the next
// advanceState moves on to another band. A display that fails is left out of the count and does
// not stop the run.
void showBand (FilterRecord& r)
{
    const FilterPixelView view { sizeof (FilterPixelView),
                                 r.imageMode,
                                 r.outHiPlane - r.outLoPlane + 1,
                                 bytesPerSample (r),
                                 r.outRowBytes,
                                 { r.outRect.top, r.outRect.left, r.outRect.bottom, r.outRect.right },
                                 r.outData };
    const VRect area = view.bounds;
    if (r.displayPixels (&view, &area, area.top, area.left, nullptr) == 0)
        ++state.displayed;
}

//==============================================================================
void start (FilterRecord& r, SampleGlobals& globals, int16* result)
{
    // state outlives a run, so without this the flags and counts of the last one would carry over.
    state = RunState {};
    ++globals.runs;
    // advanceBands and showBand call these two without a test of their own. The callbacks for
    // progress and abort may be missing and are tested where they are used.
    if (r.advanceState == nullptr || r.displayPixels == nullptr)
    {
        emptyRectangles (r);
        *result = kFilterErrUserCanceled;
        return;
    }
    if (r.imageMode != kFilterModeGrey8 && r.imageMode != kFilterModeRGB8 && r.imageMode != kFilterModeGrey16 &&
        r.imageMode != kFilterModeRGB16)
    {
        emptyRectangles (r);
        *result = kFilterErrUnsupportedMode;
        return;
    }
    // Both the misuse and the file writing depend on the text read here. The refusals above come
    // earlier and so leave the playback descriptor untouched.
    readPlayback (r);
    misuseHandles (r);
    if (state.received == "write-file")
        writeExchangeFile();
    const int rows = r.filterRect.bottom - r.filterRect.top;
    // Rounds up, so a partial band counts: 130 rows give 193 / 64 = 3 bands, and 128 rows give 191
    // / 64 = 2.
    state.bands = (rows + bandRows - 1) / bandRows;
    // The first band is requested already here, so that the first continue finds its pixels in the
    // record.
    if (const OSErr error = requestBand (r, 0); error != 0)
    {
        emptyRectangles (r);
        *result = error;
    }
}

// Works through the bands inside a single continue call: invert, report, show, then fetch the next
// with advanceState. It expects the band that start requested to be in the record.
void advanceBands (FilterRecord& r, int16* result)
{
    // The rectangles stay as they are, so the host still sees a request for pixels and has no sign
    // that the filter is done.
    if (state.stall)
        return;
    while (r.inData != nullptr && r.outData != nullptr)
    {
        if (bytesPerSample (r) == 2)
            invertBand<uint16> (r);
        else
            invertBand<uint8> (r);
        // One is added because band counts from zero; the last of three bands reports 3 of 3.
        if (r.progressProc != nullptr)
            r.progressProc (state.band + 1, state.bands);
        showBand (r);
        // Asked after the band is inverted and shown, so a cancel takes effect between bands.
        if (r.abortProc != nullptr && r.abortProc())
        {
            emptyRectangles (r);
            *result = kFilterErrUserCanceled;
            return;
        }
        // Raised before the comparison: with three bands, finishing index 2 gives 3 and ends the
        // run.
        if (++state.band >= state.bands)
        {
            // This needs outRect and outRowBytes as they were for the last band, so it comes
            // before the rectangles are emptied. Flipping a bit changes the byte whatever it held.
            if (state.overrun) // on purpose: one byte past the output the host handed out
                static_cast<uint8*> (r.outData)[(size_t) (r.outRect.bottom - r.outRect.top) * (size_t) r.outRowBytes] ^=
                    1;
            // Emptied before the call below, so that it hands back the band without asking for
            // another.
            emptyRectangles (r);
            r.advanceState(); // the host takes the last band back
            return;
        }
        if (const OSErr error = requestBand (r, state.band); error != 0)
        {
            emptyRectangles (r);
            *result = error;
            return;
        }
    }
}
} // namespace

// Entry point for each selector. About comes first because it passes a different record; the
// others share one path that checks the record, finds or makes the globals and keeps them locked
// during the call.
extern "C" __attribute__ ((visibility ("default"))) void PluginMain (int16 selector, FilterRecord* record,
                                                                     intptr_t* data, int16* result)
{
    if (selector == kFilterSelectorAbout)
    {
        // For this selector the pointer refers to an AboutRecord, so it must not be tested against
        // the size of a FilterRecord.
        auto* about = reinterpret_cast<AboutRecord*> (record);
        if (about == nullptr || about->structSize != sizeof (AboutRecord) ||
            about->version != kFilterAboutRecordVersion)
        {
            *result = kFilterErrRecordMismatch;
            return;
        }
        const void* suite = nullptr;
        // The suite is acquired only to see that the host offers it, and each successful acquire
        // is matched by a release.
        if (about->sSPBasic != nullptr && about->sSPBasic->AcquireSuite ("TessalyFilterHostInfo", 1, &suite) == 0)
            about->sSPBasic->ReleaseSuite ("TessalyFilterHostInfo", 1);
        return;
    }
    // Nothing else of the record is read before its size and version are known to match.
    if (record == nullptr || record->structSize != sizeof (FilterRecord) || record->version != kFilterRecordVersion)
    {
        *result = kFilterErrRecordMismatch;
        return;
    }
    auto& r = *record;
    // The globals, the texts and the colour profile all go through these procs, so no selector
    // below runs without them.
    if (! handleProcsComplete (r.handleProcs))
    {
        *result = kFilterErrUserCanceled;
        return;
    }
    // Zero means that no globals exist yet. The handle made here stays in the slot for later calls
    // and is not disposed by the plug-in.
    if (*data == 0)
    {
        Handle made = r.handleProcs->newProc (sizeof (SampleGlobals));
        if (made == nullptr)
        {
            *result = kFilterErrMemFull;
            return;
        }
        *data = reinterpret_cast<intptr_t> (made);
    }
    auto globalsHandle = reinterpret_cast<Handle> (*data);
    // The pointer is used only while the handle is locked, so each call locks anew. The cases
    // below leave by break and not by return, to reach the unlock at the end.
    auto* globals = reinterpret_cast<SampleGlobals*> (r.handleProcs->lockProc (globalsHandle, false));

    switch (selector)
    {
        case kFilterSelectorPrepare:
            *result = 0;
            break;
        case kFilterSelectorStart:
            start (r, *globals, result);
            break;
        case kFilterSelectorContinue:
            advanceBands (r, result);
            break;
        case kFilterSelectorFinish:
            recordSettings (r, *globals);
            break;
        default:
            break;
    }
    r.handleProcs->unlockProc (globalsHandle);
}
