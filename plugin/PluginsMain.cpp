/*
 * Runs an image filter for a host by handing the pixels to a separate program through files in an
 * exchange folder. PluginMain sets up the state below, then dispatches to the start, continue and
 * finish steps. Start takes the session lock, writes the request file and then a flag file, calls
 * DoUI and waits. Continue looks for the answering flag file and reads the result pixels into the
 * host's output. Finish removes the files, records the returned action text and gives back the
 * lock. The extern "C" functions at the end work mostly on the current filter record.
 */
#include "plugin/PluginsMain.h"

#include "plugin/PluginUtilities.h"
#include "plugin/launcher/PluginAlerts.h"
#include "plugin/launcher/PluginJuceSession.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
//==============================================================================
// Plug-in state of the current call, rebuilt at the top of every call but about.
int16* gResult = nullptr;
SPBasicSuite* sSPBasic = nullptr;
FilterRecord* gFilterRecord = nullptr;
// Points into a host handle that is locked only between AllocateGlobals and ReleaseGlobals within
// one PluginMain call.
PluginGlobals* globals = nullptr;
std::string documentsPath, fxImgPath, fullPathFlag, fullPathFlagInf, fxActionDataPath;
const char* const gEffectName = "Tessaly Pro";

// The action text that came back in the result file, until the finish step records it.
std::unique_ptr<char[]> gMemoryStream;
// Counts the bytes that came from the file, without the zero readResult puts behind them. At 0
// there is nothing to record.
int64 gMemoryStreamSize = 0;

// Owns what globals->actionText points at: the globals record lives in host memory, which the
// host may free without telling us.
std::string gActionTextStore;

// Held from a successful start until the finish step, so two runs never share the exchange files.
int gSessionLockFd = -1;

// Request and result share this one file: startRun has it written, and readResult opens the same
// path after the program has answered.
const char* const FxImageFile = "/.KorvaImg.dat";
const char* const FxFlagFile = "/.KorvaFlag.dat";
// The program's answer: startRun waits for this file to appear, and DoContinue takes its absence
// as a cancelled run.
const char* const FxFlagFileIn = "/.KorvaData.dat";
const char* const FxActionDataFile = "/.KorvaActionData.dat";
const char* const sessionLockName = "tessaly-pro-plugin.lock";

// The largest length that fits the int32 count in front of each block.
constexpr int64 maxBlockBytes = 0x7fffffff;
// Works out as 250000, a quarter of a second between two looks at the answering flag file.
constexpr useconds_t waitStepMicroseconds = 15 * 1000000 / 60; // 15 ticks of 1/60 s

