#pragma once

#include "app/installer/PluginInstaller.h"

class MessageBoxPresenter;

//==============================================================================
/** What the installer's steps show: alerts through the controller's presenter and a folder panel. */
struct PluginInstallerUi
{
    struct FolderPanel
    {
        juce::String title, message, prompt;
        juce::File startFolder;
    };

    MessageBoxPresenter* alerts = nullptr;
    /** Opens the folder panel; done gets false on cancel. */
    std::function<void (const FolderPanel& panel, std::function<void (bool ok, const juce::File& folder)> done)>
        chooseFolder;
};

/** The Install / Update report: its alert title and informative text. */
struct PluginInstallReport
{
    juce::String title, text;
};

PluginInstallReport buildPluginInstallReport (const juce::StringArray& installed, const juce::StringArray& failed,
                                              const juce::StringArray& retained, int targetCount);

/** A bookmark of a folder: its canonical path with device and inode, as one text. Empty when the path
    is not a folder. */
juce::String makeFolderBookmark (const juce::File& folder);

/** The folder of a bookmark, or none when the record does not parse or the folder is gone, moved, not
    a folder or another inode (stale). */
std::optional<juce::File> resolveFolderBookmark (const juce::String& record);

/** The user-defaults keys of the chosen folder and of the Affinity folder grants. */
inline constexpr const char* installFolderDefaultsKey = "KorvaPluginInstallFolder";
inline constexpr const char* hostBookmarksDefaultsKey = "KorvaPluginHostBookmarks";

/** The first alert; Install / Update and Choose Folder continue from it. */
void showPluginInstallPrompt (PluginInstallerInfo info, PluginInstallerUi ui);
void installPluginEverywhere (PluginInstallerInfo info, PluginInstallerUi ui);
void installPluginIntoChosenFolder (PluginInstallerInfo info, PluginInstallerUi ui);

/** Copies into an Affinity folder, asking for another folder when access is denied. done gets the
    result, the error and the folder used. */
void authorizeHostFolder (
    PluginInstallerInfo& info, const PluginInstallerUi& ui, const juce::String& detectedFolder,
    std::function<void (bool ok, const InstallerError& error, const juce::String& folderUsed)> done);

/** The privileged install into a system Photoshop folder: the fixed helper through pkexec. */
bool installPhotoshopPluginAsAdministrator (const PluginInstallerInfo& info, const juce::File& sourceBundle,
                                            const juce::String& folder, InstallerError* error);
