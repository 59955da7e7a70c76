#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class FindKorvaLabAppsThread;
class SxKorvaAppsFinder;

//==============================================================================
/**
    What a caller that lists the maker's applications gives the finder. The icon thread fills the
    lists without a lock: read them only after the thread has ended (isFinished).
*/
class SxKorvaAppsFinderDelegate
{
public:
    virtual ~SxKorvaAppsFinderDelegate();

    /** Every listed application's desktop file, in the finder's order. */
    juce::Array<juce::File> applicationFiles;
    /** The icon thread, set when it starts; the delegate owns it. */
    std::unique_ptr<FindKorvaLabAppsThread> iconThread;
    /** The paths whose icon was looked up, index-aligned with the icons. */
    juce::StringArray knownPaths;
    /** One per known path: the icon, or a null image when none could be made. */
    juce::Array<juce::Image> icons;
    SxKorvaAppsFinder* finder = nullptr;

    /** True once the icon thread has run to its end (none started counts as not finished). */
    bool isFinished() const;
};

//==============================================================================
/**
    Finds the photos application and the maker's other installed applications among the desktop
    entries (the desktop-file ID stands for the bundle identifier): pass one takes the default
    application for "image/jpeg", pass two every entry whose ID contains "korvalab" in any case;
    both skip the program's own entry and names already listed. Then it starts the icon thread.

    Message thread. Desktop entries are read as data: nothing is ever started from them.
*/
class SxKorvaAppsFinder
{
public:
    /** ownDesktopID: this program's desktop-file ID (with or without ".desktop"). */
    explicit SxKorvaAppsFinder (const juce::String& ownDesktopID);
    ~SxKorvaAppsFinder();

    /** Stores the delegate, empties both lists and runs both passes, then starts the icon thread. */
    void findApplications (SxKorvaAppsFinderDelegate* delegate);

    /** Pass one: the photos application. */
    void queryDidFinishGathering();
    /** Pass two: the maker's applications; starts the icon thread. */
    void queryDidFinishGatheringPart2();

    const juce::StringArray& listOfApplicationPaths() const noexcept { return applicationPaths; }
    void setListOfApplicationPaths (const juce::StringArray& paths) { applicationPaths = paths; }
    const juce::StringArray& listOfApplicationNames() const noexcept { return applicationNames; }
    void setListOfApplicationNames (const juce::StringArray& names) { applicationNames = names; }

    /** Whether a desktop-file ID is this program's own (letter case and ".desktop" aside). */
    bool isOwnID (const juce::String& desktopID) const;

private:
    /** Lists the entry unless it is the program's own or its name is listed; false when skipped. */
    bool addEntry (const juce::String& desktopID, const juce::String& name, const juce::String& path);

    const juce::String ownID;
    SxKorvaAppsFinderDelegate* delegate = nullptr;
    juce::StringArray applicationPaths, applicationNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxKorvaAppsFinder)
};

//==============================================================================
/**
    Loads the icons of the finder's list into the delegate: for each path, its desktop entry's
    "Icon" resolved to a PNG of the hicolor theme (the largest size present) or an absolute PNG path,
    decoded into an SxImageRgbaBytes and a framework image. GLib's key-file reader only; no GTK.
*/
class FindKorvaLabAppsThread : public juce::Thread
{
public:
    /** dataFolders: the folders whose "icons/hicolor" is searched, first match wins. */
    FindKorvaLabAppsThread (SxKorvaAppsFinderDelegate& delegate, const juce::StringArray& paths,
                            const juce::Array<juce::File>& dataFolders);
    ~FindKorvaLabAppsThread() override;

    void run() override;

    /** The PNG that stands for a desktop entry's icon; none when there is no PNG. */
    static juce::File findIconFile (const juce::File& desktopFile, const juce::Array<juce::File>& dataFolders);

    /** $XDG_DATA_HOME (or ~/.local/share), then each of $XDG_DATA_DIRS (or /usr/local/share:/usr/share). */
    static juce::Array<juce::File> getDataFolders();

    /** Icon files larger than this are not read. */
    static constexpr juce::int64 maxIconBytes = 8 * 1024 * 1024;

private:
    SxKorvaAppsFinderDelegate& delegate;
    const juce::StringArray paths;
    const juce::Array<juce::File> dataFolders;
    std::atomic<bool> finished { false };

    friend class SxKorvaAppsFinderDelegate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FindKorvaLabAppsThread)
};
