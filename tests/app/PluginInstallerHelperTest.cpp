// The privileged helper run directly (as the test user): its test build serves the test folder below
// the build's test output and the manifest of the built plug-in bundle.
#include "app/installer/PluginInstaller.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#if defined(TESSALY_PLUGIN_HELPER_TEST)
namespace
{
// Runs the helper as a separate process, so the fixture and the helper share nothing but the files
// on disk. Each case needs a fresh scratch copy of the bundle to pass as the source and an emptied
// testRoot to install below.
class PluginInstallerHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the folder itself is made on the next line.
        scratch = juce::File::createTempFile ("plugin-helper");
        ASSERT_TRUE (scratch.createDirectory());
        // testRoot is a fixed path, so whatever an aborted run left there has to go first. Only
        // testRoot is made again, not the folder inside it: the helper has to create that one
        // itself.
        testRoot.deleteRecursively();
        ASSERT_TRUE (testRoot.createDirectory());
        source = scratch.getChildFile ("TessalyProPlugin.plugin");
        // Cases tamper with the source, so they work on a copy and leave the built bundle as it
        // was.
        ASSERT_TRUE (juce::File (TESSALY_PLUGIN_TEST_BUNDLE).copyDirectoryTo (source));
    }

    void TearDown() override
    {
        ::unlink (testRoot.getFullPathName().toRawUTF8());
        // The unlink above removes testRoot when it is a link, as ALinkOnTheFolderPathIsRefused
        // leaves it, and fails without effect on a real folder. Passing false keeps the delete
        // from following links further down, such as one pointing at the source.
        testRoot.deleteRecursively (false);
        scratch.deleteRecursively();
    }

    /** Runs the helper with the installer's five arguments; its status and standard error. */
    std::pair<int, juce::String> run (const juce::String& folder, const char* helper = TESSALY_PLUGIN_HELPER_TEST)
    {
        juce::ChildProcess child;
        // The arguments go in as an array, so paths with spaces need no quoting. Only standard
        // error is captured, which lets the cases compare it with an exact message.
        EXPECT_TRUE (child.start (juce::StringArray { helper, source.getFullPathName(), folder, identifier(),
                                                      "TessalyProPlugin", "TessalyProPlugin.plugin" },
                                  juce::ChildProcess::wantStdErr));
        // Reading runs until the helper closes its end of the pipe, so a long message cannot block
        // it; the wait below then only covers its exit.
        const auto output = child.readAllProcessOutput().trim();
        child.waitForProcessToFinish (10000);
        return { (int) child.getExitCode(), output };
    }

    static juce::String identifier() { return PluginInstallerInfo::forThisProgram().expectedIdentifier; }

    // Looks at the direct children only. The prefix covers both the .KorvaPlugin- and the
    // .KorvaPrevious- names; a folder that does not exist has no entries and passes.
    bool noStagingLeft (const juce::File& folder) const
    {
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName().startsWith (".Korva"))
                return false;
        return true;
    }

    // One test runs every case: they share the one folder the helper's test build serves.
    void InstallsReadableByAllIntoTheFolderOrTheMakersSubfolder();
    void RefusesWhatItWasNotBuiltFor();
    void ALinkOnTheFolderPathIsRefused();
    void ADestinationSwappedForALinkIsNeverFollowed();

    const juce::String folder { TESSALY_PLUGIN_HELPER_TEST_FOLDER };
    // Initialised from folder, so it must stay declared after it.
    const juce::File testRoot = juce::File (folder).getParentDirectory();
    juce::File scratch, source;
};

void PluginInstallerHelperTest::InstallsReadableByAllIntoTheFolderOrTheMakersSubfolder()
{
    // gtest sees a single test, so the trace is what names the failing part in a message.
    SCOPED_TRACE ("InstallsReadableByAllIntoTheFolderOrTheMakersSubfolder");
    // The second target lies inside the first and does not exist yet, so the helper must create it
    // next to the bundle of the first pass.
    for (const auto& target : { folder, folder + "/KorvaLab_Plugins" })
    {
        const auto [status, output] = run (target);
        ASSERT_EQ (status, 0) << output;
        const auto bundle = target + "/TessalyProPlugin.plugin";
        EXPECT_TRUE (folderMatchesManifest (bundle, bundledPluginManifest()));
        for (const auto& path : { bundle, bundle + "/Contents", bundle + "/Contents/Info.plist",
                                  bundle + "/Contents/Linux/TessalyProPlugin.so" })
        {
            struct stat st
            {
            };
            ASSERT_EQ (::stat (path.toRawUTF8(), &st), 0);
            // All three read bits must be set: 0644 & 0444 gives 0444 and passes, 0640 & 0444
            // gives 0440 and fails.
            EXPECT_EQ (st.st_mode & 0444, 0444u) << path;
        }
        EXPECT_TRUE (noStagingLeft (juce::File (target)));
        // Again over its own copy: the update path.
        EXPECT_EQ (run (target).first, 0);
        EXPECT_TRUE (noStagingLeft (juce::File (target)));
    }
}

