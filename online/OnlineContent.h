#pragma once

#include "online/OnlineEndpoints.h"

#include "app/OnlineSlot.h"

#include <memory>

class SxNewsController;

//==============================================================================
/** The online slot's object: the news controller (the promotion is not part of this build yet, so
    its controller is none and checking for a notification does nothing). */
class OnlineContent : public OnlineControllers
{
public:
    OnlineContent (SxNewsControllerCallback& newsCallback, const juce::String& productName,
                   const juce::String& bundleIdentifier, const OnlineEndpoints& endpoints);
    ~OnlineContent() override;

    juce::Component* getNewsController() override;
    juce::Component* getAdvertisementController() override { return nullptr; }
    void startNewsDownload() override;
    void checkForNotification() override {}
    void newsControlChanged (juce::Component* sender) override;

    SxNewsController& getNews() noexcept { return *news; }

private:
    std::unique_ptr<SxNewsController> news;
};

/** The factory the program puts in the online slot: the controllers with these endpoints, the product
    name and bundle identifier read from the main controller when it makes them. */
OnlineSlotFactory makeOnlineSlot (const OnlineEndpoints& endpoints);
