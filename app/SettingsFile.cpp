/*
 * Vets a settings file before JUCE's PropertiesFile parses it, reports failed saves, and keeps a
 * process-wide list of open files. The public constructor first runs prepare, which checks the
 * file and may move it aside, then hands the chosen paths to the private constructor, so the base
 * class is given only a path already judged. The timer, the destructor and saveAllSettingsNow all
 * save through saveIfNeeded and save. One mutex guards the log writer and another the list;
 * neither is held while a log writer or a save runs.
 */
#include "app/SettingsFile.h"

#include "imaging/GenericAppServices.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
//==============================================================================
std::mutex logWriterLock;
std::function<void (const juce::String&)> logWriter;

// The writer is copied under the lock and called after it is released, so a writer may itself call
// setLogWriter without deadlock.
void writeLogLine (const juce::String& line)
{
    std::function<void (const juce::String&)> writer;
    {
        const std::lock_guard<std::mutex> guard (logWriterLock);
        writer = logWriter;
    }

    if (writer)
        writer (line);
    else
        ::syslog (LOG_WARNING, "%s", line.toRawUTF8());
}

//==============================================================================
// Every open settings file, for saveAllSettingsNow.
std::mutex openFilesLock;
std::vector<SettingsFile*> openFiles;

//==============================================================================
/** A DOCTYPE or entity declaration: the framework's XML parser would expand what it declares. */
bool holdsMarkupDeclaration (const juce::String& text)
{
    // Matches anywhere in the text and in any letter case, so ordinary prose that quotes
    // "<!doctype" counts too.
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

/** Why the file cannot be handed to the framework's reader; empty when it can (or is absent). */
juce::String findReadProblem (const juce::File& file)
{
    // A missing file reads as empty; a folder in its place reads nothing and fails to save.
    if (! file.exists() || file.isDirectory())
        return {};

    // Checked before the read, so an oversized file is never loaded into memory. Exactly 67108864
    // bytes still passes.
    if (file.getSize() > SettingsFile::maxFileBytes)
        return "it is larger than " + juce::String (SettingsFile::maxFileBytes) + " bytes";

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return "it cannot be opened (" + in.getStatus().getErrorMessage() + ")";

    const auto document = SxPlistReader::parse (in.readEntireStreamAsString());

    if (document == nullptr)
        return "it is not a well-formed XML document without declarations";

    if (! document->hasTagName ("PROPERTIES"))
        return "its root element is not PROPERTIES";

    // One such value rejects the whole file: save would leave it out of the next write, whereas
    // the file moved aside still has it.
    for (auto* value : document->getChildIterator())
        if (holdsMarkupDeclaration (value->getStringAttribute ("val")))
            return "a value holds a markup declaration";

    return {};
}
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::String& applicationName)
    : SettingsFile (applicationName, prepare (applicationName))
{
}

// An empty fileToOpen is what makes isMemoryOnly true; intendedFile keeps the real path for log
// messages. The object joins the list last, once the base class has been constructed.
SettingsFile::SettingsFile (const juce::String& applicationName, const Opening& opening)
    : juce::PropertiesFile (opening.fileToOpen, makeOptions (applicationName)), setAsideFile (opening.setAside),
      intendedFile (opening.intended)
{
    const std::lock_guard<std::mutex> guard (openFilesLock);
    openFiles.push_back (this);
}

SettingsFile::~SettingsFile()
{
    {
        // Leaves the list before the final save, so a list copied by saveAllSettingsNow from here
        // on cannot contain this object.
        const std::lock_guard<std::mutex> guard (openFilesLock);
        openFiles.erase (std::remove (openFiles.begin(), openFiles.end(), this), openFiles.end());
    }

    // Must run here: once the base destructor starts, only the framework's own save is left,
    // without the withheld values and the logging.
    saveIfNeeded();
    // Nothing is left for the framework's destructor to save (a failure stays unsaved, as logged).
    setNeedsToBeSaved (false);
}

std::unique_ptr<SettingsFile> SettingsFile::openAppSettings()
{
    return std::make_unique<SettingsFile> (getGenericAppServices().getProductName());
}

std::unique_ptr<SettingsFile> SettingsFile::openDefaultLayerSettings()
{
    return std::make_unique<SettingsFile> (getGenericAppServices().getProductName() + "_DefaultLayerSettings");
}

juce::PropertiesFile::Options SettingsFile::makeOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    // The name, suffix and folder options do not choose the path, because the constructor passes
    // the base class an explicit file. getFileFor decides where the file lives.
    options.applicationName = applicationName;
    options.filenameSuffix = "plist";
    options.folderName = getGenericAppServices().getProductName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File SettingsFile::getFileFor (const juce::String& applicationName)
{
    return SxPaths::getSettingsFolder().getChildFile (applicationName + ".plist");
}