//==============================================================================
void reportLine (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

// The declaration above carries the format attribute, which lets the compiler check each call's
// arguments against its format string.
void reportLine (const char* format, ...)
{
    std::fputs ("Tessaly Pro plug-in: ", stderr);
    va_list arguments;
    va_start (arguments, format);
    std::vfprintf (stderr, format, arguments);
    va_end (arguments);
    std::fputc ('\n', stderr);
    std::fflush (stderr);
}

void setResult (OSErr code)
{
    if (gResult != nullptr)
        *gResult = code;
}

void emptyRectangles (FilterRecord& record) { record.inRect = record.outRect = record.maskRect = Rect { 0, 0, 0, 0 }; }

// Ends a run early, with empty rectangles in the record and the code as the result. It uses
// gFilterRecord unchecked, so call it only from the steps PluginMain dispatches to.
void failRun (OSErr code)
{
    emptyRectangles (*gFilterRecord);
    setResult (code);
}

// Null before the first set-up and after a failed one, because PluginMain clears globals before it
// allocates. The exported functions test for that.
FilterRecord* currentRecord() { return globals != nullptr ? globals->filterRecord : nullptr; }

void InitGlobals (void* memory)
{
    auto* fresh = static_cast<PluginGlobals*> (memory);
    fresh->documentInfo = gFilterRecord != nullptr ? gFilterRecord->documentInfo : nullptr;
    fresh->actionText = nullptr;
    fresh->actionLength = 0;
    fresh->done = false;
}

// Null becomes an empty text. The length leaves out the ending zero, but the string's data has
// one, so a caller may write actionLength + 1 bytes. Pointer and length must be set together with
// the store, since a changed string may move its bytes.
void setActionText (const char* text)
{
    gActionTextStore = text != nullptr ? text : "";
    globals->actionText = gActionTextStore.data();
    globals->actionLength = (int64) gActionTextStore.size();
}

void clearActionText()
{
    gActionTextStore.clear();
    globals->actionText = nullptr;
    globals->actionLength = 0;
}

//==============================================================================
// POSIX I/O, restarted after signals.
bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    // One write may take only part of the bytes, so the loop goes on from where the last one
    // stopped. A size of 0 succeeds without a call.
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

// Reads at the given offset and leaves the descriptor's file position alone. Reaching the end of
// the file before size bytes are in counts as a failure, since pread then returns 0.
bool readAllAt (int fd, void* data, size_t size, off_t offset)
{
    auto* bytes = static_cast<char*> (data);

    while (size > 0)
    {
        const auto got = ::pread (fd, bytes, size, offset);

        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;

        bytes += got;
        size -= (size_t) got;
        offset += got;
    }

    return true;
}

// Stores the low byte first on every machine: 32 becomes the bytes 20 00 00 00 in hex. The detour
// through uint32 keeps the shifts well defined for negative values.
void putInt32 (uint8* at, int32 value)
{
    const auto bits = (uint32) value;
    at[0] = (uint8) bits;
    at[1] = (uint8) (bits >> 8);
    at[2] = (uint8) (bits >> 16);
    at[3] = (uint8) (bits >> 24);
}

// The inverse of putInt32. Each byte is widened to uint32 before its shift, because a high last
// byte shifted by 24 would overflow a signed int.
int32 getInt32 (const uint8* at)
{
    return (int32) ((uint32) at[0] | ((uint32) at[1] << 8) | ((uint32) at[2] << 16) | ((uint32) at[3] << 24));
}

int openForWriting (const std::string& path)
{
    // Old content is cut off, a symbolic link as the last part of the path makes the open fail,
    // and a new file is readable by this user alone. O_CLOEXEC keeps the descriptor out of
    // programs started later.
    return ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Serves as the test for the answering flag file. Nothing is read, and unlike openForWriting it
// never creates the file, which the wait in startRun depends on.
bool canOpenForReadingAndWriting (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

//==============================================================================
// The exchange folder: a real folder of this user, made with its missing parents.
enum class FolderState
{
    usable,
    missing,
    // Also the answer when lstat fails for another reason than a missing path, such as a parent
    // folder that may not be searched.
    refused
};

FolderState checkFolder (std::string path)
{
    // With a trailing slash lstat would follow a link to its target.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    struct stat info
    {
    };

    // lstat describes the entry itself, so a link to a folder is not a directory here and gets
    // refused.
    if (::lstat (path.c_str(), &info) != 0)
        return errno == ENOENT ? FolderState::missing : FolderState::refused;

    return S_ISDIR (info.st_mode) && info.st_uid == ::getuid() ? FolderState::usable : FolderState::refused;
}

bool makeFolderWithParents (const std::string& path)
{
    std::string built;

    // Makes one folder per prefix. For "/a/b" the empty prefix is skipped, then "/a" and "/a/b"
    // are made. The loop runs one step past the last character, or the full path itself would be
    // left out.
    for (size_t at = 0; at <= path.size(); ++at)
    {
        if (at < path.size() && path[at] != '/')
            continue;

        built = path.substr (0, at);

        if (built.empty())
            continue;

        if (::mkdir (built.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }

    // An EEXIST above may mean a file or a link rather than a folder, so the finished path is
    // checked once more.
    return checkFolder (path) == FolderState::usable;
}

//==============================================================================
// The session lock, in the per-user runtime folder (the application shell's fallback without one).
std::string runtimeFolder()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");

    // A relative value is treated like an unset one.
    if (runtime != nullptr && runtime[0] == '/')
        return runtime;

    const auto fallback = "/tmp/tessaly-pro-" + std::to_string ((long long) ::getuid());
    ::mkdir (fallback.c_str(), 0700);

    struct stat info
    {
    };

    // The result of mkdir is ignored because the folder may be there from an earlier run. This
    // check decides instead: a real folder, owned by this user, with mode exactly 0700. The empty
    // string makes takeSessionLock go on without a lock.
    if (::lstat (fallback.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 07777) != 0700)
        return {};

    return fallback;
}

/** False only when another run holds the lock. */
bool takeSessionLock()
{
    // A second start without a finish in between keeps the lock it has. Opening the file again
    // would give a separate descriptor, and flock on it would clash with the first one even inside
    // the same process.
    if (gSessionLockFd >= 0)
        return true;

    const auto folder = runtimeFolder();

    if (folder.empty())
    {
        reportLine ("no private runtime folder for the session lock; running without it");
        return true;
    }

    const auto path = folder + "/" + sessionLockName;
    const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        reportLine ("the session lock %s does not open (%s); running without it", path.c_str(), std::strerror (errno));
        return true;
    }

    // LOCK_NB makes a taken lock fail at once instead of blocking the host. The lock belongs to
    // the open descriptor and not to the file's existence, so a lock file left on disk blocks
    // nobody.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    gSessionLockFd = fd;
    return true;
}

// May be called with no lock held, as DoFinish does after a run that went on without one. The
// reset to -1 lets the next start take the lock again.
void releaseSessionLock()
{
    if (gSessionLockFd >= 0)
    {
        ::flock (gSessionLockFd, LOCK_UN);
        ::close (gSessionLockFd);
        gSessionLockFd = -1;
    }
}

void showBusyAlert()
{
    PluginJuceSession framework;
    PluginAlerts alerts;
    // Windows need both an existing message manager and a primary display. Without them the alert
    // is told not to use windows, and the loop below only delivers answers.
    const bool windows = juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
                         juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    alerts.setUseWindows (windows);
    alerts.show ({ gEffectName, "Another Tessaly Pro plugin session is running.", { "OK" } }, nullptr);

    // Blocks until the alert is answered, because both objects end with this function. With
    // windows the messages must be pumped here, 50 ms at a time.
    while (alerts.hasPending())
    {
        if (windows)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        alerts.deliverAnswers();
    }
}

//==============================================================================
int bytesPerSample (int16 mode) { return mode == kFilterModeGrey16 || mode == kFilterModeRGB16 ? 2 : 1; }

// Keep this list in step with bytesPerSample, which counts one byte for every mode except the two
// 16-bit ones.
bool isSupportedMode (int16 mode)
{
    return mode == kFilterModeGrey8 || mode == kFilterModeRGB8 || mode == kFilterModeGrey16 || mode == kFilterModeRGB16;
}

// Right and bottom are exclusive: a rectangle equal to the whole image passes, an empty one does
// not.
bool rectInsideImage (const Rect& rect, const HostPoint& size)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= size.h && rect.bottom <= size.v;
}

/** Why the fetched request cannot be written as it stands; null when it can. */
const char* refuseRequest (const FilterRecord& r)
{
    // Sizes are worked out in int64 because they can pass int32. A row of 30000 pixels with 3
    // planes of 2 bytes takes 180000 bytes, and 20000 such rows take 3600000000.
    const auto rows = (int64) r.inRect.bottom - r.inRect.top;
    const auto rowLength =
        ((int64) r.inRect.right - r.inRect.left) * (r.inHiPlane - r.inLoPlane + 1) * bytesPerSample (r.imageMode);

    if (! rectInsideImage (r.inRect, r.imageSize) || r.inHiPlane < r.inLoPlane || r.inLoPlane < 0)
        return "the host's rectangle or planes lie outside its image";
    if (r.inData == nullptr || r.outData == nullptr)
        return "the host handed out no image buffers";
    // The output rows only have to be longer than 0, because readResult never copies more into a
    // row than outRowBytes.
    if (r.inRowBytes < rowLength || r.outRowBytes <= 0)
        return "the host's rows are shorter than their pixels";
    // Counts the padding at the row ends as well, since writeRequest sends the buffer as it lies
    // in memory.
    if (rows * r.inRowBytes > maxBlockBytes)
        return "the image is 2 GB or more, more than one exchange block holds";
    if (r.iCCprofileSize < 0 || (r.iCCprofileSize > 0 && r.iCCprofileData == nullptr))
        return "the host's colour profile has no bytes";

    if (r.haveMask && r.maskData != nullptr)
    {
        if (! rectInsideImage (r.maskRect, r.imageSize))
            return "the mask rectangle lies outside the image";
        // The mask is taken to have one byte per pixel, whatever the image mode.
        if (r.maskRowBytes < (int32) (r.maskRect.right - r.maskRect.left))
            return "the mask's rows are shorter than the mask";
        if (((int64) r.maskRect.bottom - r.maskRect.top) * r.maskRowBytes > maxBlockBytes)
            return "the mask is 2 GB or more";
    }

    return nullptr;
}

/** The action text alone, through a temporary name so a failed write leaves the previous file. */
bool writeActionFile (const char* text, int64 length)
{
    const auto temporary = fxActionDataPath + ".part";
    const int fd = openForWriting (temporary);

    if (fd < 0)
        return false;

    bool ok = writeAll (fd, text, (size_t) length);
    // close stands first in the condition so that it also runs after a failed write. Its own
    // result counts too, because some write errors show up only there.
    ok = ::close (fd) == 0 && ok;
    ok = ok && ::rename (temporary.c_str(), fxActionDataPath.c_str()) == 0;

    if (! ok)
        ::unlink (temporary.c_str());

    return ok;
}

bool writeFlagFile (const std::string& path)
{
    const int fd = openForWriting (path);

    if (fd < 0)
        return false;

    uint8 bytes[4];
    putInt32 (bytes, 32);
    bool ok = writeAll (fd, bytes, sizeof (bytes));
    ok = ::close (fd) == 0 && ok;
    return ok;
}

/** Steps 7 to 14 of the start: the request file, field by field. 0, or the run's error code. */
OSErr writeRequest()
{
    auto& r = *gFilterRecord;

    // A missing folder is let through here: the first open below then fails, and that is what gets
    // the folder made.
    if (checkFolder (documentsPath) == FolderState::refused)
    {
        reportLine ("the exchange folder %s is a link or not this user's", documentsPath.c_str());
        return kFilterErrOpen;
    }

    int fd = openForWriting (fxImgPath);

    if (fd < 0)
    {
        if (makeFolderWithParents (documentsPath))
            fd = openForWriting (fxImgPath);

        if (fd < 0)
        {
            reportLine ("the request file %s cannot be created (%s)", fxImgPath.c_str(), std::strerror (errno));
            return kFilterErrOpen;
        }
    }

    const auto rows = (int64) r.inRect.bottom - r.inRect.top;
    // The length includes the ending zero, so the name goes out as the count 12 followed by 12
    // bytes.
    bool ok = WriteData (fd, gEffectName, (int64) std::strlen (gEffectName) + 1);

    // The call does two things: it fills globals->actionText, and it tells whether the text is to
    // be sent. If not, a block with count 0 holds its place so that the later blocks keep their
    // position in the order.
    if (ReadActionData())
    {
        const char* text = globals->actionText != nullptr ? globals->actionText : "";
        // An empty text still sends its ending zero, so its count is 1, unlike the 0 of the other
        // branch.
        ok = WriteData (fd, text, globals->actionLength + 1) && ok;
        ok = writeActionFile (text, globals->actionLength) && ok;
    }
    else
    {
        ok = WriteData (fd, nullptr, 0) && ok;
    }

    // The two can differ: with haveMask set but no mask data, the header field says 1 while the
    // mask block is empty.
    const bool sendMask = r.haveMask && r.maskData != nullptr;
    // The order is part of the file format: fourteen values of four bytes, 56 in all, with no
    // count in front.
    const int32 fields[] = { r.inHiPlane,     r.inLoPlane,      r.inRect.left,     r.inRect.top,       r.inRect.right,
                             r.inRect.bottom, r.imageMode,      r.inRowBytes,      r.haveMask ? 1 : 0, r.maskRect.left,
                             r.maskRect.top,  r.maskRect.right, r.maskRect.bottom, r.maskRowBytes };
    uint8 header[sizeof (fields)];

    for (size_t i = 0; i < sizeof (fields) / sizeof (fields[0]); ++i)
        putInt32 (header + i * 4, fields[i]);

    ok = ok && writeAll (fd, header, sizeof (header));

    if (ok && r.iCCprofileSize > 0)
    {
        // The table needs no test here, because AllocateGlobals refuses the whole call when it is
        // incomplete.
        auto* procs = r.handleProcs;
        const auto* profile = procs->lockProc (r.iCCprofileData, false);
        // The handle's real size is compared first, so that the write cannot run past the end of a
        // profile shorter than announced.
        ok = profile != nullptr && procs->getSizeProc (r.iCCprofileData) >= r.iCCprofileSize &&
             WriteData (fd, profile, r.iCCprofileSize);
        procs->unlockProc (r.iCCprofileData);
    }
    else
    {
        ok = ok && WriteData (fd, nullptr, 0);
    }

    ok = ok && WriteData (fd, r.inData, rows * r.inRowBytes);

    if (sendMask)
        ok = ok && WriteData (fd, r.maskData, ((int64) r.maskRect.bottom - r.maskRect.top) * r.maskRowBytes);
    else
        ok = ok && WriteData (fd, nullptr, 0);

    // Saved before close, which may change errno, so that the message below names the first
    // failure.
    const int writeError = ok ? 0 : errno;
    ok = ::close (fd) == 0 && ok;

    if (! ok)
    {
        reportLine ("the request file %s cannot be written (%s)", fxImgPath.c_str(),
                    std::strerror (writeError != 0 ? writeError : errno));
        ::unlink (fxImgPath.c_str());
        return kFilterErrWrite;
    }

    return kFilterNoErr;
}

/** Everything of the start step after the lock: 0 when the run goes on with the continue step. */
OSErr startRun()
{
    auto& r = *gFilterRecord;
    r.advanceState();

    Rect whole { 0, 0, r.imageSize.v, r.imageSize.h };
    r.outRect = r.inRect = whole;
    // Cleared before the fetch so that refuseRequest can tell whether the host handed out buffers.
    r.inData = r.outData = nullptr;

    if (const auto refused = KorvaFetchPSImageData (whole, 0, 1.0); refused != kFilterNoErr)
    {
        // A refused fetch is tried once more with three planes. KorvaFetchPSImageData takes its
        // plane range from this field, so the second attempt asks for planes 0 to 2.
        r.planes = 3;

        if (const auto again = KorvaFetchPSImageData (whole, 0, 1.0); again != kFilterNoErr)
        {
            setResult (again);
            return again;
        }
    }

    if (const auto* reason = refuseRequest (r))
    {
        reportLine ("nothing sent to the program: %s", reason);
        failRun (kFilterErrWrite);
        return kFilterErrWrite;
    }

    if (const auto written = writeRequest(); written != kFilterNoErr)
    {
        failRun (written);
        return written;
    }

    // The request is complete before the flag says so; without the flag the program would wait for nothing.
    if (! writeFlagFile (fullPathFlag))
    {
        reportLine ("the flag file %s cannot be written (%s)", fullPathFlag.c_str(), std::strerror (errno));
        ::unlink (fullPathFlag.c_str());
        ::unlink (fxImgPath.c_str());
        failRun (kFilterErrWrite);
        return kFilterErrWrite;
    }

    DoUI (false);

    // Ends when the flag file appears or when the application stops, whichever comes first. Both
    // give 0, because DoContinue looks for the file again and so tells an answer from a cancelled
    // run.
    while (ApplicationIsRunning() && ! canOpenForReadingAndWriting (fullPathFlagInf))
        ::usleep (waitStepMicroseconds);

    return kFilterNoErr;
}

/** Reads the result file into the host's output: every count checked against the bytes left, the
    pixel block exactly the request's layout, nothing stored in outData until all of that holds. */
const char* readResult (int64 rows, int64 columns)
{
    auto& r = *gFilterRecord;
    const int fd = ::open (fxImgPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return "the result file does not open";

    // Closes the descriptor on each of the many returns below.
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close (fd); }
    } closer { fd };

    struct stat info
    {
    };

    // fstat looks at the file already opened, so the size used below belongs to the file that is
    // read.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return "the result file is not a file";

    const int64 fileSize = info.st_size;
    int64 offset = 0;

    // Reads a count and moves offset past it, but not past the block, which is the caller's part.
    // The count must fit the bytes that remain: at the start of a 100-byte file the largest
    // accepted count is 96. This also bounds the allocation for the action text.
    auto readCount = [&] (int32& count)
    {
        uint8 bytes[4];

        if (fileSize - offset < 4 || ! readAllAt (fd, bytes, 4, (off_t) offset))
            return false;

        offset += 4;
        count = getInt32 (bytes);
        return count >= 0 && count <= fileSize - offset;
    };

    int32 nameCount = 0, actionCount = 0, pixelCount = 0;

    if (! readCount (nameCount))
        return "the name block's count does not fit the file";

    // The name is skipped without being read or compared.
    offset += nameCount;

    if (! readCount (actionCount))
        return "the action block's count does not fit the file";

    std::unique_ptr<char[]> action;

    if (actionCount > 0)
    {
        action.reset (new (std::nothrow) char[(size_t) actionCount + 1]);

        if (action == nullptr || ! readAllAt (fd, action.get(), (size_t) actionCount, (off_t) offset))
            return "the action block cannot be read";

        action[(size_t) actionCount] = 0;
        offset += actionCount;
    }

    if (! readCount (pixelCount))
        return "the pixel block's count does not fit the file";

    if (pixelCount != rows * r.inRowBytes)
        return "the pixel block is not the request's size";

    if (offset + pixelCount != fileSize)
        return "the result file holds more than its blocks";

    const auto rowLength = columns * (r.inHiPlane - r.inLoPlane + 1) * bytesPerSample (r.imageMode);
    // Only bytes that exist on both sides are copied. With 100 RGB8 pixels a row, inRowBytes 304
    // and outRowBytes 300, each row copies 300 bytes while the file offset moves by 304 and the
    // output by 300.
    const auto copy = std::min<int64> ({ (int64) r.inRowBytes, (int64) r.outRowBytes, rowLength });
    auto* out = static_cast<char*> (r.outData);

    if (out == nullptr)
        return "the host's output buffer is gone";

    // With no padding on either side the rows follow each other directly, so one read does for all
    // of them.
    if (r.inRowBytes == r.outRowBytes && r.inRowBytes == rowLength)
    {
        if (! readAllAt (fd, out, (size_t) pixelCount, (off_t) offset))
            return "the pixel block cannot be read";
    }
    else
    {
        for (int64 row = 0; row < rows; ++row)
            if (! readAllAt (fd, out + row * r.outRowBytes, (size_t) copy, (off_t) (offset + row * r.inRowBytes)))
                return "the pixel block cannot be read";
    }

    // Handed over only after the pixels are in, so a failed result leaves no new text for
    // WriteForAction.
    if (actionCount > 0)
    {
        gMemoryStream = std::move (action);
        gMemoryStreamSize = actionCount;
    }

    return nullptr;
}
} // namespace

