/*
 * Runs the plug-in installation as the user sees it: a prompt, then either an update of the
 * detected hosts or a copy into one chosen folder, then a report. Panels and alerts answer through
 * callbacks, so state that must outlast a function is copied into them or held by a shared
 * pointer. An Install / Update run handles its targets one after another, the Photoshop folder
 * first, with an administrator attempt if access is denied outside the home folder. Affinity
 * folders follow, and a denial there asks the user to select the folder. Folders that worked are
 * remembered in the user defaults as device, inode and path.
 */
#include "app/installer/PluginInstallerFlow.h"

#include "app/MessageBoxPresenter.h"
#include "app/installer/PluginInstallTargets.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxUserDefaults.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The exit status pkexec uses when the user closes the password dialog. Other failures take the
// general message path.
constexpr int pkexecDismissed = 126;

juce::String joinPath (const juce::String& folder, const juce::String& name)
{
    return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
}

// Returns at once; answered runs later with 1000 plus the button's index, so the first button
// gives 1000 and the second 1001. Without a presenter nothing is shown and answered is never
// called.
void alert (const PluginInstallerUi& ui, const juce::String& title, const juce::String& text,
            juce::StringArray buttons = { "OK" }, std::function<void (int)> answered = {})
{
    if (ui.alerts == nullptr)
        return;
    auto options =
        juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::NoIcon).withTitle (title).withMessage (text);
    for (const auto& b : buttons)
        options = options.withButton (b);
    ui.alerts->show (options,
                     [answered] (int index)
                     {
                         if (answered)
                             answered (1000 + index);
                     });
}

/** The bundle the program carries, when it is there with the expected identity. */
bool sourceIsValid (const PluginInstallerInfo& info)
{
    // A cheap check before anything is offered to the user. File hashes are not compared here;
    // copyPluginIntoFolder does that on the staging copy.
    if (! info.bundledPlugin.isDirectory() || info.bundledPlugin.isSymbolicLink())
        return false;
    InstallerError ignored;
    struct stat st
    {
    };
    return ::lstat (info.bundledPlugin.getChildFile ("Contents/Info.plist").getFullPathName().toRawUTF8(), &st) == 0 &&
           checkInstalledPluginIdentity (info, info.bundledPlugin.getFullPathName(), &ignored);
}

bool reportMissingSource (const PluginInstallerInfo& info, const PluginInstallerUi& ui)
{
    // True means the problem has been shown and the caller must stop.
    if (sourceIsValid (info))
        return false;
    alert (ui, "Plugin installation failed", pluginMissingOrInvalidText);
    return true;
}

/** Runs a program by path with an argument vector (never a shell) and collects its standard error. */
int spawnAndWait (const std::vector<std::string>& argv, std::string& errorText)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the started program. The copy that dup2 makes as its
    // standard error does not inherit the flag and stays open.
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDERR_FILENO);
    // The pointers refer to the strings in argv, which must stay unchanged until posix_spawn
    // returns. The list has to end with a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawn (&pid, argv.front().c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeFds[1]);
    // The parent's write end is closed by now, as otherwise the read would never see the end of
    // the stream. Reading comes before waitpid because a child blocked on a full pipe would never
    // exit. Once 65536 bytes are held, further output is read but dropped.
    char buffer[4096];
    ssize_t got;
    while ((got = ::read (pipeFds[0], buffer, sizeof (buffer))) > 0)
        if (errorText.size() < 65536)
            errorText.append (buffer, (size_t) got);
    ::close (pipeFds[0]);
    // Without a started child there is no process to wait for.
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A program ended by a signal has no exit status and is reported as -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool isInsideHome (const PluginInstallerInfo& info, const juce::String& folder)
{
    // Links are resolved on both sides before comparing. The added slash keeps "/home/ann" from
    // matching "/home/anna/x"; the home folder itself does not count as inside. With no home
    // folder set, the answer is false.
    const auto home = resolvePathThroughLinks (info.homeFolder);
    return info.homeFolder.isNotEmpty() && resolvePathThroughLinks (folder).startsWith (joinPath (home, ""));
}

// The result is always a plist element with a dict child, freshly made when the stored text is
// missing or malformed. The two functions below rely on this and use dict without a null check.
std::unique_ptr<juce::XmlElement> readHostBookmarks()
{
    auto root = SxPlistReader::parse (SxUserDefaults::getString (hostBookmarksDefaultsKey));
    if (root != nullptr && root->hasTagName ("plist") && root->getChildByName ("dict") != nullptr)
        return root;
    auto fresh = std::make_unique<juce::XmlElement> ("plist");
    fresh->setAttribute ("version", "1.0");
    fresh->createNewChildElement ("dict");
    return fresh;
}