// Static because it runs before the base class exists. setAside stays empty unless a move
// succeeded.
SettingsFile::Opening SettingsFile::prepare (const juce::String& applicationName)
{
    Opening opening;
    opening.intended = getFileFor (applicationName);
    opening.fileToOpen = opening.intended;

    const auto problem = findReadProblem (opening.intended);

    if (problem.isEmpty())
        return opening;

    // Moved, not copied: the framework must never parse it, and a rename keeps every byte.
    auto aside = opening.intended.getSiblingFile (opening.intended.getFileName() + ".bak");

    // For "A.plist" the first choice is "A.plist.bak"; if that is taken, a numbered sibling such
    // as "A.plist2.bak" is used, so an earlier backup is not overwritten.
    if (aside.exists())
        aside = aside.getNonexistentSibling (false);

    const auto path = opening.intended.getFullPathName();

    if (opening.intended.moveFileTo (aside))
    {
        opening.setAside = aside;
        writeLogLine ("Settings file \"" + path + "\" was not read because " + problem + "; it was moved to \"" +
                      aside.getFullPathName() + "\" and the defaults apply");
    }
    else
    {
        // With an empty path the base class loads nothing and each save fails, so the rejected
        // file left in place is not overwritten.
        opening.fileToOpen = juce::File();
        writeLogLine ("Settings file \"" + path + "\" was not read because " + problem +
                      " and it could not be moved aside; the settings are kept in memory only");
    }

    return opening;
}

//==============================================================================
bool SettingsFile::saveIfNeeded()
{
    // The lock is re-entrant, so save can take it again. Holding it here keeps the check and the
    // save one step. With nothing to save the result is true.
    const juce::ScopedLock sl (getLock());
    return ! needsToBeSaved() || save();
}

bool SettingsFile::save()
{
    // Held from the removal to the restoring of withheld values, so another thread using the
    // settings never finds them missing.
    const juce::ScopedLock sl (getLock());
    auto& pairs = getAllProperties();

    juce::StringPairArray withheld;

    // Runs from the end because remove shifts the later entries down; going upwards would skip the
    // entry after each removed one.
    for (int i = pairs.size(); --i >= 0;)
    {
        if (holdsMarkupDeclaration (pairs.getAllValues()[i]))
        {
            withheld.set (pairs.getAllKeys()[i], pairs.getAllValues()[i]);
            pairs.remove (i);
        }
    }

    // The qualified name is needed, as a plain save() would call this method again without end.
    const bool saved = juce::PropertiesFile::save();

    // Put back whether or not the write succeeded. Setting them in the array directly bypasses the
    // change notification, so restoring them does not schedule another save.
    for (int i = 0; i < withheld.size(); ++i)
        pairs.set (withheld.getAllKeys()[i], withheld.getAllValues()[i]);

    // The flag limits logging to the first failure of a run: fail, fail, success, fail writes a
    // line for the first and the fourth save.
    if (saved)
    {
        lastSaveFailed = false;
    }
    else if (! lastSaveFailed)
    {
        lastSaveFailed = true;
        writeLogLine ("Settings file \"" + intendedFile.getFullPathName() +
                      "\" was not saved: " + describeSaveFailure());
    }

    return saved;
}

// The framework's callback would call its own saveIfNeeded, which is not virtual; this override
// sends timed saves through the one above.
void SettingsFile::timerCallback() { saveIfNeeded(); }

// Works out the reason afterwards from the state of the disk, from the most specific cause to the
// most general. It asks intendedFile, since getFile() is empty in memory-only mode.
juce::String SettingsFile::describeSaveFailure() const
{
    if (isMemoryOnly())
        return "the settings are kept in memory only";

    if (intendedFile.isDirectory())
        return "a folder has its name";

    const auto folder = intendedFile.getParentDirectory();

    // Comes before the isDirectory test, which would also fail for a file and give the vaguer
    // reason.
    if (folder.existsAsFile())
        return "its folder \"" + folder.getFullPathName() + "\" is a file";

    // The folder creation is repeated here to obtain its error text, as the framework's save
    // returns only a bool.
    if (! folder.isDirectory())
        return "its folder could not be created (" + folder.createDirectory().getErrorMessage() + ")";

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return juce::String::fromUTF8 (std::strerror (errno));

    return "the file could not be written";
}

// A line being logged on another thread may still reach the old writer, because writeLogLine works
// on its own copy.
void SettingsFile::setLogWriter (std::function<void (const juce::String&)> writer)
{
    const std::lock_guard<std::mutex> guard (logWriterLock);
    logWriter = std::move (writer);
}

//==============================================================================
void saveAllSettingsNow()
{
    // Saving from a copy keeps the list unlocked during disk access and logging. Results are not
    // collected; save logs the failures itself.
    std::vector<SettingsFile*> files;
    {
        const std::lock_guard<std::mutex> guard (openFilesLock);
        files = openFiles;
    }

    for (auto* file : files)
        file->saveIfNeeded();
}