//==============================================================================
void FrRelativeToAbsolutePath (std::string& name, const std::string& folder)
{
    // Backslashes become slashes, and a doubled one becomes a single slash.
    std::string slashed;

    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] != '\\')
        {
            slashed += name[i];
            continue;
        }

        slashed += '/';

        if (i + 1 < name.size() && name[i + 1] == '\\')
            ++i;
    }

    auto joined = folder;
    size_t at = 0;

    // A leading ".." drops the folder's last part, one level only: "../x" in "/a/b" gives "/a/x".
    // Any further ".." stays in the name.
    if (slashed.rfind ("..", 0) == 0)
    {
        while (! joined.empty() && joined.back() == '/')
            joined.pop_back();

        const auto lastSlash = joined.find_last_of ('/');
        joined.erase (lastSlash == std::string::npos ? 0 : lastSlash);

        while (! joined.empty() && joined.back() == '/')
            joined.pop_back();

        at = 2;
    }
    else if (! slashed.empty() && slashed[0] == '.')
    {
        at = 1;
    }
    else if ((slashed.empty() || slashed[0] != '/') && ! joined.empty() && joined.back() != '/')
    {
        joined += '/';
    }

    // Avoids a doubled slash at the joint: "/a/b/" and "/x" give "/a/b/x". A name that starts with
    // a slash is thus still placed inside the folder.
    if (! joined.empty() && joined.back() == '/' && at < slashed.size() && slashed[at] == '/')
        ++at;

    name = joined + slashed.substr (at);
}

