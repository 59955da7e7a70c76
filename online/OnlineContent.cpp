/*
 * Joins the news and advertisement controllers behind the single interface that the online slot
 * holds. makeOnlineSlot returns a factory that builds the pair when the slot is filled. After
 * that, calls through the interface are forwarded to one controller or the other.
 */
#include "online/OnlineContent.h"

#include "online/SxAdvertisementClass.h"
#include "online/SxNewsController.h"

#include "app/GenericAppComponent.h"

OnlineContent::OnlineContent (SxNewsControllerCallback& newsCallback, SxAdvertisementCallback& advertisementCallback,
                              const juce::String& productName, const juce::String& bundleIdentifier,
                              const OnlineEndpoints& endpoints)
    : news (std::make_unique<SxNewsController> (SxNewsProduct { productName, bundleIdentifier }, endpoints)),
      advertisement (std::make_unique<SxAdvertisementClass> (bundleIdentifier, endpoints))
{
    // Both controllers are given the callbacks by address, so the callback objects must outlive
    // their use.
    news->callback = &newsCallback;
    advertisement->callback = &advertisementCallback;
}

OnlineContent::~OnlineContent() = default;

// Ownership stays with this object; callers must not delete the component.
juce::Component* OnlineContent::getNewsController() { return news.get(); }

juce::Component* OnlineContent::getAdvertisementController() { return advertisement.get(); }

void OnlineContent::startNewsDownload() { news->startNewsDownload(); }

void OnlineContent::checkForNotification() { advertisement->checkForNotification(); }

void OnlineContent::newsControlChanged (juce::Component* sender) { news->controlChanged (sender); }

OnlineSlotFactory makeOnlineSlot (const OnlineEndpoints& endpoints)
{
    // The endpoints are captured by value, so the factory stays valid after the caller's object is
    // gone.
    return [endpoints] (SxNewsControllerCallback& newsCallback, SxAdvertisementCallback& advertisementCallback)
    {
        juce::String name, identifier;

        // The slot is filled from the window layout, on the message thread: read once, here.
        if (auto* controller = dynamic_cast<GenericAppComponent*> (&newsCallback))
        {
            // A callback that is not a GenericAppComponent leaves both strings empty.
            name = controller->getProductName();
            identifier = controller->getBundleIdentifier();
        }

        return std::unique_ptr<OnlineControllers> (
            std::make_unique<OnlineContent> (newsCallback, advertisementCallback, name, identifier, endpoints));
    };
}
