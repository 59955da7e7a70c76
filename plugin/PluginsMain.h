#pragma once

#include "plugin/hostapi/FilterHostApi.h"

#include <string>

//==============================================================================
/**
    The filter's procedural side: the entry point the host calls, the start, continue and finish steps
    of a filter run, the exchange files they write and read, and the recorded settings. Everything runs
    on the host's calling thread. The exchange files are written and read field by field with POSIX
    I/O, the pixels streamed straight from the host's buffers.
*/

/** The globals record, kept by the host in a handle of its own between calls and runs. */
struct PluginGlobals
{
    int16* result;
    FilterRecord* filterRecord;
    ReadImageDocumentDesc* documentInfo;
    /** The recorded settings text read from the host's descriptor; null when none. */
    char* actionText;
    /** Characters of actionText without the NUL. */
    int64 actionLength;
    /** Set once the continue step has copied the result. */
    bool done;
};

extern "C"
{
    /** The entry point, exported unmangled. */
    __attribute__ ((visibility ("default"))) void PluginMain (int16 selector, FilterRecord* record, intptr_t* data,
                                                              int16* result);

    //==============================================================================
    // The exported helper layer over the filter record of the current call (nothing in the plug-in
    // calls them); they do nothing when no record is known.
    __attribute__ ((visibility ("default"))) void KorvaSetPSSizeImageRect();
    __attribute__ ((visibility ("default"))) void KorvaGetPSImageRect (Rect* rect);
    __attribute__ ((visibility ("default"))) void KorvaGetPSImageSize (long& width, long& height);
    __attribute__ ((visibility ("default"))) long KorvaGetPSImageWidth();
    __attribute__ ((visibility ("default"))) long KorvaGetPSImageHeight();
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageRect (Rect& rect);
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageInRect (Rect& rect);
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageOutRect (Rect& rect);
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageDataPtr (uint8* data);
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageInDataPtr (uint8* data);
    __attribute__ ((visibility ("default"))) void KorvaSetPSImageOutDataPtr (uint8* data);
    __attribute__ ((visibility ("default"))) OSErr KorvaAdvancePluginState();
    __attribute__ ((visibility ("default"))) bool IsPluginTestAbortAvailable();
    __attribute__ ((visibility ("default"))) bool IsPluginUpdateProgressAvailable();
    __attribute__ ((visibility ("default"))) bool IsPluginAdvanceStateAvailable();
    __attribute__ ((visibility ("default"))) bool IsPluginDisplayPixelsAvailable();
    __attribute__ ((visibility ("default"))) void SetParamBlockCancelled (int16 code);
    /** Each coordinate times factor, truncated toward zero and clamped to -32768..32767. */
    __attribute__ ((visibility ("default"))) void ScaleShortRect (Rect* rect, double factor);
    /** 16.16 fixed point: the value shifted left by 16 (negative values too, without overflow). */
    __attribute__ ((visibility ("default"))) Fixed ConvertLongToFixed (long value);
    __attribute__ ((visibility ("default"))) void CopyRect (VRect& destination, const VRect& source);
    // Byte order helpers: identities on this little-endian platform.
    __attribute__ ((visibility ("default"))) int32 SwapLongIfNeeded (int32 value);
    __attribute__ ((visibility ("default"))) int16 BYTE_SWAP_SHORT (int16 value);
    __attribute__ ((visibility ("default"))) int16 BYTE_SWAP_SHORT_INTELTOPPC (int16 value);
    __attribute__ ((visibility ("default"))) int16 BYTE_SWAP_SHORT_PPCTOINTEL (int16 value);
    __attribute__ ((visibility ("default"))) int32 BYTE_SWAP_LONG (int32 value);
    __attribute__ ((visibility ("default"))) int32 BYTE_SWAP_LONG_INTELTOPPC (int32 value);
    __attribute__ ((visibility ("default"))) int32 BYTE_SWAP_LONG_PPCTOINTEL (int32 value);
}

//==============================================================================
// The unit's steps (results go to the host through the stored result pointer).

void DoStart();
void DoContinue();
void DoFinish();

/** Reads the recorded text into the globals; true when the host plays back without the dialog. */
bool ReadActionData();
/** Records the text that came back from the program under 'aeSA'. */
void WriteForAction();

/** The current text item of a reader as a new NUL-terminated string (delete[] it); null on an error. */
char* get_cstring (PIReadDescriptor reader);
/** Stores the text (without its NUL) under the key. */
void put_cstring (PIWriteDescriptor writer, DescriptorKeyID key, const char* text);

/** One block: the int32 length, then the bytes; false on a write error or a length beyond int32. */
bool WriteData (int fd, const void* data, int64 length);

/** Replaces a file name by its full path in the exchange folder of the current call. */
void FrRelativeToAbsolutePath (std::string& name);
/** The same against a given folder (what the entry point uses, with the exchange folder). */
void FrRelativeToAbsolutePath (std::string& name, const std::string& folder);

/** Asks the host for the rectangle's data (scaled); the host's answer. The long is not used. */
OSErr KorvaFetchPSImageData (Rect& rect, long unused, double scale);