void FrRelativeToAbsolutePath (std::string& name) { FrRelativeToAbsolutePath (name, documentsPath); }

bool WriteData (int fd, const void* data, int64 length)
{
    if (length < 0 || length > maxBlockBytes || (length > 0 && data == nullptr))
    {
        // No system call has failed here, so errno is set by hand to give the message in
        // writeRequest a reason.
        errno = EFBIG;
        return false;
    }

    // A block is its length as four bytes, low byte first, then the bytes themselves. Length 0
    // writes the count alone, and data may then be null.
    uint8 count[4];
    putInt32 (count, (int32) length);
    return writeAll (fd, count, sizeof (count)) && (length == 0 || writeAll (fd, data, (size_t) length));
}

OSErr KorvaFetchPSImageData (Rect& rect, long, double scale)
{
    auto& r = *gFilterRecord;
    r.inRect = rect;
    ScaleShortRect (&r.inRect, scale);
    r.outRect = rect;
    ScaleShortRect (&r.outRect, scale);

    if (r.haveMask)
    {
        // The mask follows filterRect, not the rectangle passed in, so it may cover a smaller area
        // than the pixels.
        r.maskRect = r.filterRect;
        ScaleShortRect (&r.maskRect, scale);
    }

    r.inLoPlane = r.outLoPlane = 0;
    // The upper plane is inclusive: three planes are numbered 0 to 2.
    r.inHiPlane = r.outHiPlane = (int16) (r.planes - 1);
    r.inputRate = ConvertLongToFixed (1);
    r.inputPadding = r.outputPadding = -1;

    if (r.haveMask)
    {
        r.maskRate = ConvertLongToFixed (1);
        r.maskPadding = -1;
    }

    return r.advanceState();
}

