#pragma once

#include "online/OnlineEndpoints.h"
#include "online/SxSetupNewsObjects.h"

#include "imaging/SxPropertySet.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxPopoverComboBoxCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class SxNewsControllerCallback;
class SxNewsObject;
class SxNewsPopoverComboBox;
class SxPopoverComboBox;

/** What the news controller needs of the program, read once on the message thread. */
struct SxNewsProduct
{
    juce::String name;
    juce::String bundleIdentifier;
};

//==============================================================================
/**
    The maker's news: once per start it downloads the list and the items not cached yet on a worker
    thread, keeps every item in the cache folder, remembers which ones the user has seen and tells
    the main controller how many items there are and how many are unseen. "newsButton" opens a
    scrolling pop-over of the pictures; choosing one opens its page.

    A zero-sized component of the main controller. Every member runs on the message thread, except
    the static file helpers, which the worker uses too.
*/
class SxNewsController : public juce::Component,
                         public juce::Button::Listener,
                         public juce::AsyncUpdater,
                         public SxControlChangedCallback,
                         public SxPopoverComboBoxCallback
{
public:
    SxNewsController (const SxNewsProduct& product, const OnlineEndpoints& endpoints);
    ~SxNewsController() override;

    //==============================================================================
    /** The update step: takes what the worker found (after it has ended), removes stale cache files,
        shows the cached and new items largest id first, caches the new ones and reports the counts. */
    void handleAsyncUpdate() override;

    /** The "*.newsObject" files of the News folder (searched recursively). */
    virtual juce::Array<juce::File> findLocalNewsFiles();
    virtual bool isNewsEnabled() { return true; }

    /** Starts the one download of this run (nothing while one runs or has run). */
    virtual void startNewsDownload();
    virtual void extraHook() {}
    virtual void dismissPopover() { buttonClicked (nullptr); }
    void buttonClicked (juce::Button*) override {}

    /** "newsButton": marks every shown item as seen and opens the pop-over at the button. */
    void controlChanged (juce::Component* sender) override;
    void popoverItemChosen (SxPopoverComboBox* popover, int index) override;
    void popoverClosed (SxPopoverComboBox* popover) override;

    virtual bool newsObjectExists (const juce::String& name);
    /** Writes the item's cache file unless one exists (a second attempt when the first fails). */
    virtual void saveNewsObject (SxNewsObject* item);
    virtual juce::String getNewsListURL() { return endpoints.newsListUrl; }

    /** Deletes every "*.news*" file of the News folder whose name's id is not among the ids. Symbolic
        links are neither followed nor deleted. */
    void removeStaleNews (const std::vector<juce::int32>& ids);
    bool isNewsViewed (SxNewsObject* item);
    /** Sets "<name>Viewed" for every shown item in "News.plist", replacing the file whole. */
    void markAllNewsViewed();

    //==============================================================================
    const std::vector<std::unique_ptr<SxNewsObject>>& getShownItems() const noexcept { return shownItems; }
    SxNewsPopoverComboBox* getPopover() const noexcept { return popover.get(); }
    const OnlineEndpoints& getEndpoints() const noexcept { return endpoints; }
    const SxNewsProduct& getProduct() const noexcept { return product; }
    bool isDownloading() const noexcept { return worker != nullptr; }

    /** The product data folder's "News". */
    juce::File getNewsFolder() const;

    //==============================================================================
    static constexpr juce::int64 maxCacheFileBytes = 32 * 1024 * 1024;
    static constexpr juce::int64 maxViewedFileBytes = 1024 * 1024;

    static bool newsObjectExistsIn (const juce::File& folder, const juce::String& name);
    /** Regular files below the folder matching the pattern; symbolic links are skipped. */
    static juce::Array<juce::File> findNewsFiles (const juce::File& folder, const juce::String& pattern);
    /** The property set of a regular file of at most maxBytes in the plist form; none when it is
        missing, too large or does not parse. */
    static std::optional<SxPropertySet> readPlistFile (const juce::File& file, juce::int64 maxBytes);
    /** The set's plist text with the root name, UTF-8, line width 60. */
    static juce::String plistText (const SxPropertySet& set, const juce::String& rootName);

    SxNewsControllerCallback* callback = nullptr;

private:
    void sortShownItems();

    const SxNewsProduct product;
    const OnlineEndpoints endpoints;
    const juce::File newsFolder;
    std::unique_ptr<SxSetupNewsObjects> worker;
    bool downloadStarted = false;
    std::vector<std::unique_ptr<SxNewsObject>> shownItems;
    SxNewsDownload download;
    juce::StringArray viewedKeys;
    std::unique_ptr<SxNewsPopoverComboBox> popover;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNewsController)
};
