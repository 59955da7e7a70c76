/*
 * Turns installed desktop entries into parallel lists of names and paths, then looks up their
 * icons in the background. GIO objects are reduced to plain Entry values at once, and addEntry
 * decides which of them reach the lists. The second pass ends by handing a copy of the paths to a
 * worker, which appends files and icons to the delegate. That delegate is shared without a lock,
 * so its lists may be read only once isFinished returns true.
 */
#include "online/SxKorvaAppsFinder.h"

#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
const juce::String photosType = "image/jpeg";
const juce::String makerFragment = "korvalab";
const juce::String desktopSuffix = ".desktop";

juce::String withoutDesktopSuffix (const juce::String& id)
{
    return id.endsWithIgnoreCase (desktopSuffix) ? id.dropLastCharacters (desktopSuffix.length()) : id;
}

juce::String utf8 (const char* text) { return text != nullptr ? juce::String::fromUTF8 (text) : juce::String(); }

/** The desktop-file ID, display name and file of an entry; empty when it has no file of its own. */
struct Entry
{
    juce::String id, name, path;
};

Entry entryOf (GAppInfo* info)
{
    // The type check must come before the cast below, since GAppInfo is an interface that other
    // classes can implement.
    if (info == nullptr || ! G_IS_DESKTOP_APP_INFO (info))
        return {};

    // An entry without a readable "Name" is shown by GIO under a stand-in name: it is no application to list.
    auto* desktop = G_DESKTOP_APP_INFO (info);
    auto* name = g_desktop_app_info_get_string (desktop, G_KEY_FILE_DESKTOP_KEY_NAME);
    if (name == nullptr)
        return {};
    // GIO returns an allocated copy. Only its presence matters here, because the name listed is
    // the display name.
    g_free (name);

    // These strings belong to info, so they are copied before the caller releases it. A null one
    // becomes empty, and addEntry then rejects the entry.
    return { utf8 (g_app_info_get_id (info)), utf8 (g_app_info_get_display_name (info)),
             utf8 (g_desktop_app_info_get_filename (desktop)) };
}

/** "48x48" or "48x48@2": the pixel size it stands for; 0 for any other folder name. */
int pixelSizeOfFolder (const juce::String& name)
{
    // "48x48@2" splits into 48, 48 and 2 and gives 96. "scalable" has no "x", so its height part
    // is empty and the result is 0.
    const auto base = name.upToFirstOccurrenceOf ("@", false, false);
    const auto scale = name.containsChar ('@') ? name.fromFirstOccurrenceOf ("@", false, false) : juce::String ("1");
    const auto width = base.upToFirstOccurrenceOf ("x", false, false);
    const auto height = base.fromFirstOccurrenceOf ("x", false, false);

    // At most four digits per part keeps the product within int: 9999 * 9999 is 99,980,001.
    for (const auto& part : { width, height, scale })
        if (part.isEmpty() || part.length() > 4 || ! part.containsOnly ("0123456789"))
            return 0;

    return width != height ? 0 : width.getIntValue() * juce::jmax (1, scale.getIntValue());
}

bool isUsablePng (const juce::File& file)
{
    return file.hasFileExtension ("png") && file.existsAsFile() && file.getSize() > 0 &&
           file.getSize() <= FindKorvaLabAppsThread::maxIconBytes;
}

/** The "Icon" key of the entry's main group, read as data. */
juce::String readIconKey (const juce::File& desktopFile)
{
    // The size limit of 1 MiB is checked before GLib loads the file.
    if (! desktopFile.existsAsFile() || desktopFile.getSize() > 1024 * 1024)
        return {};

    auto* keys = g_key_file_new();
    juce::String icon;

    if (g_key_file_load_from_file (keys, desktopFile.getFullPathName().toRawUTF8(), G_KEY_FILE_NONE, nullptr))
    {
        // The unlocalised value: a translated icon name is not part of the theme's lookup.
        if (auto* value = g_key_file_get_string (keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr))
        {
            icon = utf8 (value).trim();
            g_free (value);
        }
    }

    g_key_file_free (keys);
    return icon;
}
} // namespace

