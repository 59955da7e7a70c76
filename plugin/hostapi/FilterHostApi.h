#pragma once

/*
    The filter host interface: what a host hands a Tessaly Pro filter plug-in and what the plug-in may
    call back. The field names are the ones the filter code uses; the layout, the leading structSize
    and the version are this project's own, so a host built against another layout is refused instead
    of being misread. Binary compatibility with any other host family is not a goal.

    Everything here is plain C so that a host written in any language, and a plug-in that links
    nothing of the program, agree on it. Values are native (little-endian on every platform we build).
*/

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    //==============================================================================
    // Scalars

    typedef int8_t int8;
    typedef uint8_t uint8;
    typedef int16_t int16;
    typedef uint16_t uint16;
    typedef int32_t int32;
    typedef uint32_t uint32;
    typedef int64_t int64;

    typedef uint8 Boolean;
    typedef int16 OSErr;
    typedef char* Ptr;

    /** 16.16 fixed point: 0x10000 is 1.0. */
    typedef int32 Fixed;

    /** A four-character code, the first character in the most significant byte ('AffP' = 0x41666650). */
    typedef uint32 OSType;

#define FILTER_FOURCC(a, b, c, d)                                                                                      \
    ((OSType) (((uint32) (a) << 24) | ((uint32) (b) << 16) | ((uint32) (c) << 8) | (uint32) (d)))

/** hostSig of the Affinity-family hosts. */
#define kFilterHostSigAffinity ((OSType) 0x41666650) /* 'AffP' */

/** Descriptor key of the filter's recorded settings text. */
#define kFilterActionTextKey ((uint32) 0x61655341) /* 'aeSA' */

/** Descriptor item type of a text item. */
#define kFilterDescTypeText ((uint32) 0x54455854) /* 'TEXT' */

    //==============================================================================
    // Result codes (a call's result, advanceState's answer, a procedure's answer)

#define kFilterNoErr ((OSErr) 0)
/** Out of memory, or a host handle could not be made. */
#define kFilterErrMemFull ((OSErr) -108)
/** The user cancelled, or the host lacks something the filter requires. */
#define kFilterErrUserCanceled ((OSErr) -128)
/** A file could not be opened or created. */
#define kFilterErrOpen ((OSErr) -23)
/** A write failed (or what was read back did not fit). */
#define kFilterErrWrite ((OSErr) -20)
/** The filter's user interface bridge was called without a controller. */
#define kFilterErrNoController ((OSErr) -1279)
/** Our own: the image mode is one the filter does not handle. */
#define kFilterErrUnsupportedMode ((OSErr) -30800)
/** Our own: the record's structSize or version is not the one this filter was built for. */
#define kFilterErrRecordMismatch ((OSErr) -30801)
/** Our own: advanceState was asked for rectangles or planes outside the document. */
#define kFilterErrBadRequest ((OSErr) -30802)
/** Our own: the basic suite has no suite of that name and version. */
#define kFilterErrSuiteNotFound ((OSErr) -30803)

    //==============================================================================
    // Selectors of PluginMain

#define kFilterSelectorAbout ((int16) 0)
#define kFilterSelectorParameters ((int16) 1)
#define kFilterSelectorPrepare ((int16) 2)
#define kFilterSelectorStart ((int16) 3)
#define kFilterSelectorContinue ((int16) 4)
#define kFilterSelectorFinish ((int16) 5)

    //==============================================================================
    // Image modes (imageMode); 16-bit samples range over 0..32768

#define kFilterModeGrey8 ((int16) 1)
#define kFilterModeRGB8 ((int16) 3)
#define kFilterModeGrey16 ((int16) 10)
#define kFilterModeRGB16 ((int16) 11)

    //==============================================================================
    // Geometry

    /** A rectangle of the image: rows top..bottom-1, columns left..right-1. All four 0 means empty. */
    typedef struct Rect
    {
        int16 top, left, bottom, right;
    } Rect;

    /** The same with 32-bit coordinates. */
    typedef struct VRect
    {
        int32 top, left, bottom, right;
    } VRect;

    /** v = rows, h = columns. */
    typedef struct HostPoint
    {
        int16 v, h;
    } HostPoint;

    //==============================================================================
    // Handles: host memory with a size, locked while the plug-in holds a pointer into it.

    typedef struct FilterHandleOpaque* Handle;

    typedef Handle (*NewPIHandleProc) (int32 size); /* null when the host has no memory */
    typedef void (*DisposePIHandleProc) (Handle handle);
    typedef int32 (*GetPIHandleSizeProc) (Handle handle);
    typedef OSErr (*SetPIHandleSizeProc) (Handle handle, int32 newSize); /* only while unlocked */
    typedef Ptr (*LockPIHandleProc) (Handle handle, Boolean moveHigh);
    typedef void (*UnlockPIHandleProc) (Handle handle);