//==============================================================================
char* get_cstring (PIReadDescriptor reader)
{
    // The caller owns the returned copy and must free it with delete[], as ReadActionData does
    // through its unique_ptr. Null stands for any failure.
    auto* parameters = gFilterRecord != nullptr ? gFilterRecord->descriptorParameters : nullptr;
    auto* procs = gFilterRecord != nullptr ? gFilterRecord->handleProcs : nullptr;

    if (reader == nullptr || parameters == nullptr || parameters->readDescriptorProcs == nullptr ||
        parameters->readDescriptorProcs->getTextProc == nullptr)
        return nullptr;

    Handle text = nullptr;
    const auto error = parameters->readDescriptorProcs->getTextProc (reader, &text);

    if (error != kFilterNoErr || text == nullptr || ! HostHandleProcsAvailable (procs))
    {
        // The host may have handed over a handle even though the call cannot go on, so it is given
        // back here. Null is accepted.
        HostDisposeHandle (procs, text);
        return nullptr;
    }

    // The handle's size gives the text's length, with a negative answer counted as 0. The copy
    // gets one more byte for the ending zero.
    const auto size = std::max<int32> (0, procs->getSizeProc (text));
    const auto* bytes = procs->lockProc (text, false);
    char* copy = bytes != nullptr ? new (std::nothrow) char[(size_t) size + 1] : nullptr;

    if (copy != nullptr)
    {
        std::memcpy (copy, bytes, (size_t) size);
        copy[size] = 0;
    }

    if (bytes != nullptr)
        procs->unlockProc (text);

    // The text's handle is ours once the host has handed it over.
    procs->disposeProc (text);
    return copy;
}

