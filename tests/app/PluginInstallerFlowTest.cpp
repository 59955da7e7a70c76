/*
 * Runs the plugin installer flow against a temporary folder tree, with recorders standing in for
 * the alerts, the folder panels and the spawned helper. Copies are really made on disk, so a test
 * reads the module text back to learn whether a folder holds the old or the new plugin. A question
 * waits in the alert recorder until the test calls its answer with a button index, and that call
 * carries the flow on to its next alert. Folder panels are answered at once from a queue. The
 * fixture wires these parts into the info and ui structures that the tests pass to the flow; only
 * the report text test does without it.
 */
#include "app/MessageBoxPresenter.h"
#include "app/installer/PluginInstallerFlow.h"
#include "imaging/SxUserDefaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Written into each fixture bundle's Info.plist, set as the expected identifier and looked for in
// the helper's arguments, so one constant keeps the three in step.
constexpr const char* fixtureIdentifier = "com.example.fixture.plugin";

/** Records each alert; the test answers it by button position. */
struct RecordedAlerts : public MessageBoxPresenter
{
    struct Alert
    {
        juce::String title, text;
        juce::StringArray buttons;
        // Takes the index of the pressed button in buttons; for the install prompt 0 is Install /
        // Update and 2 is Done.
        std::function<void (int)> answer;
    };

    // Returns without calling answered, so whatever the flow does after a question happens inside
    // the test's own call to answer.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> answered) override
    {
        Alert a { options.getTitle(), options.getMessage(), {}, std::move (answered) };
        // Copied in position order, so that an index into buttons is also the number to pass to
        // answer.
        for (int i = 0; i < options.getNumButtons(); ++i)
            a.buttons.add (options.getButtonText (i));
        shown.push_back (std::move (a));
    }

    std::vector<Alert> shown;
};

/** Records each folder panel; answers it with the queued folder, or cancels when there is none. */
struct RecordedPanels
{
    // Keeps growing through a test, as nothing clears it; a later call's panel is therefore found
    // at index 1, 2 and so on.
    std::vector<PluginInstallerUi::FolderPanel> shown;
    // Each folder serves one panel. A test that wants a second choice has to fill the queue again,
    // otherwise the next panel counts as cancelled.
    std::vector<juce::File> answers;

    void operator() (const PluginInstallerUi::FolderPanel& panel, std::function<void (bool, const juce::File&)> done)
    {
        // Recorded before done runs, so the panel is already in the list when the rest of the flow
        // continues from that callback.
        shown.push_back (panel);
        if (answers.empty())
            return done (false, {});
        // Copied and taken off the queue before done is called, because done may lead to another
        // panel, which must not get the same answer.
        const auto folder = answers.front();
        answers.erase (answers.begin());
        done (true, folder);
    }
};