//==============================================================================
SxKorvaAppsFinderDelegate::~SxKorvaAppsFinderDelegate()
{
    // The worker writes to icons and knownPaths, which are declared after iconThread and so
    // destroyed before it. It must therefore have ended before member destruction begins; -1 waits
    // without a time limit.
    if (iconThread != nullptr)
        iconThread->stopThread (-1);
}

bool SxKorvaAppsFinderDelegate::isFinished() const
{
    // The flag is also set when run leaves its loop early, so true means that no more writes will
    // come, not that every path was handled.
    return iconThread != nullptr && iconThread->finished.load() && ! iconThread->isThreadRunning();
}

//==============================================================================
SxKorvaAppsFinder::SxKorvaAppsFinder (const juce::String& ownDesktopID) : ownID (withoutDesktopSuffix (ownDesktopID)) {}

SxKorvaAppsFinder::~SxKorvaAppsFinder() = default;

bool SxKorvaAppsFinder::isOwnID (const juce::String& desktopID) const
{
    return withoutDesktopSuffix (desktopID).equalsIgnoreCase (ownID);
}

bool SxKorvaAppsFinder::addEntry (const juce::String& desktopID, const juce::String& name, const juce::String& path)
{
    // Names are compared with letter case, and the first entry with a name wins. Rejecting before
    // either add keeps names and paths index-aligned.
    if (desktopID.isEmpty() || name.isEmpty() || path.isEmpty() || isOwnID (desktopID) ||
        applicationNames.contains (name))
        return false;

    applicationNames.add (name);
    applicationPaths.add (path);
    return true;
}

void SxKorvaAppsFinder::findApplications (SxKorvaAppsFinderDelegate* newDelegate)
{
    delegate = newDelegate;
    // Without this, a second search would reject the names left by the first as duplicates.
    applicationPaths.clear();
    applicationNames.clear();

    // GIO's lookups read the desktop entries at once, so both passes run here, one after the other.
    queryDidFinishGathering();
    // Must run last: it copies the path list for the worker, and the default application has to be
    // in it by then, at the front.
    queryDidFinishGatheringPart2();
}

void SxKorvaAppsFinder::queryDidFinishGathering()
{
    auto* info = g_app_info_get_default_for_type (photosType.toRawUTF8(), FALSE);
    if (info == nullptr)
        return;

    const auto entry = entryOf (info);
    addEntry (entry.id, entry.name, entry.path);
    // The lookup returned a reference that the caller owns; entry holds copies, so it can go now.
    g_object_unref (info);
}

void SxKorvaAppsFinder::queryDidFinishGatheringPart2()
{
    auto* all = g_app_info_get_all();
    juce::Array<Entry> found;

    for (auto* item = all; item != nullptr; item = item->next)
    {
        const auto entry = entryOf (static_cast<GAppInfo*> (item->data));
        if (entry.id.containsIgnoreCase (makerFragment))
            found.add (entry);
    }

    // Frees the list and drops the reference on each element; found no longer depends on them.
    g_list_free_full (all, g_object_unref);

    // GIO lists entries in no fixed order: by name, as a list of applications reads.
    std::sort (found.begin(), found.end(),
               [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });

    for (const auto& entry : found)
        addEntry (entry.id, entry.name, entry.path);

    if (delegate == nullptr)
        return;

    // An earlier worker may still be appending to this delegate's lists, so it ends before a new
    // one is set up.
    if (delegate->iconThread != nullptr)
        delegate->iconThread->stopThread (-1);

    delegate->finder = this;
    delegate->iconThread = std::make_unique<FindKorvaLabAppsThread> (*delegate, applicationPaths,
                                                                     FindKorvaLabAppsThread::getDataFolders());
    delegate->iconThread->startThread();
}

//==============================================================================
FindKorvaLabAppsThread::FindKorvaLabAppsThread (SxKorvaAppsFinderDelegate& owner, const juce::StringArray& listed,
                                                const juce::Array<juce::File>& folders)
    : juce::Thread (juce::String()), delegate (owner), paths (listed), dataFolders (folders)
{
}