void put_cstring (PIWriteDescriptor writer, DescriptorKeyID key, const char* text)
{
    // The write table is used without a test, so a caller must have passed HostDescriptorAvailable
    // first, as WriteForAction does.
    auto* parameters = gFilterRecord->descriptorParameters;
    auto* procs = gFilterRecord->handleProcs;

    if (writer == nullptr || text == nullptr || ! HostHandleProcsAvailable (procs))
        return;

    const auto length = std::strlen (text);

    if (length > (size_t) maxBlockBytes)
        return;

    // The handle gets the characters without an ending zero, so its size is the text's length.
    auto* handle = procs->newProc ((int32) length);

    if (handle == nullptr)
        return;

    if (auto* bytes = procs->lockProc (handle, false))
    {
        std::memcpy (bytes, text, length);
        procs->unlockProc (handle);
    }

    // From here on the handle is the host's, whatever it answers.
    parameters->writeDescriptorProcs->putTextProc (writer, key, handle);
}

bool ReadActionData()
{
    auto* parameters = gFilterRecord->descriptorParameters;

    if (! HostDescriptorAvailable (parameters, nullptr))
        return false;

    static const DescriptorKeyID everyKey[] = { 0 };
    auto reader = parameters->readDescriptorProcs->openReadDescriptorProc (parameters->descriptor, everyKey);

    if (reader != nullptr)
    {
        DescriptorKeyID key = 0;
        DescType type = 0;
        int32 flags = 0;

        // A host that never runs out of keys must not hold the filter forever.
        for (int item = 0; item < 100000 && parameters->readDescriptorProcs->getKeyProc (reader, &key, &type, &flags);
             ++item)
        {
            if (key != kFilterActionTextKey)
                continue;

            // If the key comes up more than once, the last text wins. A failed copy is null, which
            // setActionText turns into an empty text.
            std::unique_ptr<char[]> text (get_cstring (reader));
            setActionText (text.get());
        }

        // This also disposes the host's descriptor, so from here on the copy behind
        // globals->actionText is the one to use.
        HostCloseReader (parameters, gFilterRecord->handleProcs, &reader);
    }

    // Depends on the play mode alone: the answer can be true with an empty text, or false after a
    // text was found.
    return parameters->playInfo != kFilterPlayDisplayDialog;
}

void WriteForAction()
{
    auto* parameters = gFilterRecord->descriptorParameters;

    if (gMemoryStreamSize == 0 || gMemoryStream == nullptr || ! HostDescriptorAvailable (parameters, nullptr))
        return;

    auto writer = parameters->writeDescriptorProcs->openWriteDescriptorProc();

    if (writer == nullptr)
        return;

    // Stops at the first zero inside the block, so a block of 5 bytes holding "abcd" and its zero
    // records 4 characters. The size limit covers a block without any zero.
    const std::string text (gMemoryStream.get(), ::strnlen (gMemoryStream.get(), (size_t) gMemoryStreamSize));
    put_cstring (writer, kFilterActionTextKey, text.c_str());
    HostCloseWriter (parameters, gFilterRecord->handleProcs, &writer);
}

