/*
 * Downloads a small property-list document, decodes the picture it names and turns that picture
 * into a button that opens a web page. On this path downloadAndParse has to run first, because
 * fetchPicture works from the picture address and black list it stores, and createImageButton
 * needs the image that results. With loadFromReminder, the fields and the picture come from a
 * stored set and no request is made.
 */
#include "online/SxKorvaNotification.h"

#include "online/SxAdvertisementCallback.h"
#include "online/SxAdvertisementClass.h"
#include "online/SxHttpFetch.h"
#include "online/SxNewsObject.h"

#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"
#include "toolkit/SxImageButton.h"

namespace
{
constexpr int maxIDLength = 64;
}

SxKorvaNotification::SxKorvaNotification (const juce::String& documentUrl) : notificationURL (documentUrl) {}

// A parent component is the sign that a view has taken the button over. In that case only the
// listener link is undone, so a later click does not call into a destroyed object.
SxKorvaNotification::~SxKorvaNotification()
{
    // A button never shown is still ours.
    if (imageButton != nullptr && imageButton->getParentComponent() == nullptr)
        delete imageButton;
    else if (imageButton != nullptr)
        imageButton->removeListener (this);
}

bool SxKorvaNotification::isUsableID (const juce::String& id)
{
    // With no dot or slash in the allowed set, an ID stays a single path component: "spring-24"
    // passes, while "../x" and an empty ID are refused.
    return id.isNotEmpty() && id.length() <= maxIDLength &&
           id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
}

//==============================================================================
void SxKorvaNotification::downloadAndParse (const OnlineEndpoints& endpoints)
{
    if (notificationURL.isEmpty())
        return;

    const auto fetched = SxHttpFetch::get (notificationURL, SxHttpFetch::Kind::document, endpoints);
    if (! fetched.succeeded())
        return;

    const auto xml = SxPlistReader::parse (fetched.bytes.toString());
    if (xml == nullptr)
        return;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    notificationID = set.getValue ("notificationID", {});
    imageURL = set.getValue ("imageURL", {});
    navigateToURL = set.getValue ("navigateToURL", {});
    blacklistString = set.getValue ("blacklist", {});

    // isBlacklisted tests the split list and not the string, so the split has to happen before
    // fetchPicture asks.
    if (blacklistString.isNotEmpty())
        blacklist = SxNewsObject::splitList (blacklistString);
}

void SxKorvaNotification::fetchPicture (const OnlineEndpoints& endpoints)
{
    // Asked before the request, so a notification that will not be shown costs no picture
    // download.
    if (isBlacklisted() || (owner != nullptr && owner->isNotificationSeen (this)))
        return;

    if (image.isValid() || imageURL.isEmpty())
        return;

    const auto fetched = SxHttpFetch::get (imageURL, SxHttpFetch::Kind::picture, endpoints);
    if (fetched.succeeded())
        image = SxNewsObject::decodePicture (fetched.bytes.getData(), fetched.bytes.getSize());
}

void SxKorvaNotification::createImageButton()
{
    // The tests of fetchPicture are repeated because an image may also come from loadFromReminder,
    // which does not make them. A second call keeps the existing button.
    if (imageButton != nullptr || ! image.isValid() || isBlacklisted() ||
        (owner != nullptr && owner->isNotificationSeen (this)))
        return;

    imageButton = new SxImageButton ("mainImageButton");
    imageButton->setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                            juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack);
    imageButton->addListener (this);
}

bool SxKorvaNotification::isBlacklisted()
{
    // Entries are fragments, not whole identifiers: "korva.demo" blocks "com.korva.demo.app".
    // splitList lower-cases the entries, so the identifier must be lower-cased as well.
    return SxNewsObject::anyContainedIn (blacklist, bundleIdentifier.toLowerCase().trim());
}

void SxKorvaNotification::loadFromReminder (const SxPropertySet& set)
{
    notificationID = set.getValue ("notificationID", {});

    // A stored picture is decoded only together with an ID; otherwise the image stays as it was.
    if (set.containsKey ("image") && notificationID.isNotEmpty())
    {
        juce::MemoryBlock bytes;
        if (bytes.fromBase64Encoding (set.getValue ("image", {})))
            image = SxNewsObject::decodePicture (bytes.getData(), bytes.getSize());
    }

    blacklistString = set.getValue ("blacklist", {});
    notificationURL = set.getValue ("notificationURL", {});
    imageURL = set.getValue ("imageURL", {});
    navigateToURL = set.getValue ("navigateToURL", {});
    productID = set.getValue ("productID", {});
}

void SxKorvaNotification::buttonClicked (juce::Button*)
{
    if (callback != nullptr)
        callback->openURL (navigateToURL);

    // The owner deletes this notification's button with its view: nothing follows.
    if (owner != nullptr)
        owner->closeNotification();
}
