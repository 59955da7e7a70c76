/*
 * Puts the bundled plug-in into a host's plug-in folder so that a failed attempt either leaves the
 * earlier copy in place or reports where it was kept. copyPluginIntoFolder drives the work: it
 * checks what lies at the target, makes a staging copy beside it, hashes that copy against the
 * manifest and swaps old for new with two renames. Failures travel as InstallerError values
 * through an optional out pointer, and isPermissionError lets callers decide whether another route
 * is worth trying. PluginInstallerInfo carries the settings in and the path of an undeleted backup
 * out. The path and plist helpers also serve the dialog flow.
 */
#include "app/installer/PluginInstaller.h"

#include "app/installer/PluginInstallTargets.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESSALY_PHOTOSHOP_PLUGIN_FOLDER
#define TESSALY_PHOTOSHOP_PLUGIN_FOLDER "Adobe/Plug-Ins/CC"
#endif
#ifndef TESSALY_PLUGIN_HELPER_PATH
#define TESSALY_PLUGIN_HELPER_PATH "/usr/libexec/tessaly-pro/tessaly-plugin-helper"
#endif
#ifndef TESSALY_PLUGIN_IDENTIFIER
// If the bundled Info.plist names an identifier, it must equal this one, or sourceIsValid refuses
// the bundle before any copy starts.
#define TESSALY_PLUGIN_IDENTIFIER "com.korvalab.tessalypro.plugin"
#endif

namespace
{
// The limit is inclusive: a plist of exactly 1048576 bytes is still read, one byte more is
// refused.
constexpr juce::int64 maxInfoPlistBytes = 1024 * 1024;

// Returns the errno value instead of setting a flag, so that it has the same contract as the
// renameItem seam and doRename can use either one.
int renameWithFlags (const juce::String& from, const juce::String& to, unsigned int flags)
{
    return ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), flags) == 0 ? 0 : errno;
}

bool removeFolderTree (const juce::File& folder)
{
    // The framework's recursive delete does not follow links, so a planted link cannot widen it.
    return folder.deleteRecursively (false) && ! folder.exists();
}

int doRename (const PluginInstallerInfo& info, const juce::String& from, const juce::String& to, unsigned int flags)
{
    return info.renameItem ? info.renameItem (from, to, flags) : renameWithFlags (from, to, flags);
}

bool doRemove (const PluginInstallerInfo& info, const juce::File& folder)
{
    return info.removeTree ? info.removeTree (folder) : removeFolderTree (folder);
}

void store (InstallerError* out, InstallerError error)
{
    // Callers may pass null when they only need the true or false result.
    if (out != nullptr)
        *out = std::move (error);
}

juce::String joinPath (const juce::String& folder, const juce::String& name)
{
    // An empty name yields the folder with a trailing slash, which the prefix tests rely on:
    // "/opt/t/" does not match "/opt/t2/x", while "/opt/t" would.
    return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
}

/** Reads a small regular file without following a final link. */
bool readSmallFile (const juce::String& path, juce::int64 limit, juce::MemoryBlock& data, int& errorNumber)
{
    // O_NOFOLLOW makes the open fail when the last component is a link. The errno value goes back
    // to the caller, which treats a denied read differently from a wrong kind of item.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        errorNumber = errno;
        return false;
    }
    struct stat st
    {
    };
    bool ok = ::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && st.st_size <= limit;
    // Callers must test the return value, not errorNumber: a read that ends early below returns
    // false with errorNumber still 0.
    errorNumber = ok ? 0 : EINVAL;
    if (ok)
    {
        data.setSize ((size_t) st.st_size);
        size_t done = 0;
        // read may deliver less than was asked for, so the loop continues at the offset reached.
        // An end of file before the size fstat reported counts as failure. An empty file skips the
        // loop and succeeds with empty data.
        while (ok && done < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + done, data.getSize() - done);
            ok = got > 0;
            done += ok ? (size_t) got : 0;
        }
    }
    ::close (fd);
    return ok;
}

