#pragma once

#include "online/OnlineEndpoints.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SxNewsController;
class SxNewsControllerCallback;
class SxNewsObject;

//==============================================================================
/** What one download hands the controller's update step. The worker fills it; the update step reads
    it only after the worker has ended. */
struct SxNewsDownload
{
    /** The news list arrived with status 200 (otherwise the cache is kept as it is). */
    bool listArrived = false;
    /** The ids of the list's lines, in order. */
    std::vector<juce::int32> listIds;
    /** New items, ready to show, not yet cached. */
    std::vector<std::unique_ptr<SxNewsObject>> downloadedItems;
    /** Cached items that are to be shown, their pictures decoded. */
    std::vector<std::unique_ptr<SxNewsObject>> localItems;
    /** The names the stored viewed list marks as seen. */
    juce::StringArray viewedKeys;
};

//==============================================================================
/**
    The download thread of the news: fetches the list, then the document and picture of every line
    that is not cached yet, reads the cache, and triggers the controller's update. It only does
    network reads, parsing, decoding and file reads, and writes only into its SxNewsDownload.
*/
class SxSetupNewsObjects : public juce::Thread
{
public:
    /** At most this many lines of a list are taken. */
    static constexpr int maxItems = 100;

    SxSetupNewsObjects (const juce::String& listUrl, SxNewsDownload& into, SxNewsController& controller);

    void run() override;

    /** The lines of a list text: split at LF, CR LF or CR, trimmed, empty ones skipped. */
    static juce::StringArray splitLines (const juce::String& text);

    juce::String newsListURL;
    SxNewsDownload& download;
    SxNewsController& controller;
    int newItemCount = 0;

private:
    void fetchList();
    void readCache();

    // Copies made on the message thread when the worker was made, so the worker reads nothing of
    // the controller's.
    const OnlineEndpoints endpoints;
    SxNewsControllerCallback* const itemCallback;
    const juce::String bundleIdentifier;
    const juce::File newsFolder;

    JUCE_DECLARE_NON_COPYABLE (SxSetupNewsObjects)
};