juce::String hostBookmarkFor (const juce::XmlElement& plist, const juce::String& key)
{
    const auto* dict = plist.getChildByName ("dict");
    for (auto* child = dict->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->hasTagName ("key") && child->getAllSubText() == key)
            if (auto* value = nextTagAfter (child); value != nullptr && value->hasTagName ("string"))
                return value->getAllSubText();
    return {};
}

// Replaces one entry by reading the whole plist, changing it and writing all of it back. The new
// pair is appended at the end, so entries do not keep their order.
void storeHostBookmark (const juce::String& key, const juce::String& record)
{
    auto plist = readHostBookmarks();
    auto* dict = plist->getChildByName ("dict");
    for (auto* child = dict->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->hasTagName ("key") && child->getAllSubText() == key)
        {
            // The value is found through its key's sibling link, so it must be fetched before the
            // key is deleted. The loop then has to stop, because child no longer exists.
            auto* value = nextTagAfter (child);
            dict->removeChildElement (child, true);
            if (value != nullptr)
                dict->removeChildElement (value, true);
            break;
        }
    }
    dict->createNewChildElement ("key")->addTextElement (key);
    dict->createNewChildElement ("string")->addTextElement (record);
    SxUserDefaults::setString (hostBookmarksDefaultsKey,
                               plist->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()));
}

/** The state of one Install / Update run, carried from target to target. */
struct EverywhereRun
{
    // One info serves every target, so its retainedBackupPath belongs to the latest copy attempt.
    PluginInstallerInfo info;
    PluginInstallerUi ui;
    std::vector<InstallTarget> targets;
    // Index of the next target to start; it moves on before the work begins, so a callback that
    // resumes the run does not repeat a target.
    size_t next = 0;
    juce::StringArray installed, failed, retained;

    // Must run after each target and before the next copy, which clears retainedBackupPath. A
    // target can appear both as installed and as retained when only the deletion of its old copy
    // failed.
    void record (const InstallTarget& target, bool ok, const InstallerError& error, const juce::String& folderUsed)
    {
        if (ok)
            installed.add (target.name + "\n" + folderUsed);
        else
            failed.add (target.name + ": " +
                        (error.description.isNotEmpty() ? error.description : juce::String ("Installation failed.")));
        if (info.retainedBackupPath.has_value())
            retained.add (*info.retainedBackupPath);
    }
};

// Works through the targets until one is handed to authorizeHostFolder, then returns; that call's
// callback records the outcome and enters here again. With three targets, the first is finished
// inside the loop, the second and third each through a callback, and the last entry finds no
// target left and shows the report. The shared pointer in the callback keeps the run alive while a
// panel is open.
void continueEverywhere (std::shared_ptr<EverywhereRun> run)
{
    while (run->next < run->targets.size())
    {
        const auto target = run->targets[run->next++];
        // next has already moved on, so 1 means the first entry, which installPluginEverywhere
        // reserves for Photoshop.
        if (run->next == 1)
        {
            InstallerError error;
            bool ok = copyPluginIntoFolder (run->info, run->info.bundledPlugin, target.folder, &error);
            // Only a system folder is worth the privileged attempt; a per-user one never asks.
            if (! ok && isPermissionError (error) && ! isInsideHome (run->info, target.folder))
            {
                // Clears the denial from the first attempt, so that the report gives the outcome
                // of the administrator attempt.
                error = {};
                ok = installPhotoshopPluginAsAdministrator (run->info, run->info.bundledPlugin, target.folder, &error);
            }
            run->record (target, ok, error, target.folder);
            continue;
        }
        authorizeHostFolder (run->info, run->ui, target.folder,
                             [run, target] (bool ok, const InstallerError& error, const juce::String& folderUsed)
                             {
                                 run->record (target, ok, error, folderUsed);
                                 continueEverywhere (run);
                             });
        // The callback carries the run on, possibly before authorizeHostFolder has returned.
        // Continuing the loop here as well would start targets twice.
        return;
    }
    const auto report =
        buildPluginInstallReport (run->installed, run->failed, run->retained, (int) run->targets.size());
    alert (run->ui, report.title, report.text);
}
} // namespace

