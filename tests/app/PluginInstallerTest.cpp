/*
 * Exercises the in-process copy of a plug-in bundle into a folder, on a temporary tree that stands
 * for the install tree, the destination and a home. The fixture writes a small bundle and hashes
 * it into the manifest; a test then puts something at the target, calls install and checks the
 * disk, the InstallerError and info.retainedBackupPath. A new copy is staged under a .KorvaPlugin-
 * name and the old one set aside under .KorvaPrevious-, so leftovers of either show an unfinished
 * step. Replacing info.renameItem or info.removeTree brings about failures a real disk would not
 * give on demand. The last tests cover link resolution, the Affinity folders and permission
 * errors.
 */
#include "app/installer/PluginInstaller.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Goes into both info.expectedIdentifier and the plists; the two must agree for a bundle to count
// as the installer's own.
constexpr const char* fixtureIdentifier = "com.example.fixture.plugin";

// The body is inserted as it is, without escaping, so callers pass finished XML. The hugePlist
// case relies on this to add an XML comment.
juce::String plistWith (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// The name defaults to the plug-in's own, so a caller can pass a foreign identifier alone and test
// it against a matching name.
juce::String identifierAndName (const juce::String& identifier, const juce::String& name = "TessalyProPlugin")
{
    return "  <key>CFBundleIdentifier</key>\n  <string>" + identifier +
           "</string>\n  <key>CFBundleName</key>\n  <string>" + name + "</string>\n";
}

// The deepest folder is made first, along with its missing parents, so both writes find their
// folder. The module is plain text, which lets tests tell "old" from "new module" by reading it
// back.
void writeBundle (const juce::File& bundle, const juce::String& plist, const juce::String& module)
{
    bundle.getChildFile ("Contents/Linux").createDirectory();
    bundle.getChildFile ("Contents/Info.plist").replaceWithText (plist);
    bundle.getChildFile ("Contents/Linux/TessalyProPlugin.so").replaceWithText (module);
}

/** A temporary tree: the program's install tree with its fixture bundle and manifest, and a home. */
class PluginInstallerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("installer");
        ASSERT_TRUE (root.createDirectory());
        info.expectedIdentifier = fixtureIdentifier;
        info.installTree = root.getChildFile ("tree");
        info.bundledPlugin = info.installTree.getChildFile ("lib/tessaly-pro/plugins/TessalyProPlugin.plugin");
        writeBundle (info.bundledPlugin, plistWith (identifierAndName (fixtureIdentifier)), "new module");
        // Hashes are taken from the files just written, so the manifest matches until a test
        // changes the bundle. The keys are paths relative to the bundle.
        for (auto name : { "Contents/Info.plist", "Contents/Linux/TessalyProPlugin.so" })
            info.manifest[name] = sha256OfFile (info.bundledPlugin.getChildFile (name).getFullPathName());
        // Only the path is set here. Tests that need something at the target create the folder
        // themselves; the others leave that to the install.
        destination = root.getChildFile ("dest");
        target = destination.getChildFile ("TessalyProPlugin.plugin");
    }

    void TearDown() override { root.deleteRecursively(); }

    // Returns the names of direct children that start with the prefix; a destination that does not
    // exist gives an empty list.
    juce::StringArray hiddenLeftovers (const juce::String& prefix) const
    {
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator (destination, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName().startsWith (prefix))
                names.add (entry.getFile().getFileName());
        return names;
    }

    // Works on the fixture's own info, so replaced callbacks take effect and retainedBackupPath
    // can be read from it afterwards.
    bool install (InstallerError& error)
    {
        return copyPluginIntoFolder (info, info.bundledPlugin, destination.getFullPathName(), &error);
    }

    juce::File root, destination, target;
    PluginInstallerInfo info;
};

