// The grouped preset bar over real folders: grouped and flat lists and their fingerprint, rebuilds after
// changes on disk, remembered folders (and those that point outside), choosing groups, the projects
// group's open and save flows, and the sizes of the group list and button.

#include "PresetGroupsTestSupport.h"

#include "presets/PresetGroupButton.h"
#include "presets/PresetImageListCategory.h"
#include "toolkit/SxPopoverComboBox.h"

#include <unistd.h>

namespace tessaly::test
{
namespace
{
    // The ASSERT macros return only from this helper, so after a failed write the calling test
    // carries on and its own checks report the rest. The parent folder is made first, which lets a
    // test add a group such as B merely by writing "B/one.preset".
    void writeFile (const juce::File& file, const juce::String& text = "x")
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }
} // namespace

class PresetGroupsTest : public PresetGroupsFixture
{
};

//==============================================================================
TEST_F (PresetGroupsTest, FolderTreeGivesGroupedOrFlatListsAndFingerprint)
{
    struct Case
    {
        const char* label;
        juce::StringArray folders;
        // A "|" opens the string and closes each group; a group is its name, a "/" and each
        // category followed by ":". So A with x and y beside an empty B reads "|A/x:y:|B/|", and
        // no groups at all leave the single "|".
        const char* fingerprint;
        // With no sub-folder anywhere the bar is flat: shown stays empty and the top folders move
        // into categories. One sub-folder is enough to make it grouped, and then categories holds
        // only the sub-folders of the selected group.
        juce::StringArray shown, categories;
        // Relative to the presets folder: the first category of the first group when grouped, the
        // first top folder when flat, empty when there is nothing to list.
        const char* listFolder;
    };

    const Case cases[] = {
        { "grouped", { "A/x", "A/y", "B" }, "|A/x:y:|B/|", { "A", "B" }, { "x", "y" }, "A/x" },
        { "flat", { "A", "B" }, "|A/|B/|", {}, { "A", "B" }, "A" },
        { "no presets folder", {}, "|", {}, {}, "" },
        // Hidden folders never show; the order is natural and ignores letter case.
        { "sorted",
          { "b", "A10", "a2", "A1/x", ".hidden/y", "a2/.secret" },
          "|A1/x:|a2/|A10/|b/|",
          { "A1", "a2", "A10", "b" },
          { "x" },
          "A1/x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The folders are laid out before the bar is first built, so these expectations concern
        // the first build and not a later rebuild.
        start (c.folders);
        auto& grouped = bar();

        EXPECT_EQ (grouped.getFingerprint(), c.fingerprint);
        EXPECT_EQ (fileNames (grouped.getShownGroups()), c.shown);
        EXPECT_EQ (fileNames (grouped.getCategoryFolders()), c.categories);
        EXPECT_EQ (segmentNames(), c.categories);
        EXPECT_EQ (grouped.getPresetList()->folderName, c.listFolder);
        // The button exists in flat mode too and is merely hidden, which is why the null check is
        // fatal and visibility is compared separately.
        ASSERT_NE (grouped.getGroupButton(), nullptr);
        EXPECT_EQ (grouped.getGroupButton()->isVisible(), ! c.shown.isEmpty());
        EXPECT_EQ (grouped.getScrollerParent()->isVisible(), ! c.categories.isEmpty());
        EXPECT_NE (dynamic_cast<PresetImageListCategory*> (grouped.getPresetList()), nullptr);

        // An assignment in start() would construct the next controller before freeing this one, so
        // without the reset two would be alive at once. The reference taken above is dead from
        // here on.
        controller.reset();
    }
}

TEST_F (PresetGroupsTest, ChoosingAGroupWithoutCategoriesShowsItsPresets)
{
    // B is absent at first and arrives with the two files below. As A has sub-folders the bar
    // stays grouped, which makes B a group with no categories instead of a flat category.
    start ({ "A/x", "A/y" });
    writeFile (presets().getChildFile ("B/one.preset"));
    writeFile (presets().getChildFile ("B/two.preset"));
    bar().buildPanel();

    auto& grouped = bar();
    ASSERT_EQ (fileNames (grouped.getShownGroups()), (juce::StringArray { "A", "B" }));
    // The popover must be opened first, because the same list object is handed back to
    // popoverItemChosen as the source of the choice.
    grouped.openGroupList();
    ASSERT_NE (grouped.getGroupList(), nullptr);
    EXPECT_EQ (grouped.getGroupList()->getName(), "presetGroupList");

    // The selected group again: nothing.
    const int refreshes = controller->previewRefreshes;
    grouped.popoverItemChosen (grouped.getGroupList(), 0);
    EXPECT_EQ (controller->previewRefreshes, refreshes);
    EXPECT_EQ (grouped.getPresetList()->folderName, "A/x");

    // The number is the row in the shown groups, so 1 means B. With no category to pick, the
    // preset list points at the group folder itself and the strip is hidden.
    grouped.popoverItemChosen (grouped.getGroupList(), 1);
    EXPECT_EQ (grouped.getSelectedGroup(), 1);
    EXPECT_TRUE (grouped.getCategoryFolders().isEmpty());
    EXPECT_EQ (grouped.getPresetList()->folderName, "B");
    EXPECT_EQ (fileNames (grouped.getPresetList()->getPresetFiles()),
               (juce::StringArray { "one.preset", "two.preset" }));
    // Exactly one more refresh: a second one would mean that the previews were read twice for a
    // single choice.
    EXPECT_EQ (controller->previewRefreshes, refreshes + 1);
    // The stored value is relative to the presets folder, while getPresetFolder() below gives the
    // full path with a closing slash.
    EXPECT_EQ (SxSettingsKeys::lastPresetFolder.read (*controller->getAppSettingsFile()), "B");
    EXPECT_FALSE (grouped.getScrollerParent()->isVisible());
    EXPECT_EQ (grouped.getGroupButton()->getButtonText(), "B");
    EXPECT_EQ (grouped.getGroupButton()->getTooltip(), "Preset group: B. Click to choose another group.");
    EXPECT_EQ (grouped.getPresetFolder(), presets().getFullPathName() + "/B/");
}

TEST_F (PresetGroupsTest, GroupGoneFromDiskBeforeItIsChosenChangesNothing)
{
    start ({ "A/x", "B" });
    auto& grouped = bar();
    grouped.openGroupList();
    // The list was opened while B still existed, so its row 1 now stands for a folder that is
    // gone. The choice has to be checked against the disk when it is made, not when the list was
    // filled.
    ASSERT_TRUE (presets().getChildFile ("B").deleteRecursively());

    grouped.popoverItemChosen (grouped.getGroupList(), 1);
    EXPECT_EQ (grouped.getSelectedGroup(), 0);
    EXPECT_EQ (grouped.getPresetList()->folderName, "A/x");

    // Only this build drops B from the lists. A still has x, so the bar stays grouped even with a
    // single group left.
    grouped.buildPanel();
    EXPECT_EQ (grouped.getFingerprint(), "|A/x:|");
    EXPECT_EQ (fileNames (grouped.getShownGroups()), (juce::StringArray { "A" }));
    EXPECT_EQ (segmentNames(), (juce::StringArray { "x" }));
}

TEST_F (PresetGroupsTest, ChangesOnDiskRebuildTheListsAtTheNextBuild)
{
    start ({ "A/x", "A/y", "B" });
    auto& grouped = bar();
    // Kept only to compare addresses: the same pointer after a build proves that the strip was not
    // made anew. It must not be used after a build that changes the tree.
    auto* strip = grouped.getStyleSegments();

    // The same tree: only the thumbnails are read again, the strip stays.
    writeFile (presets().getChildFile ("A/x/new.preset"));
    grouped.buildPanel();
    // Files take no part in the fingerprint, only folders do, so the new preset leaves it equal
    // and the strip survives while the file list is read afresh.
    EXPECT_EQ (grouped.getStyleSegments(), strip);
    EXPECT_EQ (fileNames (grouped.getPresetList()->getPresetFiles()), (juce::StringArray { "new.preset" }));

    // A category renamed and a group added: new lists, the shown group kept.
    ASSERT_TRUE (presets().getChildFile ("A/y").moveFileTo (presets().getChildFile ("A/zed")));
    ASSERT_TRUE (presets().getChildFile ("C").createDirectory());
    grouped.buildPanel();
    EXPECT_EQ (grouped.getFingerprint(), "|A/x:zed:|B/|C/|");
    EXPECT_EQ (fileNames (grouped.getShownGroups()), (juce::StringArray { "A", "B", "C" }));
    EXPECT_EQ (segmentNames(), (juce::StringArray { "x", "zed" }));
    // The selected category x was not touched by the rename of its neighbour y, so the selection
    // outlives the rebuild.
    EXPECT_EQ (grouped.getPresetList()->folderName, "A/x");

    // The last sub-folder goes: the bar turns flat, the groups become its categories.
    ASSERT_TRUE (presets().getChildFile ("A/x").deleteRecursively());
    // Both sub-folders have to go: with x or zed left, A would still have a category and the bar
    // would remain grouped.
    ASSERT_TRUE (presets().getChildFile ("A/zed").deleteRecursively());
    grouped.buildPanel();
    EXPECT_EQ (grouped.getFingerprint(), "|A/|B/|C/|");
    EXPECT_FALSE (grouped.getGroupButton()->isVisible());
    EXPECT_EQ (segmentNames(), (juce::StringArray { "A", "B", "C" }));
    EXPECT_EQ (grouped.getPresetList()->folderName, "A");
}

//==============================================================================
TEST_F (PresetGroupsTest, RememberedFolderSelectsTheFirstBuild)
{
    // Made for real in the loop below, so the absolute path and the link are turned down although
    // their target exists.
    const auto outside = SxPaths::getProductDataFolder().getChildFile ("outside");

    struct Case
    {
        const char* label;
        juce::String remembered;
        // Index into the sorted groups: A is 0, B is 1 and C is 2. A remembered value that is
        // turned down ends at group 0 and its first category, A/x.
        int group;
        const char* listFolder;
    };

    const Case cases[] = {
        { "exact", "A/y", 0, "A/y" },
        { "with the root's name", "EffectPresets/B/z", 1, "B/z" },
        { "gone, but a category of that name lives elsewhere", "z", 1, "B/z" },
        { "a group by name", "C", 2, "C" },
        { "parent folder", "../outside", 0, "A/x" },
        { "absolute path outside", outside.getFullPathName(), 0, "A/x" },
        { "absolute path inside", presets().getChildFile ("B/z").getFullPathName(), 1, "B/z" },
        { "link leading out", "A/link", 0, "A/x" },
        { "nothing", "", 0, "A/x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        start ({ "A/x", "A/y", "B/z", "C" }, {},
               [&] (juce::PropertiesFile& settings)
               {
                   // This callback runs after start() has emptied and refilled the presets folder
                   // and before the bar is built; a link made earlier would be wiped, and one made
                   // later would miss the first build. A failed ASSERT here leaves only the
                   // lambda. From the second round on the folder already exists, which
                   // createDirectory accepts.
                   ASSERT_TRUE (outside.createDirectory());
                   ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(),
                                       presets().getChildFile ("A/link").getFullPathName().toRawUTF8()),
                              0);
                   SxSettingsKeys::lastPresetFolder.write (settings, c.remembered);
               });

        EXPECT_EQ (bar().getSelectedGroup(), c.group);
        EXPECT_EQ (bar().getPresetList()->folderName, c.listFolder);
        // The link is no category.
        EXPECT_EQ (bar().getFingerprint(), "|A/x:y:|B/z:|C/|");
        controller.reset();
        // symlink() fails when the name is taken, so the link must not outlive its round. Removing
        // it here also spares the recursive delete in the next start() from meeting a link that
        // leads out of the tree.
        presets().getChildFile ("A/link").deleteFile();
    }
}

