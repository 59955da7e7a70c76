/*
 * Checks the presets that come in a resource pack, from the text list they are generated from to
 * the layers they load. Some tests install pack items into folders on disk and compare names and
 * bytes, including bad names, an absent group and a folder that refuses writes. Others load and
 * render the items straight from the pack, or run the generator and its list parser. The fixture
 * swaps in a library that reports its panel builds through a callback, so a test can look at the
 * disk at that moment.
 */
#include "PresetTestSupport.h"

#include "PresetGenerator.h"

#include "layers/LayerLoadReport.h"
#include "layers/LayerSaveOptions.h"
#include "presets/FactoryPresets.h"
#include "resources/pack/ResourcePackWriter.h"

#include <set>

namespace tessaly::test
{
namespace
{
    /** The preset library, telling the test each time the bar would rebuild. */
    struct WatchedLibrary : public PresetLibrary
    {
        // Keeps a reference rather than a copy, so a callback assigned after the library was made
        // still takes effect. The function object must be alive whenever the panel is built.
        explicit WatchedLibrary (std::function<void()>& watch) : onBuild (watch) {}
        void buildPanel() override
        {
            // The callback is empty except while a test sets it, and calling an empty
            // std::function throws. It runs before the base class builds, so it sees the disk as
            // the build finds it.
            if (onBuild)
                onBuild();
            PresetLibrary::buildPanel();
        }
        std::function<void()>& onBuild;
    };

    juce::StringArray packItems()
    {
        auto names = getResourceItemNames (FactoryPresets::packGroup, true);
        // Case-sensitive order. StringArray comparison depends on order, so the names can be held
        // against a folder listing only when both are sorted alike; the expected list with the
        // user's own file is sorted the same way.
        names.sort (false);
        return names;
    }

