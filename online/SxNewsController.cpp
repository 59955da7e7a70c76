/*
 * Runs the maker's news from one background fetch to a clickable pop-over. startNewsDownload gives
 * the worker a reference to the download member, and handleAsyncUpdate reads that member only
 * after joining the worker, so no lock is needed. Items that obtain a button move into shownItems,
 * from which the counts, the cache files and the rows of the pop-over are made. Viewed flags are
 * kept twice: as viewedKeys in memory and in a property list beside the cached items.
 */
#include "online/SxNewsController.h"

#include "online/SxNewsControllerCallback.h"
#include "online/SxNewsObject.h"
#include "online/SxNewsPopoverComboBox.h"

#include "imaging/SxAtomicFile.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"

#include <algorithm>

namespace
{
// No dot stands before "News", so this name does not fit the "*.news*" pattern and removeStaleNews
// leaves the viewed list alone.
const juce::String viewedFileName = "News.plist";
const juce::String viewedRoot = "KorvaNotificationMaster";
const juce::String newsObjectRoot = "KorvaNews";
constexpr int popoverWidth = 375;
constexpr int popoverMaxHeight = 450;
constexpr int popoverRowHeight = 127;
} // namespace

SxNewsController::SxNewsController (const SxNewsProduct& productInfo, const OnlineEndpoints& downloadEndpoints)
    : juce::Component ("SxNewsController"), product (productInfo), endpoints (downloadEndpoints),
      newsFolder (SxPaths::getProductDataFolder().getChildFile ("News"))
{
}

SxNewsController::~SxNewsController()
{
    // The worker holds references to this object and to download. As download is declared after
    // worker, plain member destruction would destroy it first, while the thread could still be
    // using it.
    if (worker != nullptr)
    {
        // The fetch sees the request between its reads, so this ends within a second.
        worker->signalThreadShouldExit();
        worker->waitForThreadToExit (-1);
        worker.reset();
    }
    // Follows the join, so that an update triggered while the worker was ending is dropped too.
    cancelPendingUpdate();
    popover.reset();
}

juce::File SxNewsController::getNewsFolder() const { return newsFolder; }

//==============================================================================
void SxNewsController::startNewsDownload()
{
    // When news is disabled the flag stays unset, so a later call can still start the download.
    if (! isNewsEnabled() || downloadStarted)
        return;

    downloadStarted = true;

    // The worker also reads the cache, so the stored items appear even without a list address.
    worker = std::make_unique<SxSetupNewsObjects> (getNewsListURL(), download, *this);
    worker->startThread();
}

void SxNewsController::handleAsyncUpdate()
{
    // The first update resets the worker. Without this test a further one would clear shownItems
    // and find nothing in download to refill it.
    if (worker == nullptr)
        return;

    // The update may arrive while the thread is still finishing; after the join, download belongs
    // to the message thread alone.
    worker->waitForThreadToExit (-1);
    worker.reset();

    shownItems.clear();

    // A list that did not arrive removes nothing: the cached items stay and are shown.
    if (download.listArrived)
        removeStaleNews (download.listIds);

    // Cached items go in before downloaded ones, and the stable sort keeps that order between
    // equal ids.
    for (auto* items : { &download.localItems, &download.downloadedItems })
    {
        for (auto& item : *items)
        {
            item->createImageButton();
            if (item->imageButton != nullptr)
                shownItems.push_back (std::move (item));
        }
        // Destroys the items that got no button and drops the null pointers left behind by the
        // moves.
        items->clear();
    }

    sortShownItems();
    viewedKeys.addArray (download.viewedKeys);
    // The false makes the comparison case-sensitive, matching the way isNewsViewed looks keys up.
    viewedKeys.removeDuplicates (false);

    int unseen = 0;
    for (auto& item : shownItems)
    {
        saveNewsObject (item.get());
        if (! isNewsViewed (item.get()))
            ++unseen;
    }

    if (callback != nullptr)
        callback->newsCountChanged ((int) shownItems.size(), unseen);
}

void SxNewsController::sortShownItems()
{
    std::stable_sort (shownItems.begin(), shownItems.end(),
                      [] (const auto& a, const auto& b) { return a->newsID > b->newsID; });
}

//==============================================================================
juce::Array<juce::File> SxNewsController::findNewsFiles (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, pattern, juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        // FollowSymlinks::no keeps the search out of linked folders; a link to a file can still be
        // listed and needs its own test.
        if (! file.isSymbolicLink())
            files.add (file);
    }
    return files;
}

juce::Array<juce::File> SxNewsController::findLocalNewsFiles() { return findNewsFiles (newsFolder, "*.newsObject"); }

