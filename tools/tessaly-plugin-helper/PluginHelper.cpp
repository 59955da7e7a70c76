// The privileged step of the plug-in installer: pkexec runs it as root to put the bundled filter plug-in
// into a system Photoshop folder. Everything it trusts is compiled in (the folder, the identity, the
// SHA-256 of every bundle file); the caller's arguments are only checked against it. Every path is
// opened without following links, relative to a folder descriptor, so a link planted by another user
// is never followed.
#include "PluginHelperManifest.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <utility>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef TESSALY_HELPER_FOLDER
#error "TESSALY_HELPER_FOLDER names the Photoshop folder this helper may fill"
#endif

namespace
{
// The one folder below the compiled-in one that install() also accepts. The leading slash is
// needed because the text is appended directly.
constexpr const char* makerSubfolder = "/KorvaLab_Plugins";
// isThisPlugin() reads the whole Info.plist into memory, so its size is bounded first.
constexpr off_t maxInfoPlistBytes = 1024 * 1024;

// Thrown to give up the installation; main() prints the message and returns 1. Unwinding closes
// the open descriptors and removes the staged copy on the way.
struct Failure
{
    std::string message;
};

[[noreturn]] void fail (const std::string& message) { throw Failure { message }; }

// Sole owner of a file descriptor, closed on destruction; -1 stands for none, which is also what a
// failed open returns, so callers test fd after construction.
struct Fd
{
    int fd = -1;
    explicit Fd (int f = -1) : fd (f) {}
    Fd (const Fd&) = delete;
    Fd& operator= (const Fd&) = delete;
    Fd (Fd&& o) noexcept : fd (o.fd) { o.fd = -1; }
    // Swapping hands the old descriptor to the moved-from object, which closes it when it goes out
    // of scope.
    Fd& operator= (Fd&& o) noexcept
    {
        std::swap (fd, o.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// Appends 24 hex digits from 12 random bytes, so a clash with an existing name is practically
// ruled out. A short or failed read of random bytes ends the installation.
std::string randomName (const char* prefix)
{
    unsigned char bytes[12];
    if (::getrandom (bytes, sizeof (bytes), 0) != (ssize_t) sizeof (bytes))
        fail ("The system could not install the Photoshop plugin.");
    std::string name (prefix);
    char hex[3];
    for (auto b : bytes)
    {
        std::snprintf (hex, sizeof (hex), "%02x", b);
        name += hex;
    }
    return name;
}

// Hashes from the current read position to the end and returns 64 lowercase hex digits, the form
// the manifest uses. A read error returns an empty text, which equals no digest.
std::string sha256Of (int fd)
{
    sha256_ctx context;
    sha256_init (&context);
    unsigned char buffer[65536];
    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0)
            return {};
        if (got == 0)
            break;
        sha256_update (&context, (size_t) got, buffer);
    }
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest (&context, SHA256_DIGEST_SIZE, digest);
    std::string text;
    char hex[3];
    for (auto b : digest)
    {
        std::snprintf (hex, sizeof (hex), "%02x", b);
        text += hex;
    }
    return text;
}

/** The <string> after <key>name</key> in a plist text; found tells whether the key is there. */
std::string plistValue (const std::string& text, const std::string& key, bool& found)
{
    const auto at = text.find ("<key>" + key + "</key>");
    found = at != std::string::npos;
    if (! found)
        return {};
    // 11 is the length of the two key tags, 5 for the opening and 6 for the closing one. With the
    // 12 letters of CFBundleName the search for the value starts 23 characters after the key tag.
    auto rest = text.find_first_not_of (" \t\r\n", at + key.size() + 11);
    // A key followed by something other than a string gives an empty value while found stays true,
    // so the caller can tell this from a missing key.
    if (rest == std::string::npos || text.compare (rest, 8, "<string>") != 0)
        return {};
    const auto end = text.find ("</string>", rest + 8);
    return end == std::string::npos ? std::string() : text.substr (rest + 8, end - rest - 8);
}

/** True when the item at name inside dir is a real folder whose Info.plist names this plug-in. */
bool isThisPlugin (int dir, const char* name, const std::string& identifier, const std::string& bundleName)
{
    // Each level is opened relative to the descriptor of the one above, so renaming a parent in
    // between cannot lead the check to another place.
    Fd bundle (::openat (dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (bundle.fd < 0)
        return false;
    Fd contents (::openat (bundle.fd, "Contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (contents.fd < 0)
        return false;
    Fd plist (::openat (contents.fd, "Info.plist", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st
    {
    };
    // The checks are made on the open descriptor, so they concern the same file that is read
    // below. The size test comes before the buffer is allocated.
    if (plist.fd < 0 || ::fstat (plist.fd, &st) != 0 || ! S_ISREG (st.st_mode) || st.st_size > maxInfoPlistBytes)
        return false;
    std::string text ((size_t) st.st_size, '\0');
    // plistValue() is a plain text search that expands no entities, so text that declares them is
    // turned away, as is a file that yields fewer bytes than its size.
    if (::read (plist.fd, text.data(), text.size()) != (ssize_t) text.size() ||
        text.find ("<!DOCTYPE") != std::string::npos || text.find ("<!ENTITY") != std::string::npos)
        return false;
    bool hasIdentifier = false, hasName = false;
    const auto id = plistValue (text, "CFBundleIdentifier", hasIdentifier);
    // If the identifier key is present it decides alone: a matching name does not make up for a
    // different identifier. The name counts only for a plist without that key.
    if (hasIdentifier)
        return id == identifier;
    // The left side runs first and sets hasName, which keeps a missing key from matching an empty
    // name.
    return plistValue (text, "CFBundleName", hasName) == bundleName && hasName;
}

/** Removes a tree inside dir without following links. */
void removeTree (int dir, const char* name)
{
    Fd folder (::openat (dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A link or a plain file fails to open as a folder and is unlinked itself, leaving a link's
    // target alone. A missing name ends here too and does nothing, which install() relies on after
    // the staged folder has been renamed.
    if (folder.fd < 0)
    {
        ::unlinkat (dir, name, 0);
        return;
    }
    // closedir() closes the descriptor given to fdopendir(), so the listing gets a duplicate and
    // folder.fd stays usable for the deletions.
    if (DIR* listing = ::fdopendir (::dup (folder.fd)))
    {
        // The names are gathered before anything is deleted, so the listing is not read while the
        // folder changes.
        std::vector<std::string> names;
        while (auto* entry = ::readdir (listing))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        ::closedir (listing);
        for (const auto& child : names)
        {
            struct stat st
            {
            };
            if (::fstatat (folder.fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR (st.st_mode))
                removeTree (folder.fd, child.c_str());
            else
                ::unlinkat (folder.fd, child.c_str(), 0);
        }
    }
    ::unlinkat (dir, name, AT_REMOVEDIR);
}

/** Copies regular files and folders from an open source folder into a new folder, readable by all;
    anything else in the source fails the copy. */
bool copyInto (int from, int toParent, const char* toName)
{
    // Fails if the name is taken, so a copy is not merged into something already there.
    if (::mkdirat (toParent, toName, 0755) != 0)
        return false;
    Fd to (::openat (toParent, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR* listing = ::fdopendir (::dup (from));
    if (to.fd < 0 || listing == nullptr || ::fchmod (to.fd, 0755) != 0)
    {
        if (listing != nullptr)
            ::closedir (listing);
        return false;
    }
    bool ok = true;
    while (auto* entry = ::readdir (listing))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;
        struct stat st
        {
        };
        // The entry itself is examined, not what it points to, so a link is neither folder nor
        // regular file and reaches the last branch, which fails the copy.
        if (::fstatat (from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            ok = false;
        else if (S_ISDIR (st.st_mode))
        {
            Fd child (::openat (from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ok = child.fd >= 0 && copyInto (child.fd, to.fd, name);
        }
        else if (S_ISREG (st.st_mode))
        {
            // Only the owner's execute bit is carried over: 0700 becomes 0755, 0600 becomes 0644,
            // and special bits such as set-user-ID are dropped.
            const mode_t mode = (st.st_mode & S_IXUSR) != 0 ? 0755 : 0644;
            Fd in (::openat (from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            // O_EXCL refuses a file that already exists; the fchmod below sets the mode whatever
            // the umask.
            Fd out (::openat (to.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            ok = in.fd >= 0 && out.fd >= 0 && ::fchmod (out.fd, mode) == 0;
            char buffer[65536];
            while (ok)
            {
                const auto got = ::read (in.fd, buffer, sizeof (buffer));
                if (got <= 0)
                {
                    ok = got == 0;
                    break;
                }
                // A short write counts as a failure, like a full disk.
                ok = ::write (out.fd, buffer, (size_t) got) == got;
            }
        }
        else
            ok = false;
        // Stopping at the first failure keeps the next entry from setting ok back to true. The
        // partial copy stays for the caller to remove.
        if (! ok)
            break;
    }
    ::closedir (listing);
    return ok;
}

// Adds the hash of each regular file below dir to found, under its path relative to the top
// folder. clean is cleared on a link, a special file or an unreadable folder and is not set back
// to true, so the caller must start it as true.
void listFiles (int dir, const std::string& prefix, Manifest& found, bool& clean)
{
    DIR* listing = ::fdopendir (::dup (dir));
    if (listing == nullptr)
    {
        clean = false;
        return;
    }
    while (auto* entry = ::readdir (listing))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;
        struct stat st
        {
        };
        // Prefix Contents and name Info.plist give Contents/Info.plist, the bundle-relative form
        // of the manifest's keys.
        const auto rel = prefix.empty() ? std::string (name) : prefix + "/" + name;
        if (::fstatat (dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            clean = false;
        else if (S_ISDIR (st.st_mode))
        {
            Fd child (::openat (dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.fd < 0)
                clean = false;
            else
                listFiles (child.fd, rel, found, clean);
        }
        else if (S_ISREG (st.st_mode))
        {
            Fd file (::openat (dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            // A file that cannot be opened is entered with an empty hash, so the comparison with
            // the manifest fails.
            found[rel] = file.fd >= 0 ? sha256Of (file.fd) : std::string();
        }
        else
            clean = false;
    }
    ::closedir (listing);
}

/** Opens the folder from "/" one component at a time, creating missing ones; a link anywhere fails. */
Fd openFolderRefusingLinks (const std::string& folder)
{
    // First the report the user sees: the first linked component on the way down.
    std::string path;
    // Position 0 is the leading slash. For /a/b the loop looks at /a, then at /a/b.
    size_t start = 1;
    while (start <= folder.size())
    {
        const auto end = std::min (folder.find ('/', start), folder.size());
        path = folder.substr (0, end);
        struct stat st
        {
        };
        // A component that does not exist yet is passed over here and created in the second walk.
        // This walk only picks the message; the second one enforces the rule while opening.
        if (::lstat (path.c_str(), &st) == 0 && S_ISLNK (st.st_mode))
            fail ("Plugin folder contains an alias: " + path);
        start = end + 1;
    }

    Fd current (::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    start = 1;
    path.clear();
    while (start < folder.size())
    {
        const auto end = std::min (folder.find ('/', start), folder.size());
        const auto component = folder.substr (start, end - start);
        path += "/" + component;
        // An existing entry is fine at this point; the open below decides whether it is a real
        // folder.
        if (::mkdirat (current.fd, component.c_str(), 0755) != 0 && errno != EEXIST)
            fail ("The system could not install the Photoshop plugin.");
        Fd next (::openat (current.fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0)
            fail ("Plugin folder contains an alias: " + path);
        // The parent's descriptor moves into next and closes at the end of this turn, so one
        // folder is held from step to step.
        current = std::move (next);
        start = end + 1;
    }
    return current;
}

// Copies the bundle next to its destination, compares the copy with the manifest, moves an older
// version aside and renames the copy into place. Until that last rename the new bundle has only a
// temporary name, and a failure there tries to bring the older version back.
int install (const std::string& source, const std::string& folder, const std::string& identifier,
             const std::string& name, const std::string& fileName)
{
    const std::string allowed = TESSALY_HELPER_FOLDER;
    // Exact text comparison: a trailing slash or a .. in the folder is refused.
    if (folder != allowed && folder != allowed + makerSubfolder)
        fail ("Unsupported Photoshop installation folder.");
    if (identifier != TESSALY_HELPER_IDENTIFIER || name != TESSALY_HELPER_NAME ||
        fileName != std::string (TESSALY_HELPER_NAME) + ".plugin" || source.empty() || source.front() != '/')
        fail ("The bundled plugin is invalid.");

    ::umask (022);
    Fd dir = openFolderRefusingLinks (folder);
    const char* destination = fileName.c_str();

    struct stat checked
    {
    };
    // checked keeps the device and inode of what was examined, to recognise it again after it has
    // been moved.
    const bool existed = ::fstatat (dir.fd, destination, &checked, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && ! isThisPlugin (dir.fd, destination, identifier, name))
        fail ("The destination contains a different item or alias.");

    // Both names lie in the destination folder, so the later renames stay within one folder and
    // need no copying.
    const auto stage = randomName (".KorvaPlugin-") + ".plugin";
    const auto backup = randomName (".KorvaPrevious-");
    // Removes the staged copy on return or throw. It is declared after dir and so destroyed before
    // that descriptor closes. After success the staged name is gone and nothing happens; the
    // backup is not touched here.
    struct Cleanup
    {
        int dir;
        std::string stage;
        ~Cleanup() { removeTree (dir, stage.c_str()); }
    } cleanup { dir.fd, stage };

    Fd sourceFolder (::open (source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Manifest staged;
    bool clean = sourceFolder.fd >= 0 && copyInto (sourceFolder.fd, dir.fd, stage.c_str());
    if (clean)
    {
        // The copy is hashed, not the source, so a source that changes during copying cannot slip
        // past the comparison.
        Fd stageFd (::openat (dir.fd, stage.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        clean = stageFd.fd >= 0;
        if (clean)
            listFiles (stageFd.fd, {}, staged, clean);
    }
    // The maps must be equal: a missing, additional or altered file fails. An empty manifest is
    // refused because an empty bundle would match it.
    if (! clean || helperManifest().empty() || staged != helperManifest())
        fail ("The bundled plugin is invalid.");

#ifdef TESSALY_HELPER_SWAP_DESTINATION_FOR_TEST
    // The test build plays the other user who swaps the checked folder for a link at this moment.
    if (existed)
    {
        removeTree (dir.fd, destination);
        if (::symlinkat ("/", dir.fd, destination) != 0)
            fail ("test swap failed");
    }
#endif

    if (existed)
    {
        // The older version is moved, not deleted, so it can be put back. RENAME_NOREPLACE makes
        // the rename fail if the backup name is taken.
        if (::renameat2 (dir.fd, destination, dir.fd, backup.c_str(), RENAME_NOREPLACE) != 0)
            fail (std::string ("The system could not install the Photoshop plugin: ") + std::strerror (errno));
        // What was moved must be the folder that passed the check, not a link put in its place.
        struct stat moved
        {
        };
        if (::fstatat (dir.fd, backup.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || moved.st_dev != checked.st_dev ||
            moved.st_ino != checked.st_ino || ! S_ISDIR (moved.st_mode))
        {
            // Puts the unexpected item back; if the destination name is occupied again, the
            // message says where it was left.
            if (::renameat2 (dir.fd, backup.c_str(), dir.fd, destination, RENAME_NOREPLACE) != 0)
                fail ("Previous plugin retained at " + folder + "/" + backup);
            fail ("The destination changed during installation.");
        }
    }
    if (::renameat2 (dir.fd, stage.c_str(), dir.fd, destination, RENAME_NOREPLACE) != 0)
    {
        // Saved at once, since the rename back may overwrite errno before the message is built.
        const int error = errno;
        if (existed && ::renameat2 (dir.fd, backup.c_str(), dir.fd, destination, RENAME_NOREPLACE) != 0)
            fail ("Previous plugin retained at " + folder + "/" + backup);
        fail (std::string ("The system could not install the Photoshop plugin: ") + std::strerror (error));
    }
    // The older version goes only when the new one is in place. removeTree() reports nothing, so
    // leftovers do not fail the installation.
    if (existed)
        removeTree (dir.fd, backup.c_str());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The program name and five arguments. The exit status is 2 for wrong usage, 1 for a refused
    // or failed installation and 0 for success.
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s SOURCE FOLDER IDENTIFIER NAME FILENAME\n", argv[0]);
        return 2;
    }
    try
    {
        return install (argv[1], argv[2], argv[3], argv[4], argv[5]);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "%s\n", failure.message.c_str());
        return 1;
    }
}