/** A plist dictionary's string value, or none. */
std::optional<juce::String> plistString (const juce::XmlElement& dict, const juce::String& key)
{
    // Looks at direct children only, and the first matching key decides. A key whose value is not
    // a string gives an empty string rather than none, so the identity check can tell a malformed
    // identifier from an absent one.
    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->hasTagName ("key") && child->getAllSubText() == key)
        {
            auto* value = nextTagAfter (child);
            if (value != nullptr && value->hasTagName ("string"))
                return value->getAllSubText();
            return juce::String();
        }
    }
    return std::nullopt;
}

/** Creates the folder with its missing parents; 0 or the errno value of the step that failed. */
int makeFolders (const juce::String& folder)
{
    // The path is rebuilt from the root, so folder must be absolute: "/a//b/" makes "/a" and then
    // "/a/b". Folders already made stay when a later step fails.
    juce::String path;
    juce::StringArray parts;
    parts.addTokens (folder, "/", {});
    for (const auto& part : parts)
    {
        if (part.isEmpty())
            continue;
        path += "/" + part;
        if (::mkdir (path.toRawUTF8(), 0755) != 0 && errno != EEXIST)
            return errno;
    }
    // mkdir also reports EEXIST for a plain file, so the finished path is checked once more to be
    // a folder.
    return juce::File (folder).isDirectory() ? 0 : ENOTDIR;
}

/** Copies a folder tree; links and special files in the source fail the copy. */
bool copyTree (const juce::String& from, const juce::String& to, bool isTop)
{
    // mkdir fails on an existing path, so a copy never merges into something already there. The
    // top folder stays closed to other users until copyPluginIntoFolder has verified the contents
    // and opens it with chmod.
    if (::mkdir (to.toRawUTF8(), isTop ? 0700 : 0755) != 0)
        return false;
    DIR* dir = ::opendir (from.toRawUTF8());
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (ok)
    {
        // readdir returns null both at the end and on an error; only an errno value cleared
        // beforehand tells the two apart.
        errno = 0;
        auto* entry = ::readdir (dir);
        if (entry == nullptr)
        {
            ok = errno == 0;
            break;
        }
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
        if (name == "." || name == "..")
            continue;
        const auto source = joinPath (from, name), target = joinPath (to, name);
        struct stat st
        {
        };
        // lstat describes a link itself rather than what it points to, so links fall into the
        // branch that fails the copy.
        if (::lstat (source.toRawUTF8(), &st) != 0)
            ok = false;
        else if (S_ISDIR (st.st_mode))
            ok = copyTree (source, target, false);
        else if (! S_ISREG (st.st_mode))
            ok = false;
        else
        {
            const int in = ::open (source.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // O_EXCL insists on creating the file. Of the source's mode only the owner's execute
            // bit matters: with it the copy gets 0755, without it 0644.
            const int out = ::open (target.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    (st.st_mode & S_IXUSR) != 0 ? 0755 : 0644);
            ok = in >= 0 && out >= 0;
            char buffer[65536];
            while (ok)
            {
                const auto got = ::read (in, buffer, sizeof (buffer));
                if (got <= 0)
                {
                    ok = got == 0;
                    break;
                }
                // A short write, as on a full disk, ends the copy as a failure instead of being
                // resumed.
                ok = ::write (out, buffer, (size_t) got) == got;
            }
            // The umask can remove bits from the mode given to open, so fchmod sets it again. The
            // result of close counts too, because some file systems report a write error only
            // there.
            if (out >= 0)
                ok = (::fchmod (out, (st.st_mode & S_IXUSR) != 0 ? 0755 : 0644) == 0) && (::close (out) == 0) && ok;
            if (in >= 0)
                ::close (in);
        }
    }
    ::closedir (dir);
    return ok;
}

// Fills found with one entry for each regular file, keyed by its path relative to root as in the
// manifest. A link, a special file or an unreadable folder clears clean, which is never set back,
// so one bad item anywhere in the tree fails the whole comparison.
void listFiles (const juce::String& root, const juce::String& relative, PluginManifest& found, bool& clean)
{
    DIR* dir = ::opendir (joinPath (root, relative).toRawUTF8());
    if (dir == nullptr)
    {
        clean = false;
        return;
    }
    while (auto* entry = ::readdir (dir))
    {
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
        if (name == "." || name == "..")
            continue;
        const auto rel = relative.isEmpty() ? name : relative + "/" + name;
        struct stat st
        {
        };
        if (::lstat (joinPath (root, rel).toRawUTF8(), &st) != 0)
            clean = false;
        else if (S_ISDIR (st.st_mode))
            listFiles (root, rel, found, clean);
        else if (S_ISREG (st.st_mode))
            found[rel] = sha256OfFile (joinPath (root, rel));
        else
            clean = false;
    }
    ::closedir (dir);
}
} // namespace

