/*
 * Loads a filter plug-in from a shared library and drives it through its selectors as an image
 * host would. Each run builds a Session whose FilterRecord offers the host procedures; these find
 * their run through two file-level pointers, so one run at a time may be in progress. Pixels go
 * out in guarded copies and come back into the document when the plug-in advances or stops asking.
 * What happened is gathered in a RunRecord, while the descriptor and data slot stay in the host
 * for the next run.
 */
#include "FilterHost.h"

#include "plugin/launcher/PluginAlertAnswerer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <set>
#include <sys/stat.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESSALY_POISON(address, size) ASAN_POISON_MEMORY_REGION (address, size)
#define TESSALY_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION (address, size)
#else
// Both arguments are used without effect, so the buffer code needs no conditions of its own.
#define TESSALY_POISON(address, size) ((void) (address), (void) (size))
#define TESSALY_UNPOISON(address, size) ((void) (address), (void) (size))
#endif

// Descriptor readers and writers handed to the plug-in: the opaque types of the contract.
struct PIOpaqueReadDescriptor
{
    tessaly::filterhost::DescriptorItems items;
    std::vector<DescriptorKeyID> wanted; // empty: every key
    // Index of the first item the next hostGetKey call looks at.
    size_t next = 0;
    // Index of the item hostGetKey returned last. It is -1 before the first key and after the last
    // one, and hostGetText then refuses.
    long current = -1;
};

struct PIOpaqueWriteDescriptor
{
    tessaly::filterhost::DescriptorItems items;
};

