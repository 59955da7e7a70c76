/*
 * Shows the folders below the presets root as groups and categories, with the preset images of the
 * chosen folder beneath them. Reading the disk fills the folder lists and a fingerprint; choosing
 * a group refills the categories and rebuilds the strip, and choosing a category points the image
 * list at its folder. When no group holds subfolders, the groups themselves serve as categories.
 * The chosen folder can be kept in the settings as a path relative to the root. Projects are saved
 * and opened from one-shot timers that take their file from a shared pending path, so that path is
 * set before a timer starts.
 */
#include "presets/PresetManagerCategory.h"

#include "presets/PresetGroupButton.h"
#include "presets/PresetImageListCategory.h"

#include "app/GenericAppComponent.h"
#include "canvas/SxTool.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxScroller.h"

#include <filesystem>

// Static, so one path serves the save and the open timer of each bar. The last value written
// before a timer fires is the one used.
juce::String PresetManagerCategory::pendingProjectPath;

namespace
{
// The height of the strip row. Several bounds strings in this code spell the same 28 as text,
// among them the top of the image list, so a new value has to go there too.
constexpr int rowOfStrip = 28;

juce::String decimal (int value) { return juce::String (value); }

juce::String nameOf (const juce::String& folder) { return juce::File (folder).getFileName(); }

bool sameFolder (const juce::String& a, const juce::String& b) { return juce::File (a) == juce::File (b); }

// True for the group folder itself and for folders at any depth below it. It compares paths as
// written and does not follow links; liesInside() does that.
bool equalsOrContains (const juce::String& group, const juce::String& folder)
{
    const juce::File g (group), f (folder);
    return g == f || f.isAChildOf (g);
}

int widestName (const juce::StringArray& folders, const juce::Font& font)
{
    int widest = 0;
    for (const auto& folder : folders)
        widest = juce::jmax (widest, font.getStringWidth (nameOf (folder)));
    return widest;
}

// Resolves links and ".." to the real path. The path has to exist: for a missing or unreadable one
// the error code is set and the result is empty, which callers treat as not acceptable.
juce::String canonical (const juce::File& file)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    return error ? juce::String() : juce::String (real.string());
}
} // namespace

PresetManagerCategory::PresetManagerCategory (GenericAppComponent* owner) : PresetManager (owner) {}

PresetManagerCategory::~PresetManagerCategory()
{
    // Both timer callbacks use the controller and the panel, so they are stopped first. The open
    // group list holds this bar as its callback and is closed while the bar is still whole.
    stopTimer (saveProjectTimer);
    stopTimer (openProjectTimer);
    closeGroupList();
    // The segments and the list go with the base; the group button is a child of the inside area.
}

//==============================================================================
juce::File PresetManagerCategory::root() { return juce::File (getEffectPresetsFolder()); }

// Null without a controller. Callers test for that, so selection still works and is merely not
// remembered.
juce::PropertiesFile* PresetManagerCategory::settings()
{
    return controller != nullptr ? controller->getAppSettingsFile() : nullptr;
}

// The folder a new project is written to, and the one tested for the name "Projects". Before the
// category list exists it falls back to the presets root.
juce::String PresetManagerCategory::listFolderPath()
{
    if (auto* list = dynamic_cast<PresetImageListCategory*> (presetList))
        return list->getEffectPresetsFolder ({});
    return getEffectPresetsFolder();
}

// Compares real places, so a link inside the presets that leads elsewhere is refused. A path that
// does not exist is refused as well, because canonical() returns nothing for it.
bool PresetManagerCategory::liesInside (const juce::File& file, const juce::File& top)
{
    const auto real = canonical (file), realTop = canonical (top);
    if (real.isEmpty() || realTop.isEmpty())
        return false;
    // The added slash keeps siblings apart: with the top at /a/presets, /a/presets/Oil passes and
    // /a/presets-old does not. Trimming first avoids a double slash when the top already ends in
    // one.
    return real == realTop || real.startsWith (realTop.trimCharactersAtEnd ("/") + "/");
}

