#pragma once

#include "presets/PresetManager.h"
#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxPopoverComboBoxCallback.h"

#include <memory>

class PresetGroupButton;
class SxPopoverComboBox;

//==============================================================================
/**
    The preset bar of a product whose presets live in folders: "EffectPresets" holds groups, each group
    holds categories with the preset files. With sub-folders anywhere the bar is grouped (a group button
    and its list, the group's categories in the strip); without, the top folders are the categories.
    An optional "Projects" group lists saved projects, saved and opened through the controller.
    The lists are read from disk again at every buildPanel, so renames on disk never leave stale copies.
    Message thread only.
*/
class PresetManagerCategory : public PresetManager, public SxNamingDialogCallback, public SxPopoverComboBoxCallback
{
public:
    enum ProjectTimerIds
    {
        saveProjectTimer = 1000,
        openProjectTimer = 1001
    };

    static constexpr int projectDelayMs = 100;

    explicit PresetManagerCategory (GenericAppComponent* controller);
    ~PresetManagerCategory() override;

    //==============================================================================
    void setEnabled (bool shouldBeEnabled) override;
    void resized() override;
    void selectStyleByName (const juce::String& name) override;
    void timerCallback (int timerID) override;
    void buttonClicked (juce::Button* button) override;
    juce::String getPresetFolder() override;
    void presetSegmentChosen (int index, PresetSegmentController* controller, juce::Component* button) override;
    juce::StringArray getStyleNames() override;
    void buildPanel() override;
    void selectStyle (int index) override;
    void layoutTabBar() override;
    void loadPreset (const juce::String& path) override;

    void popoverItemChosen (SxPopoverComboBox* popover, int index) override;
    void namingDialogFinished (const juce::String& name, SxNamingDialog* dialog) override;
    /** Shows the group and category of a preset's folder (after a random preset was loaded). */
    virtual void selectGroupForFile (const juce::String& path);
    /** Called by the controller before buildPanel. */
    virtual void setProjectsEnabled (bool enabled);

    //==============================================================================
    /** Lists the groups and categories again; returns the new fingerprint ("|A/x:y:|B/|"). */
    juce::String refreshFolderLists();
    /** The direct sub-folders of folder: hidden ones and links leading out of root left out, in the
        lists' natural, case-blind order; none when folder is not a folder. */
    static juce::StringArray listSubfolders (const juce::File& folder, const juce::File& root);
    /** True when the real location of file (links followed) is root or lies below it. */
    static bool liesInside (const juce::File& file, const juce::File& root);

    /** A remembered (or a preset's) folder as one of the bar's folders; empty when none matches or it
        points outside "EffectPresets". */
    juce::String resolveRememberedFolder (const juce::String& text);
    /** The folder's path below "EffectPresets", empty for that folder itself or one outside it. */
    juce::String relativeFolderPath (const juce::String& folder);
    void rememberFolder (const juce::String& folder);

    void selectGroup (int index, bool remember, const juce::String& folderHint, bool notify);
    void selectCategoryInGroup (int index, bool remember, bool notify);
    void selectFolder (const juce::String& folder, bool notify);
    void openGroupList();
    void layoutGroupRow();
    void rebuildCategorySegments();

    //==============================================================================
    /** The group list's row height below (or above) a button at buttonTop in a window that high;
        a window height of 0 means there is no window. */
    static int groupRowHeight (int windowHeight, int buttonTop, int buttonHeight, int groups) noexcept;
    /** The group list's width for the widest name (14-point plain). */
    static int groupListWidth (int widestName) noexcept;
    /** The group button's width for the widest name (14-point bold); 80 without groups. */
    static int groupButtonWidth (int widestName, bool anyGroups) noexcept;

    /** The project to save or open; one for the process. */
    static juce::String pendingProjectPath;

    bool areProjectsEnabled() const noexcept { return projectsEnabled; }
    const juce::StringArray& getAllGroups() const noexcept { return allGroups; }
    const juce::StringArray& getShownGroups() const noexcept { return shownGroups; }
    const juce::StringArray& getCategoryFolders() const noexcept { return categoryFolders; }
    int getSelectedGroup() const noexcept { return selectedGroup; }
    const juce::String& getFingerprint() const noexcept { return fingerprint; }
    PresetGroupButton* getGroupButton() const noexcept { return groupButton; }
    SxPopoverComboBox* getGroupList() const noexcept { return groupList.get(); }
    juce::Button* getChangeAppButton() const noexcept { return changeAppButton; }
    juce::Component* getScrollerParent() const noexcept { return scrollerParent; }
    SxNamingDialog* getProjectDialog() const noexcept { return projectDialog.getComponent(); }

private:
    void buildGroupedFirstTime();
    void closeGroupList();
    void showListFolder (const juce::String& folder);
    void notifyPreviews();
    juce::File root();
    juce::String listFolderPath();
    juce::PropertiesFile* settings();
    void startProjectSave();

    bool projectsEnabled = false;
    juce::StringArray allGroups, shownGroups, categoryFolders;
    int selectedGroup = -1;
    juce::String fingerprint;
    PresetGroupButton* groupButton = nullptr;
    std::unique_ptr<SxPopoverComboBox> groupList;
    juce::Component::SafePointer<SxNamingDialog> projectDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerCategory)
};
