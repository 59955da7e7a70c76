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