    // A failed load is reported under the item's name and yields an empty result instead of ending
    // the test, so a loop over several items still reaches the others.
    Bytes packBytes (const juce::String& item)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (loadResourceData (FactoryPresets::packGroup, item, block)) << item;
        const auto* data = static_cast<const juce::uint8*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // strlen leaves out the terminating zero, so "one" becomes three bytes and the installed file
    // reads back as exactly that text.
    juce::MemoryBlock text (const char* content) { return juce::MemoryBlock (content, std::strlen (content)); }
} // namespace

//==============================================================================
class FactoryPresetsTest : public PresetTest
{
protected:
    std::function<void()> onBuild;
    // Libraries made through the slot are bound to this fixture's onBuild, so a test can change
    // the callback without making a new library.
    ScopedPresetSlot watchedSlot { [this] { return std::make_unique<WatchedLibrary> (onBuild); } };
};

TEST_F (FactoryPresetsTest, StartUpInstallsThemOnceAndARebuildPutsThemBackLeavingTheUsersAlone)
{
    for (const auto* packFile : { TESSALY_TEST_PACK_FILE, TESSALY_PRODUCT_PACK_FILE })
    {
        SCOPED_TRACE (packFile);
        // Each round must look like a first start: the controller goes before its data folder is
        // deleted, since start-up installs nothing when the preset folder is already there.
        controller.reset();
        SxPaths::getProductDataFolder().deleteRecursively();
        // make_unique runs before the assignment destroys the old object. Without this reset the
        // new pack would be opened while the old one still lived, and the old one's destructor
        // would run last.
        pack.reset();
        pack = std::make_unique<ScopedPack> (packFile);
        const auto items = packItems();
        // Stops here on an empty pack: items[0] is used below, and comparing an empty folder with
        // an empty list would prove nothing.
        ASSERT_FALSE (items.isEmpty());

        start();
        EXPECT_EQ (filesBelow (effectFolder()), items);
        EXPECT_FALSE (juce::File (PresetFolderLayout::getLayerPresetsFolder()).exists());
        for (const auto& item : items)
            EXPECT_EQ (readBytes (effectFolder().getChildFile (item)), packBytes (item)) << item;

        // The user's changes: one factory preset deleted, one edited, one of their own.
        const auto deleted = effectFolder().getChildFile (items[0]);
        // (The drawn test pack has one preset only: then the deleted one is the edited one.)
        const auto edited = effectFolder().getChildFile (items[items.size() - 1]);
        const auto own = effectFolder().getChildFile ("My Style.pre");
        // The edit must come before the deletion. With a single preset both names mean the same
        // file, and replaceWithText would create it again after it had been deleted.
        ASSERT_TRUE (edited.replaceWithText ("changed"));
        ASSERT_TRUE (deleted.deleteFile());
        ASSERT_TRUE (own.replaceWithText ("mine"));
        const auto ownBytes = readBytes (own);

        // With the folder there, start-up installs nothing.
        controller->installFactoryPresets (false);
        EXPECT_FALSE (deleted.exists());
        // With one preset in the pack the edited file has just been deleted, so there is no text
        // left to compare.
        if (edited != deleted)
        {
            EXPECT_EQ (edited.loadFileAsString(), "changed");
        }

        // The rebuild restores every factory file first, then rebuilds the bar.
        bool restoredWhenBuilt = false;
        // Records whether the deleted file is back at the moment the panel build begins. A rebuild
        // that built the bar first and copied the files afterwards would leave this false.
        onBuild = [&] { restoredWhenBuilt = deleted.existsAsFile(); };
        const int builds = library().getPanelBuildCount();
        controller->rebuildDefaultPresets();
        // The callback holds references to locals of this round. It is cleared before they go out
        // of scope, or the next round's start would write through dangling references.
        onBuild = {};

        EXPECT_EQ (library().getPanelBuildCount(), builds + 1);
        EXPECT_TRUE (restoredWhenBuilt);
        for (const auto& item : items)
            EXPECT_EQ (readBytes (effectFolder().getChildFile (item)), packBytes (item)) << item;
        EXPECT_EQ (readBytes (own), ownBytes);
        auto expected = items;
        expected.add ("My Style.pre");
        expected.sort (false);
        // Holds the complete listing: the restored presets plus the user's file, with nothing
        // renamed, doubled or left behind.
        EXPECT_EQ (filesBelow (effectFolder()), expected);
    }
}

TEST_F (FactoryPresetsTest, ItemNamesArePathsBelowTheFolderAndBadItemsAreSkippedAlone)
{
    ResourcePackWriter writer;
    const char* goodItems[] = { "Top.pre", "Nested/Deep/One.pre" };
    // Five of these are bad by name: an absolute path, a parent step, an empty part, a dot part
    // and a backslash. The last two are well-formed and fail only because of what stands in the
    // target folder.
    const char* badItems[] = { "/abs.pre",        "../up.pre",   "a//b.pre",    "./dot.pre",
                               "back\\slash.pre", "Blocked.pre", "Filed/In.pre" };
    writer.addItem ("Layer_Presets", goodItems[0], text ("top"));
    for (auto* bad : badItems)
        writer.addItem ("Layer_Presets", bad, text ("bad"));
    // The second good item is added after the bad ones, and the item from another group after
    // that. The install must get past the bad items and must not pick up "Other.pre", although its
    // name would fit.
    writer.addItem ("Layer_Presets", goodItems[1], text ("one"));
    writer.addItem ("Shapes", "Other.pre", text ("not a preset"));
    const auto packFile = home.getChildFile ("own.bin");
    ASSERT_TRUE (writer.writeToFile (packFile));
    pack.reset();
    pack = std::make_unique<ScopedPack> (packFile.getFullPathName());

    start();
    const auto target = home.getChildFile ("target");
    // In the way: a folder where a preset goes, a file where a folder goes.
    ASSERT_TRUE (target.getChildFile ("Blocked.pre").createDirectory().wasOk());
    // "Filed/In.pre" needs a folder called Filed, and a file now has that name. The install must
    // leave that file as it is, so "Filed" is part of the expected listing.
    ASSERT_TRUE (target.getChildFile ("Filed").replaceWithText ("a file"));
    const auto report = FactoryPresets::installInto (target);

    EXPECT_EQ (filesBelow (target), (juce::StringArray { "Filed", "Nested/Deep/One.pre", "Top.pre" }));
    EXPECT_EQ (target.getChildFile ("Nested/Deep/One.pre").loadFileAsString(), "one");
    // Nine items are in the group: two are written and seven are reported, one problem for each
    // bad name.
    EXPECT_EQ (report.written.size(), 2);
    EXPECT_EQ (report.problems.size(), 7) << report.problems.joinIntoString ("\n");
    // The listing above covers the target folder alone, so the places a bad name could resolve to
    // are checked one by one. "../up.pre" taken from home/target would land at home/up.pre, for
    // example.
    for (auto* escaped : { "abs.pre", "up.pre", "target/b.pre", "target/dot.pre" })
        EXPECT_FALSE (home.getChildFile (escaped).exists()) << escaped;
    EXPECT_FALSE (juce::File ("/abs.pre").exists());
}

TEST_F (FactoryPresetsTest, AMissingGroupOrAReadOnlyFolderWritesNothingAndDoesNotStop)
{
    ResourcePackWriter writer;
    writer.addItem ("Shapes", "Only.png", text ("x"));
    const auto packFile = home.getChildFile ("nogroup.bin");
    ASSERT_TRUE (writer.writeToFile (packFile));

    {
        pack.reset();
        pack = std::make_unique<ScopedPack> (packFile.getFullPathName());
        const auto report = FactoryPresets::installInto (home.getChildFile ("none"));
        EXPECT_TRUE (report.written.isEmpty());
        // An absent group counts as one problem for the whole install, and the target folder is
        // not even created.
        EXPECT_EQ (report.problems.size(), 1);
        EXPECT_FALSE (home.getChildFile ("none").exists());
    }

    pack.reset();
    pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
    const auto folder = home.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ScopedReadOnlyFolder locked (folder);
    // Some accounts, such as root on Linux, may write in spite of the folder's permissions. The
    // checks below would then fail for a reason that has nothing to do with the install.
    if (! locked.isReadOnly())
        GTEST_SKIP() << "this machine writes into read-only folders";

    const auto report = FactoryPresets::installInto (folder);
    EXPECT_TRUE (report.written.isEmpty());
    // One problem per item shows that the first failed write does not end the loop over the pack.
    EXPECT_EQ (report.problems.size(), packItems().size());
    EXPECT_TRUE (filesBelow (folder).isEmpty());
}

//==============================================================================
TEST_F (FactoryPresetsTest, EveryProductPresetLoadsWholeAndRenders)
{
    start();
    openAndSettle ("building.jpg");
    const auto items = packItems();
    ASSERT_GE (items.size(), 8);

    for (const auto& item : items)
    {
        SCOPED_TRACE (item);
        EXPECT_FALSE (SettingsContainer::isLayerPresetFile (effectFolder().getChildFile (item)));

        // Read from the pack item's bytes, as the preview renderer does.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (loadResourceData (FactoryPresets::packGroup, item, bytes));
        SxPropertySet body;
        SettingsContainer::Form form;
        ASSERT_TRUE (SettingsContainer::readContainer (bytes.getData(), bytes.getSize(), body, form).wasOk());
        EXPECT_EQ (form, SettingsContainer::Form::fullForm);
        const auto thumbnail = SettingsContainer::readThumbnail (bytes);
        // An image that could not be read has empty bounds, so this also fails when the thumbnail
        // is missing.
        EXPECT_EQ (thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));

        LayerSaveOptions options;
        options.layerPreset = 1;
        const auto report = stack().loadLayers (body, controller.get(), options, false);
        EXPECT_TRUE (report.isOk()) << report.getRefusalReason();
        EXPECT_TRUE (report.getWarnings().isEmpty()) << report.getWarnings().joinIntoString ("\n");
        EXPECT_TRUE (report.getSkippedItems().empty());
        // Must hold after every round, so a load has to replace the layers of the preset before
        // it. If it added to them, the second preset would give 6.
        EXPECT_EQ (stack().layers.size(), 3u);

        const auto* render = stack().renderLayers (nullptr, false, false);
        // The pointer is read right below, so a failed render must end the test here.
        ASSERT_NE (render, nullptr);
        EXPECT_EQ (render->width, controller->getWorkingImage()->width);
        EXPECT_EQ (render->height, controller->getWorkingImage()->height);
    }
}

