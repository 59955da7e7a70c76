/*
 * Turns files, byte blocks and named resources into newly allocated image buffers, and asks the
 * user for a picture file. loadImageFile resolves the path, then sends camera raw files to the
 * photo decoder by extension and other files by content, with the format registry as the fallback.
 * loadNamedImage tries the registered table, then the installed lookup, then the path. The table,
 * the lookup and the chooser are process-wide and have no lock, so set them up before other
 * threads use them.
 */
#include "imaging/SxImageLoading.h"

#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPhotoDecoder.h"
#include "imaging/SxUserDefaults.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void setReason (juce::String* reason, const juce::String& text)
{
    if (reason != nullptr)
        *reason = text;
}

/** The path with symbolic links resolved, when it names a regular file; empty otherwise. */
juce::String resolveRegularFile (const juce::String& path)
{
    char resolved[PATH_MAX];

    if (path.isEmpty() || ::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};

    struct stat info;

    // stat runs on the resolved path, so the type tested is that of a link's target.
    if (::stat (resolved, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    return juce::String::fromUTF8 (resolved);
}

/** The whole file; false when it cannot be read, is not a regular file or is over the cap. */
bool readWholeFile (const juce::String& path, juce::MemoryBlock& bytes, bool& tooLarge)
{
    // Non-blocking, so a FIFO swapped in after the check cannot hang the open.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info;
    // Type and size are taken from the open descriptor, so they describe the file that will be
    // read even if the path has been replaced since resolveRegularFile looked at it.
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    // The cap itself is allowed: 1073741824 bytes pass, one more is refused.
    tooLarge = ok && info.st_size > maxPictureFileBytes;
    ok = ok && ! tooLarge;

    if (ok)
    {
        bytes.setSize ((size_t) info.st_size, false);
        size_t done = 0;

        // read may return fewer bytes than asked, so the loop goes on from done. An interrupted
        // call is repeated; an error or an early end of file leaves done short and the result
        // false. An empty file skips the loop and succeeds with no bytes.
        while (done < bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (size_t) got;
        }

        ok = done == bytes.getSize();
    }

    ::close (fd);
    return ok;
}

/** The framework's own dialog. */
class DialogImageFileChooser : public ImageFileChooser
{
public:
    juce::File chooseFile (const juce::File& startFolder, const juce::String& patterns) override
    {
        juce::FileChooser chooser ("Open a picture", startFolder, patterns, false);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    }
};

// Borrowed, so it must outlive its installation; null selects the framework's dialog.
ImageFileChooser* installedChooser = nullptr;

NamedResourceLookup& namedResourceLookup()
{
    static NamedResourceLookup lookup;
    return lookup;
}

/** The folder a stored "LastDirectory" names, or none when it is not a file URL of a folder. */
juce::File folderFromUrlText (const juce::String& text)
{
    if (! text.startsWithIgnoreCase ("file://"))
        return {};

    // A folder deleted since it was stored fails isDirectory, and chooseImageFile then falls back
    // to the home folder.
    const auto folder = juce::URL (text).getLocalFile();
    return folder.isDirectory() ? folder : juce::File();
}
} // namespace

//==============================================================================
SxImageRgbaBytes* loadImageFile (const juce::String& path, juce::String* reason)
{
    const auto resolved = resolveRegularFile (path);

    if (resolved.isEmpty())
    {
        setReason (reason, SxPhotoDecoder::cannotBeRead);
        return nullptr;
    }

    const juce::File file (resolved);
    juce::String why;
    SxImageRgbaBytes* image = nullptr;

    // The extension the caller named decides, not that of a link's target.
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();

    // A link "a.nef" to "b.dat" takes this branch, while the decoder is given the resolved file.
    if (SxPhotoDecoder::isCameraRawExtension (extension))
    {
        // This branch does not go through readWholeFile, so the cap is tested here as well.
        if (file.getSize() > maxPictureFileBytes)
        {
            setReason (reason, SxPhotoDecoder::cannotBeRead);
            return nullptr;
        }

        image = SxPhotoDecoder::decodeCameraRaw (file, why);
    }
    else
    {
        juce::MemoryBlock bytes;
        bool tooLarge = false;

        if (! readWholeFile (resolved, bytes, tooLarge))
        {
            setReason (reason, SxPhotoDecoder::cannotBeRead);
            return nullptr;
        }

        // The photo decoder has first claim on content it recognises; if it then fails, its own
        // reason stands and the registry is not asked. The size fits an int because the file cap,
        // 2^30, is below the int maximum.
        if (SxPhotoDecoder::sniff (bytes.getData(), bytes.getSize()) != SxPhotoDecoder::Kind::unknown)
            image = SxPhotoDecoder::decode (bytes.getData(), bytes.getSize(), why);
        else if (bytes.getSize() <= (size_t) std::numeric_limits<int>::max() &&
                 (image = decodeImageData (bytes.getData(), (int) bytes.getSize())) == nullptr)
            why = SxPhotoDecoder::notAPicture; // none of the registry's formats either (GIF, "JRA")
    }

    setReason (reason, why);
    // Null has already been returned for files that could not be read, so an empty image tells the
    // caller that the file was read but not decoded.
    return image != nullptr ? image : new SxImageRgbaBytes (0, 0);
}

//==============================================================================
SxImageRgbaBytes* decodeImageData (const void* data, int size, juce::InputStream* stream)
{
    juce::Image image;

    // A given stream takes precedence, and the bytes are not tried if it fails to decode.
    if (stream != nullptr)
        image = SxImageFormatRegistry::loadFrom (*stream);
    else if (data != nullptr && size > 0)
        image = SxImageFormatRegistry::loadFrom (data, (size_t) size);

    return image.isValid() ? new SxImageRgbaBytes (image) : nullptr;
}

EmbeddedImageTable& embeddedImageTable()
{
    static EmbeddedImageTable table;
    return table;
}

SxImageRgbaBytes* findRegisteredImage (const EmbeddedImageTable& table, const juce::String& name)
{
    for (const auto& entry : table)
        if (entry.name.equalsIgnoreCase (name))
            return decodeImageData (entry.data, entry.size);

    return nullptr;
}

void setNamedResourceLookup (NamedResourceLookup lookup) { namedResourceLookup() = std::move (lookup); }

SxImageRgbaBytes* loadNamedImage (const juce::String& nameOrPath)
{
    // An entry that matches but does not decode gives null here, so the search moves on to the
    // lookup and then the path.
    if (auto* registered = findRegisteredImage (embeddedImageTable(), nameOrPath))
        return registered;

    if (const auto& lookup = namedResourceLookup())
    {
        int size = 0;

        if (const auto* bytes = lookup (nameOrPath.toRawUTF8(), size); bytes != nullptr && size > 0)
            if (auto* resource = decodeImageData (bytes, size))
                return resource;
    }

    // Keeps loadImageFile's distinction: null for an unreadable file, a 0 x 0 image for one that
    // does not decode.
    return loadImageFile (nameOrPath);
}

//==============================================================================
ImageFileChooser* setImageFileChooser (ImageFileChooser* chooser) { return std::exchange (installedChooser, chooser); }

juce::String getImageFilePatterns()
{
    juce::StringArray patterns;

    // Yields "*.nef;*.NEF;*.cr2;*.CR2" and so on, in this order.
    for (auto* extension : { "nef", "cr2", "jpeg", "jpg", "png", "tiff", "tif", "psd" })
    {
        patterns.add (juce::String ("*.") + extension);
        patterns.add (juce::String ("*.") + juce::String (extension).toUpperCase());
    }

    return patterns.joinIntoString (";");
}

juce::String chooseImageFile()
{
    auto start = folderFromUrlText (SxUserDefaults::getString ("LastDirectory"));

    if (start == juce::File())
        start = SxPaths::getHomeFolder();

    // Building this object opens nothing; the dialog appears when chooseFile runs, so it costs
    // little when another chooser is installed.
    DialogImageFileChooser dialog;
    auto& chooser = installedChooser != nullptr ? *installedChooser : static_cast<ImageFileChooser&> (dialog);
    const auto chosen = chooser.chooseFile (start, getImageFilePatterns());

    // Tested for installed choosers too, so a missing file counts as cancelled and the stored
    // folder stays.
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return {};

    SxUserDefaults::setString ("LastDirectory", juce::URL (chosen.getParentDirectory()).toString (false));
    return chosen.getFullPathName();
}