// Direct subfolders only, sorted by file name. Hidden ones, names starting with a dot and links
// leading out of top are left out. A missing folder gives an empty list.
juce::StringArray PresetManagerCategory::listSubfolders (const juce::File& folder, const juce::File& top)
{
    juce::StringArray folders;
    if (! folder.isDirectory())
        return folders;

    for (const auto& entry : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        if (! entry.isHidden() && ! entry.getFileName().startsWithChar ('.') && liesInside (entry, top))
            folders.add (entry.getFullPathName());

    PresetImageList::sortByFileName (folders);
    return folders;
}

// Reads the tree anew and sets allGroups, shownGroups, categoryFolders, selectedGroup and the
// fingerprint together. It touches no component, so the caller has to rebuild the strip and the
// list when the result differs from the former fingerprint.
juce::String PresetManagerCategory::refreshFolderLists()
{
    const auto top = root();
    auto groups = listSubfolders (top, top);

    if (projectsEnabled)
    {
        // Projects is taken out of the sorted groups and put back at the front, so it comes first
        // and appears once.
        const auto projects = top.getChildFile ("Projects");
        for (int i = groups.size(); --i >= 0;)
            if (sameFolder (groups[i], projects.getFullPathName()))
                groups.remove (i);

        // A Projects folder that cannot be made (or that leads out of the presets) is no group.
        if (! projects.isDirectory())
            projects.createDirectory();
        if (projects.isDirectory() && liesInside (projects, top))
            groups.insert (0, projects.getFullPathName());
    }

    // Group names end in a slash and category names in a colon. Group A with x and y and an empty
    // group B give "|A/x:y:|B/|". The leading bar means that even an empty tree gives a non-empty
    // text, which getStyleNames() relies on.
    juce::String print ("|");
    bool anyCategories = false;
    for (const auto& group : groups)
    {
        print << nameOf (group) << "/";
        for (const auto& sub : listSubfolders (juce::File (group), top))
        {
            print << nameOf (sub) << ":";
            anyCategories = true;
        }
        print << "|";
    }

    // Kept in both layouts, so a remembered group name can still be found when the groups are
    // shown as categories.
    allGroups = groups;
    if (anyCategories)
    {
        shownGroups = groups;
        // Brings -1, left by a tree without categories, to 0, and an index past the end of a
        // shortened list to its last group.
        selectedGroup = juce::jlimit (0, shownGroups.size() - 1, selectedGroup);
        categoryFolders = listSubfolders (juce::File (shownGroups[selectedGroup]), top);
    }
    else
    {
        // No group has subfolders, so a group button would lead nowhere. An empty shownGroups is
        // what the other methods test for this flat layout.
        shownGroups.clear();
        selectedGroup = -1;
        categoryFolders = groups;
    }

    fingerprint = print;
    return print;
}

// Turns stored text into an existing folder, or an empty string. It tries a path below the root
// first, then a bare name among the current categories, then among the subfolders of the shown
// groups in order, and last among the groups. With equal names in two groups the current group
// therefore wins.
juce::String PresetManagerCategory::resolveRememberedFolder (const juce::String& remembered)
{
    auto text = remembered.trim();
    if (text.isEmpty())
        return {};

    const auto top = root();
    // Accepts text that begins with the root's own name: with a root named Presets,
    // "Presets/Oil/Soft" becomes "Oil/Soft".
    if (text.startsWith (top.getFileName() + "/"))
        text = text.fromFirstOccurrenceOf ("/", false, false);

    // Outside input: only a folder whose real place is inside the presets counts ("..", links and
    // absolute paths leading elsewhere do not).
    const auto direct = top.getChildFile (text);
    if (direct.isDirectory() && direct != top && liesInside (direct, top))
        return direct.getFullPathName();

    for (const auto& category : categoryFolders)
        if (nameOf (category) == text)
            return category;

    for (const auto& group : shownGroups)
        for (const auto& sub : listSubfolders (juce::File (group), top))
            if (nameOf (sub) == text)
                return sub;

    for (const auto& group : allGroups)
        if (nameOf (group) == text)
            return group;

    return {};
}

// The form used for the settings and for the list's folderName. The root itself and folders
// outside it give an empty string, which the list code here reads as the root.
juce::String PresetManagerCategory::relativeFolderPath (const juce::String& folder)
{
    const auto top = root();
    const juce::File file (folder);
    if (folder.isEmpty() || file == top || ! file.isAChildOf (top))
        return {};
    return file.getRelativePathFrom (top);
}

void PresetManagerCategory::rememberFolder (const juce::String& folder)
{
    if (auto* file = settings())
    {
        SxSettingsKeys::lastPresetFolder.write (*file, relativeFolderPath (folder));
        // Writes the whole settings file, so a key set just before this call, such as the category
        // index, is saved with it.
        file->saveIfNeeded();
    }
}

//==============================================================================
void PresetManagerCategory::showListFolder (const juce::String& folder)
{
    if (presetList == nullptr)
        return;
    presetList->folderName = relativeFolderPath (folder);
    presetList->rebuild();
}

void PresetManagerCategory::notifyPreviews()
{
    if (callback != nullptr)
        callback->refreshPresetPreviews();
}

// Makes a group current, clamping the index, and then picks a category in it. folderHint names the
// wanted category; remember stores the choice and notify asks for new previews. Does nothing in
// the flat layout or before the list exists.
void PresetManagerCategory::selectGroup (int index, bool remember, const juce::String& folderHint, bool notify)
{
    if (shownGroups.isEmpty() || presetList == nullptr)
        return;

    selectedGroup = juce::jlimit (0, shownGroups.size() - 1, index);
    const auto group = shownGroups[selectedGroup];
    // Has to be refilled before rebuildCategorySegments(), which takes its button names from this
    // list.
    categoryFolders = listSubfolders (juce::File (group), root());

    if (groupButton != nullptr)
    {
        const auto name = nameOf (group);
        groupButton->setButtonText (name);
        groupButton->setTooltip ("Preset group: " + name + ". Click to choose another group.");
    }
    rebuildCategorySegments();

    // A group without subfolders has no category to pick, so the list shows the presets lying
    // directly in the group folder.
    if (categoryFolders.isEmpty())
    {
        showListFolder (group);
        if (remember)
            rememberFolder (group);
        if (notify)
            notifyPreviews();
        return;
    }

    // Without a hint the remembered folder is tried. If it belongs to another group no category
    // matches, and the first one is taken.
    auto target = folderHint;
    if (target.isEmpty())
        if (auto* file = settings())
            if (const auto stored = SxSettingsKeys::lastPresetFolder.read (*file); stored.isNotEmpty())
                target = root().getChildFile (stored).getFullPathName();

    int category = 0;
    for (int i = 0; i < categoryFolders.size(); ++i)
        if (target.isNotEmpty() && sameFolder (categoryFolders[i], target))
            category = i;
    selectCategoryInGroup (category, remember, notify);
}

void PresetManagerCategory::selectCategoryInGroup (int index, bool remember, bool notify)
{
    // The index has to fit both the folders and the buttons, since the two could differ between a
    // disk read and a rebuild of the strip.
    if (styleSegments == nullptr || presetList == nullptr ||
        ! juce::isPositiveAndBelow (index, categoryFolders.size()) ||
        ! juce::isPositiveAndBelow (index, styleSegments->getSegmentCount()))
        return;

    styleSegments->setSelectedSegment (index);
    if (styleScroller != nullptr)
    {
        // Aims the middle of the segment at the middle of the view. A segment 80 wide after 300 of
        // others, in a view of 200, gives 40 + 300 - 100 = 240.
        const int target = (int) ((float) styleSegments->getSegmentWidth (index) * 0.5f +
                                  (float) styleSegments->getWidthOfFirstSegments (index)) -
                           styleScroller->getViewWidth() / 2;
        styleScroller->scrollTo ({ target, 0 }, false, true);
    }

    showListFolder (categoryFolders[index]);

    if (remember)
    {
        // Written ahead of rememberFolder(), whose save then covers both keys.
        if (auto* file = settings())
            SxSettingsKeys::lastPresetCategory.write (*file, index);
        rememberFolder (categoryFolders[index]);
    }
    if (notify)
        notifyPreviews();
}

// Selects a folder given by full path and remembers it. Another group goes through selectGroup();
// within the current group the matching category is chosen, and in a group without categories the
// group folder itself is shown.
void PresetManagerCategory::selectFolder (const juce::String& folder, bool notify)
{
    if (presetList == nullptr)
        buildPanel();
    if (presetList == nullptr || folder.isEmpty())
        return;

    int group = -1;
    for (int i = 0; i < shownGroups.size() && group < 0; ++i)
        if (equalsOrContains (shownGroups[i], folder))
            group = i;

    // Changing the group refills the categories, so the search for the folder is left to
    // selectGroup(), which gets it as the hint.
    if (group >= 0 && group != selectedGroup)
    {
        selectGroup (group, true, folder, notify);
        return;
    }

    if (! categoryFolders.isEmpty())
    {
        int index = -1;
        for (int i = 0; i < categoryFolders.size() && index < 0; ++i)
            if (sameFolder (categoryFolders[i], folder))
                index = i;
        // The folder is the group itself or lies deeper than a category: the current selection
        // stays.
        if (index < 0)
            return;

        auto* button = styleSegments != nullptr ? styleSegments->getSegmentButton (index) : nullptr;
        // With notify set this takes the same way as a click, which stores the choice and
        // refreshes the previews. Otherwise the category is selected and stored without a
        // notification.
        if (notify && button != nullptr)
            presetSegmentChosen (index, styleSegments, button);
        else
            selectCategoryInGroup (index, true, notify);
        return;
    }

    if (group >= 0)
    {
        showListFolder (shownGroups[group]);
        rememberFolder (shownGroups[group]);
        if (notify)
            notifyPreviews();
    }
}

// The text is resolved like a remembered folder, so it may be a path below the root or a bare
// folder name. Without a match nothing changes.
void PresetManagerCategory::selectGroupForFile (const juce::String& path)
{
    const auto folder = resolveRememberedFolder (path);
    if (folder.isNotEmpty())
        selectFolder (folder, true);
}

// Loading and the add button follow the flag at once; the group list follows at the next
// refreshFolderLists().
void PresetManagerCategory::setProjectsEnabled (bool shouldBeEnabled) { projectsEnabled = shouldBeEnabled; }

//==============================================================================
juce::StringArray PresetManagerCategory::getStyleNames()
{
    // Empty only until the first disk read, so this loads the folders once and leaves later
    // reading to buildPanel().
    if (fingerprint.isEmpty())
        refreshFolderLists();

    juce::StringArray names;
    for (const auto& folder : categoryFolders)
        names.add (nameOf (folder));
    return names;
}

// Neither stores nor notifies. presetSegmentChosen() does both around this call.
void PresetManagerCategory::selectStyle (int index)
{
    if (presetList == nullptr || styleSegments == nullptr)
        buildPanel();
    selectCategoryInGroup (index, false, false);
}

void PresetManagerCategory::selectStyleByName (const juce::String&) {}

juce::String PresetManagerCategory::getPresetFolder()
{
    auto folder = getEffectPresetsFolder();
    // Nothing is put between the two parts, so the base folder has to end in a slash.
    if (presetList != nullptr && presetList->folderName.isNotEmpty())
        folder << presetList->folderName << "/";
    return folder;
}

// The first call builds the components. Later calls reread the disk and keep the user's place: an
// unchanged tree only refreshes the images, and a changed one is laid out anew around the folder
// shown before. None of this is written to the settings.
void PresetManagerCategory::buildPanel()
{
    if (presetList == nullptr)
    {
        buildGroupedFirstTime();
        return;
    }

    const auto top = root();
    const auto current = presetList->folderName.isEmpty() ? top.getFullPathName()
                                                          : top.getChildFile (presetList->folderName).getFullPathName();
    // Copied first, because refreshFolderLists() overwrites the fingerprint.
    const auto before = fingerprint;

    if (refreshFolderLists() == before)
    {
        presetList->rebuild();
        return;
    }

    if (shownGroups.isEmpty())
    {
        rebuildCategorySegments();
        if (categoryFolders.isEmpty())
        {
            showListFolder (top.getFullPathName());
            return;
        }
        // If the shown folder is gone from disk nothing matches and the first category is taken.
        int index = 0;
        for (int i = 0; i < categoryFolders.size(); ++i)
            if (sameFolder (categoryFolders[i], current))
                index = i;
        selectCategoryInGroup (index, false, false);
        return;
    }

    int group = 0;
    for (int i = 0; i < shownGroups.size(); ++i)
        if (equalsOrContains (shownGroups[i], current))
            group = i;
    selectGroup (group, false, current, false);
}

// Lets the base class build its panel, then replaces or removes the parts that do not suit
// folders. The folders are read first because the layout and the first selection below depend on
// them.
void PresetManagerCategory::buildGroupedFirstTime()
{
    refreshFolderLists();
    PresetManager::buildPanel();
    if (presetList == nullptr || insideArea == nullptr || scrollerParent == nullptr)
        return;

    const bool categories = showsCategoryStrip();
    sx::setBounds (*scrollerParent, categories ? "30, 0, left + parent.width-60, top + 28"
                                               : "60, 0, left + parent.width-60-150, top + 28");

    // The arrows have hover pictures of their own.
    for (auto [arrow, role] : { std::pair<juce::ImageButton*, juce::String> (leftArrow, "presetbar.arrow.left"),
                                std::pair<juce::ImageButton*, juce::String> (rightArrow, "presetbar.arrow.right") })
        if (arrow != nullptr)
            arrow->setImages (false, true, true, getArtwork (role), 1.0f, juce::Colours::transparentBlack,
                              getArtwork (role + ".hover"), 1.0f, juce::Colours::transparentBlack,
                              getArtwork (role + ".pressed"), 1.0f, juce::Colours::transparentBlack);

    // The list reads its folders below EffectPresets.
    {
        // The base list is swapped for one that reads category folders. presetList has to point to
        // the new one before anything below selects a folder.
        delete presetList;
        auto* list = new PresetImageListCategory (juce::String(), false);
        list->setName ("presetImageList");
        list->setComponentID ("presetImageList");
        insideArea->addAndMakeVisible (list);
        list->callback = this;
        list->setOpaque (true);
        sx::setBounds (*list, "0, 28, left + parent.width, top + 128");
        presetList = list;
    }

    groupButton = new PresetGroupButton ("presetGroupButton");
    groupButton->setComponentID ("presetGroupButton");
    groupButton->arrow = getArtwork (categories ? "presetbar.hide.categories" : "presetbar.hide.plain");
    groupButton->textColour = categories ? juce::Colour (230, 230, 230) : juce::Colour (67, 67, 67);
    // Added hidden; layoutGroupRow() shows it when there are groups.
    insideArea->addChildComponent (groupButton);
    groupButton->setAlwaysOnTop (true);
    groupButton->setWantsKeyboardFocus (true);
    groupButton->addListener (this);

    // Neither the title nor the category strip: folders are this bar's categories.
    delete titleLabel;
    titleLabel = nullptr;
    if (categoryScroller != nullptr)
    {
        delete categoryScroller;
        categoryScroller = nullptr;
        // The segments went with their scroller, so their pointer is cleared too.
        categorySegments = nullptr;
    }
    delete categoryScrollerParent;
    categoryScrollerParent = nullptr;

    if (categories)
    {
        auto* change = new SxRoundRectangleButton ("changeAppButton", "Change App",
                                                   "Choose which application you would like to use.", 0, 0xd4c34fffu,
                                                   0x818181ffu, 0x313131ffu, 0x3b3b3bffu);
        addAndMakeVisible (change);
        sx::setBounds (*change, "50, 3, left + 120, top + 22");
        change->addListener (this);
        change->setEnabled (false);
        changeAppButton = change;
    }

    scrollerParent->setVisible (true);
    rebuildCategorySegments();

    // The first selection: the remembered folder, when there is one.
    juce::String target;
    const bool layerBased = controller != nullptr && controller->isLayerBased();
    // In the flat layout the remembered folder is used only by a layer based controller; otherwise
    // the first category opens.
    if (layerBased || ! shownGroups.isEmpty())
        if (auto* file = settings())
            target = resolveRememberedFolder (SxSettingsKeys::lastPresetFolder.read (*file));

    if (! shownGroups.isEmpty())
    {
        int group = 0;
        for (int i = 0; i < shownGroups.size(); ++i)
            if (target.isNotEmpty() && equalsOrContains (shownGroups[i], target))
                group = i;
        selectGroup (group, false, target, false);
    }
    else if (categoryFolders.isEmpty())
        showListFolder (root().getFullPathName());
    else
    {
        int index = 0;
        for (int i = 0; i < categoryFolders.size(); ++i)
            if (target.isNotEmpty() && sameFolder (categoryFolders[i], target))
                index = i;

        // Falls back to the stored index when no folder could be resolved. Index 0 is already the
        // default, so only 1 and above matter, and an index beyond the present folders is ignored.
        if (target.isEmpty() && layerBased)
            if (auto* file = settings())
                if (const int stored = SxSettingsKeys::lastPresetCategory.read (*file);
                    stored >= 1 && stored < categoryFolders.size())
                    index = stored;
        selectCategoryInGroup (index, false, false);
    }

    resized();
}

//==============================================================================
void PresetManagerCategory::rebuildCategorySegments()
{
    if (styleStripHolder == nullptr)
        return;

    const auto names = getStyleNames();
    remakeStyleSegments (names);
    styleSegments->setEnabled (enabled);
    if (! names.isEmpty())
        styleSegments->fitToText = true;
    styleSegments->build();
    styleSegments->setAlwaysOnTop (true);

    // Measured after build(), which lays out the buttons. Without categories the holder shrinks to
    // width 0.
    styleStripHolder->setBounds (0, 0, names.isEmpty() ? 0 : styleSegments->getTotalWidth(), rowOfStrip);
    styleStripHolder->setVisible (true);
    if (styleScroller != nullptr && styleScroller->getViewedComponent() == styleStripHolder)
        styleScroller->setViewPosition (0, 0);

    layoutGroupRow();
    if (listExpanded)
    {
        layoutWrappedStrip();
        layoutList();
    }
}

// Between 80 and 200 pixels. A name 100 wide gives 100 + 46 = 146; 34 gives exactly 80, so there
// is no jump after the minimum, and names over 154 stay at 200.
int PresetManagerCategory::groupButtonWidth (int widest, bool anyGroups) noexcept
{
    if (! anyGroups || widest <= 33)
        return 80;
    return juce::jmin (juce::jmin (widest, 154) + 46, 200);
}

void PresetManagerCategory::layoutGroupRow()
{
    if (scrollerParent == nullptr || styleScroller == nullptr || styleStripHolder == nullptr)
        return;

    const bool groups = ! shownGroups.isEmpty();
    const bool categories = showsCategoryStrip();
    const int width = groupButtonWidth (widestName (shownGroups, juce::Font (14.0f, juce::Font::bold)), groups);

    if (groupButton != nullptr)
    {
        groupButton->setVisible (groups);
        sx::setBounds (*groupButton, "0, 0, left + " + decimal (width) + ", top + 28");
    }

    const int left = groups ? width + 30 : (categories ? 30 : 60);
    // The amount taken off the parent's width, not a right edge. With a button of 146 and no
    // category strip, left is 176 and right 309, so the strip ends 133 before the parent's edge;
    // with a category strip it ends 30 before it.
    const int right = categories ? left + 30 : left + 133;
    sx::setBounds (*scrollerParent, decimal (left) + ", 0, left + parent.width - " + decimal (right) + ", top + " +
                                        decimal (rowOfStrip));
    scrollerParent->setVisible (! categoryFolders.isEmpty());

    if (listExpanded)
    {
        layoutWrappedStrip();
        return;
    }

    if (! categoryFolders.isEmpty())
    {
        centreStrip (styleScroller, styleStripHolder, scrollerParent);
        updateArrows();
    }
}

void PresetManagerCategory::layoutTabBar()
{
    if (! listExpanded)
        layoutOneRowStrip();
    layoutGroupRow();
}

void PresetManagerCategory::resized()
{
    // The base layout runs first, since layoutGroupRow() then replaces the strip's bounds with
    // ones that leave room for the group button.
    PresetManager::resized();
    if (styleStripHolder != nullptr && ! listExpanded)
        layoutGroupRow();
}

void PresetManagerCategory::setEnabled (bool shouldBeEnabled)
{
    PresetManager::setEnabled (shouldBeEnabled);
    if (groupButton != nullptr)
        groupButton->setEnabled (shouldBeEnabled);
}

//==============================================================================
int PresetManagerCategory::groupRowHeight (int windowHeight, int buttonTop, int buttonHeight, int groups) noexcept
{
    if (windowHeight <= 0)
        return 26;
    const int n = juce::jmax (groups, 1);
    const int space = juce::jmax (windowHeight - (buttonTop + buttonHeight), buttonTop) - 48;
    const int per = space / n;
    return per < 25 ? 22 : juce::jmin (per, 29) - 3;
}

// From 110 to 240 pixels: a name 70 wide gives 110, and names over 200 count as 200.
int PresetManagerCategory::groupListWidth (int widest) noexcept
{
    return widest <= 69 ? 110 : juce::jmin (widest, 200) + 40;
}

void PresetManagerCategory::closeGroupList()
{
    // Its call-out leaves the controller's modal state as it goes.
    groupList.reset();
}

void PresetManagerCategory::openGroupList()
{
    if (shownGroups.isEmpty() || groupButton == nullptr || ! enabled)
        return;

    closeGroupList();

    const int n = juce::jmax (shownGroups.size(), 1);
    int windowHeight = 0, top = 0;
    // A button without a parent is its own top level component. The height then stays 0, which
    // gives the default row and no height limit.
    if (auto* window = groupButton->getTopLevelComponent(); window != nullptr && window != groupButton)
    {
        windowHeight = window->getHeight();
        top = window->getLocalPoint (groupButton, juce::Point<int>()).y;
    }
    const int row = groupRowHeight (windowHeight, top, groupButton->getHeight(), n);
    const int width = groupListWidth (widestName (shownGroups, juce::Font (14.0f, juce::Font::plain)));

    // A list taller than the window could not be scrolled to its end: it keeps to the free space.
    int maxHeight = n * (row + 3);
    // 30 groups with rows of 22 want 750; with 514 free the list is 514 high. At least four rows
    // are kept, however small the window.
    if (windowHeight > 0)
        maxHeight =
            juce::jmin (maxHeight, juce::jmax (juce::jmax (windowHeight - (top + groupButton->getHeight()), top) - 48,
                                               4 * (row + 3)));

    groupList = std::make_unique<SxPopoverComboBox> ("presetGroupList", width, maxHeight, true);
    groupList->setRowHeight (row);
    groupList->callback = this;
    for (int i = 0; i < shownGroups.size(); ++i)
        groupList->addItem (nameOf (shownGroups[i]), 14.0f,
                            i == selectedGroup ? juce::Colour (0xff00baca) : juce::Colour (250, 250, 250));
    groupList->showPopover (groupButton);
}

void PresetManagerCategory::popoverItemChosen (SxPopoverComboBox* popover, int index)
{
    // A popover other than the current one is ignored, as is the group already shown. The index is
    // checked against the present groups, which may have changed since the list opened.
    if (popover == nullptr || popover != groupList.get() || ! juce::isPositiveAndBelow (index, shownGroups.size()) ||
        index == selectedGroup)
        return;

    // A group gone from disk since the list was made: nothing, the next build shows the new tree.
    if (! juce::File (shownGroups[index]).isDirectory())
        return;

    selectGroup (index, true, {}, true);
}

//==============================================================================
void PresetManagerCategory::presetSegmentChosen (int index, PresetSegmentController* strip, juce::Component* button)
{
    if (! enabled || strip == nullptr || strip != styleSegments || button == nullptr)
        return;

    if (styleScroller != nullptr)
    {
        const float target =
            (float) button->getWidth() * 0.5f + (float) button->getX() - (float) styleScroller->getViewWidth() * 0.5f;
        styleScroller->scrollTo ({ (int) target, 0 }, false, true);
    }

    if (auto* file = settings())
    {
        SxSettingsKeys::lastPresetCategory.write (*file, index);
        if (juce::isPositiveAndBelow (index, categoryFolders.size()))
            SxSettingsKeys::lastPresetFolder.write (*file, relativeFolderPath (categoryFolders[index]));
        file->saveIfNeeded();
    }

    selectStyle (index);
    notifyPreviews();
}

void PresetManagerCategory::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == groupButton)
    {
        openGroupList();
        return;
    }

    if (button->getName() == "addPresetButton")
    {
        // A save still waiting for its timer owns pendingProjectPath, so no new name is asked for
        // until it has run.
        if (isTimerRunning (saveProjectTimer))
            return;

        if (projectsEnabled && juce::File (listFolderPath()).getFileName() == "Projects")
        {
            // One naming dialog at a time, the controller's or ours.
            if (projectDialog != nullptr || (controller != nullptr && controller->currentNamingDialog != nullptr))
                return;
            projectDialog = new SxNamingDialog ("PresetSaveDialog", this, "Save Project");
            return;
        }

        if (controller != nullptr)
            controller->showSavePresetDialog();
        return;
    }

    PresetManager::buttonClicked (button);
}