#define kFilterHandleProcsVersion ((int16) 1)
#define kFilterHandleProcsCount ((int16) 6)

    typedef struct HandleProcs
    {
        int16 handleProcsVersion;
        int16 numHandleProcs; /* procedures below that are present, in order */
        NewPIHandleProc newProc;
        DisposePIHandleProc disposeProc;
        GetPIHandleSizeProc getSizeProc;
        SetPIHandleSizeProc setSizeProc;
        LockPIHandleProc lockProc;
        UnlockPIHandleProc unlockProc;
    } HandleProcs;

    //==============================================================================
    // Descriptors: the host's store of a filter's recorded settings, read and written item by item.

    typedef uint32 DescriptorKeyID;
    typedef uint32 DescType;
    typedef Handle PIDescriptorHandle;
    /** Keys the reader should look for, ended by 0; an empty list (just the 0) means every key. */
    typedef const DescriptorKeyID* DescriptorKeyIDArray;

    typedef struct PIOpaqueReadDescriptor PIOpaqueReadDescriptor;
    typedef struct PIOpaqueWriteDescriptor PIOpaqueWriteDescriptor;
    typedef PIOpaqueReadDescriptor* PIReadDescriptor;
    typedef PIOpaqueWriteDescriptor* PIWriteDescriptor;

    /** Null when the descriptor cannot be read. */
    typedef PIReadDescriptor (*OpenReadDescriptorProc) (PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
    /** Ends the reading; the descriptor handle stays the plug-in's to dispose. */
    typedef OSErr (*CloseReadDescriptorProc) (PIReadDescriptor reader);
    /** Moves to the next item; false when there is none. */
    typedef Boolean (*GetKeyProc) (PIReadDescriptor reader, DescriptorKeyID* key, DescType* type, int32* flags);
    /** The current item's text (no NUL) in a new handle. Ownership: the handle belongs to the plug-in,
    which disposes it after copying the text. */
    typedef OSErr (*GetTextProc) (PIReadDescriptor reader, Handle* text);

    /** Null when the host cannot record. */
    typedef PIWriteDescriptor (*OpenWriteDescriptorProc) (void);
    /** Ends the writing; *newDescriptor receives a new descriptor handle holding every item put, which
    belongs to the host once the plug-in has stored it in descriptorParameters->descriptor. */
    typedef OSErr (*CloseWriteDescriptorProc) (PIWriteDescriptor writer, PIDescriptorHandle* newDescriptor);
    /** Stores the text (no NUL) of the handle under the key. Ownership: the handle belongs to the host from
    this call on, whatever the answer; the plug-in neither disposes nor uses it again. */
    typedef OSErr (*PutTextProc) (PIWriteDescriptor writer, DescriptorKeyID key, Handle text);

#define kFilterReadDescriptorProcsVersion ((int16) 1)
#define kFilterReadDescriptorProcsCount ((int16) 4)

    typedef struct ReadDescriptorProcs
    {
        int16 readDescriptorProcsVersion;
        int16 numReadDescriptorProcs;
        OpenReadDescriptorProc openReadDescriptorProc;
        CloseReadDescriptorProc closeReadDescriptorProc;
        GetKeyProc getKeyProc;
        GetTextProc getTextProc;
    } ReadDescriptorProcs;

#define kFilterWriteDescriptorProcsVersion ((int16) 1)
#define kFilterWriteDescriptorProcsCount ((int16) 3)

    typedef struct WriteDescriptorProcs
    {
        int16 writeDescriptorProcsVersion;
        int16 numWriteDescriptorProcs;
        OpenWriteDescriptorProc openWriteDescriptorProc;
        CloseWriteDescriptorProc closeWriteDescriptorProc;
        PutTextProc putTextProc;
    } WriteDescriptorProcs;

/** playInfo: the host asks for the filter's dialog. Any other value: play back without it. */
#define kFilterPlayDisplayDialog ((int16) 1)
#define kFilterPlaySilent ((int16) 0)
/** recordInfo: the recorded settings may be played back without the dialog. */
#define kFilterRecordDialogOptional ((int16) 0)

#define kFilterDescriptorParametersVersion ((int16) 1)

    /** Ownership of `descriptor`: the one the host hands in belongs to the plug-in, which disposes it
    after reading (and may leave the field null); a descriptor the plug-in stores here after writing
    belongs to the host, which keeps it for the next playback. */
    typedef struct PIDescriptorParameters
    {
        int16 descriptorParametersVersion;
        int16 playInfo;
        int16 recordInfo;
        PIDescriptorHandle descriptor;
        WriteDescriptorProcs* writeDescriptorProcs;
        ReadDescriptorProcs* readDescriptorProcs;
    } PIDescriptorParameters;

    //==============================================================================
    // Basic suite: named tables of further host services.

#define kFilterBasicSuiteVersion ((int32) 1)

    typedef struct SPBasicSuite
    {
        uint32 structSize;
        int32 version;
        /** *suite receives the table; 0, or kFilterErrSuiteNotFound. Each success is paired with a release. */
        int32 (*AcquireSuite) (const char* name, int32 version, const void** suite);
        int32 (*ReleaseSuite) (const char* name, int32 version);
    } SPBasicSuite;

    //==============================================================================
    // Procedures of the filter record

    /** True when the user asked to stop. */
    typedef Boolean (*TestAbortProc) (void);
    typedef void (*ProgressProc) (int32 done, int32 total);
    /** Takes back the output handed out by the previous call (for the outRect of that call) and hands
    out inData, outData and maskData for the rectangles and planes now in the record. */
    typedef OSErr (*AdvanceStateProc) (void);

    /** Pixels the plug-in wants the host to show (our own layout). */
    typedef struct FilterPixelView
    {
        uint32 structSize;
        int32 imageMode;
        int32 planes; /* interleaved samples per pixel */
        int32 bytesPerSample;
        int32 rowBytes;
        VRect bounds; /* image coordinates of the first pixel and the extent */
        const void* baseAddr;
    } FilterPixelView;

    typedef OSErr (*DisplayPixelsProc) (const FilterPixelView* source, const VRect* sourceArea, int32 destRow,
                                        int32 destColumn, void* platformContext);

    //==============================================================================
    // Records

#define kFilterDocumentDescVersion ((int32) 1)

    /** What the host says about the whole document. */
    typedef struct ReadImageDocumentDesc
    {
        uint32 structSize;
        int32 version;
        int32 imageMode;
        int32 depth; /* bits per sample: 8 or 16 */
        int32 planes;
        VRect bounds;
        Fixed hResolution, vResolution; /* pixels per inch */
    } ReadImageDocumentDesc;

#define kFilterAboutRecordVersion ((int32) 1)

    /** Passed in place of the filter record with the about selector. */
    typedef struct AboutRecord
    {
        uint32 structSize;
        int32 version;
        SPBasicSuite* sSPBasic;
        void* platformData;
    } AboutRecord;

#define kFilterRecordVersion ((int32) 1)

    /** The host's record of one filter run. A plug-in checks structSize and version before any other field
    and refuses a mismatch with kFilterErrRecordMismatch. Rows of inData, outData and maskData are
    inRowBytes, outRowBytes and maskRowBytes apart; samples of the planes lo..hi are interleaved,
    one byte each in modes 1 and 3 and one native uint16 each in modes 10 and 11. */
    typedef struct FilterRecord
    {
        uint32 structSize;
        int32 version;

        TestAbortProc abortProc;
        ProgressProc progressProc;
        AdvanceStateProc advanceState;
        DisplayPixelsProc displayPixels;

        HostPoint imageSize;
        int16 planes;
        Rect filterRect; /* the selection's bounds: what the filter should change */
        Rect inRect;
        Rect outRect;
        Rect maskRect;
        int16 inLoPlane, inHiPlane;
        int16 outLoPlane, outHiPlane;

        void* inData;
        void* outData;
        void* maskData; /* one byte per pixel, 255 = fully selected */
        int32 inRowBytes;
        int32 outRowBytes;
        int32 maskRowBytes;
        Boolean haveMask;

        int16 imageMode;
        OSType hostSig;
        Fixed inputRate;
        Fixed maskRate;
        int16 inputPadding; /* -1: edge replication */
        int16 outputPadding;
        int16 maskPadding;

        HandleProcs* handleProcs;
        PIDescriptorParameters* descriptorParameters;
        ReadImageDocumentDesc* documentInfo;
        SPBasicSuite* sSPBasic;
        Handle iCCprofileData; /* belongs to the host */
        int32 iCCprofileSize;
    } FilterRecord;

    //==============================================================================
    // Entry point

    /** Exported unmangled as "PluginMain". `record` is an AboutRecord* for the about selector. `data` is
    the plug-in's slot, kept by the host from call to call and from run to run while the plug-in stays
    loaded (a plug-in usually keeps a handle there). */
    typedef void (*PluginMainProc) (int16 selector, FilterRecord* record, intptr_t* data, int16* result);

#define kFilterPluginEntryName "PluginMain"

#ifdef __cplusplus
} // extern "C"
#endif
