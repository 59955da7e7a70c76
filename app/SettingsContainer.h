#pragma once

#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    The one container of stored settings: projects (".jhp"), effect presets (".pre"), layer presets
    (".prel") and the Photos settings file (".photosData").

    Full form: "VER3", the thumbnail's absolute offset and its length (int32 little-endian), the body
    (a property-pair stream, plain or "CPRP"-compressed), then a JPEG thumbnail. Short form: "VER2" and
    the body. Anything else is an older form: the plist XML text for presets, the legacy project form
    for projects (an int32, the plist XML text with a NUL, then the original image chunk).

    Everything read here is outside input: files are opened only when they are regular files below
    maxPictureFileBytes, and a body that ends before its pairs do is refused rather than half-read.
*/
namespace SettingsContainer
{
/** The tags, as the first four bytes read little-endian. */
constexpr juce::uint32 fullTag = 0x33524556;  // "VER3"
constexpr juce::uint32 shortTag = 0x32524556; // "VER2"

/** The side of the square thumbnail in pixels. */
constexpr int thumbnailSide = 400;

enum class Form
{
    /** "VER2": the body follows the tag. */
    shortForm,
    /** "VER3": offset, length, body, thumbnail. */
    fullForm,
    /** Neither tag: an older form (or not a container at all). */
    other
};

//==============================================================================
/** The form told by the first four bytes. */
Form formOf (const void* data, size_t size) noexcept;

/** Reads the body of either container form (a stored file's whole bytes) into body. The body must
    be complete: data that end inside a pair, or inside a compressed body, give a failure and leave
    body as it was. For Form::other nothing is read and the result is a failure. */
juce::Result readContainer (const void* data, size_t size, SxPropertySet& body, Form& form);

/** Writes the full form: "VER3" and two zeros, the body (compressed when asked), the thumbnail as
    JPEG (none for a null image), then seeks back to byte 4 and writes the real offset and length.
    The stream must be able to seek backwards. False when any write or the seek fails. */
bool writeFullContainer (juce::OutputStream& output, const SxPropertySet& body, bool compressed,
                         const juce::Image& thumbnail);

/** Writes the short form: "VER2" and the body. */
bool writeShortContainer (juce::OutputStream& output, const SxPropertySet& body, bool compressed);

//==============================================================================
/** The whole content of a stored file. Fails, naming the reason, when the path is not a regular
    file (folders, FIFOs and devices are refused before any read), is over maxPictureFileBytes or
    cannot be read whole. */
juce::Result readFileBytes (const juce::File& file, juce::MemoryBlock& bytes);

/** The thumbnail of a full-form file's bytes; the null image when the file is not in the full form,
    its offset or length lies outside the file, or the bytes there are no JPEG. */
juce::Image readThumbnail (const juce::MemoryBlock& fileBytes);

/** readThumbnail of a file's content. */
juce::Image readThumbnail (const juce::File& file);

//==============================================================================
/** Presets: true when the file is a layer preset, that is its extension is ".prel" in any case, or
    the folder holding it is named exactly "Layer_Presets". Anything else is a full preset. */
bool isLayerPresetFile (const juce::File& file);

/** Reads a preset file: either container form, or (when allowXml) the plist XML form. A failure
    names the reason; body then holds nothing. */
juce::Result readPresetFile (const juce::File& file, SxPropertySet& body, bool allowXml);

//==============================================================================
/** Reads the legacy project form (a stored file's whole bytes): the ignored int32, the plist XML text up to
    its NUL and the original image chunk after it (gzip or zlib data, with or without "IMAG" and its
    byte count). Fails, naming the reason, when the text is no plist, the image chunk is missing or
    damaged, or the image's sides are below 1. */
juce::Result readLegacyProject (const void* data, size_t size, SxPropertySet& body,
                                SxImageRef<SxImageRgbaBytes>& original);

//==============================================================================
/** The 400 x 400 thumbnail of a render: the render scaled with its aspect ratio kept to cover the
    square, centred (the excess cut off equally on both sides), box-averaged, laid over opaque grey
    127. A render with a zero side uses the rectangle (0, 0, w - 1, h - 1), which draws nothing. */
juce::Image makeThumbnail (const SxImageRgbaBytes& render);

/** Writes the thumbnail as JPEG at quality 0.85 and 72 dpi. */
bool writeThumbnailJpeg (juce::OutputStream& output, const juce::Image& thumbnail);
} // namespace SettingsContainer