void PresetManagerCategory::loadPreset (const juce::String& path)
{
    const juce::File file (path);
    if (! projectsEnabled || file.getParentDirectory().getFileName() != "Projects")
    {
        PresetManager::loadPreset (path);
        return;
    }

    // Set even when the timer is already running, so a second click within the delay opens the
    // later project.
    pendingProjectPath = path;
    if (isTimerRunning (openProjectTimer))
        return;

    // Opened a moment later, so the click returns and the overlay shows first.
    if (controller != nullptr)
        controller->showActivityOverlay ("Loading Project...", true, true);
    startTimer (openProjectTimer, projectDelayMs);
}

// Expects pendingProjectPath to be set. The delay lets the overlay appear before the save starts.
void PresetManagerCategory::startProjectSave()
{
    if (controller != nullptr)
        controller->showActivityOverlay ("Saving Project...", true, true);
    startTimer (saveProjectTimer, projectDelayMs);
}

void PresetManagerCategory::namingDialogFinished (const juce::String& typed, SxNamingDialog*)
{
    // Cleared before any return, because a pointer left set would keep the add button from opening
    // another dialog.
    projectDialog = nullptr;
    if (controller == nullptr)
        return;

    // The dialog allows only its alphabet; a name made of anything else never reaches a path.
    const auto name = typed.retainCharacters (SxNamingDialog::allowedCharacters).trim();
    if (name.isEmpty() || name != typed.trim())
        return;

    const auto file = juce::File (listFolderPath() + name + "." + controller->getProjectExtension());
    pendingProjectPath = file.getFullPathName();

    if (! file.exists())
    {
        startProjectSave();
        return;
    }

    if (auto* canvas = controller->getCanvasComponent())
        canvas->setMouseCursor (juce::MouseCursor::NormalCursor);

    // The answer comes later, when the bar may be gone; the safe pointer is then null and nothing
    // is done. Only answer 0 starts the save.
    controller->messageBoxes->show (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::InfoIcon)
            .withTitle ("Replace Project?")
            .withMessage ("You already have a project named \"" + name + "\". Would you like to replace it?")
            .withButton ("OK")
            .withButton ("Cancel")
            .withAssociatedComponent (this),
        [bar = juce::Component::SafePointer<PresetManagerCategory> (this)] (int answer)
        {
            if (bar == nullptr || bar->controller == nullptr)
                return;
            if (auto* tool = bar->controller->getCurrentTool())
                tool->documentViewChanged();
            if (answer == 0)
                bar->startProjectSave();
        });
}

void PresetManagerCategory::timerCallback (int timerID)
{
    if (timerID != saveProjectTimer && timerID != openProjectTimer)
    {
        PresetManager::timerCallback (timerID);
        return;
    }

    // These timers repeat until stopped, so this makes each a single shot.
    stopTimer (timerID);
    if (controller == nullptr)
        return;

    // The path names a file the list or the dialog put below the presets; nothing else is opened.
    const juce::File project (pendingProjectPath);
    // The parent folder is checked instead of the file, because a project about to be saved may
    // not exist yet and liesInside() refuses missing paths.
    const bool inside = project.isAChildOf (root()) && liesInside (project.getParentDirectory(), root());

    if (timerID == saveProjectTimer)
    {
        if (inside)
            controller->saveProject (project);
        // Rereads the folder so a newly saved project shows in the list. The overlay is taken down
        // even if the path was refused.
        buildPanel();
        controller->hideActivityOverlay();
    }
    else if (inside)
        controller->openProjectAskingToSave (project);
    else
        controller->hideActivityOverlay();
}