//==============================================================================
InstallerError InstallerError::posix (int errorNumber, const juce::String& path)
{
    return { Domain::posix, errorNumber, path + ": " + juce::String (std::strerror (errorNumber)), nullptr };
}

bool isPermissionError (const InstallerError& error)
{
    // An outer error may only wrap the denial, so the whole underlying chain is searched.
    for (const auto* e = &error; e != nullptr; e = e->underlying.get())
    {
        if (e->domain == InstallerError::Domain::cocoa && (e->code == 513 || e->code == 257))
            return true;
        if (e->domain == InstallerError::Domain::posix && (e->code == EACCES || e->code == EPERM))
            return true;
    }
    return false;
}

juce::String sha256OfFile (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    sha256_ctx context;
    sha256_init (&context);
    unsigned char buffer[65536];
    bool ok = true;
    for (;;)
    {
        // The file is hashed in blocks of up to 64 KiB, so its size does not affect memory use. A
        // negative result means a read error and yields an empty string, which cannot equal a
        // 64-digit hash.
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        sha256_update (&context, (size_t) got, buffer);
    }
    ::close (fd);
    if (! ok)
        return {};
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest (&context, SHA256_DIGEST_SIZE, digest);
    return juce::String::toHexString (digest, SHA256_DIGEST_SIZE, 0);
}

bool folderMatchesManifest (const juce::String& folder, const PluginManifest& manifest)
{
    // Without this test an empty folder would match an empty manifest and pass as verified.
    if (manifest.empty())
        return false;
    PluginManifest found;
    bool clean = true;
    listFiles (folder, {}, found, clean);
    // The maps must be equal, so an extra file fails the check just as a missing or altered one
    // does.
    return clean && found == manifest;
}

juce::XmlElement* nextTagAfter (const juce::XmlElement* element)
{
    auto* next = element->getNextElement();
    while (next != nullptr && next->isTextElement())
        next = next->getNextElement();
    return next;
}

bool makeInstallerError (InstallerError* out, const juce::String& description)
{
    store (out, { InstallerError::Domain::installer, 1, description, nullptr });
    return false;
}

// realpath needs an existing path, so trailing components are cut off until it succeeds, then put
// back in order. With "/a" a link to "/x" and nothing below it, "/a/./b//c" becomes "/a/b/c", then
// "/a/b", then "/a"; that resolves to "/x" and the result is "/x/b/c".
juce::String resolvePathThroughLinks (const juce::String& path)
{
    // Standardize: collapse repeated separators and "." components; ".." is left to realpath,
    // which resolves it after the links before it, as the kernel does.
    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    parts.removeEmptyStrings();
    parts.removeString (".");
    juce::String current = (path.startsWithChar ('/') ? "/" : "") + parts.joinIntoString ("/");
    juce::StringArray missing;
    while (current.isNotEmpty())
    {
        if (char* resolved = ::realpath (current.toRawUTF8(), nullptr))
        {
            current = juce::String (juce::CharPointer_UTF8 (resolved));
            std::free (resolved);
            break;
        }
        if (current == "/")
            break;
        const int slash = current.lastIndexOfChar ('/');
        // Components are removed from the end, so each goes to the front of the list to keep the
        // path's order.
        missing.insert (0, current.substring (slash + 1));
        current = slash > 0 ? current.substring (0, slash) : (slash == 0 ? juce::String ("/") : juce::String());
    }
    for (const auto& part : missing)
        current = current.isEmpty() ? part : joinPath (current, part);
    return current;
}