// Holds the fake surroundings of one test. GoogleTest builds a new object for each test, so the
// recorders and the helper settings start fresh.
class PluginInstallerFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the folder itself is made on the next line.
        root = juce::File::createTempFile ("installer-flow");
        ASSERT_TRUE (root.createDirectory());
        home = root.getChildFile ("home");
        home.createDirectory();
        info.expectedIdentifier = fixtureIdentifier;
        info.installTree = root.getChildFile ("tree");
        info.bundledPlugin = info.installTree.getChildFile ("lib/tessaly-pro/plugins/TessalyProPlugin.plugin");
        // The bundle must be written before the manifest loop below, which hashes its files from
        // disk. The text "new" marks the copy to install, against "old" for one already present.
        writeBundle (info.bundledPlugin, "new");
        for (auto name : { "Contents/Info.plist", "Contents/Linux/TessalyProPlugin.so" })
            info.manifest[name] = sha256OfFile (info.bundledPlugin.getChildFile (name).getFullPathName());
        // photoshopFolder lies below homeFolder here, which makes it a per-user folder. The helper
        // test moves it outside home to reach the other path.
        info.homeFolder = home.getFullPathName();
        info.photoshopFolder = home.getChildFile (".local/share/Adobe/Plug-Ins/CC").getFullPathName();
        info.helperPath = "/usr/libexec/tessaly-pro/tessaly-plugin-helper";
        // Starts no process. It notes the arguments and reads helperError and helperStatus at call
        // time, so a test can change both between two installs.
        info.spawn = [this] (const std::vector<std::string>& argv, std::string& errorText)
        {
            spawned.push_back (argv);
            errorText = helperError;
            return helperStatus;
        };
        ui.alerts = &alerts;
        // Goes through this so that calls reach the fixture's own panels. Handing over the
        // recorder object itself would store a copy, and the tests would look at an empty list.
        ui.chooseFolder = [this] (const auto& panel, auto done) { panels (panel, std::move (done)); };
        // These values are reached through static calls and not held by the fixture, so a bookmark
        // or grant saved by one test could otherwise steer the next one.
        SxUserDefaults::setString (installFolderDefaultsKey, {});
        SxUserDefaults::setString (hostBookmarksDefaultsKey, {});
    }

    // Works as the only cleanup of files because tests place their folders below root. Symbolic
    // links are removed without following them.
    void TearDown() override { root.deleteRecursively(); }

    // Creates missing parent folders and overwrites existing files, so it serves for the source
    // bundle, for an older installed copy and for a rewrite. Copies differ only in the module
    // text; the identifier is the same in each.
    static void writeBundle (const juce::File& bundle, const juce::String& module)
    {
        bundle.getChildFile ("Contents/Linux").createDirectory();
        bundle.getChildFile ("Contents/Info.plist")
            .replaceWithText ("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n  "
                              "<key>CFBundleIdentifier</key>\n  <string>" +
                              juce::String (fixtureIdentifier) + "</string>\n</dict>\n</plist>\n");
        bundle.getChildFile ("Contents/Linux/TessalyProPlugin.so").replaceWithText (module);
    }

    // Gives an empty string when the copy does not exist, so comparing with "new" fails for a
    // missing plugin as well as for an old one.
    static juce::String moduleIn (const juce::String& folder)
    {
        return juce::File (folder)
            .getChildFile ("TessalyProPlugin.plugin/Contents/Linux/TessalyProPlugin.so")
            .loadFileAsString();
    }

    /** Makes a rename into the folder fail with EACCES, as a folder the user may not write would. */
    void denyRenamesInto (const juce::String& folder)
    {
        // Replaces the rename step only; other file operations still work in the folder. A return
        // of 0 means success, anything else is an errno value.
        info.renameItem = [folder] (const juce::String& from, const juce::String& to, unsigned int flags)
        {
            // Compares the direct parent of the destination. With folder /a/CC, a rename to
            // /a/CC/X.plugin is refused, while one to /a/CC/sub/X.plugin, or one out of /a/CC to
            // elsewhere, goes ahead.
            if (juce::File (to).getParentDirectory().getFullPathName() == folder)
                return EACCES;
            // Passes the flags on unchanged, and reads errno only after a failed call, since a
            // successful one does not reset it.
            return ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), flags) == 0 ? 0 : errno;
        };
    }

    juce::File root, home;
    PluginInstallerInfo info;
    PluginInstallerUi ui;
    RecordedAlerts alerts;
    RecordedPanels panels;
    // One entry per helper call, each a full argument vector; an empty list proves that no
    // privileges were asked for.
    std::vector<std::vector<std::string>> spawned;
    int helperStatus = 0;
    std::string helperError;
};