TEST_F (FactoryPresetsTest, TheGeneratorWritesThePacksPresetsAndTheSameBytesEveryRun)
{
    // The product pack holds the pieces the generator cuts, besides the presets it made.
    juce::StringArray lines;
    lines.addLines (juce::File (TESSALY_SOURCE_DIR "/resources/presets/factory-presets.txt").loadFileAsString());
    juce::StringArray chosen;
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWithChar ('#') && chosen.size() < 2)
            chosen.add (line);
    ASSERT_EQ (chosen.size(), 2);
    const auto list = home.getChildFile ("list.txt");
    ASSERT_TRUE (list.replaceWithText (chosen.joinIntoString ("\n")));

    std::vector<juce::File> folders;
    for (const auto* run : { "first", "second" })
    {
        const auto folder = home.getChildFile (run);
        juce::MemoryOutputStream out, errors;
        // The arguments are the list, the output folder and the manifest path, and 0 means
        // success. Both runs share the list and differ in where they write, so the bytes must not
        // depend on the output path.
        EXPECT_EQ (PresetGenerator::run ({ list.getFullPathName(), folder.getFullPathName(),
                                           home.getChildFile (juce::String (run) + ".manifest").getFullPathName() },
                                         out, errors),
                   0)
            << errors.toString();
        folders.push_back (folder);
    }

    const auto written = filesBelow (folders[0]);
    ASSERT_EQ (written.size(), 2);
    EXPECT_EQ (filesBelow (folders[1]), written);
    for (const auto& name : written)
    {
        EXPECT_EQ (readBytes (folders[0].getChildFile (name)), readBytes (folders[1].getChildFile (name))) << name;
        // Ties the generator to the pack: if its output changes, the pack has to be made again or
        // this fails.
        EXPECT_EQ (readBytes (folders[0].getChildFile (name)), packBytes (name)) << name;
    }
    juce::String manifest;
    for (const auto& line : chosen)
    {
        const auto name = line.upToFirstOccurrenceOf ("|", false, false) + ".pre";
        // Entries follow the order of the list, and the path is relative to the manifest's folder.
        // A line starting "A|0|" gives "Layer_Presets|A.pre|first/A.pre".
        manifest << "Layer_Presets|" << name << "|first/" << name << "\n";
    }
    EXPECT_EQ (home.getChildFile ("first.manifest").loadFileAsString(), manifest);
}

