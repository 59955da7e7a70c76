/*
 * Gathers news on a worker thread and leaves the result in the shared SxNewsDownload. fetchList
 * runs first and records the id of each accepted line, fetching documents and pictures for those
 * not cached; readCache then uses these ids to choose among the cached files. The controller is
 * woken at the end even when the thread was told to stop early.
 */
#include "online/SxSetupNewsObjects.h"

#include "online/SxHttpFetch.h"
#include "online/SxNewsController.h"
#include "online/SxNewsObject.h"

#include <algorithm>

SxSetupNewsObjects::SxSetupNewsObjects (const juce::String& listUrl, SxNewsDownload& into, SxNewsController& owner)
    : juce::Thread (juce::String()), newsListURL (listUrl), download (into), controller (owner),
      endpoints (owner.getEndpoints()), itemCallback (owner.callback),
      bundleIdentifier (owner.getProduct().bundleIdentifier), newsFolder (owner.getNewsFolder())
{
}

juce::StringArray SxSetupNewsObjects::splitLines (const juce::String& text)
{
    juce::StringArray lines;
    // CR LF is replaced before a lone CR, or one line end would count as two. The text a, CR LF,
    // CR LF, b, CR, c gives the three lines a, b and c.
    lines.addTokens (text.replace ("\r\n", "\n").replace ("\r", "\n"), "\n", "");
    for (auto& line : lines)
        line = line.trim();
    lines.removeEmptyStrings();
    return lines;
}

void SxSetupNewsObjects::run()
{
    if (newsListURL.isNotEmpty())
        fetchList();

    if (! threadShouldExit())
        readCache();

    controller.triggerAsyncUpdate();
}

void SxSetupNewsObjects::fetchList()
{
    const auto list = SxHttpFetch::get (newsListURL, SxHttpFetch::Kind::list, endpoints);
    if (! list.succeeded())
        return;

    // Set only after a successful fetch: without a list, readCache does not filter the cached
    // files by id.
    download.listArrived = true;

    for (const auto& line : splitLines (list.bytes.toString()))
    {
        // The limit counts cached items too, since their ids go into the same list.
        if (threadShouldExit() || (int) download.listIds.size() >= maxItems)
            break;

        // A line that would not be requested, or whose name cannot be a file name, is no item.
        const auto name = SxNewsObject::nameOfUrl (line);
        if (name.isEmpty() || ! endpoints.isAllowed (line))
            continue;

        const auto id = SxNewsObject::idOfName (name);
        // The id goes in before the cache is checked; otherwise readCache would skip the cached
        // file as no longer listed.
        download.listIds.push_back (id);

        if (SxNewsController::newsObjectExistsIn (newsFolder, name))
            continue;

        auto item = std::make_unique<SxNewsObject> (line);
        item->callback = itemCallback;
        item->owner = &controller;
        item->bundleIdentifier = bundleIdentifier;

        if (! item->downloadAndParse (endpoints))
            continue;

        item->fetchPicture (endpoints);

        // A new name listed twice is still not cached the second time, so it is fetched again and
        // dropped here by its id.
        const bool duplicate = std::any_of (download.downloadedItems.begin(), download.downloadedItems.end(),
                                            [id] (const auto& other) { return other->newsID == id; });
        if (item->isReady() && ! duplicate)
        {
            download.downloadedItems.push_back (std::move (item));
            ++newItemCount;
        }
    }
}

void SxSetupNewsObjects::readCache()
{
    for (const auto& file : SxNewsController::findNewsFiles (newsFolder, "*.newsObject"))
    {
        if (threadShouldExit())
            return;

        const auto id = SxNewsObject::idOfName (file.getFileNameWithoutExtension());

        // The update step removes what the list no longer names.
        if (download.listArrived &&
            std::find (download.listIds.begin(), download.listIds.end(), id) == download.listIds.end())
            continue;

        const auto set = SxNewsController::readPlistFile (file, SxNewsController::maxCacheFileBytes);
        if (! set)
            continue;

        // The address is empty because the content comes from the cached property set.
        auto item = std::make_unique<SxNewsObject> (juce::String());
        item->callback = itemCallback;
        item->owner = &controller;
        item->bundleIdentifier = bundleIdentifier;
        item->loadFromFile (*set);

        if (item->isReady())
            download.localItems.push_back (std::move (item));
    }

    if (auto viewed = SxNewsController::readPlistFile (newsFolder.getChildFile ("News.plist"),
                                                       SxNewsController::maxViewedFileBytes))
        for (const auto& key : viewed->getAllProperties().getAllKeys())
            if (viewed->getBoolValue (key, false))
                download.viewedKeys.add (key);
}