//==============================================================================
PluginInstallReport buildPluginInstallReport (const juce::StringArray& installed, const juce::StringArray& failed,
                                              const juce::StringArray& retained, int targetCount)
{
    // targetCount includes the Photoshop entry, which is always present: 1 therefore means that no
    // Affinity folder was detected, and more than 1 that at least one was. The sections are
    // independent, so a mixed run lists both its successes and its failures.
    juce::String text;
    if (! installed.isEmpty())
        text << installed.joinIntoString ("\n\n") << "\n\nRestart these hosts before using the plugin.";
    if (! installed.isEmpty() && targetCount > 1)
        text << juce::String::fromUTF8 ((
            "\n\nIn Affinity\xe2\x80\x99s Settings > Photoshop Plugins, enable \xe2\x80\x98"
            "Allow Unknown plugins to be used\xe2\x80\x99 if the filter is listed as Unknown, then restart Affinity."));
    if (targetCount == 1)
        text << "\n\nNo initialized Affinity V3 or Affinity Photo 1/2 installation was found. Open Affinity once, then "
                "run "
                "Install / Update again, or choose a custom folder.";
    if (! failed.isEmpty())
        text << "\n\nCould not install:\n"
             << failed.joinIntoString ("\n\n")
             << juce::String::fromUTF8 (
                    ("\n\nFor Affinity, use Choose Folder and select its default Plugins folder, or a custom "
                     "folder added in Affinity\xe2\x80\x99s Photoshop Plugins settings."));
    if (! retained.isEmpty())
        text << "\n\nOlder copies could not be deleted and were kept in hidden backup folders:\n"
             << retained.joinIntoString ("\n");
    return { failed.isEmpty() ? "Plugin installed" : "Plugin installation results", text };
}

// Builds a record such as "2049:77:/home/u/Plugins" from device, inode and path. Links are
// resolved first, so the record names the real folder; anything that is not a folder gives an
// empty string, which callers do not store.
juce::String makeFolderBookmark (const juce::File& folder)
{
    const auto path = resolvePathThroughLinks (folder.getFullPathName());
    struct stat st
    {
    };
    if (::lstat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode))
        return {};
    return juce::String ((juce::uint64) st.st_dev) + ":" + juce::String ((juce::uint64) st.st_ino) + ":" + path;
}

std::optional<juce::File> resolveFolderBookmark (const juce::String& record)
{
    // Only the first two colons separate fields, so the path may contain more. In
    // "2049:77:/home/u/a:b" they stand at 4 and 7, which gives "2049", "77" and "/home/u/a:b".
    const int first = record.indexOfChar (':');
    const int second = first < 0 ? -1 : record.indexOfChar (first + 1, ':');
    if (second < 0)
        return std::nullopt;
    const auto device = record.substring (0, first), inode = record.substring (first + 1, second);
    const auto path = record.substring (second + 1);
    if (! device.containsOnly ("0123456789") || ! inode.containsOnly ("0123456789") || device.isEmpty() ||
        inode.isEmpty() || ! path.startsWithChar ('/'))
        return std::nullopt;
    struct stat st
    {
    };
    // The path must still lead to the same folder. One deleted and made again under the same name
    // normally has another inode and is refused, as is a link put in its place.
    if (::lstat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode) ||
        (juce::uint64) st.st_dev != (juce::uint64) device.getLargeIntValue() ||
        (juce::uint64) st.st_ino != (juce::uint64) inode.getLargeIntValue())
        return std::nullopt;
    return juce::File (path);
}

void showPluginInstallPrompt (PluginInstallerInfo info, PluginInstallerUi ui)
{
    if (reportMissingSource (info, ui))
        return;
    alert (ui, info.productName + " Photoshop/Affinity Plugin",
           juce::String::fromUTF8 (
               "Install / Update copies the included plugin into Photoshop\xe2\x80\x99s shared CC folder and detected "
               "Affinity plugin folders. The system may request an administrator password for Photoshop. "
               "Restart the hosts after installation. Choose Folder supports other versions and custom "
               "locations. Run Install / Update again after updating this app."),
           { juce::String ("Install / Update"), juce::String::fromUTF8 ("Choose Folder\xe2\x80\xa6"),
             juce::String ("Done") },
           [info, ui] (int answer)
           {
               // The third button, Done, answers 1002 and needs no action. info and ui are
               // captured as copies because the answer arrives after this function has returned.
               if (answer == 1000)
                   installPluginEverywhere (info, ui);
               else if (answer == 1001)
                   installPluginIntoChosenFolder (info, ui);
           });
}