TEST (PresetGeneratorList, LinesThatAreNotPresetsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    for (const auto& [text, error] : {
             Case { "A|0|0.5|0.5|color|1\nB|6|0.5|0.5|color|1", "line 2: the puzzle style is not 0 to 5" },
             Case { "Bad/Name|0|0.5|0.5|color|1", "line 1: \"Bad/Name\" is not a preset name" },
             Case { "# only a comment\n", "the list names no preset" },
             Case { "A|0|1.5|0.5|color|1", "line 1: the piece size and the bevel are numbers from 0 to 1" },
             Case { "A|0|0.5|0.5|plaid|1", "line 1: the background is image, color or paper[:NAME]" },
             Case { "A|0|0.5|0.5|color", "line 1: expected 6 fields separated by |" },
             Case { "A|0|0.5|0.5|color|1\na|1|0.5|0.5|paper|2", "line 2: \"a\" is listed twice" },
         })
    {
        std::vector<PresetGenerator::Entry> entries;
        juce::String reason;
        EXPECT_FALSE (PresetGenerator::parseList (text, entries, reason)) << text;
        EXPECT_EQ (reason, error);
    }

    std::vector<PresetGenerator::Entry> entries;
    juce::String reason;
    ASSERT_TRUE (PresetGenerator::parseList (
        juce::File (TESSALY_SOURCE_DIR "/resources/presets/factory-presets.txt").loadFileAsString(), entries, reason))
        << reason;
    std::set<int> styles, backgrounds;
    for (const auto& entry : entries)
    {
        styles.insert (entry.style);
        backgrounds.insert (entry.backgroundStyle);
    }
    EXPECT_GE (entries.size(), 8u);
    // The parser accepts styles 0 to 5 only, so six distinct values mean that every style has a
    // preset. The three backgrounds are image, color and paper.
    EXPECT_EQ (styles.size(), 6u);
    EXPECT_EQ (backgrounds.size(), 3u);
}
} // namespace tessaly::test