bool SxNewsController::newsObjectExistsIn (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + ".newsObject").exists();
}

bool SxNewsController::newsObjectExists (const juce::String& name) { return newsObjectExistsIn (newsFolder, name); }

std::optional<SxPropertySet> SxNewsController::readPlistFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.isSymbolicLink() || file.getSize() > maxBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    // The size is checked again after loading, because the file can grow between the first check
    // and the read.
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxBytes)
        return std::nullopt;

    const auto xml = SxPlistReader::parse (bytes.toString());
    if (xml == nullptr)
        return std::nullopt;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    return set;
}

juce::String SxNewsController::plistText (const SxPropertySet& set, const juce::String& rootName)
{
    auto xml = set.createPlistXml();
    xml->setTagName (rootName);

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    return xml->toString (format);
}

// An empty id list deletes every matching file, so the caller must first make sure that a list
// really arrived.
void SxNewsController::removeStaleNews (const std::vector<juce::int32>& ids)
{
    for (const auto& file : findNewsFiles (newsFolder, "*.news*"))
    {
        // "1042-spring.newsObject" yields 1042. A name without leading digits yields 0 and is
        // deleted unless 0 is among the ids.
        const auto id = SxNewsObject::idOfName (file.getFileNameWithoutExtension());
        if (std::find (ids.begin(), ids.end(), id) == ids.end())
            file.deleteFile();
    }
}

void SxNewsController::saveNewsObject (SxNewsObject* item)
{
    // The name is empty when the item's address gives no usable file name; such an item is not
    // cached. Items sharing a name share one file, and the one already there stays.
    const auto name = item != nullptr ? item->getName() : juce::String();
    if (name.isEmpty())
        return;

    const auto file = newsFolder.getChildFile (name + ".newsObject");
    if (file.exists())
        return;

    SxPropertySet set;
    item->saveToFile (set);
    const auto text = plistText (set, newsObjectRoot);

    // Creating the folder is part of each attempt and also succeeds when it already exists, so the
    // second try recovers from a folder that was missing or removed.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (newsFolder.createDirectory().wasOk() && SxAtomicFile::writeText (file, text).wasOk())
            return;
}

bool SxNewsController::isNewsViewed (SxNewsObject* item)
{
    return item != nullptr && viewedKeys.contains (item->getName() + "Viewed");
}

void SxNewsController::markAllNewsViewed()
{
    // The stored set is read first and then extended, so flags of items not shown at the moment
    // survive the rewrite.
    const auto file = newsFolder.getChildFile (viewedFileName);
    // A missing or damaged list starts empty and is replaced whole.
    auto set = readPlistFile (file, maxViewedFileBytes).value_or (SxPropertySet());

    for (auto& item : shownItems)
    {
        const auto key = item->getName() + "Viewed";
        set.setBoolValue (key, true);
        // Memory is updated whether or not the write below succeeds, so the items count as seen
        // for the rest of this run.
        viewedKeys.addIfNotAlreadyThere (key);
    }

    if (newsFolder.createDirectory().wasOk())
        SxAtomicFile::writeText (file, plistText (set, viewedRoot));
}

//==============================================================================
void SxNewsController::controlChanged (juce::Component* sender)
{
    if (sender == nullptr || sender->getName() != "newsButton")
        return;

    // Row numbers come back as indexes into shownItems, so the vector must not be reordered
    // between filling the pop-over and a choice.
    sortShownItems();

    // The list before is not shown any more (the button is blocked while one is open).
    popover = std::make_unique<SxNewsPopoverComboBox> ("newsPopoverBox", popoverWidth, popoverMaxHeight, false);
    popover->callback = this;
    popover->setRowHeight (popoverRowHeight);

    for (auto& item : shownItems)
        popover->addImageItem ({}, item->image);

    // Opening the list is what counts as seeing it, not choosing an item. The new count is
    // reported later, on a choice or on closing.
    markAllNewsViewed();
    popover->buildContent (sender);
}

void SxNewsController::popoverItemChosen (SxPopoverComboBox*, int index)
{
    // An index outside the rows, such as -1, opens nothing, but the counts are still reported.
    if (index >= 0 && index < (int) shownItems.size() && callback != nullptr)
        callback->openURL (shownItems[(size_t) index]->navigateToURL);

    // Unseen is 0 because controlChanged marked every shown item when the pop-over opened.
    if (callback != nullptr)
        callback->newsCountChanged ((int) shownItems.size(), 0);
}

void SxNewsController::popoverClosed (SxPopoverComboBox*)
{
    if (callback != nullptr)
        callback->newsCountChanged ((int) shownItems.size(), 0);
}