void installPluginEverywhere (PluginInstallerInfo info, PluginInstallerUi ui)
{
    if (reportMissingSource (info, ui))
        return;
    // The run is shared because callbacks may need it long after this function has returned.
    auto run = std::make_shared<EverywhereRun>();
    run->info = std::move (info);
    run->ui = std::move (ui);
    const auto cc = run->info.photoshopFolder;
    const auto maker = joinPath (cc, PluginInstallTargets::makerSubfolderName);
    // If the plug-in already lies in the maker's subfolder, that copy is updated; installing into
    // the folder above would leave the host with two copies.
    const bool inMaker = juce::File (joinPath (maker, run->info.pluginFileName)).exists();
    // Photoshop must stay the first entry, since continueEverywhere recognises it by position.
    run->targets.push_back ({ PluginInstallTargets::photoshopTargetName, inMaker ? maker : cc });
    for (auto& t : findAffinityPluginFolders (run->info.homeFolder))
        run->targets.push_back (t);
    continueEverywhere (run);
}

void installPluginIntoChosenFolder (PluginInstallerInfo info, PluginInstallerUi ui)
{
    if (reportMissingSource (info, ui) || ! ui.chooseFolder)
        return;
    PluginInstallerUi::FolderPanel panel;
    panel.title = "Install " + info.productName + " Plugin";
    panel.message = juce::String::fromUTF8 (
        "Choose Photoshop\xe2\x80\x99s Plug-ins folder, or a folder you will add in Affinity\xe2\x80\x99s "
        "Photoshop Plugins settings. Restart the host after installing.");
    panel.prompt = "Install Here";
    // The panel opens at the last folder that worked if it is still the same folder, else at the
    // first detected Affinity plug-in folder. With neither, startFolder keeps its default.
    if (auto stored = resolveFolderBookmark (SxUserDefaults::getString (installFolderDefaultsKey)))
        panel.startFolder = *stored;
    else if (auto detected = findAffinityPluginFolders (info.homeFolder); ! detected.empty())
        panel.startFolder = juce::File (detected.front().folder);

    // The panel's callback and the later update question must work on the same info, because the
    // copy writes retainedBackupPath into it and the success message reads it.
    auto shared = std::make_shared<PluginInstallerInfo> (std::move (info));
    ui.chooseFolder (
        panel,
        [shared, ui] (bool ok, const juce::File& chosen)
        {
            if (! ok)
                return;
            auto& info = *shared;
            const auto folder = chosen.getFullPathName();
            const auto target = joinPath (folder, info.pluginFileName);
            // exists follows links, so a dangling link needs its own test. The identity check
            // below refuses links in either case.
            const bool existed = juce::File (target).exists() || juce::File (target).isSymbolicLink();
            InstallerError error;
            // Runs at once for a new install or later from the update question, so it owns copies
            // of what it needs instead of referring to locals.
            const auto copy = [shared, ui, folder, target]
            {
                InstallerError copyError;
                if (copyPluginIntoFolder (*shared, shared->bundledPlugin, folder, &copyError))
                {
                    // The folder is remembered only after a successful copy, so a failed choice
                    // does not become the next starting point.
                    if (const auto record = makeFolderBookmark (juce::File (folder)); record.isNotEmpty())
                        SxUserDefaults::setString (installFolderDefaultsKey, record);
                    juce::String text;
                    text << target
                         << juce::String::fromUTF8 (
                                ("\n\nRestart Photoshop. In Affinity, add this folder under Settings (or "
                                 "Preferences) > Photoshop Plugins, enable \xe2\x80\x98"
                                 "Allow Unknown plugins to be used\xe2\x80\x99 if the filter is listed as "
                                 "Unknown, authorize supporting folders if requested, then restart Affinity. "
                                 "Choose the filter under the KorvaLab filter menu."));
                    if (shared->retainedBackupPath.has_value())
                        text << "\n\nThe older copy was retained at " << *shared->retainedBackupPath << ".";
                    alert (ui, "Plugin installed", text);
                }
                else if (copyError.description.isNotEmpty())
                    alert (ui, "Plugin installation failed", copyError.description);
            };
            // A linked folder could lead the copy anywhere the link points later.
            if (chosen.isSymbolicLink())
            {
                alert (ui, "Plugin installation failed", "Choose a folder, not an alias: " + folder + ".");
                return;
            }
            // Checked before the question, so that the user is not asked to replace an item that
            // is not this plug-in. The copy repeats the check, as time may pass before the answer.
            if (! checkInstalledPluginIdentity (info, target, &error))
            {
                alert (ui, "Plugin installation failed", error.description);
                return;
            }
            if (! existed)
            {
                copy();
                return;
            }
            alert (ui, "Update " + info.productName + " Plugin?",
                   "Replace the copy in " + folder + ", then restart Photoshop or Affinity.", { "Update", "Cancel" },
                   [copy] (int answer)
                   {
                       if (answer == 1000)
                           copy();
                   });
        });
}

