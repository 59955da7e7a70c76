// The settings files: where they live, their stored form, every key's default, the autosave and the
// explicit save at the process end, and what bad files and unwritable folders do.

#include "SettingsTestSupport.h"

#include "app/ColorHistoryAddon.h"
#include "app/SettingsFile.h"
#include "imaging/SxSettingsKeys.h"

#include <functional>
#include <variant>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
// Exercises the settings files on disk through SettingsFile and the typed keys. Each SettingsTest
// case runs in a fresh XDG_CONFIG_HOME that the fixture creates and deletes. The usual path is to
// open a file object, write through a key, force a save, and then either parse the XML on disk
// with readDocument and findValue or open a second object on the same file. The fixture's log
// writer fills logLines, so a test can count how often a failure is reported. What happens at
// process end is checked from outside, by starting this executable again as a helper.
juce::StringArray directChildren (const juce::File& folder)
{
    juce::StringArray names;
    // Hidden entries are listed too, because the flags don't include ignoreHiddenFiles. That is
    // how ".config" shows up in the check of the home folder, and how a leftover dot file would be
    // noticed.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a literal list. The sort is case-sensitive, and '.' comes before '_', which puts
    // "Tessaly Pro.plist" ahead of "Tessaly Pro_DefaultLayerSettings.plist".
    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST_F (SettingsTest, FilesLiveInTheConfigHomeAndNowhereElse)
{
    struct Case
    {
        const char* name;
        // A function rather than a string, because the home folder it builds on is only created
        // inside the loop. Returning std::nullopt makes ScopedEnvironment unset XDG_CONFIG_HOME
        // instead of setting it to empty text.
        std::function<std::optional<juce::String> (const juce::File& home)> configHome;
        juce::String expectedBelowHome;
    };

    // Only an absolute XDG_CONFIG_HOME is honoured. A relative one counts as unset, so
    // "relative/config" must lead to ".config/Tessaly Pro" below HOME and not to a folder below
    // the current directory.
    const Case cases[] = {
        { "absolute XDG_CONFIG_HOME",
          [] (const juce::File& home) { return home.getChildFile ("cfg").getFullPathName(); }, "cfg/Tessaly Pro" },
        { "unset", [] (const juce::File&) { return std::nullopt; }, ".config/Tessaly Pro" },
        { "relative", [] (const juce::File&) { return juce::String ("relative/config"); }, ".config/Tessaly Pro" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Earlier rounds leave their home behind until TearDown, so getNonexistentSibling gives
        // this round a new, empty one. The listings below would otherwise include the previous
        // round's files.
        const auto home = configHome.getChildFile ("home").getNonexistentSibling();
        ASSERT_TRUE (home.createDirectory());
        // Both variables must be in place before the files are opened below. They override the
        // fixture's XDG_CONFIG_HOME for this round only; their destructors put the earlier values
        // back before the next round.
        ScopedEnvironment homeVariable ("HOME", home.getFullPathName());
        ScopedEnvironment configVariable ("XDG_CONFIG_HOME", c.configHome (home));

        {
            auto app = SettingsFile::openAppSettings();
            auto defaults = SettingsFile::openDefaultLayerSettings();
            // Both files need a change, since saving a settings object without one creates no
            // file; EveryKeyReadsItsDefaultFromAnEmptyFile checks that for the defaults file.
            keys::showToolTips.write (*app, false);
            juce::XmlElement layers ("plist");
            keys::startupLayerSettings.write (*defaults, layers);
            saveAllSettingsNow();
        }

        const auto folder = home.getChildFile (c.expectedBelowHome);
        EXPECT_TRUE (folder.getChildFile ("Tessaly Pro.plist").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("Tessaly Pro_DefaultLayerSettings.plist").existsAsFile());
        // Comparing the whole listing, not just the two expected names, also catches temporary or
        // lock files left behind by a save.
        EXPECT_EQ (directChildren (folder),
                   juce::StringArray ({ "Tessaly Pro.plist", "Tessaly Pro_DefaultLayerSettings.plist" }));

        // Nothing directly in the home folder, and not the framework's own "~/Tessaly Pro".
        for (const auto& name : directChildren (home))
            EXPECT_TRUE (name == ".config" || name == "cfg") << name;
        EXPECT_FALSE (home.getChildFile ("Tessaly Pro").exists());
    }
}

// Pins the text on disk, not just a round trip through the keys: a matching change to both reading
// and writing would pass a round trip but make existing files unreadable.
TEST_F (SettingsTest, StoredFormIsTheFrameworksXmlAndIsCopiedForReview)
{
    {
        auto app = SettingsFile::openAppSettings();
        auto defaults = SettingsFile::openDefaultLayerSettings();
        // This value and the next equal their keys' defaults, yet both are expected in the file as
        // "1" and "0". Writing a default stores it explicitly.
        keys::useImageLocation.write (*app, true);
        keys::manualRedraw.write (*app, false);
        keys::lastVersionNumber.write (*app, 65566);
        keys::layerSplitterBarSize.write (*app, -0.3);
        // The ampersand must be escaped in the XML. The expected text below holds a plain "&"
        // because the parser has already undone the escaping.
        keys::imagePath.write (*app, "/photos/sea & sky.jpg");

        juce::XmlElement layers ("plist");
        layers.setAttribute ("version", "1.0");
        layers.createNewChildElement ("dict")->createNewChildElement ("key")->addTextElement ("layerName");
        keys::startupLayerSettings.write (*defaults, layers);
        saveAllSettingsNow();
    }

    auto document = readDocument (appSettingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("PROPERTIES"));

    const std::pair<const char*, const char*> expected[] = {
        { "useImageLocation", "1" },
        { "manualRedraw", "0" },
        { "lastVersionNumber", "65566" },
        { "layerSplitterBarSize", "-0.3" },
        { "ImagePath", "/photos/sea & sky.jpg" },
    };
    // The exact count makes sure that opening and saving add no entries beyond the five keys
    // written here.
    EXPECT_EQ (document->getNumChildElements(), (int) std::size (expected));
    for (const auto& [name, val] : expected)
    {
        auto* value = findValue (*document, name);
        ASSERT_NE (value, nullptr) << name;
        EXPECT_EQ (value->getStringAttribute ("val"), val) << name;
    }

    const auto defaultsFile = settingsFolder().getChildFile ("Tessaly Pro_DefaultLayerSettings.plist");
    auto defaultsDocument = readDocument (defaultsFile);
    ASSERT_NE (defaultsDocument, nullptr);
    auto* layers = findValue (*defaultsDocument, "startupLayerSettings");
    ASSERT_NE (layers, nullptr);
    // An XML value is stored as a child element of VALUE, not as escaped text in a val attribute.
    // A reader that looks only at val would find nothing for this key.
    EXPECT_FALSE (layers->hasAttribute ("val"));
    ASSERT_NE (layers->getChildByName ("plist"), nullptr);
    EXPECT_EQ (layers->getChildByName ("plist")->getStringAttribute ("version"), "1.0");

    // TearDown deletes the config home, so the files are copied to the output folder to be looked
    // at after the run.
    const auto review = getOutputFolder().getChildFile ("app/settings");
    ASSERT_TRUE (review.createDirectory());
    EXPECT_TRUE (appSettingsFile().copyFileTo (review.getChildFile ("Tessaly Pro.plist")));
    EXPECT_TRUE (defaultsFile.copyFileTo (review.getChildFile ("Tessaly Pro_DefaultLayerSettings.plist")));
}

TEST_F (SettingsTest, EveryKeyReadsItsDefaultFromAnEmptyFile)
{
    using Value = std::variant<bool, int, double, juce::String>;
    struct Case
    {
        // The stored name is spelled out again as a literal, so renaming a key fails here. Without
        // that, a renamed key would silently ignore the value in existing files and fall back to
        // its default. The casing isn't uniform: keys::imagePath is stored as "ImagePath".
        const char* storedName;
        const char* keyName;
        // Wraps the four key classes in one signature so that they fit in one table.
        std::function<Value (const juce::PropertySet&)> read;
        Value expected;
    };

    // The four helpers capture the key by value, so the returned function doesn't depend on the
    // reference parameter, which is gone once the helper returns.
    const auto b = [] (const SxBoolSettingsKey& k)
    { return [k] (const juce::PropertySet& s) { return Value (k.read (s)); }; };
    const auto i = [] (const SxIntSettingsKey& k)
    { return [k] (const juce::PropertySet& s) { return Value (k.read (s)); }; };
    const auto d = [] (const SxDoubleSettingsKey& k)
    { return [k] (const juce::PropertySet& s) { return Value (k.read (s)); }; };
    const auto t = [] (const SxTextSettingsKey& k)
    { return [k] (const juce::PropertySet& s) { return Value (k.read (s)); }; };

    // The type of each expected value matters as well as the value: variants holding different
    // alternatives are unequal, so 0 for a bool key or false for an int key would fail. A new key
    // needs its own row here, as nothing in the test finds keys by itself.
    const Case cases[] = {
        { "windowSavedState", keys::windowSavedState.name, t (keys::windowSavedState), juce::String() },
        { "windowSavedStateFullScreen", keys::windowSavedStateFullScreen.name, b (keys::windowSavedStateFullScreen),
          false },
        { "lastVersionNumber", keys::lastVersionNumber.name, i (keys::lastVersionNumber), 0 },
        { "useImageLocation", keys::useImageLocation.name, b (keys::useImageLocation), true },
        { "freshProject", keys::freshProject.name, b (keys::freshProject), true },
        { "freshProjectUndoCount", keys::freshProjectUndoCount.name, i (keys::freshProjectUndoCount), 0 },
        { "ImagePath", keys::imagePath.name, t (keys::imagePath), juce::String() },
        { "NeedsToLoadImagePath", keys::needsToLoadImagePath.name, t (keys::needsToLoadImagePath), juce::String() },
        { "LastDirectoryForSave", keys::lastDirectoryForSave.name, t (keys::lastDirectoryForSave), juce::String() },
        { "currentSaveCount_v2", keys::currentSaveCountV2.name, i (keys::currentSaveCountV2), 0 },
        { "manualRedraw", keys::manualRedraw.name, b (keys::manualRedraw), false },
        { "showToolTips", keys::showToolTips.name, b (keys::showToolTips), true },
        { "effectControlComponentOpened", keys::effectControlComponentOpened.name,
          b (keys::effectControlComponentOpened), false },
        { "layerSplitterBarSize", keys::layerSplitterBarSize.name, d (keys::layerSplitterBarSize), -0.25 },
        { "controlSplitterBarSize", keys::controlSplitterBarSize.name, d (keys::controlSplitterBarSize), -0.75 },
        { "backgroundColor.red", keys::backgroundColorRed.name, i (keys::backgroundColorRed), 255 },
        { "backgroundColor.green", keys::backgroundColorGreen.name, i (keys::backgroundColorGreen), 255 },
        { "backgroundColor.blue", keys::backgroundColorBlue.name, i (keys::backgroundColorBlue), 255 },
        { "backgroundColor.alpha", keys::backgroundColorAlpha.name, i (keys::backgroundColorAlpha), 0 },
        { "useDirectXCheckbox", keys::useDirectXCheckbox.name, b (keys::useDirectXCheckbox), false },
        { "LastCategory", keys::lastCategory.name, i (keys::lastCategory), 0 },
        { "LastPresetFolder", keys::lastPresetFolder.name, t (keys::lastPresetFolder), juce::String() },
        { "LastPresetCategory", keys::lastPresetCategory.name, i (keys::lastPresetCategory), 0 },
        { "presetFavString", keys::presetFavString.name, t (keys::presetFavString), juce::String() },
        { "PresetManagerOpened", keys::presetManagerOpened.name, b (keys::presetManagerOpened), false },
        { "shouldCloseImageList", keys::shouldCloseImageList.name, b (keys::shouldCloseImageList), true },
        { "SxInfoWizardPageSignedUp", keys::infoWizardPageSignedUp.name, b (keys::infoWizardPageSignedUp), false },
    };

    auto app = SettingsFile::openAppSettings();
    for (const auto& c : cases)
    {
        // Compares the characters; EXPECT_EQ on two const char* would compare the pointers.
        EXPECT_STREQ (c.keyName, c.storedName);
        EXPECT_EQ (c.read (*app), c.expected) << c.storedName;
    }

    EXPECT_EQ (keys::infoWizardShouldOpen.nameFor ("welcome"), "SxInfoWizardControllerShouldOpen_welcome");
    EXPECT_TRUE (keys::infoWizardShouldOpen.read (*app, "welcome"));
    // An XML key has no default element: a missing entry reads as a null pointer, which callers
    // have to check before use.
    EXPECT_EQ (keys::startupLayerSettings.read (*app), nullptr);

    // Opening a photo stores an empty count: it still reads as 0.
    keys::freshProjectUndoCount.write (*app, 4);
    // Goes around the typed key, because an int key can't write empty text. The 4 written before
    // shows that the empty text really replaces a stored number.
    app->setValue (keys::freshProjectUndoCount.name, juce::String());
    EXPECT_EQ (keys::freshProjectUndoCount.read (*app), 0);

    // The defaults file gains no key from reads or from saving everything.
    auto defaults = SettingsFile::openDefaultLayerSettings();
    EXPECT_EQ (keys::startupLayerSettings.read (*defaults), nullptr);
    // The app file has pending changes at this point and the defaults file has none. Saving
    // everything must therefore leave the defaults file uncreated.
    saveAllSettingsNow();
    EXPECT_FALSE (settingsFolder().getChildFile ("Tessaly Pro_DefaultLayerSettings.plist").exists());
    EXPECT_EQ (defaults->getAllProperties().size(), 0);
}

// A default stands in for a missing key only, not for a malformed value. Text in a number key goes
// through the framework's lenient conversion, which takes leading digits and otherwise gives zero.
TEST_F (SettingsTest, TextInNumberKeysReadsAsTheFrameworkReadsIt)
{
    // Nothing has been opened yet, so the settings folder doesn't exist and the test has to make
    // it before it can plant a file.
    ASSERT_TRUE (settingsFolder().createDirectory());
    ASSERT_TRUE (appSettingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"lastVersionNumber\" val=\"abc\"/>\n  <VALUE name=\"layerSplitterBarSize\" val=\"abc\"/>\n"
        "  <VALUE name=\"showToolTips\" val=\"abc\"/>\n  <VALUE name=\"backgroundColor.red\" val=\"12abc\"/>\n"
        "</PROPERTIES>\n"));

    auto app = SettingsFile::openAppSettings();
    EXPECT_EQ (keys::lastVersionNumber.read (*app), 0);
    // The key's default is -0.25, so 0.0 proves that the stored "abc" was converted and not
    // replaced by the default. In the same way showToolTips reads false below although its default
    // is true, and "12abc" gives 12.
    EXPECT_EQ (keys::layerSplitterBarSize.read (*app), 0.0);
    EXPECT_FALSE (keys::showToolTips.read (*app));
    EXPECT_EQ (keys::backgroundColorRed.read (*app), 12);
    // The XML itself is well formed, so odd values alone must neither move the file aside nor log
    // a line.
    EXPECT_TRUE (app->getSetAsideFile() == juce::File());
    EXPECT_TRUE (logLines.isEmpty());
}

TEST_F (SettingsTest, StartupLayerSettingsReadBackAsAnEqualElementAndRemoveCleanly)
{
    juce::XmlElement layers ("plist");
    layers.setAttribute ("version", "1.0");
    auto* dict = layers.createNewChildElement ("dict");
    dict->createNewChildElement ("key")->addTextElement ("layerName");
    // Angle brackets, an ampersand and quotes in the text would break the document or change the
    // value if the save or the reload escaped them wrongly.
    dict->createNewChildElement ("string")->addTextElement ("Puzzle <1> & \"friends\"");
    dict->createNewChildElement ("key")->addTextElement ("visible");
    dict->createNewChildElement ("string")->addTextElement ("1");

    {
        // The inner scope destroys this object before the file is opened again, so the value read
        // below has to come from disk and not from memory.
        auto defaults = SettingsFile::openDefaultLayerSettings();
        keys::startupLayerSettings.write (*defaults, layers);
        EXPECT_TRUE (defaults->saveIfNeeded());
    }

    const auto file = settingsFolder().getChildFile ("Tessaly Pro_DefaultLayerSettings.plist");
    {
        auto reopened = SettingsFile::openDefaultLayerSettings();
        auto read = keys::startupLayerSettings.read (*reopened);
        ASSERT_NE (read, nullptr);
        // The second argument, false, makes the order of attributes count too. Child elements are
        // compared in sequence, which matters because key and string elements alternate in pairs.
        EXPECT_TRUE (read->isEquivalentTo (&layers, false)) << read->toString();

        keys::startupLayerSettings.remove (*reopened);
        EXPECT_TRUE (reopened->saveIfNeeded());
    }

    auto document = readDocument (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (findValue (*document, "startupLayerSettings"), nullptr);
    // Removing the last entry leaves a valid document with an empty root. The file isn't deleted,
    // and no VALUE shell without content stays behind.
    EXPECT_EQ (document->getNumChildElements(), 0);
}

//==============================================================================
TEST_F (SettingsTest, AutosaveWritesAboutThreeSecondsAfterTheLastChange)
{
    auto app = SettingsFile::openAppSettings();
    // The clock starts before the write, so the measured time can't come out shorter than the real
    // delay between change and save.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    keys::showToolTips.write (*app, false);

    // Asks the file rather than the settings object. A file that is missing or doesn't parse yet
    // counts as not saved, so polling during the save does no harm.
    const auto onDisk = [this]
    {
        auto document = readDocument (appSettingsFile());
        return document != nullptr && findValue (*document, "showToolTips") != nullptr;
    };

    // The write itself must not touch the disk; only the delayed save does.
    EXPECT_FALSE (onDisk());
    // The autosave needs a running message loop, so the test pumps one instead of sleeping. The
    // limit of 10000 ms lies above the accepted 6000 ms, so a save that is a little late still
    // reports its measured time below.
    ASSERT_TRUE (pumpUntil (onDisk, 10000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The bounds leave room around three seconds: 500 ms below for timer tolerance and 3000 ms
    // above for a busy machine. A save at 1000 ms would fail here, one at 7000 ms on the next
    // line.
    EXPECT_GE (elapsed, 2500.0);
    EXPECT_LE (elapsed, 6000.0);
}

TEST_F (SettingsTest, SaveAllSettingsNowWritesBothFilesAndTheColorHistoryAtOnce)
{
    auto app = SettingsFile::openAppSettings();
    auto defaults = SettingsFile::openDefaultLayerSettings();
    // The colour history keeps its own file, "Color History.plist". saveAllSettingsNow takes no
    // arguments, so it has to reach this object's settings without being handed them.
    ColorHistoryAddon history;
    history.loadFromSettings();

    keys::windowSavedState.write (*app, "10 20 800 600");
    juce::XmlElement layers ("plist");
    keys::startupLayerSettings.write (*defaults, layers);
    // The index becomes part of the stored name: index 0 is looked up as "red0" below.
    keys::colorHistoryRed.write (history.getColorHistorySettings(), 0, 7);

    // No message loop runs between the writes and the checks, so the autosave can't be what
    // produced the files.
    saveAllSettingsNow();

    const auto hasValue = [] (const juce::File& file, const char* name)
    {
        auto document = readDocument (file);
        return document != nullptr && findValue (*document, name) != nullptr;
    };
    EXPECT_TRUE (hasValue (appSettingsFile(), "windowSavedState"));
    EXPECT_TRUE (
        hasValue (settingsFolder().getChildFile ("Tessaly Pro_DefaultLayerSettings.plist"), "startupLayerSettings"));
    EXPECT_TRUE (hasValue (settingsFolder().getChildFile ("Color History.plist"), "red0"));
    // The explicit save also clears the pending state; otherwise a later autosave would write the
    // same values again.
    EXPECT_FALSE (app->needsToBeSaved());
}

//==============================================================================
// The helper side of the process-end test: only runs when the parent names a folder.
TEST (SettingsFileHelperProcess, ChangeKeyAndExit)
{
    // In a normal run of the whole suite the variable is unset and this test skips itself. It must
    // not go on in that case, because it ends the process and would take the remaining tests with
    // it.
    const char* folder = std::getenv ("TESSALY_SETTINGS_HELPER_CONFIG");
    if (folder == nullptr)
        GTEST_SKIP() << "runs only as the helper process of SettingsTest.ProcessEndSavesAChangeMadeJustBefore";

    ::setenv ("XDG_CONFIG_HOME", folder, 1);
    auto* app = SettingsFile::openAppSettings().release(); // the process ends without destructors
    // Leaves a change pending. No message loop runs in the helper afterwards, so the autosave has
    // no chance to store it.
    keys::windowSavedState.write (*app, "changed just before the end");

    // Only the presence of the variable counts, not its text. The parent unsets it for the round
    // without a save.
    if (std::getenv ("TESSALY_SETTINGS_HELPER_SAVE") != nullptr)
        saveAllSettingsNow();

    // Has to be done by hand, since _exit runs neither static destructors nor exit handlers. The
    // settings file under test lies in the folder named by the parent.
    getTemporaryHome().deleteRecursively();
    ::_exit (0);
}

TEST_F (SettingsTest, ProcessEndSavesAChangeMadeJustBefore)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    // The two rounds belong together: the first shows that the change reaches the disk with
    // saveAllSettingsNow, the second that nothing else would have put it there.
    for (const bool save : { true, false })
    {
        SCOPED_TRACE (save ? "saveAllSettingsNow, then _exit" : "_exit only");
        // Without this, the second round would find the value saved by the first one and fail.
        appSettingsFile().deleteFile();

        // The child process inherits the environment, so these variables are how the folder and
        // the save flag reach the helper. They must be set before start and stay set while it
        // runs.
        ScopedEnvironment folder ("TESSALY_SETTINGS_HELPER_CONFIG", configHome.getFullPathName());
        ScopedEnvironment saveFlag ("TESSALY_SETTINGS_HELPER_SAVE",
                                    save ? std::optional<juce::String> ("1") : std::nullopt);

        juce::ChildProcess helper;
        const juce::StringArray arguments {
            self.getFullPathName(), juce::String ("--gtest_filter=SettingsFileHelperProcess.ChangeKeyAndExit")
        };
        ASSERT_TRUE (helper.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // The output is read before waiting for the end. In the other order, a helper that fills
        // the pipe would block on writing while the parent blocks on waiting.
        const auto output = helper.readAllProcessOutput();
        ASSERT_TRUE (helper.waitForProcessToFinish (60000));
        EXPECT_EQ (helper.getExitCode(), 0u) << output;

        auto document = readDocument (appSettingsFile());
        // A file that was never created and a file without the key both give a null value; either
        // is accepted as "not saved" in the second round.
        auto* value = document != nullptr ? findValue (*document, "windowSavedState") : nullptr;

        if (save)
        {
            ASSERT_NE (value, nullptr) << output;
            EXPECT_EQ (value->getStringAttribute ("val"), "changed just before the end");
        }
        else
        {
            EXPECT_EQ (value, nullptr) << "the ending process ran the framework's save after all";
        }
    }
}

//==============================================================================
TEST_F (SettingsTest, AFileThatDoesNotParseReadsAsDefaultsAndIsKeptAside)
{
    const auto good =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                      "  <VALUE name=\"showToolTips\" val=\"0\"/>\n  <VALUE name=\"presetFavString\" val=\"Red;\"/>\n"
                      "</PROPERTIES>\n");
    struct Case
    {
        const char* name;
        juce::String content;
    };
    // "truncated" drops 20 characters: the 14 of the closing tag with its line break and 6 more,
    // so the text stops inside a value at val="Re. In the "DOCTYPE with entities" case, b stands
    // for five times a, which would expand to 50 characters. The case after it is well-formed XML
    // outside; the declaration only appears once the val attribute is unescaped.
    const Case cases[] = {
        { "truncated", good.substring (0, good.length() - 20) },
        { "not XML", "abc" },
        { "empty", "" },
        { "another root", "<?xml version=\"1.0\"?><plist><VALUE name=\"showToolTips\" val=\"0\"/></plist>" },
        { "DOCTYPE with entities",
          "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
          "<PROPERTIES><VALUE name=\"showToolTips\" val=\"&b;\"/></PROPERTIES>" },
        { "a value that is a DOCTYPE", "<PROPERTIES><VALUE name=\"showToolTips\" val=\"0\"/>"
                                       "<VALUE name=\"ImagePath\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY a "
                                       "'b'&gt;]&gt;&lt;x&gt;&amp;a;&lt;/x&gt;\"/></PROPERTIES>" },
        { "the framework's binary form", juce::String::fromUTF8 ("PROP\x02\x00\x00\x00") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts each case without a ".bak" file from the one before. With one present, the
        // unreadable file would be kept under a different name and the check of the set-aside path
        // would fail.
        settingsFolder().deleteRecursively();
        ASSERT_TRUE (settingsFolder().createDirectory());
        // The "\n" argument keeps line ends as they are. By default replaceWithText writes "\r\n",
        // and the comparison of the kept file with c.content would fail for the cases that contain
        // line breaks.
        ASSERT_TRUE (appSettingsFile().replaceWithText (c.content, false, false, "\n"));
        logLines.clear();

        auto app = SettingsFile::openAppSettings();
        // Several cases contain showToolTips with "0". Reading true shows that nothing is salvaged
        // from a rejected file, not even the entries before the damage.
        EXPECT_TRUE (keys::showToolTips.read (*app));
        EXPECT_EQ (keys::presetFavString.read (*app), "");

        const auto aside = settingsFolder().getChildFile ("Tessaly Pro.plist.bak");
        EXPECT_TRUE (app->getSetAsideFile() == aside);
        EXPECT_EQ (aside.loadFileAsString(), c.content);
        // The file is moved, not copied, so the next start doesn't find the same bad file and log
        // about it again.
        EXPECT_FALSE (appSettingsFile().exists());
        ASSERT_EQ (logLines.size(), 1);
        EXPECT_TRUE (logLines[0].contains (appSettingsFile().getFullPathName())) << logLines[0];

        // The first save writes a good file beside the kept one; the next start reads it.
        keys::manualRedraw.write (*app, true);
        EXPECT_TRUE (app->saveIfNeeded());
        // Closes the first object, so the reopened one depends on what was saved.
        app.reset();
        auto reopened = SettingsFile::openAppSettings();
        EXPECT_TRUE (keys::manualRedraw.read (*reopened));
        EXPECT_TRUE (reopened->getSetAsideFile() == juce::File());
        EXPECT_EQ (aside.loadFileAsString(), c.content);
    }
}

TEST_F (SettingsTest, AnEarlierKeptFileIsNotOverwritten)
{
    ASSERT_TRUE (settingsFolder().createDirectory());
    const auto firstAside = settingsFolder().getChildFile ("Tessaly Pro.plist.bak");
    ASSERT_TRUE (firstAside.replaceWithText ("first"));
    // "second" isn't XML, so opening has to set it aside, and the usual name for that is already
    // taken.
    ASSERT_TRUE (appSettingsFile().replaceWithText ("second"));

    auto app = SettingsFile::openAppSettings();
    EXPECT_EQ (firstAside.loadFileAsString(), "first");
    // The test asks for the chosen name instead of assuming a numbering scheme; what matters is
    // that both contents survive.
    EXPECT_TRUE (app->getSetAsideFile().existsAsFile());
    EXPECT_FALSE (app->getSetAsideFile() == firstAside);
    EXPECT_EQ (app->getSetAsideFile().loadFileAsString(), "second");
}

// A file holding such a value is rejected as a whole at the next start, as the case "a value that
// is a DOCTYPE" shows. Leaving out the one value on saving keeps the user's other settings
// readable.
TEST_F (SettingsTest, ValuesHoldingADeclarationStayInMemoryButAreNotWritten)
{
    const juce::String hostile ("<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>");
    auto app = SettingsFile::openAppSettings();
    keys::imagePath.write (*app, hostile);
    keys::lastDirectoryForSave.write (*app, "/photos");
    // The save reports success although one value was left out, so a withheld value doesn't count
    // as a failed write.
    EXPECT_TRUE (app->saveIfNeeded());

    EXPECT_EQ (keys::imagePath.read (*app), hostile);
    auto document = readDocument (appSettingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (findValue (*document, "ImagePath"), nullptr);
    // Only the offending entry is skipped; the one written after it must still arrive.
    EXPECT_NE (findValue (*document, "LastDirectoryForSave"), nullptr);
}

//==============================================================================
TEST_F (SettingsTest, AnUnwritableFolderKeepsTheOldFileAndLogsOnceThenRetries)
{
    {
        auto app = SettingsFile::openAppSettings();
        keys::showToolTips.write (*app, false);
        ASSERT_TRUE (app->saveIfNeeded());
    }
    // A snapshot of the good file, so the failed saves below can be shown to leave its text
    // unchanged.
    const auto before = appSettingsFile().loadFileAsString();

    // Opened while the folder is still writable, so the failures below come from saving alone and
    // not from opening.
    auto app = SettingsFile::openAppSettings();
    {
        ScopedReadOnlyFolder readOnly (settingsFolder());
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "this machine cannot make a folder read-only";

        keys::showToolTips.write (*app, true);
        EXPECT_FALSE (app->saveIfNeeded());
        // A second change and a second attempt, followed by a third through saveAllSettingsNow.
        // All of them fail, yet only one line may be logged.
        keys::manualRedraw.write (*app, true);
        EXPECT_FALSE (app->saveIfNeeded());
        saveAllSettingsNow();

        EXPECT_EQ (appSettingsFile().loadFileAsString(), before);
        // A failed save must not leave a partial or temporary file next to the old one.
        EXPECT_EQ (directChildren (settingsFolder()), juce::StringArray ({ "Tessaly Pro.plist" }));
        EXPECT_TRUE (keys::showToolTips.read (*app)); // the program runs on with the values in memory
        ASSERT_EQ (logLines.size(), 1);
        EXPECT_TRUE (logLines[0].contains (appSettingsFile().getFullPathName())) << logLines[0];
        EXPECT_TRUE (app->needsToBeSaved());
    }

    // Writable again: the next save writes what is pending.
    EXPECT_TRUE (app->saveIfNeeded());
    auto reopened = SettingsFile::openAppSettings();
    EXPECT_TRUE (keys::showToolTips.read (*reopened));
    EXPECT_TRUE (keys::manualRedraw.read (*reopened));
    // Neither the successful retry nor the reopening adds a line to the one from the first
    // failure.
    EXPECT_EQ (logLines.size(), 1);
}

TEST_F (SettingsTest, ASettingsFolderThatIsAFileLeavesTheValuesInMemory)
{
    // A plain file sits where the folder should be, so the folder can't be created. Unlike a
    // permission problem, this also holds for root, and the test needs no skip.
    ASSERT_TRUE (settingsFolder().replaceWithText ("not a folder"));

    auto app = SettingsFile::openAppSettings();
    auto defaults = SettingsFile::openDefaultLayerSettings();
    EXPECT_TRUE (keys::useImageLocation.read (*app));

    keys::useImageLocation.write (*app, false);
    juce::XmlElement layers ("plist");
    keys::startupLayerSettings.write (*defaults, layers);
    saveAllSettingsNow();
    // The repeated call shows that the limit of one line applies per file: two files failing twice
    // give two lines, not four.
    saveAllSettingsNow();

    EXPECT_FALSE (keys::useImageLocation.read (*app));
    // The obstacle is left as it was; the save must not delete it to make room for the folder.
    EXPECT_EQ (settingsFolder().loadFileAsString(), "not a folder");
    ASSERT_EQ (logLines.size(), 2) << logLines.joinIntoString ("\n");
    EXPECT_TRUE (logLines[0].contains ("Tessaly Pro.plist"));
    EXPECT_TRUE (logLines[1].contains ("Tessaly Pro_DefaultLayerSettings.plist"));
}

TEST_F (SettingsTest, AnUnreadableFileInAnUnwritableFolderIsNeitherParsedNorReplaced)
{
    ASSERT_TRUE (settingsFolder().createDirectory());
    // If the entity were expanded, showToolTips would become "0" and read as false. The default is
    // true, so the two outcomes can be told apart.
    const juce::String hostile ("<!DOCTYPE PROPERTIES [<!ENTITY a \"0\">]><PROPERTIES><VALUE name=\"showToolTips\" "
                                "val=\"&a;\"/></PROPERTIES>");
    ASSERT_TRUE (appSettingsFile().replaceWithText (hostile));

    // Locked before opening, so the bad file can't be moved aside. The lock ends with the test
    // body and therefore before TearDown, which has to be able to delete the folder.
    ScopedReadOnlyFolder readOnly (settingsFolder());
    if (! readOnly.isReadOnly())
        GTEST_SKIP() << "this machine cannot make a folder read-only";

    auto app = SettingsFile::openAppSettings();
    // With the bad file stuck in place, saving would destroy the only copy. The object therefore
    // works in memory alone: writes are kept and read back, but saveIfNeeded returns false.
    EXPECT_TRUE (app->isMemoryOnly());
    EXPECT_TRUE (keys::showToolTips.read (*app)); // the entity was never expanded
    keys::showToolTips.write (*app, false);
    EXPECT_FALSE (app->saveIfNeeded());
    EXPECT_FALSE (keys::showToolTips.read (*app));
    EXPECT_EQ (appSettingsFile().loadFileAsString(), hostile);
    EXPECT_EQ (logLines.size(), 2) << logLines.joinIntoString ("\n"); // not read; not saved
}