bool checkInstalledPluginIdentity (const PluginInstallerInfo& info, const juce::String& itemPath, InstallerError* error)
{
    struct stat st
    {
    };
    // lstat makes a dangling link count as an existing item. Only ENOENT means the place is free;
    // other errors are reported with their code.
    if (::lstat (itemPath.toRawUTF8(), &st) != 0)
    {
        if (errno == ENOENT)
            return true;
        store (error, InstallerError::posix (errno, itemPath));
        return false;
    }
    const auto unrelated = [&]
    {
        return makeInstallerError (error, "An unrelated item or alias already exists at " + itemPath +
                                              ". Move it aside before installing.");
    };
    if (! S_ISDIR (st.st_mode))
        return unrelated();

    juce::MemoryBlock data;
    int readError = 0;
    const auto plistPath = joinPath (itemPath, "Contents/Info.plist");
    if (! readSmallFile (plistPath, maxInfoPlistBytes, data, readError))
    {
        // A denied read must keep its errno value, because isPermissionError looks at it when the
        // caller decides on the administrator route or the folder panel. Other read failures mean
        // that the item is not recognisably this plug-in.
        if (readError == EACCES || readError == EPERM)
        {
            store (error, InstallerError::posix (readError, plistPath));
            return false;
        }
        return unrelated();
    }
    auto root = SxPlistReader::parse (data.toString());
    auto* dict = root != nullptr && root->hasTagName ("plist") ? root->getChildByName ("dict") : nullptr;
    if (dict != nullptr)
    {
        const auto identifier = plistString (*dict, "CFBundleIdentifier");
        if (identifier.has_value() && *identifier == info.expectedIdentifier)
            return true;
        // The name is accepted only when the plist has no identifier at all; a different
        // identifier is not outweighed by a matching name.
        if (! identifier.has_value() && plistString (*dict, "CFBundleName").value_or ("") == info.expectedName)
            return true;
    }
    return unrelated();
}