//==============================================================================
enum class Existing
{
    nothing,
    rightIdentifier,
    nameOnly,
    regularFile,
    symbolicLink,
    unrelatedBundle,
    otherIdentifierSameName,
    doctypePlist,
    hugePlist
};

// One row of the table. The label becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct CopyCase
{
    const char* label;
    Existing existing;
    bool installs;
};

class CopyPluginIntoFolderTest : public PluginInstallerFixture, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P (CopyPluginIntoFolderTest, InstallsOrRefusesWhatLiesAtTheTarget)
{
    const auto& c = GetParam();
    // The regular file and the link below need an existing parent folder; writeBundle would make
    // its own.
    destination.createDirectory();
    switch (c.existing)
    {
        case Existing::nothing:
            break;
        case Existing::rightIdentifier:
            writeBundle (target, plistWith (identifierAndName (fixtureIdentifier)), "old");
            break;
        case Existing::nameOnly:
            // With no identifier at all, the matching name is enough to accept the old copy. The
            // otherIdentifierSameName case is the counterpart: once a foreign identifier is there,
            // the name no longer helps.
            writeBundle (target, plistWith ("  <key>CFBundleName</key>\n  <string>TessalyProPlugin</string>\n"), "old");
            break;
        case Existing::regularFile:
            target.replaceWithText ("not a bundle");
            break;
        case Existing::symbolicLink:
            // The link leads to a bundle that would be accepted in place, so the refusal must come
            // from the link itself.
            writeBundle (root.getChildFile ("elsewhere"), plistWith (identifierAndName (fixtureIdentifier)), "old");
            ASSERT_EQ (::symlink (root.getChildFile ("elsewhere").getFullPathName().toRawUTF8(),
                                  target.getFullPathName().toRawUTF8()),
                       0);
            break;
        case Existing::unrelatedBundle:
            writeBundle (target, plistWith (identifierAndName ("org.other.filter", "Other")), "old");
            break;
        case Existing::otherIdentifierSameName:
            writeBundle (target, plistWith (identifierAndName ("org.other.filter")), "old");
            break;
        case Existing::doctypePlist:
            // The identifier is the right one, so the document type declaration is expected to be
            // enough for a refusal.
            writeBundle (target,
                         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"x.dtd\">\n<plist><dict>" +
                             identifierAndName (fixtureIdentifier) + "</dict></plist>",
                         "old");
            break;
        case Existing::hugePlist:
            // Padding of 1,100,000 characters in an XML comment takes the file past 1 MiB
            // (1,048,576 bytes) while the identifier stays right, so size alone has to cause the
            // refusal.
            writeBundle (target,
                         plistWith (identifierAndName (fixtureIdentifier) + "<!--" +
                                    juce::String::repeatedString ("x", 1100000) + "-->"),
                         "old");
            break;
    }
    InstallerError error;
    EXPECT_EQ (install (error), c.installs) << error.description;
    if (c.installs)
    {
        // The target must be entirely the new copy, with no file of the old one mixed in. An empty
        // retainedBackupPath and no .KorvaPrevious- item mean that the old copy was cleared away
        // after the swap.
        EXPECT_TRUE (folderMatchesManifest (target.getFullPathName(), info.manifest));
        EXPECT_EQ (target.getChildFile ("Contents/Linux/TessalyProPlugin.so").loadFileAsString(), "new module");
        EXPECT_FALSE (info.retainedBackupPath.has_value());
        EXPECT_TRUE (hiddenLeftovers (".KorvaPrevious-").isEmpty());
    }
    else
    {
        // All refusing cases share this one text, whatever the reason for the refusal.
        EXPECT_EQ (error.description, "An unrelated item or alias already exists at " + target.getFullPathName() +
                                          ". Move it aside before installing.");
        struct stat st
        {
        };
        // lstat looks at the link itself, so the symbolicLink case counts as present without
        // following it.
        EXPECT_EQ (::lstat (target.getFullPathName().toRawUTF8(), &st), 0) << "the existing item stays";
    }
    // Holds on both branches: the staged copy has either become the target or must not be left
    // behind.
    EXPECT_TRUE (hiddenLeftovers (".KorvaPlugin-").isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Cases, CopyPluginIntoFolderTest,
                          ::testing::Values (CopyCase { "nothing", Existing::nothing, true },
                                             CopyCase { "rightIdentifier", Existing::rightIdentifier, true },
                                             CopyCase { "nameOnly", Existing::nameOnly, true },
                                             CopyCase { "regularFile", Existing::regularFile, false },
                                             CopyCase { "symbolicLink", Existing::symbolicLink, false },
                                             CopyCase { "unrelatedBundle", Existing::unrelatedBundle, false },
                                             CopyCase { "otherIdentifierSameName", Existing::otherIdentifierSameName,
                                                        false },
                                             CopyCase { "doctypePlist", Existing::doctypePlist, false },
                                             CopyCase { "hugePlist", Existing::hugePlist, false }),
                          [] (const auto& param) { return std::string (param.param.label); });

TEST_F (PluginInstallerFixture, RefusesATargetInsideTheInstallTreeAlsoThroughALink)
{
    // The first folder lies in the install tree by its plain path. The second looks as if it were
    // outside: root/shortcut/new/sub really means tree/lib/tessaly-pro/new/sub. Its last two parts
    // do not exist, so the check has to resolve the part that does and carry the rest along.
    const auto inside = info.installTree.getChildFile ("lib/tessaly-pro");
    const auto link = root.getChildFile ("shortcut");
    ASSERT_EQ (::symlink (inside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    for (const auto& folder : { inside.getChildFile ("other").getFullPathName(), link.getFullPathName() + "/new/sub" })
    {
        InstallerError error;
        EXPECT_FALSE (copyPluginIntoFolder (info, info.bundledPlugin, folder, &error)) << folder;
        EXPECT_EQ (error.description, "Choose a plugin folder outside the application bundle.");
    }
    // The refusal must come before any folder is created; otherwise these would remain inside the
    // install tree.
    EXPECT_FALSE (inside.getChildFile ("other").exists());
    EXPECT_FALSE (inside.getChildFile ("new").exists());
}

TEST_F (PluginInstallerFixture, AStagedCopyThatFailsTheManifestOrAMissingBundleChangesNothing)
{
    writeBundle (target, plistWith (identifierAndName (fixtureIdentifier)), "old");
    // The manifest was hashed in SetUp and is not renewed, so the staged copy no longer matches
    // it.
    info.bundledPlugin.getChildFile ("Contents/Linux/TessalyProPlugin.so").replaceWithText ("changed after the build");
    InstallerError error;
    EXPECT_FALSE (install (error));
    EXPECT_EQ (error.description, pluginMissingOrInvalidText);

    // A bundle that is missing altogether gives the same text as one that was changed.
    info.bundledPlugin.deleteRecursively();
    EXPECT_FALSE (install (error));
    EXPECT_EQ (error.description, pluginMissingOrInvalidText);

    // The old copy is still in place after both failures, with neither a staged copy nor a backup
    // beside it.
    EXPECT_EQ (target.getChildFile ("Contents/Linux/TessalyProPlugin.so").loadFileAsString(), "old");
    EXPECT_TRUE (hiddenLeftovers (".KorvaPlugin-").isEmpty());
    EXPECT_TRUE (hiddenLeftovers (".KorvaPrevious-").isEmpty());
}

TEST_F (PluginInstallerFixture, AFailedFinalRenameRestoresTheOldCopyOrKeepsTheBackup)
{
    writeBundle (target, plistWith (identifierAndName (fixtureIdentifier)), "old");
    // The order matters: the first pass puts the old copy back, so the second can start from it.
    // The second ends with the target gone.
    for (const bool rollBackFails : { false, true })
    {
        // Stands in for the rename and reports like it: 0 on success, otherwise an errno value.
        info.renameItem = [&] (const juce::String& from, const juce::String& to, unsigned int flags)
        {
            // The source's name tells the moves apart. Setting the old copy aside starts from
            // TessalyProPlugin.plugin, matches neither prefix and really happens; the move from
            // .KorvaPlugin- fails on both passes, and the one from .KorvaPrevious- only on the
            // second.
            const bool finalMove = juce::File (from).getFileName().startsWith (".KorvaPlugin-");
            const bool rollBack = juce::File (from).getFileName().startsWith (".KorvaPrevious-");
            if (finalMove || (rollBack && rollBackFails))
                return EIO;
            // The flags are handed on unchanged, so the moves that are let through behave as the
            // installer asked. errno is read only after a failure.
            return ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), flags) == 0 ? 0 : errno;
        };
        InstallerError error;
        EXPECT_FALSE (install (error));
        if (! rollBackFails)
        {
            // With the old copy back in place, the error is that of the failed final move, and it
            // names the target.
            EXPECT_EQ (error.domain, InstallerError::Domain::posix);
            EXPECT_EQ (error.code, EIO);
            EXPECT_TRUE (error.description.contains (target.getFullPathName()));
            EXPECT_EQ (target.getChildFile ("Contents/Linux/TessalyProPlugin.so").loadFileAsString(), "old");
            EXPECT_FALSE (info.retainedBackupPath.has_value());
        }
        else
        {
            // An ASSERT, because the value is dereferenced below.
            ASSERT_TRUE (info.retainedBackupPath.has_value());
            EXPECT_EQ (error.description,
                       "Installation failed. The previous plugin is retained at " + *info.retainedBackupPath + ".");
            EXPECT_EQ (juce::File (*info.retainedBackupPath)
                           .getChildFile ("Contents/Linux/TessalyProPlugin.so")
                           .loadFileAsString(),
                       "old");
            // Neither move to the target worked, so the old copy now exists only at the backup
            // path, which the message has to tell the user.
            EXPECT_FALSE (target.exists());
        }
        EXPECT_TRUE (hiddenLeftovers (".KorvaPlugin-").isEmpty());
    }
}

TEST_F (PluginInstallerFixture, ABackupThatCannotBeRemovedIsReportedAndTheInstallSucceeds)
{
    writeBundle (target, plistWith (identifierAndName (fixtureIdentifier)), "old");
    // Every removal fails, but by then the new copy is in place. The install therefore counts as a
    // success and the old copy's whereabouts are reported instead.
    info.removeTree = [] (const juce::File&) { return false; };
    InstallerError error;
    EXPECT_TRUE (install (error)) << error.description;
    ASSERT_TRUE (info.retainedBackupPath.has_value());
    EXPECT_TRUE (juce::File (*info.retainedBackupPath).getFileName().startsWith (".KorvaPrevious-"));
    EXPECT_EQ (
        juce::File (*info.retainedBackupPath).getChildFile ("Contents/Linux/TessalyProPlugin.so").loadFileAsString(),
        "old");
    EXPECT_TRUE (folderMatchesManifest (target.getFullPathName(), info.manifest));
    EXPECT_TRUE (hiddenLeftovers (".KorvaPlugin-").isEmpty());
}

TEST_F (PluginInstallerFixture, InstalledFilesAreReadableByAll)
{
    InstallerError error;
    // The destination does not exist beforehand, so this also shows that the install creates it.
    ASSERT_TRUE (install (error)) << error.description;
    for (const auto& path : { target, target.getChildFile ("Contents"), target.getChildFile ("Contents/Info.plist") })
    {
        struct stat st
        {
        };
        ASSERT_EQ (::stat (path.getFullPathName().toRawUTF8(), &st), 0);
        // Checks the read bit for others alone: 0755 & 0004 gives 4 and passes, 0750 & 0004 gives
        // 0 and fails.
        EXPECT_EQ (st.st_mode & 0004, 0004u) << path.getFullPathName();
    }
}

//==============================================================================
TEST_F (PluginInstallerFixture, ResolvePathThroughLinksTable)
{
    const auto real = root.getChildFile ("real");
    real.getChildFile ("inner").createDirectory();
    const auto link = root.getChildFile ("link");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // The temporary folder may itself lie behind a link, so the expected paths are built on its
    // resolved form.
    const auto rootPath = resolvePathThroughLinks (root.getFullPathName());
    struct Case
    {
        juce::String path, expected;
    };
    // Covers links, missing tails, dots and doubled slashes. For example link/inner/../other
    // becomes real/inner, then real, then real/other, though other does not exist. Parts that are
    // missing are kept as written, even from the top folder down.
    const Case cases[] = {
        { link.getFullPathName() + "/inner", rootPath + "/real/inner" },
        { link.getFullPathName() + "/missing/tail.plugin", rootPath + "/real/missing/tail.plugin" },
        { "/", "/" },
        { link.getFullPathName() + "/./inner/.", rootPath + "/real/inner" },
        { link.getFullPathName() + "//inner/../inner", rootPath + "/real/inner" },
        { link.getFullPathName() + "/inner/../other", rootPath + "/real/other" },
        { "/no-such-top-folder-xyz/a/b", "/no-such-top-folder-xyz/a/b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolvePathThroughLinks (c.path), c.expected) << c.path;
}

TEST_F (PluginInstallerFixture, AffinityFoldersFollowTheTableOrderAndNeedOnlyTheHostFolder)
{
    const auto home = root.getChildFile ("home");
    // Created in the opposite order to the one expected below, so the result cannot simply follow
    // creation.
    home.getChildFile ("Library/Application Support/Affinity Photo 2").createDirectory();
    home.getChildFile ("Library/Containers/com.seriflabs.affinityphoto").createDirectory();
    // A file with a host folder's name must not count as an installed host, so only two targets
    // are expected.
    home.getChildFile ("Library/Application Support/Affinity Photo").replaceWithText ("a file, not a host folder");
    const auto targets = findAffinityPluginFolders (home.getFullPathName());
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (targets[0].name, "Affinity Photo 1 (App Store)");
    // Of this path only the container folder exists; the rest is returned all the same, for the
    // install to create.
    EXPECT_EQ (targets[0].folder,
               home.getFullPathName() +
                   "/Library/Containers/com.seriflabs.affinityphoto/Data/Library/Application Support/Plugins/KorvaLab");
    EXPECT_EQ (targets[1].name, "Affinity Photo 2 (website)");
    EXPECT_EQ (targets[1].folder,
               home.getFullPathName() + "/Library/Application Support/Affinity Photo 2/Plugins/KorvaLab");
}

TEST (PluginInstallerErrors, PermissionErrorsAreFoundAlongTheChain)
{
    InstallerError plain;
    // Returns false although an error was asked for, so a failing function can return the call's
    // result directly.
    EXPECT_FALSE (makeInstallerError (&plain, "x"));
    EXPECT_FALSE (isPermissionError (plain));
    EXPECT_TRUE (isPermissionError (InstallerError::posix (EACCES, "/p")));
    EXPECT_TRUE (isPermissionError (InstallerError::posix (EPERM, "/p")));
    EXPECT_FALSE (isPermissionError (InstallerError::posix (ENOENT, "/p")));
    // The outer error is no permission error by itself, as checked above. Only the one below it,
    // with domain cocoa and code 513, makes the answer true, so the check has to follow
    // underlying.
    InstallerError wrapped = plain;
    wrapped.underlying =
        std::make_shared<InstallerError> (InstallerError { InstallerError::Domain::cocoa, 513, "denied", nullptr });
    EXPECT_TRUE (isPermissionError (wrapped));
}
} // namespace
