#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

//==============================================================================
/**
    One of the program's settings files: the framework's properties file with an explicit file
    "<application name>.plist" in the settings folder (SxPaths::getSettingsFolder), stored as the
    framework's XML, keys case-sensitive, saved by the framework 3000 ms after the last change.
    The keys are declared in imaging/SxSettingsKeys.h.

    Around the framework's object:
      - A file that is not a well-formed properties document (not XML, another root element, a
        DOCTYPE or entity declaration, larger than maxFileBytes) never reaches the framework's
        parser: it is moved aside to "<file name>.bak" (a numbered name when that exists) and the
        settings read as their defaults, so the user's other keys survive beside the new file.
        When it cannot be moved the object keeps its values in memory only.
      - A save that fails leaves the previous file as it was (the framework writes a temporary
        file and renames it), writes one line naming the file and the error to the system log,
        and is tried again at the next save. Further failures stay quiet until a save succeeds.
      - Values whose text holds a markup declaration stay in memory but are not written: the
        framework's writer would parse them as XML.

    Message thread only, like the framework's own timer.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Files larger than this are not read. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** Opens "<applicationName>.plist" in the settings folder. */
    explicit SettingsFile (const juce::String& applicationName);

    /** Saves pending changes first, so the framework's own save on destruction has nothing to do. */
    ~SettingsFile() override;

    /** AppSettingsFile: named after the product. */
    static std::unique_ptr<SettingsFile> openAppSettings();

    /** DefaultLayerSettingsFile: the product name followed by "_DefaultLayerSettings". */
    static std::unique_ptr<SettingsFile> openDefaultLayerSettings();

    /** The framework's options of every settings file. */
    static juce::PropertiesFile::Options makeOptions (const juce::String& applicationName);

    /** Where "<applicationName>.plist" lives. */
    static juce::File getFileFor (const juce::String& applicationName);

    //==============================================================================
    /** The framework's saveIfNeeded and save with the failure handling above; the framework's
        versions are hidden so every caller of these objects gets it. False when not written. */
    bool saveIfNeeded();
    bool save();

    /** Where a file that could not be read was moved at opening, or none. */
    juce::File getSetAsideFile() const { return setAsideFile; }

    /** True when the settings could not be tied to their file and live in memory only. */
    bool isMemoryOnly() const { return getFile() == juce::File(); }

    //==============================================================================
    /** Where the lines for the system log go; syslog(3) unless replaced (tests listen here). An
        empty function restores syslog. */
    static void setLogWriter (std::function<void (const juce::String&)> writer);

private:
    struct Opening
    {
        juce::File fileToOpen, setAside, intended;
    };

    SettingsFile (const juce::String& applicationName, const Opening& opening);
    static Opening prepare (const juce::String& applicationName);

    void timerCallback() override;
    juce::String describeSaveFailure() const;

    juce::File setAsideFile, intendedFile;
    bool lastSaveFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

/** Saves every open settings file that has unsaved changes, at once: the process end calls it
    before the process ends without running destructors. */
void saveAllSettingsNow();