// Stopped here because run uses this class's members, which are gone by the time the base
// destructor runs.
FindKorvaLabAppsThread::~FindKorvaLabAppsThread() { stopThread (-1); }

juce::Array<juce::File> FindKorvaLabAppsThread::getDataFolders()
{
    juce::Array<juce::File> folders;
    const auto variable = [] (const char* name) { return utf8 (std::getenv (name)); };

    const auto home = variable ("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to the folder under the home directory.
    if (juce::File::isAbsolutePath (home))
        folders.add (juce::File (home));
    else
        folders.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share"));

    auto dirs = variable ("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";

    for (const auto& dir : juce::StringArray::fromTokens (dirs, ":", ""))
        if (juce::File::isAbsolutePath (dir))
            folders.addIfNotAlreadyThere (juce::File (dir));

    return folders;
}

juce::File FindKorvaLabAppsThread::findIconFile (const juce::File& desktopFile, const juce::Array<juce::File>& folders)
{
    const auto icon = readIconKey (desktopFile);
    if (icon.isEmpty())
        return {};

    // An absolute path is final: if it is no usable PNG, the theme folders are not tried.
    if (juce::File::isAbsolutePath (icon))
        return isUsablePng (juce::File (icon)) ? juce::File (icon) : juce::File();

    // A theme name is a plain file name: nothing that climbs out of the theme's folders.
    if (icon.containsAnyOf ("/\\") || icon.startsWithChar ('.'))
        return {};

    const auto fileName = (icon.endsWithIgnoreCase (".png") ? icon.dropLastCharacters (4) : icon) + ".png";

    // The largest size of the theme in any data folder (the earlier folder where sizes tie), then a pixmap.
    juce::File best;
    int bestSize = 0;

    for (const auto& folder : folders)
    {
        for (const auto& sizeFolder :
             folder.getChildFile ("icons/hicolor").findChildFiles (juce::File::findDirectories, false))
        {
            const auto size = pixelSizeOfFolder (sizeFolder.getFileName());
            const auto candidate = sizeFolder.getChildFile ("apps").getChildFile (fileName);

            // Starting from 0, the strict comparison also drops folders whose name gives no size.
            // A 48x48@2 icon counts as 96 and loses to one in 128x128.
            if (size > bestSize && isUsablePng (candidate))
            {
                best = candidate;
                bestSize = size;
            }
        }
    }

    if (best != juce::File())
        return best;

    for (const auto& folder : folders)
        if (const auto pixmap = folder.getChildFile ("pixmaps").getChildFile (fileName); isUsablePng (pixmap))
            return pixmap;

    return {};
}

void FindKorvaLabAppsThread::run()
{
    for (const auto& path : paths)
    {
        if (threadShouldExit())
            break;

        const juce::File file (path);
        // Added before the check below, so a path whose icon is already known still gets its file
        // listed.
        delegate.applicationFiles.add (file);

        if (delegate.knownPaths.contains (path))
            continue;

        juce::Image icon;
        const auto iconFile = findIconFile (file, dataFolders);
        juce::MemoryBlock bytes;

        // The size is checked again on the loaded bytes, as the file may have changed since
        // findIconFile looked; it also keeps the cast to int in range.
        if (iconFile != juce::File() && iconFile.loadFileAsData (bytes) && bytes.getSize() > 0 &&
            bytes.getSize() <= (size_t) maxIconBytes)
        {
            auto pixels =
                SxImageRef<SxImageRgbaBytes>::adopt (decodeImageData (bytes.getData(), (int) bytes.getSize()));

            // An icon without pixels makes no picture.
            if (pixels != nullptr && pixels->width >= 1 && pixels->height >= 1)
                icon = pixels->createJuceImage();
        }

        // Recorded even when icon is null, which keeps both lists aligned and stops a failed
        // lookup from being repeated.
        delegate.knownPaths.add (path);
        delegate.icons.add (icon);
    }

    // Set after the last write to the delegate, so a thread that reads true also sees the filled
    // lists.
    finished = true;
}
