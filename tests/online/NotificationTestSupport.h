#pragma once

#include "online/NewsTestSupport.h"

#include "online/SxAdvertisementCallback.h"
#include "online/SxAdvertisementClass.h"
#include "online/SxKorvaNotification.h"

#include "imaging/SxPlistReader.h"

#include <algorithm>

namespace tessaly::test
{
/** The notification document as the maker's server gives it. */
inline std::string notificationDocument (const juce::String& id, const juce::String& imageUrl,
                                         const juce::String& navigateUrl, const juce::String& blacklist = {})
{
    SxPropertySet set;
    if (id.isNotEmpty())
        set.setStringValue ("notificationID", id);
    set.setStringValue ("imageURL", imageUrl);
    set.setStringValue ("navigateToURL", navigateUrl);
    set.setStringValue ("blacklist", blacklist);
    return set.createPlistXml()->toString().toStdString();
}

/** Records the pages the promotion opens. */
struct RecordingAdvertisementCallback : public SxAdvertisementCallback
{
    void openURL (const juce::String& url) override { opened.add (url); }
    juce::StringArray opened;
};

/** A promotion whose call-out is only recorded, for tests without a window. */
struct RecordingAdvertisement : public SxAdvertisementClass
{
    using SxAdvertisementClass::SxAdvertisementClass;

    void showNotification (SxKorvaNotification* notification) override
    {
        shown.add (notification->notificationID);
        shownSizes.push_back ({ notification->image.getWidth(), notification->image.getHeight() });
    }

    juce::StringArray shown;
    std::vector<std::pair<int, int>> shownSizes;
};

//==============================================================================
/** The news sandbox (temporary home, loopback server) with the notification's files and routes. */
class NotificationSandbox : public NewsSandbox
{
protected:
    juce::File reminderFolder() const { return SxPaths::getProductDataFolder().getChildFile ("RemindNotifications"); }
    juce::File seenList() const
    {
        return SxPaths::getProductDataFolder().getChildFile ("Notifications").getChildFile ("notification.plist");
    }

    /** The document at its path and its picture at "/pictures/<id>.jpg", linking to "https://example.org/<id>". */
    void serveNotification (const juce::String& id, const juce::String& blacklist = {}, int width = 600,
                            int height = 300, juce::Colour colour = juce::Colours::orange)
    {
        LoopbackHttpServer::Route document;
        document.body =
            notificationDocument (id, url ("/pictures/" + id + ".jpg"), "https://example.org/" + id, blacklist);
        document.contentType = "application/xml";
        server.setRoute (OnlineEndpoints::notificationPath, document);

        LoopbackHttpServer::Route picture;
        picture.body = jpegBytes (width, height, colour);
        picture.contentType = "image/jpeg";
        server.setRoute (("/pictures/" + id + ".jpg").toStdString(), picture);
    }

    /** A reminder file "<name>.korvaNotification" for the id, its picture in base64 when given a size. */
    juce::File writeReminder (const juce::String& name, const juce::String& id, int width = 0, int height = 0,
                              const juce::String& blacklist = {}, const juce::String& imageUrl = {})
    {
        SxPropertySet set;
        set.setStringValue ("notificationID", id);
        if (width > 0)
        {
            const auto jpeg = jpegBytes (width, height, juce::Colours::teal);
            set.setStringValue ("image", juce::MemoryBlock (jpeg.data(), jpeg.size()).toBase64Encoding());
        }
        set.setStringValue ("blacklist", blacklist);
        set.setStringValue ("notificationURL", "");
        set.setStringValue ("imageURL", imageUrl);
        set.setStringValue ("navigateToURL", "https://example.org/" + id);
        set.setStringValue ("productID", "tessaly");

        const auto file = reminderFolder().getChildFile (name + ".korvaNotification");
        EXPECT_TRUE (reminderFolder().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText (set.createPlistXml()->toString()));
        return file;
    }

    /** A ".korvaPicture" of that size beside the reminders. */
    juce::File writeReminderPicture (const juce::String& id, int width, int height)
    {
        const auto jpeg = jpegBytes (width, height, juce::Colours::purple);
        const auto file = reminderFolder().getChildFile (id + ".korvaPicture");
        EXPECT_TRUE (reminderFolder().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithData (jpeg.data(), jpeg.size()));
        return file;
    }

    /** The seen list's keys set to true, sorted; its root name when asked. */
    juce::StringArray seenIDs (juce::String* rootName = nullptr) const
    {
        juce::StringArray ids;
        const auto xml = SxPlistReader::parse (seenList().loadFileAsString());
        if (xml == nullptr)
            return ids;
        if (rootName != nullptr)
            *rootName = xml->getTagName();
        SxPropertySet set;
        set.restoreFromPlistXml (*xml);
        for (const auto& key : set.getAllProperties().getAllKeys())
            if (set.getBoolValue (key, false))
                ids.add (key);
        ids.sort (false);
        return ids;
    }

    /** One request, then waits until its download and update have run. */
    bool request (SxAdvertisementClass& advertisement)
    {
        advertisement.checkForNotification();
        return pumpUntil ([&] { return ! advertisement.isDownloading() && ! advertisement.isUpdatePending(); }, 20000);
    }

    int requestsTo (const std::string& path, size_t from = 0) const
    {
        const auto paths = pathsSince (from);
        return (int) std::count (paths.begin(), paths.end(), path);
    }

    RecordingAdvertisementCallback browser;
};
} // namespace tessaly::test
