#include "online/OnlineContent.h"

#include "online/SxNewsController.h"

#include "app/GenericAppComponent.h"

OnlineContent::OnlineContent (SxNewsControllerCallback& newsCallback, const juce::String& productName,
                              const juce::String& bundleIdentifier, const OnlineEndpoints& endpoints)
    : news (std::make_unique<SxNewsController> (SxNewsProduct { productName, bundleIdentifier }, endpoints))
{
    news->callback = &newsCallback;
}

OnlineContent::~OnlineContent() = default;

juce::Component* OnlineContent::getNewsController() { return news.get(); }

void OnlineContent::startNewsDownload() { news->startNewsDownload(); }

void OnlineContent::newsControlChanged (juce::Component* sender) { news->controlChanged (sender); }

OnlineSlotFactory makeOnlineSlot (const OnlineEndpoints& endpoints)
{
    return [endpoints] (SxNewsControllerCallback& newsCallback, SxAdvertisementCallback&)
    {
        juce::String name, identifier;

        // The slot is filled from the window layout, on the message thread: read once, here.
        if (auto* controller = dynamic_cast<GenericAppComponent*> (&newsCallback))
        {
            name = controller->getProductName();
            identifier = controller->getBundleIdentifier();
        }

        return std::unique_ptr<OnlineControllers> (
            std::make_unique<OnlineContent> (newsCallback, name, identifier, endpoints));
    };
}