//==============================================================================
TEST (PluginInstallReport, GoldenTextsPerScenario)
{
    const juce::String restart = "\n\nRestart these hosts before using the plugin.";
    // Expected in the rows with one target. The rows with two targets expect allowUnknown in its
    // place.
    const juce::String noAffinity =
        "\n\nNo initialized Affinity V3 or Affinity Photo 1/2 installation was found. Open Affinity once, "
        "then run Install / Update again, or choose a custom folder.";
    const juce::String allowUnknown = juce::String::fromUTF8 (
        "\n\nIn Affinity\xe2\x80\x99s Settings > Photoshop Plugins, enable \xe2\x80\x98"
        "Allow Unknown plugins to be used\xe2\x80\x99 if the filter is listed as Unknown, then restart Affinity.");
    // Comes directly after the list of failures, and only in rows that have one.
    const juce::String forAffinity =
        juce::String::fromUTF8 ("\n\nFor Affinity, use Choose Folder and select its default Plugins folder, "
                                "or a custom folder added in Affinity\xe2\x80\x99s Photoshop Plugins settings.");
    // The first four fields are the arguments of buildPluginInstallReport in order; title and text
    // are what it must return.
    struct Case
    {
        juce::StringArray installed, failed, retained;
        // In each row this equals the installed plus the failed entries, for example 1 + 1 = 2 in
        // the mixed row.
        int targets;
        juce::String title, text;
    };
    // Failures change the title to "Plugin installation results", while retained backups do not.
    // With nothing installed the restart advice is left out, so that text starts with the blank
    // line of noAffinity. Entries are separated by a blank line, backup paths by a single line
    // break.
    const Case cases[] = {
        { { "Photoshop CC\n/ps" }, {}, {}, 1, "Plugin installed", "Photoshop CC\n/ps" + restart + noAffinity },
        { { "Photoshop CC\n/ps", "Affinity V3\n/af" },
          {},
          {},
          2,
          "Plugin installed",
          "Photoshop CC\n/ps\n\nAffinity V3\n/af" + restart + allowUnknown },
        { { "Photoshop CC\n/ps" },
          { "Affinity V3: denied" },
          {},
          2,
          "Plugin installation results",
          "Photoshop CC\n/ps" + restart + allowUnknown + "\n\nCould not install:\nAffinity V3: denied" + forAffinity },
        { {},
          { "Photoshop CC: broken" },
          {},
          1,
          "Plugin installation results",
          noAffinity + "\n\nCould not install:\nPhotoshop CC: broken" + forAffinity },
        { { "Photoshop CC\n/ps" },
          {},
          { "/ps/.KorvaPrevious-1", "/ps/.KorvaPrevious-2" },
          1,
          "Plugin installed",
          "Photoshop CC\n/ps" + restart + noAffinity +
              "\n\nOlder copies could not be deleted and were kept in hidden backup "
              "folders:\n/ps/.KorvaPrevious-1\n/ps/.KorvaPrevious-2" },
    };
    for (const auto& c : cases)
    {
        const auto report = buildPluginInstallReport (c.installed, c.failed, c.retained, c.targets);
        EXPECT_EQ (report.title, c.title);
        EXPECT_EQ (report.text, c.text);
    }
}

TEST_F (PluginInstallerFlowTest, PromptOffersThreeButtonsAndDoneChangesNothing)
{
    showPluginInstallPrompt (info, ui);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Tessaly Pro Photoshop/Affinity Plugin");
    EXPECT_TRUE (alerts.shown[0].text.contains ("The system may request an administrator password for Photoshop."));
    EXPECT_TRUE (alerts.shown[0].text.startsWith (
        juce::String::fromUTF8 ("Install / Update copies the included plugin into Photoshop\xe2\x80\x99s")));
    // Joining the labels checks their number, wording and order in one comparison. The order
    // matters because tests answer by index.
    EXPECT_EQ (alerts.shown[0].buttons.joinIntoString ("|"),
               juce::String::fromUTF8 ("Install / Update|Choose Folder\xe2\x80\xa6|Done"));
    alerts.shown[0].answer (2);
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (panels.shown.empty());
    // SetUp never creates this folder, so its existence would reveal that Done had installed
    // something.
    EXPECT_FALSE (juce::File (info.photoshopFolder).exists());
}