// Tries the copy directly and opens the folder panel only when access was denied. info is held by
// reference while the panel is open, so it must outlive the answer; in an Install / Update run,
// done holds the shared run that owns it.
void authorizeHostFolder (
    PluginInstallerInfo& info, const PluginInstallerUi& ui, const juce::String& detectedFolder,
    std::function<void (bool ok, const InstallerError& error, const juce::String& folderUsed)> done)
{
    auto folder = detectedFolder;
    // Records are keyed by the detected folder, so a different folder the user once selected is
    // used again here. A record that no longer resolves is ignored and the detected folder is
    // tried.
    const auto stored = hostBookmarkFor (*readHostBookmarks(), detectedFolder);
    if (auto resolved = stored.isNotEmpty() ? resolveFolderBookmark (stored) : std::nullopt)
        folder = resolved->getFullPathName();

    InstallerError error;
    if (copyPluginIntoFolder (info, info.bundledPlugin, folder, &error))
        return done (true, error, folder);
    // Choosing a folder can only help against denied access. Other errors, or a missing chooser,
    // go straight to done.
    if (! isPermissionError (error) || ! ui.chooseFolder)
        return done (false, error, folder);

    PluginInstallerUi::FolderPanel panel;
    panel.title = juce::String::fromUTF8 ("Allow Access to Affinity\xe2\x80\x99s Plugin Folder");
    panel.message = juce::String::fromUTF8 (("Affinity\xe2\x80\x99s plugin folder was detected at ")) + detectedFolder +
                    ". Select this folder to allow " + info.productName +
                    " to install its plugin. No administrator access is requested.";
    panel.prompt = "Install Here";
    panel.startFolder = juce::File (detectedFolder);
    ui.chooseFolder (panel,
                     [&info, detectedFolder, done] (bool ok, const juce::File& chosen)
                     {
                         if (! ok)
                         {
                             // Neither the domain nor the code of this error matches
                             // isPermissionError, so a cancelled panel is not taken for denied
                             // access.
                             InstallerError cancelled {
                                 InstallerError::Domain::cocoa, 3072,
                                 "Folder access was cancelled; this Affinity plugin was not updated.", nullptr
                             };
                             return done (false, cancelled, detectedFolder);
                         }
                         InstallerError copyError;
                         const auto used = chosen.getFullPathName();
                         // The selected folder gets one attempt; a second failure is reported
                         // without asking again.
                         const bool copied = copyPluginIntoFolder (info, info.bundledPlugin, used, &copyError);
                         if (copied)
                             if (const auto record = makeFolderBookmark (chosen); record.isNotEmpty())
                                 storeHostBookmark (detectedFolder, record);
                         // On failure the detected folder is reported, since nothing was installed
                         // in the chosen one.
                         done (copied, copyError, copied ? used : detectedFolder);
                     });
}

// Hands the copy to the helper through pkexec and turns its exit status into a result. info is
// const here, so this route never sets retainedBackupPath.
bool installPhotoshopPluginAsAdministrator (const PluginInstallerInfo& info, const juce::File& sourceBundle,
                                            const juce::String& folder, InstallerError* error)
{
    const auto cc = info.photoshopFolder;
    // The comparison is on the exact text, so the folder must be spelled as
    // installPluginEverywhere builds it. Any other destination is refused before a password is
    // requested.
    if (folder != cc && folder != joinPath (cc, PluginInstallTargets::makerSubfolderName))
        return makeInstallerError (error, "Unsupported Photoshop installation folder.");
    // The arguments carry no option names, so their order is the contract with the helper and must
    // change on both sides together. No shell reads them, so spaces in paths need no quoting.
    const std::vector<std::string> argv { "/usr/bin/pkexec",
                                          info.helperPath.toStdString(),
                                          sourceBundle.getFullPathName().toStdString(),
                                          folder.toStdString(),
                                          info.expectedIdentifier.toStdString(),
                                          info.expectedName.toStdString(),
                                          info.pluginFileName.toStdString() };
    std::string errorText;
    const int status = info.spawn ? info.spawn (argv, errorText) : spawnAndWait (argv, errorText);
    if (status == 0)
        return true;
    if (status == pkexecDismissed)
        return makeInstallerError (
            error, "Photoshop installation was cancelled. Other successful installations are listed separately.");
    // What the program wrote to standard error becomes the user's message. If it wrote nothing, or
    // could not be started, the general text takes its place.
    const auto message = juce::String (errorText).trim();
    return makeInstallerError (
        error, message.isNotEmpty() ? message : juce::String ("The system could not install the Photoshop plugin."));
}
