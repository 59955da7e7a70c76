#pragma once

#include "imaging/SxImageRgbaBytes.h"

#include <functional>
#include <vector>

//==============================================================================
// How pictures get into image buffers: photo files, named images and the open panel. Every image
// returned is new, owned by the caller, with count 1.

/** No file larger than this is opened as a picture (also for paths taken from stored records). */
constexpr juce::int64 maxPictureFileBytes = juce::int64 (1) << 30;

/** Decodes a picture file. Camera raw files (".nef", ".cr2", ... in any case) go through the raw
    decoder, everything else through its bytes. Null, with the reason "cannot be read", when the
    path is not a regular file (symbolic links resolved first; folders, devices and FIFOs are refused
    before any read), is over maxPictureFileBytes or cannot be read. Data that does not decode gives
    an image without pixels (0 x 0) and a reason such as "damaged or incomplete", "not a picture
    this program reads" or "too large". */
SxImageRgbaBytes* loadImageFile (const juce::String& path, juce::String* reason = nullptr);

//==============================================================================
/** Decodes image bytes through the program's image-format registry (from the stream when one is
    given, else from the bytes) and converts the framework image. Null when there is nothing to
    decode or no format decodes it. */
SxImageRgbaBytes* decodeImageData (const void* data, int size, juce::InputStream* stream = nullptr);

/** One picture embedded in the program: a PNG (or any registered format) by name. */
struct EmbeddedImage
{
    juce::String name;
    const void* data = nullptr;
    int size = 0;
};

/** Embedded pictures by name; the shell fills the process-wide one once at start-up. */
using EmbeddedImageTable = std::vector<EmbeddedImage>;

/** The process-wide table of registered images. */
EmbeddedImageTable& embeddedImageTable();

/** The first entry whose name equals the name in any letter case, decoded; null when none matches,
    its size is 0 or its bytes do not decode. */
SxImageRgbaBytes* findRegisteredImage (const EmbeddedImageTable& table, const juce::String& name);

/** Looks up a named resource of the build (the shell installs its binary-data lookup): the bytes
    and their size, or null. */
using NamedResourceLookup = std::function<const void*(const char* name, int& size)>;

/** Installs the lookup of the build's named resources (an empty function removes it). */
void setNamedResourceLookup (NamedResourceLookup lookup);

/** A registered image of that name, else a named resource that decodes, else the name taken as a
    path (with every check of loadImageFile); null when none gives a picture. */
SxImageRgbaBytes* loadNamedImage (const juce::String& nameOrPath);

//==============================================================================
/** The picture file the user picks; answered by a dialog, or by a test. */
class ImageFileChooser
{
public:
    virtual ~ImageFileChooser() = default;

    /** The file chosen, starting in the folder; a file that does not exist when cancelled. */
    virtual juce::File chooseFile (const juce::File& startFolder, const juce::String& patterns) = 0;
};

/** Installs a chooser (not owned; null restores the framework's dialog) and returns the one before. */
ImageFileChooser* setImageFileChooser (ImageFileChooser* chooser);

/** The file patterns of the open panel, both letter cases ("*.jpg;*.JPG;*.nef;*.NEF;..."). */
juce::String getImageFilePatterns();

/** Modal open panel for one picture file: starts in the folder of the "LastDirectory" user default
    (a file URL), or the home folder when none is stored or that folder is gone. On a choice, stores
    the chosen file's folder and returns its path; cancelled, returns "" and leaves the setting. */
juce::String chooseImageFile();