TEST_F (PluginInstallerFlowTest, AMissingOrForeignBundleStopsAtTheFirstAlert)
{
    // The identifier pass has to come first, because it needs the bundle that the second pass
    // deletes.
    for (const bool remove : { false, true })
    {
        alerts.shown.clear();
        if (remove)
            info.bundledPlugin.deleteRecursively();
        else
            info.expectedIdentifier = "org.other";
        showPluginInstallPrompt (info, ui);
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Plugin installation failed");
        EXPECT_EQ (alerts.shown[0].text, pluginMissingOrInvalidText);
        // A lone OK button shows that the flow offers no install choice once the bundle has been
        // refused.
        EXPECT_EQ (alerts.shown[0].buttons, juce::StringArray ({ "OK" }));
    }
}

TEST_F (PluginInstallerFlowTest, InstallEverywhereFillsPhotoshopThenDetectedAffinityFolders)
{
    // Only the application's own folder is made. The Plugins/KorvaLab part below it is left for
    // the install to create.
    home.getChildFile ("Library/Application Support/Affinity").createDirectory();
    home.getChildFile ("Library/Application Support/Affinity Photo 2").createDirectory();
    // An older copy in the maker's subfolder keeps Photoshop's target there.
    const auto maker = info.photoshopFolder + "/KorvaLab_Plugins";
    writeBundle (juce::File (maker).getChildFile ("TessalyProPlugin.plugin"), "old");
    showPluginInstallPrompt (info, ui);
    // Presses Install / Update. The prompt stays at index 0, so the report is the alert at index
    // 1.
    alerts.shown[0].answer (0);
    ASSERT_EQ (alerts.shown.size(), 2u);
    const auto v3 = home.getFullPathName() + "/Library/Application Support/Affinity/Plugins/KorvaLab";
    const auto p2 = home.getFullPathName() + "/Library/Application Support/Affinity Photo 2/Plugins/KorvaLab";
    EXPECT_EQ (alerts.shown[1].title, "Plugin installed");
    EXPECT_TRUE (alerts.shown[1].text.startsWith ("Photoshop CC\n" + maker + "\n\nAffinity V3\n" + v3 +
                                                  "\n\nAffinity Photo 2 (website)\n" + p2 + "\n\nRestart these hosts"))
        << alerts.shown[1].text;
    // The first folder started with "old" and shows that a copy is replaced; the other two had
    // none and show a fresh install.
    for (const auto& folder : { maker, v3, p2 })
        EXPECT_EQ (moduleIn (folder), "new") << folder;
    EXPECT_TRUE (spawned.empty()) << "a per-user folder never asks for privileges";
}

TEST_F (PluginInstallerFlowTest, APermissionErrorOnAPerUserPhotoshopFolderIsReportedWithoutPkexec)
{
    // The folder is still the per-user one below home, so the refusal must end in the report and
    // not in a call to the helper.
    denyRenamesInto (info.photoshopFolder);
    installPluginEverywhere (info, ui);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Plugin installation results");
    // Stops after the colon because the system's own error wording follows there and is not fixed
    // by the test.
    EXPECT_TRUE (alerts.shown[0].text.contains ("Could not install:\nPhotoshop CC: " + info.photoshopFolder +
                                                "/TessalyProPlugin.plugin: "));
    EXPECT_TRUE (spawned.empty());
}