void PluginInstallerHelperTest::RefusesWhatItWasNotBuiltFor()
{
    SCOPED_TRACE ("RefusesWhatItWasNotBuiltFor");
    struct Case
    {
        const char* label;
        std::function<juce::String()> prepare; // the folder to pass
        juce::String expected;
    };
    const Case cases[] = {
        { "another folder", [&] { return scratch.getFullPathName(); }, "Unsupported Photoshop installation folder." },
        { "a parent of the folder", [&] { return testRoot.getFullPathName(); },
          "Unsupported Photoshop installation folder." },
        { "a different item",
          [&]
          {
              // SetUp made only testRoot; createDirectory also makes the missing parents.
              juce::File (folder).getChildFile ("TessalyProPlugin.plugin").createDirectory();
              juce::File (folder)
                  .getChildFile ("TessalyProPlugin.plugin/Contents/Info.plist")
                  .replaceWithText ("<plist><dict/></plist>");
              return folder;
          },
          "The destination contains a different item or alias." },
        { "a link at the destination",
          [&]
          {
              // symlink needs an existing parent folder. The link leads to a valid bundle, so the
              // refusal must come from the link and not from what it points to.
              juce::File (folder).createDirectory();
              ::symlink (source.getFullPathName().toRawUTF8(), (folder + "/TessalyProPlugin.plugin").toRawUTF8());
              return folder;
          },
          "The destination contains a different item or alias." },
        { "a changed bundle",
          [&]
          {
              // The added bytes change the file's hash, while the identifier and the set of files
              // stay as built.
              source.getChildFile ("Contents/Linux/TessalyProPlugin.so").appendText ("tampered");
              return folder;
          },
          "The bundled plugin is invalid." },
        { "an extra file",
          [&]
          {
              // Every listed file still matches here, so this shows that a file the manifest does
              // not list is refused too.
              source.getChildFile ("Contents/extra.so").replaceWithText ("x");
              return folder;
          },
          "The bundled plugin is invalid." },
    };
    for (const auto& c : cases)
    {
        // gtest calls these once per test, not once per case. Without the rebuild, a tampered
        // source or a planted link would reach the next case.
        TearDown();
        SetUp();
        const auto target = c.prepare();
        const auto [status, output] = run (target);
        EXPECT_EQ (status, 1) << c.label;
        EXPECT_EQ (output, c.expected) << c.label;
        // Some cases never create the folder they pass, so there may be nothing to look through.
        if (juce::File (target).isDirectory())
        {
            EXPECT_TRUE (noStagingLeft (juce::File (target))) << c.label;
        }
    }
}

void PluginInstallerHelperTest::ALinkOnTheFolderPathIsRefused()
{
    SCOPED_TRACE ("ALinkOnTheFolderPathIsRefused");
    // symlink fails on a name that exists, so the real folder has to make way first.
    testRoot.deleteRecursively();
    const auto elsewhere = scratch.getChildFile ("elsewhere");
    elsewhere.getChildFile ("CC").createDirectory();
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), testRoot.getFullPathName().toRawUTF8()), 0);
    const auto [status, output] = run (folder);
    EXPECT_EQ (status, 1);
    // The message names the link itself, one level above the folder that was passed.
    EXPECT_EQ (output, "Plugin folder contains an alias: " + testRoot.getFullPathName());
    EXPECT_FALSE (elsewhere.getChildFile ("CC/TessalyProPlugin.plugin").exists());
}

void PluginInstallerHelperTest::ADestinationSwappedForALinkIsNeverFollowed()
{
    SCOPED_TRACE ("ADestinationSwappedForALinkIsNeverFollowed");
    // A normal install comes first, so the second run finds its own copy at the destination and
    // takes the update path.
    ASSERT_EQ (run (folder).first, 0);
    // This run uses a different helper binary. The test plants no link itself, so the one expected
    // at the destination below comes out of that run.
    const auto [status, output] = run (folder, TESSALY_PLUGIN_HELPER_SWAP_TEST);
    EXPECT_EQ (status, 1);
    EXPECT_EQ (output, "The destination changed during installation.");
    const juce::File destination (folder + "/TessalyProPlugin.plugin");
    EXPECT_TRUE (destination.isSymbolicLink()) << "the planted link is put back, not followed";
    EXPECT_TRUE (noStagingLeft (juce::File (folder)));
}
TEST_F (PluginInstallerHelperTest, RunDirectlyItInstallsOnlyWhatItWasBuiltForAndNeverFollowsALink)
{
    // A failed ASSERT leaves only the method it stands in, so the later parts still run, each on a
    // tree rebuilt by hand.
    InstallsReadableByAllIntoTheFolderOrTheMakersSubfolder();
    TearDown();
    SetUp();
    RefusesWhatItWasNotBuiltFor();
    TearDown();
    SetUp();
    ALinkOnTheFolderPathIsRefused();
    TearDown();
    SetUp();
    ADestinationSwappedForALinkIsNeverFollowed();
    TearDown();
    // gtest calls TearDown once more after the body, and this gives it an ordinary tree to remove.
    SetUp();
}
} // namespace
#endif