//==============================================================================
void DoStart()
{
    auto& r = *gFilterRecord;
    // The globals record outlives a run, so what the previous one left must be cleared first.
    clearActionText();
    globals->done = false;

    // Tested up front because startRun and the fetch call advanceState without a check of their
    // own.
    if (r.abortProc == nullptr || r.progressProc == nullptr || r.advanceState == nullptr || r.displayPixels == nullptr)
    {
        failRun (kFilterErrUserCanceled);
        return;
    }

    if (! isSupportedMode (r.imageMode))
    {
        reportLine ("image mode %d is not one the program reads (1, 3, 10 or 11)", (int) r.imageMode);
        failRun (kFilterErrUnsupportedMode);
        return;
    }

    // Taken after the cheaper tests, so the returns above have no lock to give back.
    if (! takeSessionLock())
    {
        showBusyAlert();
        failRun (kFilterErrUserCanceled);
        return;
    }

    if (startRun() != kFilterNoErr)
        releaseSessionLock();
}

void DoContinue()
{
    auto& r = *gFilterRecord;

    // While the application still runs, the record is left untouched, so a later continue call can
    // pick up the result.
    if (globals->done || ApplicationIsRunning())
        return;

    if (! canOpenForReadingAndWriting (fullPathFlagInf))
    {
        CloseUI();
        globals->done = false;
        failRun (kFilterErrUserCanceled);
        return;
    }

    // Set before the result is read, so a file that fails to read is not tried again on the next
    // continue call.
    globals->done = true;
    CloseUI();

    // inRect still holds the fetched rectangle here, which gives the layout the pixel block is
    // checked against.
    const auto rows = (int64) r.inRect.bottom - r.inRect.top;
    const auto columns = (int64) r.inRect.right - r.inRect.left;

    if (const auto* reason = readResult (rows, columns))
    {
        reportLine ("the host's image is left as it was: %s", reason);
        failRun (kFilterErrWrite);
        return;
    }

    // The host is called while outRect names the changed area. The rectangles are emptied only
    // afterwards.
    r.outRect = Rect { 0, 0, (int16) rows, (int16) columns };
    r.inData = r.outData = nullptr;
    r.advanceState();
    emptyRectangles (r);
    setResult (kFilterNoErr);
}

// Cleans up after good and failed runs alike, so files that are already gone are no error. The
// text must be recorded before its buffer is dropped, and the lock goes back only after the
// exchange files are removed, so the next run does not lose its own files to this step.
void DoFinish()
{
    ::unlink (fxImgPath.c_str());
    ::unlink (fullPathFlag.c_str());
    ::unlink (fullPathFlagInf.c_str());

    // Nothing polls the child after finish: its SIGKILL deadline is kept here, and it is reaped.
    if (ApplicationIsRunning() && KillApplication())
        FinishKillingApplication();

    WriteForAction();
    gMemoryStream.reset();
    gMemoryStreamSize = 0;
    gFilterRecord->haveMask = false;
    releaseSessionLock();
    ::usleep (500 * 1000);
    // The pointer belongs to the host's current call. Once it is null, setResult does nothing.
    gResult = nullptr;
}

//==============================================================================
extern "C" void PluginMain (int16 selector, FilterRecord* record, intptr_t* data, int16* result)
{
    // Must come first: for this selector the record is an AboutRecord, and the checks below would
    // read it as a FilterRecord. The result is not touched.
    if (selector == kFilterSelectorAbout)
    {
        auto* about = reinterpret_cast<AboutRecord*> (record);

        if (about != nullptr && about->structSize >= sizeof (AboutRecord))
            sSPBasic = about->sSPBasic;

        return;
    }

    if (result == nullptr)
        return;

    // Size and version must match exactly, because every later access relies on this record
    // layout.
    if (record == nullptr || record->structSize != sizeof (FilterRecord) || record->version != kFilterRecordVersion)
    {
        *result = kFilterErrRecordMismatch;
        return;
    }

    // The common set-up.
    gResult = result;
    sSPBasic = record->sSPBasic;
    gUIBasicSuite = sSPBasic;
    // Cleared first, so that currentRecord gives null if the allocation below fails.
    globals = nullptr;
    // Must be set before AllocateGlobals, because InitGlobals takes documentInfo from it.
    gFilterRecord = record;
    globals = static_cast<PluginGlobals*> (
        AllocateGlobals (result, record, record->handleProcs, sizeof (PluginGlobals), data, InitGlobals));

    if (globals == nullptr)
    {
        *result = kFilterErrMemFull;
        return;
    }

    // Must be set before the loop below, since the one-argument FrRelativeToAbsolutePath joins the
    // names to this folder.
    documentsPath = getImagePathDirectory().toStdString();
    fxImgPath = FxImageFile;
    fullPathFlag = FxFlagFile;
    fullPathFlagInf = FxFlagFileIn;
    fxActionDataPath = FxActionDataFile;

    for (auto* path : { &fxImgPath, &fullPathFlag, &fullPathFlagInf, &fxActionDataPath })
        FrRelativeToAbsolutePath (*path);

    switch (selector)
    {
        case kFilterSelectorPrepare:
            *result = kFilterNoErr;
            break;
        case kFilterSelectorStart:
            DoStart();
            break;
        case kFilterSelectorContinue:
            DoContinue();
            break;
        case kFilterSelectorFinish:
            DoFinish();
            break;
        // An unknown selector ends with the result 0 that AllocateGlobals stored.
        default:
            break;
    }

    // Each step returns to this point, so a step may return early without unlocking anything
    // itself.
    ReleaseGlobals (record->handleProcs, data);
}