TEST_F (PluginInstallerFlowTest, ASystemPhotoshopFolderGoesThroughTheHelperWithAnArgumentVector)
{
    // Outside home, so it counts as a system folder, yet still below root, so TearDown removes it.
    info.photoshopFolder = root.getChildFile ("system/Plug-Ins/CC").getFullPathName();
    home.getChildFile ("Library/Application Support/Affinity").createDirectory();
    denyRenamesInto (info.photoshopFolder);
    struct Case
    {
        int status;
        std::string stderrText;
        juce::String expected; // empty: success
    };
    // The rows cover success, exit status 126 treated as a cancelled request, a failure that
    // reports the helper's own message, and a failure without a message, which gets a general
    // text. The expected third message has no line break although the helper's output ends with
    // one.
    const Case cases[] = {
        { 0, "", "" },
        { 126, "",
          "Photoshop CC: Photoshop installation was cancelled. Other successful installations are listed separately." },
        { 1, "Plugin folder contains an alias: /x\n", "Photoshop CC: Plugin folder contains an alias: /x" },
        { 1, "", "Photoshop CC: The system could not install the Photoshop plugin." },
    };
    for (const auto& c : cases)
    {
        // Both lists are cleared per row, so the size checks below count one helper call and one
        // report for that row alone.
        alerts.shown.clear();
        spawned.clear();
        helperStatus = c.status;
        helperError = c.stderrText;
        installPluginEverywhere (info, ui);
        ASSERT_EQ (spawned.size(), 1u);
        // Each path is an element of its own, so spaces need no quoting. The order is part of the
        // agreement with the helper: source bundle, destination folder, identifier, then the two
        // names.
        EXPECT_EQ (spawned[0], (std::vector<std::string> { "/usr/bin/pkexec", info.helperPath.toStdString(),
                                                           info.bundledPlugin.getFullPathName().toStdString(),
                                                           info.photoshopFolder.toStdString(), fixtureIdentifier,
                                                           "TessalyProPlugin", "TessalyProPlugin.plugin" }));
        ASSERT_EQ (alerts.shown.size(), 1u);
        const auto& text = alerts.shown[0].text;
        EXPECT_TRUE (text.contains ("Affinity V3\n" + home.getFullPathName())) << "the user results still appear";
        // The fake helper copies nothing, so the success text here rests on the exit status alone.
        if (c.expected.isEmpty())
            EXPECT_TRUE (text.startsWith ("Photoshop CC\n" + info.photoshopFolder + "\n\n")) << text;
        else
            EXPECT_TRUE (text.contains ("Could not install:\n" + c.expected + "\n\n")) << text;
    }
    InstallerError error;
    // Called directly with a folder that is not a plug-in location, to show that the destination
    // is checked at this level too.
    EXPECT_FALSE (installPhotoshopPluginAsAdministrator (info, info.bundledPlugin, root.getFullPathName(), &error));
    EXPECT_EQ (error.description, "Unsupported Photoshop installation folder.");
}

//==============================================================================
TEST_F (PluginInstallerFlowTest, ChooseFolderStartsAtTheBookmarkOrTheFirstDetectedFolder)
{
    home.getChildFile ("Library/Application Support/Affinity Photo").createDirectory();
    const auto detected = home.getFullPathName() + "/Library/Application Support/Affinity Photo/Plugins/KorvaLab";
    const auto chosen = root.getChildFile ("chosen");
    chosen.createDirectory();
    panels.answers = { chosen };
    installPluginIntoChosenFolder (info, ui);
    ASSERT_EQ (panels.shown.size(), 1u);
    EXPECT_EQ (panels.shown[0].title, "Install Tessaly Pro Plugin");
    EXPECT_EQ (panels.shown[0].prompt, "Install Here");
    // The detected folder is offered although the test created only its Affinity Photo ancestor.
    EXPECT_EQ (panels.shown[0].startFolder.getFullPathName(), detected);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Plugin installed");
    EXPECT_TRUE (
        alerts.shown[0].text.startsWith (chosen.getFullPathName() + "/TessalyProPlugin.plugin\n\nRestart Photoshop."));
    EXPECT_EQ (moduleIn (chosen.getFullPathName()), "new");

    // The stored bookmark is the next start folder, until the folder moves or is replaced.
    installPluginIntoChosenFolder (info, ui);
    // The queue was empty for this second call, so the panel was cancelled; the bookmark from the
    // first install still decided where it opened.
    EXPECT_EQ (panels.shown[1].startFolder, chosen);
    // Read before the move, so the same stored text can be resolved against each later state of
    // the folder.
    const auto stored = SxUserDefaults::getString (installFolderDefaultsKey);
    ASSERT_TRUE (chosen.moveFileTo (root.getChildFile ("moved")));
    EXPECT_FALSE (resolveFolderBookmark (stored).has_value());
    // The moved folder still exists and keeps its inode, so the new folder of that name is bound
    // to get a different one.
    chosen.createDirectory();
    EXPECT_FALSE (resolveFolderBookmark (stored).has_value()) << "a new folder of the same name is another inode";
    installPluginIntoChosenFolder (info, ui);
    // With the bookmark no longer valid, the start folder falls back to the detected one.
    EXPECT_EQ (panels.shown[2].startFolder.getFullPathName(), detected);
    // Among these, "1:2" lacks a path, "x:y:/tmp" has no numbers in front of an existing folder,
    // and "1:2:relative" has a path that is not absolute. Each has to give no folder, not a guess.
    for (const auto* bad : { "", "garbage", "1:2", "x:y:/tmp", "1:2:relative" })
        EXPECT_FALSE (resolveFolderBookmark (bad).has_value()) << bad;
}

