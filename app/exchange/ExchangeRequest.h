#pragma once

#include "app/exchange/ExchangeFile.h"

#include <optional>

//==============================================================================
/** The 14 int32 of the request's image header, in file order, as the plug-in wrote them. */
struct HostImageHeader
{
    juce::int32 inHiPlane = 0, inLoPlane = 0;
    juce::int32 left = 0, top = 0, right = 0, bottom = 0;
    juce::int32 imageMode = 0;
    juce::int32 inRowBytes = 0;
    juce::int32 haveMask = 0;
    juce::int32 maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    juce::int32 maskRowBytes = 0;

    static constexpr int numFields = 14;

    /** The host's image modes. */
    enum Mode
    {
        grey8 = 1,
        rgb8 = 3,
        grey16 = 10,
        rgb16 = 11
    };

    int getWidth() const noexcept { return right - left; }
    int getHeight() const noexcept { return bottom - top; }
    int getPlanes() const noexcept { return inHiPlane - inLoPlane + 1; }
    int getBytesPerSample() const noexcept { return imageMode == grey16 || imageMode == rgb16 ? 2 : 1; }
    bool isGrey() const noexcept { return imageMode == grey8 || imageMode == grey16; }

    /** Bytes of the pixel block: height x inRowBytes. */
    juce::int64 getPixelBlockSize() const noexcept { return (juce::int64) getHeight() * inRowBytes; }
    /** Bytes of a mask block: mask height x maskRowBytes. */
    juce::int64 getMaskBlockSize() const noexcept { return (juce::int64) (maskBottom - maskTop) * maskRowBytes; }

    /** The fields in file order, with their names, for writing and for error reports. */
    juce::int32* field (int index) noexcept;
    const juce::int32* field (int index) const noexcept { return const_cast<HostImageHeader*> (this)->field (index); }
    static const char* fieldName (int index) noexcept;
};

//==============================================================================
/** Why an exchange file was refused: the field, the value found there and the reason. */
struct ExchangeError
{
    juce::String field;
    juce::int64 value = 0;
    juce::String reason;

    /** "field = value: reason". */
    juce::String describe() const;
};

//==============================================================================
/**
    A host's request, read and checked as a whole: every length within the bytes left, every
    header value inside the 16-bit range it is narrowed to, a layout of the decoding table, and
    blocks of exactly the size the geometry needs. A request that exists has passed every check.
*/
struct ExchangeRequest
{
    juce::String name;
    /** The recorded action document; empty when the host is not replaying. */
    juce::String actionText;
    HostImageHeader header;
    juce::MemoryBlock iccProfile;
    juce::MemoryBlock pixels;
    /** Empty unless haveMask is 1 and the host sent a mask. */
    juce::MemoryBlock mask;

    /** The largest colour profile accepted. */
    static constexpr juce::int64 maxProfileBytes = 64 * 1024 * 1024;

    struct Parsed;

    /** Reads name, action text, header, profile, pixel block and mask block. */
    static Parsed parse (ExchangeInput& input);

    /** Checks the header alone (what parse does once the header is read). */
    static std::optional<ExchangeError> validateHeader (const HostImageHeader& header);

    /** Writes the request file's bytes (the plug-in's side; the simulator and tests use it). The
        action text goes as a text block, or as int32 0 when empty. */
    void write (juce::OutputStream& output) const;
};

/** A request, or why there is none. */
struct ExchangeRequest::Parsed
{
    std::optional<ExchangeRequest> request;
    ExchangeError error;
};

//==============================================================================
/** The result file: name, action document and pixel block in the request's layout. */
struct ExchangeResult
{
    juce::String name;
    juce::String actionText;
    juce::MemoryBlock pixels;

    struct Parsed;

    /** Reads a result whose pixel block must be exactly pixelBlockSize bytes. */
    static Parsed parse (ExchangeInput& input, juce::int64 pixelBlockSize);

    /** The exact size write produces. */
    juce::int64 getFileSize() const;

    void write (juce::OutputStream& output) const;
};

/** A result, or why there is none. */
struct ExchangeResult::Parsed
{
    std::optional<ExchangeResult> result;
    ExchangeError error;
};