namespace tessaly::filterhost
{

// Reads the highest byte first and shows unprintable bytes as question marks: 0x54464431 gives
// "TFD1" and 0x41420043 gives "AB?C".
std::string keyToText (DescriptorKeyID key)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = (char) ((key >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

const char* selectorName (int16 selector)
{
    // The position in this table is the selector's number, so the order must follow the selector
    // constants.
    static const char* const names[] = { "about", "parameters", "prepare", "start", "continue", "finish" };
    return selector >= 0 && selector <= 5 ? names[selector] : "other";
}

// Every plug-in call must have returned 0. Refused advances, refused suites and alerts do not
// count here by themselves.
bool RunRecord::clean() const
{
    return std::all_of (calls.begin(), calls.end(), [] (const Call& call) { return call.result == 0; }) &&
           handleFaults.empty() && guardFaults.empty() && ! timedOut && unclosedReaders == 0 && unclosedWriters == 0;
}

namespace
{
    //==========================================================================
    // Descriptors travel in a handle as "TFD1", an item count, then key, type, length and text per item.
    constexpr uint32 descriptorMagic = FILTER_FOURCC ('T', 'F', 'D', '1');

    // Copies the value in the machine's own byte order; parse reads it back the same way, so the
    // bytes are meant for this process and not for exchange between machines.
    void putWord (std::vector<uint8_t>& bytes, uint32 value)
    {
        const auto* p = reinterpret_cast<const uint8_t*> (&value);
        bytes.insert (bytes.end(), p, p + 4);
    }

    // The head takes 8 bytes and each item 12 plus its text, so a single item with five characters
    // gives 8 + 12 + 5 = 25 bytes.
    std::vector<uint8_t> serialise (const DescriptorItems& items)
    {
        std::vector<uint8_t> bytes;
        putWord (bytes, descriptorMagic);
        putWord (bytes, (uint32) items.size());
        for (const auto& [key, text] : items)
        {
            putWord (bytes, key);
            putWord (bytes, kFilterDescTypeText);
            putWord (bytes, (uint32) text.size());
            bytes.insert (bytes.end(), text.begin(), text.end());
        }
        return bytes;
    }

    // Gives nothing for a wrong magic word or a truncated block, and never a partial list. The
    // type word is read but not compared, and bytes after the last item are ignored.
    std::optional<DescriptorItems> parse (const std::vector<uint8_t>& bytes)
    {
        size_t at = 0;
        auto word = [&] (uint32& value)
        {
            // The position never passes the end, so this unsigned difference cannot wrap. The
            // length test below compares with the remaining bytes for the same reason, as adding a
            // huge length to the position could overflow.
            if (bytes.size() - at < 4)
                return false;
            std::memcpy (&value, bytes.data() + at, 4);
            at += 4;
            return true;
        };
        uint32 magic = 0, count = 0;
        if (! word (magic) || magic != descriptorMagic || ! word (count))
            return std::nullopt;
        DescriptorItems items;
        for (uint32 i = 0; i < count; ++i)
        {
            uint32 key = 0, type = 0, length = 0;
            if (! word (key) || ! word (type) || ! word (length) || bytes.size() - at < length)
                return std::nullopt;
            items.emplace_back (key, std::string (bytes.begin() + (long) at, bytes.begin() + (long) (at + length)));
            at += length;
        }
        return items;
    }

    // Keeps keys unique: putting a key again replaces its text and leaves the item at its old
    // place in the order.
    void putItem (DescriptorItems& items, DescriptorKeyID key, std::string text)
    {
        for (auto& item : items)
            if (item.first == key)
            {
                item.second = std::move (text);
                return;
            }
        items.emplace_back (key, std::move (text));
    }

    //==========================================================================
    bool isEmpty (const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
    // Stricter than isEmpty. In a document's filterRect, all zeros select the whole image.
    bool isAllZero (const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }
    bool sameRect (const Rect& a, const Rect& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }

    /** A handed-out buffer followed by guard bytes that the plug-in must leave alone. */
    struct GuardedBuffer
    {
        uint8_t* data = nullptr;
        size_t size = 0, guard = 0;
        // Set once a fault in this buffer has been recorded, so later checks do not repeat it;
        // release clears it for the next block.
        bool reported = false;

        // Changes with the position, so that a run of one repeated byte cannot pass for an intact
        // guard: the first three values are 0xa5, 0xba and 0x9b.
        static uint8_t pattern (size_t i) { return (uint8_t) (0xa5 ^ (i * 31)); }

        // Frees the former block first. On failure the buffer is left empty, with a null pointer
        // and zero sizes, and can be released again without harm.
        bool allocate (size_t bytes, size_t guardBytes)
        {
            release();
            data = static_cast<uint8_t*> (std::malloc (bytes + guardBytes));
            if (data == nullptr)
                return false;
            size = bytes;
            guard = guardBytes;
            for (size_t i = 0; i < guard; ++i)
                data[size + i] = pattern (i);
            // In the ASan build a write into the guard is reported at once, with its stack.
            TESSALY_POISON (data + size, guard);
            return true;
        }

        void release()
        {
            if (data != nullptr)
            {
                // The poison marks must be lifted before the memory goes back to the allocator,
                // which may hand it out again.
                TESSALY_UNPOISON (data + size, guard);
                std::free (data);
            }
            data = nullptr;
            size = guard = 0;
            reported = false;
        }

        /** Offset of the first changed guard byte, or -1. */
        long check()
        {
            if (data == nullptr)
                return -1;
            // The guard has to be readable for the comparison, and is closed again afterwards so
            // that the plug-in's next write into it is still caught.
            TESSALY_UNPOISON (data + size, guard);
            long changed = -1;
            for (size_t i = 0; i < guard && changed < 0; ++i)
                if (data[size + i] != pattern (i))
                    changed = (long) i;
            TESSALY_POISON (data + size, guard);
            return changed;
        }

        // The block has one owner. A copied GuardedBuffer would free it a second time.
        ~GuardedBuffer() { release(); }
    };

    // The host's own note of what it handed out last. The plug-in may change the rectangles and
    // planes in the FilterRecord before it returns, so taking the output back relies on these
    // values instead.
    struct Handout
    {
        Rect inRect {}, outRect {}, maskRect {};
        // Plane ranges include both ends, so 0 to -1 means no planes.
        int inLo = 0, inHi = -1, outLo = 0, outHi = -1;
        int32 inRowBytes = 0, outRowBytes = 0, maskRowBytes = 0;
        GuardedBuffer in, out, mask;
    };

    struct HostInfoSuite
    {
        int32 version;
        const char* hostName;
    };
    constexpr HostInfoSuite hostInfoSuite { 1, "tessaly-filter-host" };
    constexpr const char* hostInfoSuiteName = "TessalyFilterHostInfo";
} // namespace

//==============================================================================
struct FilterHost::Session
{
    // These refer to objects of FilterHost::run or its caller, so a Session must not outlive that
    // run.
    FilterHost& host;
    HostDocument& document;
    const HostOptions& options;
    RunRecord& record;

    FilterRecord filter {};
    AboutRecord about {};
    HandleProcs handleProcs {};
    ReadDescriptorProcs readProcs {};
    WriteDescriptorProcs writeProcs {};
    PIDescriptorParameters descriptorParameters {};
    ReadImageDocumentDesc documentInfo {};
    SPBasicSuite basicSuite {};
    // Made by run when the document has a profile, and disposed there after the leak report.
    Handle icc = nullptr;

    // The selector being served; faults and advances are recorded under its name.
    int16 selector = 0;
    Handout handout;
    // Pointers coming back from the plug-in are looked up in these sets before they are followed.
    // Whatever is left at the end of the run is counted as unclosed and deleted there.
    std::set<PIOpaqueReadDescriptor*> readers;
    std::set<PIOpaqueWriteDescriptor*> writers;
    // Descriptors made by closing a writer in this run. They let run tell a newly written
    // descriptor from the one it sent in.
    std::set<Handle> writtenDescriptors;

    Session (FilterHost& h, HostDocument& d, const HostOptions& o, RunRecord& r)
        : host (h), document (d), options (o), record (r)
    {
    }

    std::string call() const { return selectorName (selector); }

    //==========================================================================
    void checkGuards()
    {
        const std::pair<const char*, GuardedBuffer*> buffers[] = { { "inData", &handout.in },
                                                                   { "outData", &handout.out },
                                                                   { "maskData", &handout.mask } };
        for (auto [name, buffer] : buffers)
        {
            const long changed = buffer->check();
            // The offset counts from the first guard byte, not from the start of the buffer.
            if (changed >= 0 && ! buffer->reported)
            {
                buffer->reported = true;
                record.guardFaults.push_back ({ name, call(), (size_t) changed });
            }
        }
    }

    /** Copies the handed-out output into the document through the host's own pointer, for the
        rectangle and planes it was handed out for. */
    std::optional<Rect> commitOutput()
    {
        auto& h = handout;
        // Nothing was handed out for writing, which is normal before the first advance and after a
        // release.
        if (h.out.data == nullptr || isEmpty (h.outRect))
            return std::nullopt;
        const size_t bps = (size_t) document.bytesPerSample;
        const size_t samples = (size_t) (h.outHi - h.outLo + 1);
        for (int y = h.outRect.top; y < h.outRect.bottom; ++y)
        {
            const uint8_t* row = h.out.data + (size_t) (y - h.outRect.top) * (size_t) h.outRowBytes;
            // Writes back just the planes handed out. With 16-bit samples and planes 1 to 2, each
            // pixel receives 2 * 2 = 4 bytes starting at byte 2, and its other planes stay as they
            // were.
            for (int x = h.outRect.left; x < h.outRect.right; ++x)
                std::memcpy (document.pixel (x, y) + (size_t) h.outLo * bps,
                             row + (size_t) (x - h.outRect.left) * samples * bps, samples * bps);
        }
        return h.outRect;
    }

    // Clears the record's data pointers together with the buffers, so the plug-in does not find
    // addresses of freed memory there. Any output still wanted must be committed first.
    void releaseHandout()
    {
        handout.in.release();
        handout.out.release();
        handout.mask.release();
        handout.inRect = handout.outRect = handout.maskRect = Rect {};
        filter.inData = filter.outData = filter.maskData = nullptr;
    }

    bool rectFits (const Rect& r) const
    {
        if (isAllZero (r))
            return true;
        // Equal edges are accepted, so an empty rectangle inside the document passes; reversed
        // edges do not.
        return r.top >= 0 && r.left >= 0 && r.top <= r.bottom && r.left <= r.right && r.bottom <= document.height &&
               r.right <= document.width;
    }

    // With four planes, 0 to 3 fits and 3 to 4 does not.
    bool planesFit (int lo, int hi) const { return lo >= 0 && lo <= hi && hi < document.planes; }

    /** Row bytes of a rectangle's samples plus padding; -1 when it does not fit an int32. */
    static int32 rowBytesFor (const Rect& r, int samples, int bytesPerSample, int padding)
    {
        // Computed in 64 bits so that the limit can be tested before narrowing. A width of 100
        // with three samples of two bytes and 5 bytes of padding gives 605; negative padding
        // counts as none.
        const long long bytes = (long long) (r.right - r.left) * samples * bytesPerSample + std::max (0, padding);
        return bytes > INT32_MAX ? -1 : (int32) bytes;
    }

    // Checks the whole request before allocating anything, then fills the buffers and publishes
    // them in the record. When memory runs out halfway, buffers already made remain, and advance
    // releases them.
    OSErr handOut()
    {
        auto& f = filter;
        auto& h = handout;
        const int bps = document.bytesPerSample;
        const bool wantIn = ! isEmpty (f.inRect), wantOut = ! isEmpty (f.outRect);
        // A mask needs the consent of both sides: the flag in the record and a mask in the
        // document. Otherwise the mask pointer stays null and the request still succeeds.
        const bool wantMask = f.haveMask && document.haveMask && ! isEmpty (f.maskRect);
        // The input rate must still be the 0x10000 that run put into the record, since samples are
        // copied one to one here.
        if (! rectFits (f.inRect) || ! rectFits (f.outRect) || (f.haveMask && ! rectFits (f.maskRect)) ||
            (wantIn && ! planesFit (f.inLoPlane, f.inHiPlane)) ||
            (wantOut && ! planesFit (f.outLoPlane, f.outHiPlane)) || (wantIn && f.inputRate != 0x10000))
            return kFilterErrBadRequest;

        const int32 inRowBytes =
            wantIn ? rowBytesFor (f.inRect, f.inHiPlane - f.inLoPlane + 1, bps, options.inPadding) : 0;
        const int32 outRowBytes =
            wantOut ? rowBytesFor (f.outRect, f.outHiPlane - f.outLoPlane + 1, bps, options.outPadding) : 0;
        const int32 maskRowBytes = wantMask ? rowBytesFor (f.maskRect, 1, 1, options.maskPadding) : 0;
        if (inRowBytes < 0 || outRowBytes < 0 || maskRowBytes < 0)
            return kFilterErrMemFull;

        // Guard: at least one row, at least 64 bytes.
        auto guardFor = [] (int32 rowBytes) { return (size_t) std::max<int32> (rowBytes, 64); };
        auto fill = [&] (GuardedBuffer& buffer, const Rect& r, int lo, int hi, int32 rowBytes)
        {
            const size_t rows = (size_t) (r.bottom - r.top);
            if (! buffer.allocate (rows * (size_t) rowBytes, guardFor (rowBytes)))
                return false;
            // Fresh memory has no defined content; clearing it gives the row padding a known value
            // before the samples are copied in.
            std::memset (buffer.data, 0, buffer.size);
            const size_t samples = (size_t) (hi - lo + 1) * (size_t) bps;
            for (int y = r.top; y < r.bottom; ++y)
            {
                uint8_t* row = buffer.data + (size_t) (y - r.top) * (size_t) rowBytes;
                // Planes are packed in the buffer: the first requested plane of each pixel lands
                // at the start of its group, whatever its number in the document.
                for (int x = r.left; x < r.right; ++x)
                    std::memcpy (row + (size_t) (x - r.left) * samples, document.pixel (x, y) + (size_t) lo * bps,
                                 samples);
            }
            return true;
        };

        if (wantIn && ! fill (h.in, f.inRect, f.inLoPlane, f.inHiPlane, inRowBytes))
            return kFilterErrMemFull;
        // The output starts as a copy of the document's present pixels, so samples the plug-in
        // leaves unwritten are committed unchanged.
        if (wantOut && ! fill (h.out, f.outRect, f.outLoPlane, f.outHiPlane, outRowBytes))
            return kFilterErrMemFull;
        if (wantMask)
        {
            const size_t rows = (size_t) (f.maskRect.bottom - f.maskRect.top);
            if (! h.mask.allocate (rows * (size_t) maskRowBytes, guardFor (maskRowBytes)))
                return kFilterErrMemFull;
            std::memset (h.mask.data, 0, h.mask.size);
            const size_t columns = (size_t) (f.maskRect.right - f.maskRect.left);
            // The document's mask holds one byte per pixel in rows of exactly its width, while the
            // rows handed out may carry padding.
            for (int y = f.maskRect.top; y < f.maskRect.bottom; ++y)
                std::memcpy (h.mask.data + (size_t) (y - f.maskRect.top) * (size_t) maskRowBytes,
                             document.mask.data() + (size_t) y * (size_t) document.width + (size_t) f.maskRect.left,
                             columns);
        }

        // A part that was not wanted is noted as an all-zero rectangle, which commitOutput takes
        // as nothing to copy.
        h.inRect = wantIn ? f.inRect : Rect {};
        h.outRect = wantOut ? f.outRect : Rect {};
        h.maskRect = wantMask ? f.maskRect : Rect {};
        h.inLo = f.inLoPlane;
        h.inHi = f.inHiPlane;
        h.outLo = f.outLoPlane;
        h.outHi = f.outHiPlane;
        h.inRowBytes = inRowBytes;
        h.outRowBytes = outRowBytes;
        h.maskRowBytes = maskRowBytes;
        // A buffer that was not wanted is null after the release in advance, so its pointer in the
        // record is null as well.
        f.inData = h.in.data;
        f.outData = h.out.data;
        f.maskData = h.mask.data;
        f.inRowBytes = inRowBytes;
        f.outRowBytes = outRowBytes;
        f.maskRowBytes = maskRowBytes;
        return kFilterNoErr;
    }

    /** advanceState: take the previous output back, then hand out what the record asks for. */
    OSErr advance (bool byPlugin)
    {
        // The request is copied before anything is served, so a refused advance is recorded with
        // what it asked for.
        RunRecord::Advance entry;
        entry.during = call();
        entry.byPlugin = byPlugin;
        entry.inRect = filter.inRect;
        entry.outRect = filter.outRect;
        entry.maskRect = filter.maskRect;
        entry.inLoPlane = filter.inLoPlane;
        entry.inHiPlane = filter.inHiPlane;
        entry.outLoPlane = filter.outLoPlane;
        entry.outHiPlane = filter.outHiPlane;
        entry.planes = filter.planes;

        // The order matters: the guards must be looked at and the output copied while the buffers
        // exist, and the release must come before new ones are handed out.
        checkGuards();
        entry.committed = commitOutput();
        releaseHandout();

        // The previous output has been taken by now, so a refusal does not lose it. With a limit
        // of 3, a record asking for 4 planes gets refuseCode; a negative limit turns the refusal
        // off.
        if (options.refusePlanesAbove >= 0 && filter.planes > options.refusePlanesAbove)
            entry.result = options.refuseCode;
        else
            entry.result = handOut();
        // Drops buffers that a failed handOut had already allocated, so the plug-in sees all of
        // the request or none of it.
        if (entry.result != kFilterNoErr)
            releaseHandout();
        entry.inRowBytes = handout.inRowBytes;
        entry.outRowBytes = handout.outRowBytes;
        entry.maskRowBytes = handout.maskRowBytes;
        record.advances.push_back (entry);
        return entry.result;
    }

    // Three empty rectangles are how the plug-in says it is done; the loop in run ends on this.
    bool rectanglesEmpty() const
    {
        return isEmpty (filter.inRect) && isEmpty (filter.outRect) && isEmpty (filter.maskRect);
    }

    /** What a host does when start or continue returns: a changed request is served, the same one is
        left as it is, no request takes the output back. */
    OSErr afterPluginCall()
    {
        // With nothing requested, the last output is still outstanding and has to be taken here,
        // as no further advance will do it.
        if (rectanglesEmpty())
        {
            checkGuards();
            commitOutput();
            releaseHandout();
            return kFilterNoErr;
        }
        const auto& h = handout;
        const bool same = sameRect (filter.inRect, h.inRect) && sameRect (filter.outRect, h.outRect) &&
                          sameRect (filter.maskRect, h.maskRect) && filter.inLoPlane == h.inLo &&
                          filter.inHiPlane == h.inHi && filter.outLoPlane == h.outLo && filter.outHiPlane == h.outHi;
        // An unchanged request keeps its buffers, so a plug-in can spread its work on one area
        // over several continue calls without its unfinished output being replaced.
        return same ? kFilterNoErr : advance (false);
    }

    //==========================================================================
    bool isOpen (PIOpaqueReadDescriptor* reader) const { return readers.count (reader) != 0; }
    bool isOpen (PIOpaqueWriteDescriptor* writer) const { return writers.count (writer) != 0; }
};

namespace
{
    // The procedure signatures have no context argument, so the current run is found here. Both
    // pointers are null outside run.
    FilterHost::Session* active = nullptr;
    HandleRegistry* activeRegistry = nullptr;

    // The procedures handed to the plug-in. They act on the run in progress.
    Boolean hostAbort()
    {
        // Counts from 1: with abortFrom 3 the first two calls return false, and the third and
        // later ones true. A value of 0 or less never aborts.
        const int calls = ++active->record.abortCalls;
        return active->options.abortFrom > 0 && calls >= active->options.abortFrom;
    }

    void hostProgress (int32, int32) { ++active->record.progressCalls; }

    // Marked as the plug-in's own request, in contrast to the advances the host makes after a call
    // returns.
    OSErr hostAdvance() { return active->advance (true); }

    OSErr hostDisplay (const FilterPixelView* view, const VRect* area, int32, int32, void*)
    {
        ++active->record.displayCalls;
        // Nothing is drawn. The view is only checked: its size field must match exactly and the
        // area must lie within the view's bounds.
        if (view == nullptr || view->structSize != sizeof (FilterPixelView) || view->baseAddr == nullptr ||
            area == nullptr || area->top < view->bounds.top || area->left < view->bounds.left ||
            area->bottom > view->bounds.bottom || area->right > view->bounds.right)
            return kFilterErrBadRequest;
        return kFilterNoErr;
    }

    // The handle procedures pass on the name of the current selector, so that the registry can tie
    // a fault to the call in which it arose.
    Handle hostNewHandle (int32 size) { return activeRegistry->makeForPlugin (size, active->call()); }
    void hostDisposeHandle (Handle handle) { activeRegistry->dispose (handle, active->call()); }
    int32 hostGetHandleSize (Handle handle) { return activeRegistry->getSize (handle, active->call()); }
    OSErr hostSetHandleSize (Handle handle, int32 size)
    {
        return activeRegistry->setSize (handle, size, active->call());
    }
    Ptr hostLockHandle (Handle handle, Boolean) { return activeRegistry->lock (handle, active->call()); }
    void hostUnlockHandle (Handle handle) { activeRegistry->unlock (handle, active->call()); }

    PIReadDescriptor hostOpenReader (PIDescriptorHandle descriptor, DescriptorKeyIDArray keys)
    {
        // The handle comes from the plug-in, so it must be live before its bytes are read.
        if (! activeRegistry->isLive (descriptor))
            return nullptr;
        auto items = parse (activeRegistry->bytesOf (descriptor));
        if (! items)
            return nullptr;
        auto* reader = new PIOpaqueReadDescriptor;
        reader->items = std::move (*items);
        // The key list ends at a zero and is read up to 256 entries. A null list leaves the filter
        // empty, which lets every key through.
        for (int i = 0; keys != nullptr && keys[i] != 0 && i < 256; ++i)
            reader->wanted.push_back (keys[i]);
        active->readers.insert (reader);
        return reader;
    }

    OSErr hostCloseReader (PIReadDescriptor reader)
    {
        // Looked up before it is deleted, so a second close is answered with an error instead of
        // freeing the reader twice.
        if (! active->isOpen (reader))
            return kFilterErrBadRequest;
        active->readers.erase (reader);
        delete reader;
        return kFilterNoErr;
    }

    Boolean hostGetKey (PIReadDescriptor reader, DescriptorKeyID* key, DescType* type, int32* flags)
    {
        if (! active->isOpen (reader))
            return false;
        // Keys come in the descriptor's order, not in that of the wanted list. With items A, B and
        // C and a filter of C and A, the calls give A, then C, then false.
        while (reader->next < reader->items.size())
        {
            const auto index = reader->next++;
            const auto found = reader->items[index].first;
            if (! reader->wanted.empty() &&
                std::find (reader->wanted.begin(), reader->wanted.end(), found) == reader->wanted.end())
                continue;
            reader->current = (long) index;
            // Each output pointer may be null when the caller does not need that value.
            if (key != nullptr)
                *key = found;
            if (type != nullptr)
                *type = kFilterDescTypeText;
            if (flags != nullptr)
                *flags = 0;
            return true;
        }
        reader->current = -1;
        return false;
    }

    OSErr hostGetText (PIReadDescriptor reader, Handle* text)
    {
        if (text == nullptr)
            return kFilterErrBadRequest;
        *text = nullptr;
        // Text can be fetched only after hostGetKey has found an item; the same item may be read
        // more than once, with a new handle each time.
        if (! active->isOpen (reader) || reader->current < 0)
            return kFilterErrBadRequest;
        const auto& value = reader->items[(size_t) reader->current].second;
        *text = activeRegistry->makeForHost (value.data(), value.size(), "getTextProc", active->call());
        return *text != nullptr ? kFilterNoErr : kFilterErrMemFull;
    }

    PIWriteDescriptor hostOpenWriter()
    {
        auto* writer = new PIOpaqueWriteDescriptor;
        active->writers.insert (writer);
        return writer;
    }

    OSErr hostPutText (PIWriteDescriptor writer, DescriptorKeyID key, Handle text)
    {
        // The handle is the host's from here on, whatever else is wrong.
        const auto call = active->call() + " putTextProc";
        // Asked for the fault report alone, before the handle is disposed; the size itself is not
        // needed.
        activeRegistry->getSize (text, call); // reports a foreign or disposed handle
        const bool live = activeRegistry->isLive (text);
        // The text must be copied out before the handle is disposed just below.
        const auto bytes = activeRegistry->bytesOf (text);
        if (live)
            activeRegistry->dispose (text, call);
        // Tested after the disposal, so a live handle is used up even when the writer turns out
        // not to be open.
        if (! active->isOpen (writer) || ! live)
            return kFilterErrBadRequest;
        putItem (writer->items, key, std::string (bytes.begin(), bytes.end()));
        return kFilterNoErr;
    }

    OSErr hostCloseWriter (PIWriteDescriptor writer, PIDescriptorHandle* descriptor)
    {
        if (! active->isOpen (writer))
            return kFilterErrBadRequest;
        const auto bytes = serialise (writer->items);
        // The writer is gone from here on, even when the call then fails for a missing result
        // pointer or lack of memory, so the plug-in must not close it again.
        active->writers.erase (writer);
        delete writer;
        if (descriptor == nullptr)
            return kFilterErrBadRequest;
        *descriptor =
            activeRegistry->makeForHost (bytes.data(), bytes.size(), "closeWriteDescriptorProc", active->call());
        if (*descriptor == nullptr)
            return kFilterErrMemFull;
        // Remembered so that run can recognise this descriptor as written in this run if the
        // plug-in leaves it in the record.
        active->writtenDescriptors.insert (*descriptor);
        return kFilterNoErr;
    }

    int32 hostAcquireSuite (const char* name, int32 version, const void** suite)
    {
        if (name != nullptr && std::strcmp (name, hostInfoSuiteName) == 0 && version == 1 && suite != nullptr)
        {
            *suite = &hostInfoSuite;
            ++active->record.suitesAcquired;
            return 0;
        }
        // A refused caller gets a null suite, not whatever its variable held before.
        if (suite != nullptr)
            *suite = nullptr;
        ++active->record.suitesRefused;
        return kFilterErrSuiteNotFound;
    }

    int32 hostReleaseSuite (const char* name, int32 version)
    {
        if (name == nullptr || std::strcmp (name, hostInfoSuiteName) != 0 || version != 1)
            return kFilterErrSuiteNotFound;
        ++active->record.suitesReleased;
        return 0;
    }

    double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }
} // namespace

namespace
{
    /** The answers still to give, and where the alerts are recorded. */
    struct AlertAnswers
    {
        // Both references belong to run, which removes the answerer from the plug-in before they
        // go out of scope.
        const std::vector<std::string>& planned;
        // Index of the answer the next alert will use.
        size_t next;
        RunRecord& record;
    };

    int answerAlert (void* context, const char* message, const char* informativeText, const char* const* buttons,
                     int numButtons)
    {
        auto& answers = *static_cast<AlertAnswers*> (context);
        RunRecord::Alert alert {
            message != nullptr ? message : "", informativeText != nullptr ? informativeText : "", {}, {}
        };
        // The first button is pressed unless a planned answer names another one.
        int pressed = 0;

        for (int i = 0; i < numButtons; ++i)
            alert.buttons.emplace_back (buttons[i] != nullptr ? buttons[i] : "");

        if (answers.next < answers.planned.size())
        {
            // An answer is used up by its alert even when no button bears that label. If two
            // buttons share the label, the later one is pressed.
            const auto& wanted = answers.planned[answers.next++];
            for (int i = 0; i < numButtons; ++i)
                if (alert.buttons[(size_t) i] == wanted)
                    pressed = i;
        }

        // An alert without buttons still returns 0, but there is no label to record.
        if (numButtons > 0)
            alert.pressed = alert.buttons[(size_t) pressed];
        answers.record.alerts.push_back (alert);
        return pressed;
    }
} // namespace

//==============================================================================
FilterHost::~FilterHost()
{
    if (library != nullptr)
        ::dlclose (library);
}

std::unique_ptr<FilterHost> FilterHost::load (const std::string& path, std::string& error)
{
    ::dlerror();
    // Binding at once makes a missing symbol fail here and not in the middle of a run, and local
    // scope keeps the plug-in's names from resolving references in libraries loaded later.
    void* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* message = ::dlerror();
        error = message != nullptr ? message : "cannot load";
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym (library, kFilterPluginEntryName);
    if (symbol == nullptr)
    {
        // There may be no message, since a symbol can be found and still be null; the fallback
        // then names the entry.
        const char* message = ::dlerror();
        error = message != nullptr ? message : "no " kFilterPluginEntryName;
        ::dlclose (library);
        return nullptr;
    }
    std::unique_ptr<FilterHost> host (new FilterHost);
    // From here on the library belongs to the host object, whose destructor closes it.
    host->library = library;
    host->entry = reinterpret_cast<PluginMainProc> (symbol);
    return host;
}

std::string FilterHost::exchangeFolder()
{
    const char* data = std::getenv ("XDG_DATA_HOME");
    std::string base;
    // Only an absolute path counts. With HOME set to /home/a and XDG_DATA_HOME unset, empty or
    // relative, the result is /home/a/.local/share/KorvaLabCommon.
    if (data != nullptr && data[0] == '/')
        base = data;
    else
    {
        const char* home = std::getenv ("HOME");
        base = std::string (home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/KorvaLabCommon";
}

RunRecord FilterHost::run (HostDocument& document, const HostOptions& options)
{
    RunRecord record;
    Session session (*this, document, options, record);
    auto& f = session.filter;
    registry.failNewFrom (options.failNewFrom);

    // Procedure tables: what the options leave out is a null pointer or a short count.
    session.handleProcs = { kFilterHandleProcsVersion, kFilterHandleProcsCount, hostNewHandle,  hostDisposeHandle,
                            hostGetHandleSize,         hostSetHandleSize,       hostLockHandle, hostUnlockHandle };
    session.readProcs = { kFilterReadDescriptorProcsVersion,
                          kFilterReadDescriptorProcsCount,
                          hostOpenReader,
                          hostCloseReader,
                          hostGetKey,
                          hostGetText };
    session.writeProcs = { kFilterWriteDescriptorProcsVersion, kFilterWriteDescriptorProcsCount, hostOpenWriter,
                           hostCloseWriter, hostPutText };
    if (options.descriptorProcs == HostOptions::DescriptorProcs::incomplete)
    {
        // The counts and the pointers are cut down together, so the tables look incomplete
        // whichever of the two the plug-in checks.
        session.readProcs.numReadDescriptorProcs = 2;
        session.readProcs.getTextProc = nullptr;
        session.writeProcs.numWriteDescriptorProcs = 1;
        session.writeProcs.putTextProc = nullptr;
    }
    session.basicSuite = { sizeof (SPBasicSuite), kFilterBasicSuiteVersion, hostAcquireSuite, hostReleaseSuite };

    // The playback text seeds the descriptor in the first run alone. Later runs play back the
    // descriptor kept from the run before.
    const bool firstOfSession = firstRun;
    firstRun = false;
    if (firstOfSession && options.playback)
    {
        const auto bytes = serialise ({ { kFilterActionTextKey, *options.playback } });
        descriptor = registry.makeForHost (bytes.data(), bytes.size(), "host", "playback");
    }
    // Parsed before the plug-in is called, since it may dispose or replace the descriptor.
    if (descriptor != nullptr && options.descriptorProcs != HostOptions::DescriptorProcs::none)
        record.descriptorSent = parse (registry.bytesOf (descriptor));
    // An explicit option wins; otherwise playback runs silently and a run without it asks for the
    // dialog.
    record.playInfo =
        options.playInfo ? *options.playInfo : (options.playback ? kFilterPlaySilent : kFilterPlayDisplayDialog);
    session.descriptorParameters = {
        kFilterDescriptorParametersVersion, record.playInfo, -1, descriptor, &session.writeProcs, &session.readProcs
    };

    if (! document.icc.empty())
        session.icc = registry.makeForHost (document.icc.data(), document.icc.size(), "host", "colour profile");

    const Rect whole { 0, 0, (int16) document.height, (int16) document.width };
    // Gives the size without the narrowing to 16 bits that the rectangles in the record need.
    session.documentInfo = { sizeof (ReadImageDocumentDesc),
                             kFilterDocumentDescVersion,
                             document.imageMode,
                             document.bytesPerSample * 8,
                             document.planes,
                             { 0, 0, document.height, document.width },
                             72 << 16,
                             72 << 16 };

    // A nonzero option is sent in place of the true size, so the plug-in's check of the record can
    // be exercised.
    f.structSize = options.structSize != 0 ? options.structSize : (uint32) sizeof (FilterRecord);
    f.version = kFilterRecordVersion;
    f.abortProc = options.offerAbort ? hostAbort : nullptr;
    f.progressProc = options.offerProgress ? hostProgress : nullptr;
    f.advanceState = options.offerAdvance ? hostAdvance : nullptr;
    f.displayPixels = options.offerDisplay ? hostDisplay : nullptr;
    f.imageSize = { (int16) document.height, (int16) document.width };
    f.planes = (int16) document.planes;
    f.filterRect = isAllZero (document.filterRect) ? whole : document.filterRect;
    f.haveMask = document.haveMask ? 1 : 0;
    f.imageMode = document.imageMode;
    f.hostSig = options.hostSig;
    f.inputRate = 0x10000;
    f.maskRate = 0x10000;
    f.handleProcs = &session.handleProcs;
    f.descriptorParameters =
        options.descriptorProcs == HostOptions::DescriptorProcs::none ? nullptr : &session.descriptorParameters;
    f.documentInfo = &session.documentInfo;
    f.sSPBasic = &session.basicSuite;
    f.iCCprofileData = session.icc;
    f.iCCprofileSize = (int32) document.icc.size();

    session.about = { sizeof (AboutRecord), kFilterAboutRecordVersion, &session.basicSuite, nullptr };

    // The plug-in's test entry, which real hosts never call: its alerts are answered and recorded here.
    using SetAnswerer = void (*) (TessalyPluginAlertAnswerer, void*);
    auto* setAnswerer = options.answerAlerts
                            ? reinterpret_cast<SetAnswerer> (::dlsym (library, kTessalyPluginAlertAnswererEntry))
                            : nullptr;
    // Handed to the plug-in by address, so it must live until the answerer is taken back after the
    // last call.
    AlertAnswers answers { options.alertAnswers, 0, record };
    if (setAnswerer != nullptr)
        setAnswerer (answerAlert, &answers);

    // Must be set before the first plug-in call, because the host procedures follow these pointers
    // without a test.
    active = &session;
    activeRegistry = &registry;
    const auto runStart = std::chrono::steady_clock::now();

    auto call = [&] (int16 selector)
    {
        session.selector = selector;
        int16 result = 0;
        const auto start = std::chrono::steady_clock::now();
        // The about call passes a different record through the same parameter, hence the cast; the
        // other selectors share one FilterRecord.
        auto* target = selector == kFilterSelectorAbout ? reinterpret_cast<FilterRecord*> (&session.about) : &f;
        entry (selector, target, &dataSlot, &result);
        // Checked right after each call, so that an overrun is recorded under the selector that
        // caused it.
        session.checkGuards();
        record.calls.push_back ({ selector, result, millisecondsSince (start) });
        return result;
    };

    call (kFilterSelectorAbout);
    // The result of about is recorded but does not stop the run. The first failure among these
    // three skips the rest, including continue and finish.
    if (call (kFilterSelectorParameters) == 0 && call (kFilterSelectorPrepare) == 0 && call (kFilterSelectorStart) == 0)
    {
        OSErr status = session.afterPluginCall();
        const auto loopStart = std::chrono::steady_clock::now();
        bool first = true;
        while (status == kFilterNoErr && ! session.rectanglesEmpty())
        {
            // Measured between calls, so a long continue call is not interrupted but ends the loop
            // once it has returned.
            if (millisecondsSince (loopStart) > options.continueLimitSeconds * 1000.0)
            {
                record.timedOut = true;
                break;
            }
            // The pause separates continue calls; the first one follows start without delay.
            if (! first)
                std::this_thread::sleep_for (std::chrono::milliseconds (options.continueIntervalMs));
            first = false;
            status = call (kFilterSelectorContinue);
            if (status == kFilterNoErr)
                status = session.afterPluginCall();
        }
        // A failed or abandoned run leaves the document as the last taken output left it.
        if (status == kFilterNoErr && ! record.timedOut)
        {
            session.checkGuards();
            session.commitOutput();
        }
        session.releaseHandout();
        // Once start has succeeded, finish is called even after a failed continue or a time-out.
        // The buffers are released by then, so it finds null data pointers.
        call (kFilterSelectorFinish);
    }
    // Covers a start that failed after the plug-in had been given buffers through advanceState.
    session.releaseHandout();
    record.totalMilliseconds = millisecondsSince (runStart);
    // The answers are local to this run, so the plug-in must not keep their address.
    if (setAnswerer != nullptr)
        setAnswerer (nullptr, nullptr);

    // The descriptor now in the record is the host's: kept for the next playback.
    auto* current = f.descriptorParameters != nullptr ? session.descriptorParameters.descriptor : descriptor;
    // The plug-in may have disposed the descriptor or put another in its place. One that is no
    // longer live is forgotten, not carried into the next run.
    if (current != nullptr && registry.isLive (current))
    {
        if (session.writtenDescriptors.count (current) != 0)
            record.descriptorWritten = parse (registry.bytesOf (current));
        descriptor = current;
    }
    else
        descriptor = nullptr;
    record.recordInfo = session.descriptorParameters.recordInfo;
    // An id of 0 stands for a data slot that holds no live handle.
    record.dataSlotHandle = registry.isLive (dataSlot) ? registry.idOf (reinterpret_cast<Handle> (dataSlot)) : 0;

    // These handles may rightly be live when the plug-in has finished. The profile is among them
    // because it is disposed only after the leak report.
    std::vector<Handle> kept { descriptor, session.icc };
    if (registry.isLive (dataSlot))
        kept.push_back (reinterpret_cast<Handle> (dataSlot));
    registry.reportLeaks (kept, "end of run");
    if (session.icc != nullptr)
        registry.dispose (session.icc, "host: end of run");

    // Counted before the objects are deleted; the sets are not used again after that.
    record.unclosedReaders = (int) session.readers.size();
    record.unclosedWriters = (int) session.writers.size();
    for (auto* reader : session.readers)
        delete reader;
    for (auto* writer : session.writers)
        delete writer;
    // Taken after the leak report and the last disposal, so that faults found by either belong to
    // this run.
    record.handleFaults = registry.takeFaults();

    record.exchangeFolder = exchangeFolder();
    // A folder that cannot be opened is no error: its entries stay empty and exchangeFolderExists
    // is not set.
    if (auto* folder = ::opendir (record.exchangeFolder.c_str()))
    {
        record.exchangeFolderExists = true;
        while (auto* item = ::readdir (folder))
        {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat info
            {
            };
            const auto full = record.exchangeFolder + "/" + name;
            // A link is described by its own size, not its target's, and an entry that cannot be
            // examined is listed with -1.
            record.exchangeEntries.push_back (
                { name, ::lstat (full.c_str(), &info) == 0 ? (long long) info.st_size : -1LL });
        }
        ::closedir (folder);
        // readdir promises no order, so sorting makes the records of two runs comparable.
        std::sort (record.exchangeEntries.begin(), record.exchangeEntries.end(),
                   [] (const auto& a, const auto& b) { return a.name < b.name; });
    }

    // The session ends with this function, so the pointers must not keep its address.
    active = nullptr;
    activeRegistry = nullptr;
    return record;
}

} // namespace tessaly::filterhost