TEST_F (PluginInstallerFlowTest, ChooseFolderAsksBeforeUpdatingAndCancelChangesNothing)
{
    const auto chosen = root.getChildFile ("chosen");
    // Also creates the chosen folder, as writeBundle makes missing parents.
    writeBundle (chosen.getChildFile ("TessalyProPlugin.plugin"), "old");
    panels.answers = { chosen };
    installPluginIntoChosenFolder (info, ui);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Update Tessaly Pro Plugin?");
    EXPECT_EQ (alerts.shown[0].text,
               "Replace the copy in " + chosen.getFullPathName() + ", then restart Photoshop or Affinity.");
    EXPECT_EQ (alerts.shown[0].buttons, juce::StringArray ({ "Update", "Cancel" }));
    // Index 1 is Cancel. The checks after it cover the three things that must stay as they were:
    // no further alert, the old module, and no stored bookmark.
    alerts.shown[0].answer (1);
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (moduleIn (chosen.getFullPathName()), "old");
    EXPECT_TRUE (SxUserDefaults::getString (installFolderDefaultsKey).isEmpty());

    // Update, with an old copy that cannot be removed.
    info.removeTree = [] (const juce::File&) { return false; };
    // The first panel used up the queue, so the folder is queued again.
    panels.answers = { chosen };
    installPluginIntoChosenFolder (info, ui);
    alerts.shown[1].answer (0);
    // The list was not cleared: index 0 is the cancelled question, 1 the second question and 2 the
    // result.
    ASSERT_EQ (alerts.shown.size(), 3u);
    EXPECT_EQ (alerts.shown[2].title, "Plugin installed");
    // A backup that cannot be deleted does not turn the update into a failure; the new copy is in
    // place and the report names the backup. Only the start of its name is checked, as the rest
    // varies.
    EXPECT_TRUE (alerts.shown[2].text.contains ("\n\nThe older copy was retained at " + chosen.getFullPathName() +
                                                "/.KorvaPrevious-"));
    EXPECT_EQ (moduleIn (chosen.getFullPathName()), "new");
    for (const auto& entry : juce::RangedDirectoryIterator (chosen, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().startsWith (".KorvaPrevious-"))
            entry.getFile().deleteRecursively();
}

TEST_F (PluginInstallerFlowTest, AChosenFileOrUnrelatedItemGivesTheErrorAlert)
{
    const auto file = root.getChildFile ("a file");
    file.replaceWithText ("x");
    const auto foreign = root.getChildFile ("foreign");
    foreign.createDirectory();
    // A plain file sits where the bundle would go. It has to survive, since only an existing copy
    // of this plugin may be replaced.
    foreign.getChildFile ("TessalyProPlugin.plugin").replaceWithText ("not a bundle");
    const auto link = root.getChildFile ("link");
    ASSERT_TRUE (root.getChildFile ("real").createDirectory());
    // The target is an ordinary folder, so the refusal can only come from the link itself.
    ASSERT_EQ (::symlink (root.getChildFile ("real").getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()),
               0);
    // The link must stay last, because the exact message checked after the loop is the one left by
    // the final pass.
    for (const auto& folder : { file, foreign, link })
    {
        alerts.shown.clear();
        panels.answers = { folder };
        installPluginIntoChosenFolder (info, ui);
        ASSERT_EQ (alerts.shown.size(), 1u) << folder.getFullPathName();
        EXPECT_EQ (alerts.shown[0].title, "Plugin installation failed");
        EXPECT_TRUE (alerts.shown[0].text.isNotEmpty());
    }
    EXPECT_EQ (alerts.shown[0].text, "Choose a folder, not an alias: " + link.getFullPathName() + ".");
    // Nothing may have been written through the link into its target.
    EXPECT_FALSE (root.getChildFile ("real/TessalyProPlugin.plugin").exists());
    EXPECT_EQ (file.loadFileAsString(), "x");
    EXPECT_EQ (foreign.getChildFile ("TessalyProPlugin.plugin").loadFileAsString(), "not a bundle");
}

TEST_F (PluginInstallerFlowTest, AuthorizeHostFolderAsksOnAPermissionErrorAndRemembersTheGrant)
{
    const auto detected = home.getFullPathName() + "/Library/Application Support/Affinity/Plugins/KorvaLab";
    denyRenamesInto (detected);
    // Starts as true so that the cancelled call has to report failure for the later check to pass.
    bool ok = true;
    InstallerError error;
    juce::String used;
    // Captures by reference and is used for each call, so the three variables show the latest
    // result. They can be read right after the call because the panel recorder answers before it
    // returns.
    const auto done = [&] (bool result, const InstallerError& e, const juce::String& folder)
    {
        ok = result;
        error = e;
        used = folder;
    };
    // The rename into the detected folder is refused, which opens the panel; with no queued answer
    // it is cancelled.
    authorizeHostFolder (info, ui, detected, done);
    ASSERT_EQ (panels.shown.size(), 1u);
    EXPECT_EQ (panels.shown[0].title, juce::String::fromUTF8 (("Allow Access to Affinity\xe2\x80\x99s Plugin Folder")));
    EXPECT_TRUE (panels.shown[0].message.contains (detected));
    EXPECT_EQ (panels.shown[0].startFolder.getFullPathName(), detected);
    EXPECT_FALSE (ok);
    EXPECT_EQ (error.description, "Folder access was cancelled; this Affinity plugin was not updated.");
    EXPECT_EQ (error.code, 3072);

    const auto granted = root.getChildFile ("granted");
    granted.createDirectory();
    panels.answers = { granted };
    // The detected folder is still refused, so the install goes to the folder picked in the panel,
    // and used reports that one.
    authorizeHostFolder (info, ui, detected, done);
    EXPECT_TRUE (ok) << error.description;
    EXPECT_EQ (used, granted.getFullPathName());
    EXPECT_EQ (moduleIn (granted.getFullPathName()), "new");
    // The record names the folder that was asked for, which lets a later call for the same folder
    // find its grant.
    EXPECT_TRUE (SxUserDefaults::getString (hostBookmarksDefaultsKey).contains (detected));

    // The next run goes straight to the granted folder, without a panel.
    writeBundle (info.bundledPlugin, "new");
    // No answer is queued, so a panel would have been cancelled and ok would be false. Success
    // with the panel count still at 2 shows that the stored grant was used.
    authorizeHostFolder (info, ui, detected, done);
    EXPECT_TRUE (ok);
    EXPECT_EQ (used, granted.getFullPathName());
    EXPECT_EQ (panels.shown.size(), 2u);

    // A record that does not parse counts as none.
    SxUserDefaults::setString (hostBookmarksDefaultsKey, "<plist><dict><key>");
    // Without a usable grant the flow tries the detected folder again, is refused and asks through
    // a third panel.
    authorizeHostFolder (info, ui, detected, done);
    EXPECT_EQ (panels.shown.size(), 3u);
}
} // namespace
