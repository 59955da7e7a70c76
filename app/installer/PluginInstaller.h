#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

//==============================================================================
/** An installer failure: the text shown to the user, with the domain and code the checks look at. */
struct InstallerError
{
    enum class Domain
    {
        installer,
        cocoa,
        posix
    };

    Domain domain = Domain::installer;
    int code = 1;
    juce::String description;
    std::shared_ptr<const InstallerError> underlying;

    static InstallerError posix (int errorNumber, const juce::String& path);
};

/** True when the error or one beneath it denies access (Cocoa 513/257, POSIX EACCES/EPERM). */
bool isPermissionError (const InstallerError& error);

/** Relative path inside the bundle ("Contents/Info.plist") to the lowercase SHA-256 of the file. */
using PluginManifest = std::map<juce::String, juce::String>;

/** The manifest of the bundle this build installs, hashed when the program was built. */
const PluginManifest& bundledPluginManifest();

/** The lowercase hex SHA-256 of a regular file read without following a link; empty when unreadable. */
juce::String sha256OfFile (const juce::String& path);

/** True when the folder holds exactly the manifest's files, each a regular file with its hash. */
bool folderMatchesManifest (const juce::String& folder, const PluginManifest& manifest);

//==============================================================================
struct PluginInstallerInfo
{
    juce::String productName { "Tessaly Pro" };
    juce::String pluginFileName { "TessalyProPlugin.plugin" };
    juce::String expectedIdentifier;
    juce::String expectedName { "TessalyProPlugin" };
    std::optional<juce::String> retainedBackupPath;

    /** The program's own install tree: no copy may land inside it. */
    juce::File installTree;
    /** The bundle to install and the hashes its copy must match. */
    juce::File bundledPlugin;
    PluginManifest manifest;

    /** The user's home (the Affinity candidates lie below it) and the configured Photoshop folder. */
    juce::String homeFolder;
    juce::String photoshopFolder;
    /** The privileged helper that pkexec runs for a Photoshop folder outside the home folder. */
    juce::String helperPath;
    /** Starts a program with an argument vector and waits; its exit status (-1 when it could not
        start) and its standard error. A test records the call here. */
    std::function<int (const std::vector<std::string>& argv, std::string& errorText)> spawn;

    /** Test seams: the rename (0 or an errno value) and the removal of a folder tree. */
    std::function<int (const juce::String& from, const juce::String& to, unsigned int flags)> renameItem;
    std::function<bool (const juce::File& folder)> removeTree;

    /** The info of this build: names, identifier, install tree and manifest. */
    static PluginInstallerInfo forThisProgram();
};

struct InstallTarget
{
    juce::String name;
    juce::String folder;
};

/** Stores an installer error (code 1) when out is given; always false. */
bool makeInstallerError (InstallerError* out, const juce::String& description);

/** The path with links resolved for its longest existing prefix, the missing rest appended unchanged. */
juce::String resolvePathThroughLinks (const juce::String& path);

/** True when nothing lies at the path or the item there is this plug-in. */
bool checkInstalledPluginIdentity (const PluginInstallerInfo& info, const juce::String& itemPath,
                                   InstallerError* error);

/** Copies the bundle into the folder through a verified staging copy, keeping the old copy until the
    new one is in place; true when the plug-in now lies there. */
bool copyPluginIntoFolder (PluginInstallerInfo& info, const juce::File& sourceBundle, const juce::String& destination,
                           InstallerError* error);

/** The Affinity installations under the home folder whose host folder exists, in table order. */
std::vector<InstallTarget> findAffinityPluginFolders (const juce::String& homeFolder);

/** The next sibling element that is not text (the plist reader keeps white space between elements). */
juce::XmlElement* nextTagAfter (const juce::XmlElement* element);

/** The text shown when the bundle is missing or does not match its manifest. */
inline constexpr const char* pluginMissingOrInvalidText =
    "The included plugin is missing or invalid. Reinstall the complete application.";