bool copyPluginIntoFolder (PluginInstallerInfo& info, const juce::File& sourceBundle, const juce::String& destination,
                           InstallerError* error)
{
    // The backup path describes this call alone, so a value left by an earlier target must not be
    // reported again.
    info.retainedBackupPath.reset();
    store (error, {});
    const auto target = joinPath (destination, sourceBundle.getFileName());
    if (! checkInstalledPluginIdentity (info, target, error))
        return false;

    // Both paths are resolved first, so a link leading into the install tree is noticed. An unset
    // installTree has to be skipped: its empty path would become the prefix "/" and match every
    // absolute target. The test precedes makeFolders, so a refused destination is not created.
    const auto tree = resolvePathThroughLinks (info.installTree.getFullPathName());
    if (info.installTree != juce::File() && resolvePathThroughLinks (target).startsWith (joinPath (tree, "")))
        return makeInstallerError (error, "Choose a plugin folder outside the application bundle.");

    if (const int failure = makeFolders (destination); failure != 0)
    {
        store (error, InstallerError::posix (failure, destination));
        return false;
    }

    // Staging lies in the destination itself because rename cannot cross file systems. The random
    // part keeps separate runs from using the same name.
    const auto staging = joinPath (destination, ".KorvaPlugin-" + juce::Uuid().toString() + ".plugin");
    bool ok = false;
    if (! copyTree (sourceBundle.getFullPathName(), staging, true))
    {
        const int copyError = errno;
        if (copyError == EACCES || copyError == EPERM)
            store (error, InstallerError::posix (copyError, destination));
        else
            makeInstallerError (error, pluginMissingOrInvalidText);
    }
    else if (! folderMatchesManifest (staging, info.manifest))
        makeInstallerError (error, pluginMissingOrInvalidText);
    else if (::chmod (staging.toRawUTF8(), 0755) != 0)
        store (error, InstallerError::posix (errno, staging));
    else if (checkInstalledPluginIdentity (info, target, error))
    {
        // The target's identity has just been checked a second time, as it may have changed during
        // the copy. The old plug-in is then moved aside, not deleted, so that it can be put back.
        const auto backup = joinPath (destination, ".KorvaPrevious-" + juce::Uuid().toString());
        struct stat st
        {
        };
        const bool hadOld = ::lstat (target.toRawUTF8(), &st) == 0;
        // RENAME_NOREPLACE makes the rename fail if something already has the new name, instead of
        // replacing it. With no old copy this step counts as done.
        int failure = hadOld ? doRename (info, target, backup, RENAME_NOREPLACE) : 0;
        if (failure != 0)
            store (error, InstallerError::posix (failure, target));
        else if ((failure = doRename (info, staging, target, RENAME_NOREPLACE)) != 0)
        {
            // The new copy could not take its place, so the old one is moved back. If that fails
            // too, the message names the backup folder, since the plug-in is now found only there.
            if (hadOld && doRename (info, backup, target, RENAME_NOREPLACE) != 0)
            {
                info.retainedBackupPath = backup;
                makeInstallerError (error, "Installation failed. The previous plugin is retained at " + backup + ".");
            }
            else
                store (error, InstallerError::posix (failure, target));
        }
        else
        {
            ok = true;
            // The new plug-in is already in place, so a backup that cannot be deleted does not
            // turn success into failure; its path is only passed on for the report.
            if (hadOld && ! doRemove (info, juce::File (backup)))
                info.retainedBackupPath = backup;
        }
    }

    // After a successful swap the staging name no longer exists, so this clears up after failures
    // only.
    if (juce::File (staging).exists())
        removeFolderTree (juce::File (staging));
    return ok;
}

std::vector<InstallTarget> findAffinityPluginFolders (const juce::String& homeFolder)
{
    std::vector<InstallTarget> targets;
    for (const auto& candidate : PluginInstallTargets::affinityCandidates)
    {
        const auto host = joinPath (homeFolder, candidate.hostFolder);
        // Only the host's folder must exist. The plug-in folder below it may be missing, because
        // copyPluginIntoFolder creates it.
        if (juce::File (host).isDirectory())
            targets.push_back ({ candidate.name, joinPath (host, candidate.pluginFolder) });
    }
    return targets;
}

PluginInstallerInfo PluginInstallerInfo::forThisProgram()
{
    // The spawn, renameItem and removeTree hooks stay empty here, which selects the real system
    // calls.
    PluginInstallerInfo info;
    info.expectedIdentifier = TESSALY_PLUGIN_IDENTIFIER;
    // The program lives in <tree>/bin (or <tree>/tools in a build tree) beside lib/tessaly-pro/plugins.
    info.installTree =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    info.bundledPlugin = info.installTree.getChildFile ("lib/tessaly-pro/plugins").getChildFile (info.pluginFileName);
    info.manifest = bundledPluginManifest();
    info.homeFolder = SxPaths::getHomeFolder().getFullPathName();
    // A relative setting lies below the data home (per user); a packager may name a system folder.
    const juce::String photoshop (TESSALY_PHOTOSHOP_PLUGIN_FOLDER);
    info.photoshopFolder =
        photoshop.startsWithChar ('/') ? photoshop : SxPaths::getDataHome().getChildFile (photoshop).getFullPathName();
    info.helperPath = TESSALY_PLUGIN_HELPER_PATH;
    return info;
}
