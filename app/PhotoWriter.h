#pragma once

#include "imaging/PlatformBitmap.h"

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    Writes the finished photo as JPEG, JPEG 2000, PNG or TIFF with the document's resolution and the
    photo's EXIF, from a bitmap of straight-alpha pixels (never a premultiplied framework image).

    JPEG and PNG go through the imaging library's row-fed encoders; TIFF through libtiff (LZW, alpha
    as an unassociated extra sample); JPEG 2000 through openjp2 with the JP2 boxes written here.
    The EXIF block is read and rewritten with libexif: Orientation 1 (the pixels are already upright)
    and the pixel dimensions of the written image; a block libexif cannot read is left out and a line
    goes to the system log.

    The whole file is encoded in memory and then stored through the one atomic file writer, so a
    failure never leaves a part of a file, nor touches the old one. Any thread; no shared state.
*/
class PhotoWriter
{
public:
    enum class Format
    {
        jpeg,
        jpeg2000,
        png,
        tiff
    };

    struct Options
    {
        Format format = Format::jpeg;
        /** 0 to 1 for the two JPEG formats (JPEG 2000: 1 is lossless); ignored by the others. */
        float quality = 0.85f;
        /** Dots per inch. */
        float resolutionX = 72.0f, resolutionY = 72.0f;
        /** The kept EXIF block in the JPEG APP1 form ("Exif\0\0" and the TIFF structure); may be empty. */
        juce::MemoryBlock exif;
    };

    /** Stores the encoded bytes at the target; the atomic file writer unless a test puts in another. */
    using FileStore = std::function<juce::Result (const juce::File& target, const juce::MemoryBlock& bytes)>;

    /** The file's bytes; a failed result names the reason. */
    static juce::Result encode (const PlatformBitmap& bitmap, const Options& options, juce::MemoryBlock& bytes);

    /** Encodes and stores; a failed result names the file and the reason, the old file untouched. */
    static juce::Result write (const PlatformBitmap& bitmap, const juce::File& target, const Options& options,
                               const FileStore& store = {});

    /** The format a library host's photo path gets by its extension (jpg, jpeg: JPEG; tif, tiff:
        TIFF; any letter case); false for any other name. */
    static bool formatForHostPath (const juce::String& path, Format& format);

    /** The extension-less name of a format for messages: "JPEG", "JPEG 2000", "PNG", "TIFF". */
    static juce::String getFormatName (Format format);

    /** The PSNR target in dB of a lossy JPEG 2000 quality below 1 (the table in PhotoWriter.cpp). */
    static float jpeg2000TargetPsnr (float quality);

    /** The EXIF block rewritten for an image of this size (Orientation 1, PixelX/YDimension) as the
        TIFF structure without the "Exif" prefix; empty (and a system-log line) when libexif reads
        nothing from it, empty without a log line for an empty block. */
    static juce::MemoryBlock rewriteExif (const juce::MemoryBlock& app1Block, int width, int height);

private:
    PhotoWriter() = delete;
};