TEST_F (PresetGroupsTest, RememberedCategoryCountsOnlyFlatForALayerBasedController)
{
    struct Case
    {
        bool layerBased;
        // Index into the flat categories, valid from 0 to 2 for A, B and C. Both 3, one past the
        // end, and -1 fall back to A, as does a valid 2 when the controller is not layer based.
        int stored;
        const char* listFolder;
    };

    const Case cases[] = {
        { true, 2, "C" }, { true, 1, "B" }, { true, 0, "A" }, { true, 3, "A" }, { true, -1, "A" }, { false, 2, "A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layerBased ? "layers " : "no layers ") + juce::String (c.stored));
        // The layer flag is set before the controller is initialised and the index is written
        // before the user interface is made, so both are in place when the first build reads them.
        start (
            { "A", "B", "C" }, [&] (GroupsController& g) { g.layerBased = c.layerBased; },
            [&] (juce::PropertiesFile& settings) { SxSettingsKeys::lastPresetCategory.write (settings, c.stored); });
        EXPECT_EQ (bar().getPresetList()->folderName, c.listFolder);
        controller.reset();
    }

    // Grouped, the stored index plays no part.
    start ({ "A/x", "A/y", "B" }, {},
           [] (juce::PropertiesFile& settings) { SxSettingsKeys::lastPresetCategory.write (settings, 1); });
    // Had the stored 1 been used, the list would show A/y.
    EXPECT_EQ (bar().getPresetList()->folderName, "A/x");
}

TEST_F (PresetGroupsTest, ChoosingACategoryRemembersItAndAPresetFolderFindsItsGroup)
{
    start ({ "A/x", "A/y", "B/z" });
    auto& grouped = bar();
    auto* strip = grouped.getStyleSegments();
    // Only the categories of the selected group A are segments; B's z is not among them. This also
    // guards the access to segment 1 below.
    ASSERT_EQ (strip->getSegmentCount(), 2);

    const int refreshes = controller->previewRefreshes;
    // Called directly in place of a mouse click. The choice is remembered twice: as the folder
    // "A/y" and as the index 1, the latter being what a flat, layer-based bar reads at its first
    // build.
    grouped.presetSegmentChosen (1, strip, strip->getSegmentButton (1));
    EXPECT_EQ (grouped.getPresetList()->folderName, "A/y");
    EXPECT_EQ (SxSettingsKeys::lastPresetFolder.read (*controller->getAppSettingsFile()), "A/y");
    EXPECT_EQ (SxSettingsKeys::lastPresetCategory.read (*controller->getAppSettingsFile()), 1);
    EXPECT_EQ (controller->previewRefreshes, refreshes + 1);

    // Disabled, a click does nothing.
    grouped.setEnabled (false);
    // The strip is asked for again instead of reusing the earlier pointer, since a rebuild may
    // replace it.
    grouped.presetSegmentChosen (0, grouped.getStyleSegments(), grouped.getStyleSegments()->getSegmentButton (0));
    EXPECT_EQ (grouped.getPresetList()->folderName, "A/y");
    grouped.setEnabled (true);

    // The path names a category folder in a group that is not selected, so group and category both
    // have to change, and the new place is remembered just like a choice by hand.
    grouped.selectGroupForFile (presets().getChildFile ("B/z").getFullPathName());
    EXPECT_EQ (grouped.getSelectedGroup(), 1);
    EXPECT_EQ (grouped.getPresetList()->folderName, "B/z");
    EXPECT_EQ (SxSettingsKeys::lastPresetFolder.read (*controller->getAppSettingsFile()), "B/z");

    // A folder outside the presets is no group's.
    grouped.selectGroupForFile ("/tmp");
    EXPECT_EQ (grouped.getPresetList()->folderName, "B/z");
}

TEST_F (PresetGroupsTest, ARandomPresetShowsTheGroupItWasDrawnFrom)
{
    // The product pack's one preset group, also present as a folder on disk.
    start ({ "A/x", "Layer_Presets" }, [] (GroupsController& c) { c.randomGroups = { "Layer_Presets" }; });
    auto& grouped = bar();
    // Starting on A matters: were the other group already selected, the checks after the draw
    // would pass without any switch.
    ASSERT_EQ (grouped.getSelectedGroup(), 0);

    // With one name in randomGroups the draw has a single possible group, which keeps the outcome
    // fixed despite the random choice.
    controller->loadRandomPreset();
    EXPECT_EQ (grouped.getSelectedGroup(), 1);
    EXPECT_EQ (grouped.getPresetList()->folderName, "Layer_Presets");
    EXPECT_EQ (SxSettingsKeys::lastPresetFolder.read (*controller->getAppSettingsFile()), "Layer_Presets");
}

//==============================================================================
TEST_F (PresetGroupsTest, GroupListAndButtonSizes)
{
    struct Row
    {
        // The list may open below or above the button, and the roomier side counts. For 600, 500,
        // 20 there is 600 - 528 - 48 = 24 below but 452 above, and 452 / 20 gives 22. Row heights
        // stay within 22 to 26: 53 is cut to 26, and 424 / 3000, which is 0 in whole pixels, is
        // raised to 22. No groups must not lead to a division by zero.
        int windowHeight, top, groups, expected;
    };
    const Row rows[] = {
        { 600, 100, 8, 26 },    // (600 - 128 - 48) / 8 = 53
        { 0, 0, 8, 26 },        // no window
        { 600, 100, 3000, 22 }, // crowded
        { 600, 500, 20, 22 },   // above the button: (500 - 48) / 20 = 22
        { 600, 100, 16, 23 },   // 26 per row
        { 600, 100, 0, 26 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (PresetManagerCategory::groupRowHeight (r.windowHeight, r.top, 28, r.groups), r.expected)
            << r.windowHeight << " " << r.top << " " << r.groups;

    // The widest name plus 40, held between 110 and 240: 69 gives 109 and is raised to 110, 70
    // meets the limit exactly, 100 gives 140.
    const std::pair<int, int> lists[] = { { 0, 110 }, { 69, 110 }, { 70, 110 }, { 100, 140 }, { 5000, 240 } };
    for (const auto& [widest, width] : lists)
        EXPECT_EQ (PresetManagerCategory::groupListWidth (widest), width) << widest;

    // The widest name plus 46, held between 80 and 200: 33 gives 79 and is raised to 80, 34 is
    // exactly 80, 60 gives 106 and 154 reaches 200.
    const std::pair<int, int> buttons[] = {
        { 0, 80 }, { 33, 80 }, { 34, 80 }, { 60, 106 }, { 154, 200 }, { 900, 200 }
    };
    for (const auto& [widest, width] : buttons)
        EXPECT_EQ (PresetManagerCategory::groupButtonWidth (widest, true), width) << widest;
    // With false the text width is ignored: 120 would otherwise give 166.
    EXPECT_EQ (PresetManagerCategory::groupButtonWidth (120, false), 80);
}

TEST_F (PresetGroupsTest, GroupRowPlacesTheButtonAndTheStrip)
{
    start ({ "A/x", "Longer group name/y" });
    auto& grouped = bar();
    // The expected width comes from measuring with this font, so it must match the one the bar
    // measures with, or the bounds below differ by a few pixels.
    const int widest = juce::Font (14.0f, juce::Font::bold).getStringWidth ("Longer group name");
    const int width = PresetManagerCategory::groupButtonWidth (widest, true);
    // At the minimum of 80 the layout check could not tell a measured width from a fixed one.
    ASSERT_GT (width, 80);

    EXPECT_EQ (sx::getBoundsExpression (*grouped.getGroupButton()),
               "0, 0, left + " + juce::String (width) + ", top + 28");
    // The strip starts 30 to the right of the button and ends 133 short of the parent's right
    // edge, whatever the button's width. With a width of 150 it starts at 180 and ends at 180 +
    // parent.width - 313, which is parent.width - 133.
    EXPECT_EQ (sx::getBoundsExpression (*grouped.getScrollerParent()),
               juce::String (width + 30) + ", 0, left + parent.width - " + juce::String (width + 30 + 133) +
                   ", top + 28");

    // Thousands of groups with long names: the button and the list keep their limits.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (
            presets().getChildFile (juce::String::repeatedString ("n", 200) + juce::String (i)).createDirectory());
    // The names have at most 203 characters, which stays below the usual limit of 255 for a file
    // name.
    grouped.buildPanel();
    EXPECT_EQ (grouped.getGroupButton()->getWidth(), 200);
    grouped.openGroupList();
    ASSERT_NE (grouped.getGroupList(), nullptr);
    EXPECT_EQ (grouped.getGroupList()->listWidth, 240);
    // The 300 new folders and the two from the start: the limits apply to the sizes, not to the
    // number of rows.
    EXPECT_EQ (grouped.getGroupList()->getNumItems(), 302);
}

//==============================================================================
TEST_F (PresetGroupsTest, ProjectsGroupIsMadeListedFirstAndOpensItsProjectsLater)
{
    start ({ "A/x", "B" }, [] (GroupsController& g) { g.projects = true; });
    auto& grouped = bar();
    // The folder is not among those passed to start(), so the bar itself has made it. It leads the
    // list although A and B sort before it by name.
    EXPECT_TRUE (presets().getChildFile ("Projects").isDirectory());
    EXPECT_EQ (fileNames (grouped.getShownGroups()), (juce::StringArray { "Projects", "A", "B" }));
    EXPECT_EQ (grouped.getFingerprint(), "|Projects/|A/x:|B/|");

    const auto project = presets().getChildFile ("Projects/trip.jhp");
    writeFile (project);
    writeFile (presets().getChildFile ("Projects/look.preset"));
    // Projects is the first group, so it shows first.
    EXPECT_EQ (grouped.getSelectedGroup(), 0);
    // Both files were written after the first build, so the list shows them only once it is read
    // again.
    grouped.buildPanel();
    EXPECT_EQ (grouped.getPresetList()->folderName, "Projects");
    EXPECT_EQ (fileNames (grouped.getPresetList()->getPresetFiles()),
               (juce::StringArray { "look.preset", "trip.jhp" }));

    grouped.loadPreset (project.getFullPathName());
    EXPECT_EQ (overlayText(), "Loading Project...");
    EXPECT_TRUE (grouped.isTimerRunning (PresetManagerCategory::openProjectTimer));
    // Loading a project only puts up the overlay, notes the path and starts the timer; the
    // controller is not called until the timer fires.
    EXPECT_TRUE (controller->openedProjects.isEmpty());
    // The path is a static member, shared by whatever bars exist, so it carries over from the load
    // to the timer callback.
    EXPECT_EQ (PresetManagerCategory::pendingProjectPath, project.getFullPathName());

    // Calling the callback by hand avoids the wait. The message loop has not run since loadPreset,
    // so the real timer cannot have fired before this. The callback has to stop its timer, or the
    // project would be opened again and again.
    grouped.timerCallback (PresetManagerCategory::openProjectTimer);
    EXPECT_EQ (controller->openedProjects, (juce::StringArray { project.getFullPathName() }));
    EXPECT_FALSE (grouped.isTimerRunning (PresetManagerCategory::openProjectTimer));

    // The timer itself, 100 ms later.
    grouped.loadPreset (project.getFullPathName());
    // The first opening is already recorded, so the second entry is the one made by the real
    // timer. Pumping messages is what lets it fire.
    EXPECT_TRUE (pumpUntil ([&] { return controller->openedProjects.size() == 2; }, 3000));
}

TEST_F (PresetGroupsTest, ProjectsFolderThatCannotBeMadeLeavesTheRestWorking)
{
    start ({ "A/x", "B" }, [] (GroupsController& g) { g.projects = true; });
    // The build in start() has already made this folder, so it must go before a plain file can
    // take its name and block its creation.
    ASSERT_TRUE (presets().getChildFile ("Projects").deleteRecursively());
    writeFile (presets().getChildFile ("Projects"), "a file in the way");
    bar().buildPanel();
    EXPECT_EQ (fileNames (bar().getShownGroups()), (juce::StringArray { "A", "B" }));
    // Projects was the selected group until now; the rebuild has to move on to the first category
    // of the first group that is left.
    EXPECT_EQ (bar().getPresetList()->folderName, "A/x");
}

TEST_F (PresetGroupsTest, SavingAProjectAsksBeforeReplacingOne)
{
    start ({ "A/x" }, [] (GroupsController& g) { g.projects = true; });
    auto& grouped = bar();
    grouped.openGroupList();
    // Projects is already selected and choosing the selected group does nothing, so the test goes
    // to A and back to make a real choice of it.
    grouped.popoverItemChosen (grouped.getGroupList(), 1);
    grouped.popoverItemChosen (grouped.getGroupList(), 0);
    ASSERT_EQ (grouped.getPresetList()->folderName, "Projects");

    // Looked up by component ID first and by name as a fallback, so the test depends on only one
    // of the two being set.
    auto* save = dynamic_cast<juce::Button*> (grouped.findChildWithID ("addPresetButton"));
    if (save == nullptr)
        for (auto* child : grouped.getChildren())
            if (child->getName() == "addPresetButton")
                save = dynamic_cast<juce::Button*> (child);
    ASSERT_NE (save, nullptr);

    grouped.buttonClicked (save);
    auto* dialog = grouped.getProjectDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "PresetSaveDialog");
    // A second click while it is up opens no second dialog.
    grouped.buttonClicked (save);
    EXPECT_EQ (grouped.getProjectDialog(), dialog);
    // The same pointer from getProjectDialog would not reveal a stray second dialog, so the
    // controller's children are counted as well.
    int dialogs = 0;
    for (auto* child : controller->getChildren())
        dialogs += dynamic_cast<SxNamingDialog*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (dialogs, 1);

    // Stands in for the user's answer. The bar adds the .jhp ending and, as no such file exists
    // yet, goes straight to the save timer without a question.
    grouped.namingDialogFinished ("Trip", dialog);
    const auto file = presets().getChildFile ("Projects/Trip.jhp");
    EXPECT_EQ (PresetManagerCategory::pendingProjectPath, file.getFullPathName());
    EXPECT_EQ (overlayText(), "Saving Project...");
    EXPECT_TRUE (grouped.isTimerRunning (PresetManagerCategory::saveProjectTimer));
    EXPECT_TRUE (boxes->boxes.empty());

    grouped.timerCallback (PresetManagerCategory::saveProjectTimer);
    EXPECT_EQ (controller->savedProjects, (juce::StringArray { file.getFullPathName() }));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (fileNames (grouped.getPresetList()->getPresetFiles()).contains ("Trip.jhp"));
    EXPECT_EQ (overlayText(), "");

    // The same name again: asked first; Cancel starts nothing, OK saves.
    for (const int answer : { 1, 0 })
    {
        SCOPED_TRACE (answer);
        grouped.namingDialogFinished ("Trip", nullptr);
        // Cancel has to come first in the loop: OK leaves the timer running, and this check would
        // fail in a round after it.
        EXPECT_FALSE (grouped.isTimerRunning (PresetManagerCategory::saveProjectTimer));
        ASSERT_EQ (boxes->boxes.size(), 1u);
        EXPECT_EQ (boxes->boxes.front().options.getTitle(), "Replace Project?");
        EXPECT_EQ (boxes->boxes.front().options.getMessage(),
                   "You already have a project named \"Trip\". Would you like to replace it?");
        EXPECT_EQ (boxes->boxes.front().options.getButtonText (0), "OK");
        EXPECT_EQ (boxes->boxes.front().options.getButtonText (1), "Cancel");
        // The argument is the button's index, 0 for OK and 1 for Cancel. Answering also removes
        // the box, which is why each round finds exactly one.
        boxes->answer (answer);
        EXPECT_EQ (grouped.isTimerRunning (PresetManagerCategory::saveProjectTimer), answer == 0);
    }

    // A name from outside the dialog's alphabet never becomes a path.
    grouped.stopTimer (PresetManagerCategory::saveProjectTimer);
    grouped.namingDialogFinished ("../../escape", nullptr);
    EXPECT_FALSE (grouped.isTimerRunning (PresetManagerCategory::saveProjectTimer));
    EXPECT_TRUE (boxes->boxes.empty());
}

TEST_F (PresetGroupsTest, OutsideTheProjectsGroupTheSaveButtonSavesAPreset)
{
    start ({ "A/x" }, [] (GroupsController& g) { g.projects = true; });
    auto& grouped = bar();
    grouped.openGroupList();
    // Row 0 is Projects, so A is row 1. Leaving Projects is what turns the same button back to
    // saving presets.
    grouped.popoverItemChosen (grouped.getGroupList(), 1);
    ASSERT_EQ (grouped.getPresetList()->folderName, "A/x");
    for (auto* child : grouped.getChildren())
        if (child->getName() == "addPresetButton")
            grouped.buttonClicked (dynamic_cast<juce::Button*> (child));
    EXPECT_EQ (grouped.getProjectDialog(), nullptr);
    // The dialog for a preset is held by the controller, the one for a project by the bar, so the
    // two pointers show which path was taken.
    EXPECT_NE (controller->currentNamingDialog.getComponent(), nullptr);
}

//==============================================================================
TEST (PresetGroupButton, FadesByStateAndKeepsArrowAndTextInTheirAreas)
{
    struct Case
    {
        bool enabled, over, down;
        float alpha;
    };
    // Disabled outranks the mouse state, and pressed outranks hovering: down and over together
    // give 0.5, and a disabled button stays at 0.4 even while both are set.
    const Case cases[] = {
        { true, false, false, 1.0f }, { true, true, false, 0.75f },  { true, false, true, 0.5f },
        { true, true, true, 0.5f },   { false, false, false, 0.4f }, { false, true, true, 0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.alpha));
        EXPECT_FLOAT_EQ (PresetGroupButton::alphaFor (c.enabled, c.over, c.down), c.alpha);

        // An opaque red arrow of 82 x 60 shows as 41 x 30 centred in (0, 0, 41, height).
        PresetGroupButton button ("presetGroupButton");
        button.arrow = juce::Image (juce::Image::ARGB, 82, 60, true);
        button.arrow.clear (button.arrow.getBounds(), juce::Colours::red);
        button.textColour = juce::Colours::white;
        button.setButtonText ("A group name far too long for the button to hold at full width");
        button.setBounds (0, 0, 150, 40);
        button.setEnabled (c.enabled);
        button.setState (c.down ? juce::Button::buttonDown
                                : (c.over ? juce::Button::buttonOver : juce::Button::buttonNormal));

        // The image starts fully transparent, so the alpha read from a pixel comes from the
        // button's painting alone.
        juce::Image image (juce::Image::ARGB, 150, 40, true);
        {
            juce::Graphics g (image);
            // Passing true leaves out the component's own alpha level, so the fading measured here
            // must come from how the button draws.
            button.paintEntireComponent (g, true);
        }

        const auto centre = image.getPixelAt (10, 20);
        EXPECT_NEAR (centre.getFloatAlpha(), c.alpha, 0.01f);
        // The colour read back is not premultiplied, so red stays high even where the alpha is
        // only 0.4.
        EXPECT_GT (centre.getRed(), 200);
        EXPECT_EQ (image.getPixelAt (10, 3).getAlpha(), 0); // above the arrow: (40 - 30) / 2 = 5
        EXPECT_GT (image.getPixelAt (10, 6).getAlpha(), 0);

        // The text lies within (38, 0, width - 42, height) and reaches near its end.
        int textRight = 0;
        // The scan starts at x = 41, just past the arrow area, so the arrow's pixels cannot be
        // taken for text.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 41; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    textRight = juce::jmax (textRight, x);
        // The text area starts at 38 and is 150 - 42 = 108 wide, so it ends at 146. The lower
        // bound of 120 makes sure that the long name really fills the area and that the limit is
        // put to use.
        EXPECT_LT (textRight, 150 - 42 + 38);
        EXPECT_GT (textRight, 120);
    }
}
} // namespace tessaly::test