//==============================================================================
extern "C"
{
    void KorvaSetPSSizeImageRect()
    {
        if (auto* r = currentRecord())
            r->inRect = r->outRect = Rect { 0, 0, r->imageSize.v, r->imageSize.h };
    }

    void KorvaGetPSImageRect (Rect* rect)
    {
        if (auto* r = currentRecord(); r != nullptr && rect != nullptr)
            *rect = Rect { 0, 0, r->imageSize.v, r->imageSize.h };
    }

    void KorvaGetPSImageSize (long& width, long& height)
    {
        // Without a current record both arguments keep their old values, so callers should set
        // them beforehand.
        if (auto* r = currentRecord())
        {
            width = r->imageSize.h;
            height = r->imageSize.v;
        }
    }

    long KorvaGetPSImageWidth()
    {
        auto* r = currentRecord();
        return r != nullptr ? r->imageSize.h : 0;
    }

    long KorvaGetPSImageHeight()
    {
        auto* r = currentRecord();
        return r != nullptr ? r->imageSize.v : 0;
    }

    void KorvaSetPSImageRect (Rect& rect)
    {
        if (auto* r = currentRecord())
            r->inRect = r->outRect = rect;
    }

    void KorvaSetPSImageInRect (Rect& rect)
    {
        if (auto* r = currentRecord())
            r->inRect = rect;
    }

    void KorvaSetPSImageOutRect (Rect& rect)
    {
        if (auto* r = currentRecord())
            r->outRect = rect;
    }

    void KorvaSetPSImageDataPtr (uint8* data)
    {
        // Input and output then share one buffer, so writing the output overwrites the input
        // pixels.
        if (auto* r = currentRecord())
            r->inData = r->outData = data;
    }

    void KorvaSetPSImageInDataPtr (uint8* data)
    {
        if (auto* r = currentRecord())
            r->inData = data;
    }

    void KorvaSetPSImageOutDataPtr (uint8* data)
    {
        if (auto* r = currentRecord())
            r->outData = data;
    }

    OSErr KorvaAdvancePluginState()
    {
        auto* r = currentRecord();
        // A missing record or procedure is reported with the same code as a cancelled run.
        return r != nullptr && r->advanceState != nullptr ? r->advanceState() : kFilterErrUserCanceled;
    }

    bool IsPluginTestAbortAvailable()
    {
        auto* r = currentRecord();
        return r != nullptr && r->abortProc != nullptr;
    }

    bool IsPluginUpdateProgressAvailable()
    {
        auto* r = currentRecord();
        return r != nullptr && r->progressProc != nullptr;
    }

    bool IsPluginAdvanceStateAvailable()
    {
        auto* r = currentRecord();
        return r != nullptr && r->advanceState != nullptr;
    }

    bool IsPluginDisplayPixelsAvailable()
    {
        auto* r = currentRecord();
        return r != nullptr && r->displayPixels != nullptr;
    }

    // Does the same as failRun, but reaches the record and the result through globals, so it is
    // harmless when there is no current record.
    void SetParamBlockCancelled (int16 code)
    {
        if (auto* r = currentRecord())
        {
            emptyRectangles (*r);

            if (globals->result != nullptr)
                *globals->result = code;
        }
    }

    // Changes the rectangle in place, so a caller that needs the original must pass a copy, as
    // KorvaFetchPSImageData does.
    void ScaleShortRect (Rect* rect, double factor)
    {
        if (rect == nullptr)
            return;

        // Converting a double outside the int16 range is undefined, so the value is clamped first:
        // 20000 times 2 gives 32767. Inside the range fractions are cut off: 101 times 0.5 gives
        // 50.
        auto scale = [factor] (int16 value) -> int16
        {
            const double scaled = (double) value * factor;

            // Only NaN differs from itself. It would pass both range tests below and reach the
            // cast.
            if (scaled != scaled)
                return 0; // NaN
            if (scaled >= 32767.0)
                return 32767;
            if (scaled <= -32768.0)
                return -32768;
            return (int16) scaled; // the conversion truncates toward zero
        };

        rect->top = scale (rect->top);
        rect->left = scale (rect->left);
        rect->bottom = scale (rect->bottom);
        rect->right = scale (rect->right);
    }

    // Puts the whole number in the upper 16 bits: 1 becomes 65536. Only the low 16 bits of the
    // argument survive, so 65537 gives the same result as 1.
    Fixed ConvertLongToFixed (long value)
    {
        // Shifting the bits, not the signed value: -1 gives 0xFFFF0000 without overflow.
        return (Fixed) (uint32) ((unsigned long) value << 16);
    }

    void CopyRect (VRect& destination, const VRect& source) { destination = source; }

    // This and the functions below return the value unchanged, so callers keep the machine's own
    // byte order.
    int32 SwapLongIfNeeded (int32 value) { return value; }
    int16 BYTE_SWAP_SHORT (int16 value) { return value; }
    int16 BYTE_SWAP_SHORT_INTELTOPPC (int16 value) { return value; }
    int16 BYTE_SWAP_SHORT_PPCTOINTEL (int16 value) { return value; }
    int32 BYTE_SWAP_LONG (int32 value) { return value; }
    int32 BYTE_SWAP_LONG_INTELTOPPC (int32 value) { return value; }
    int32 BYTE_SWAP_LONG_PPCTOINTEL (int32 value) { return value; }
}
