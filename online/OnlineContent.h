#pragma once

#include "online/OnlineEndpoints.h"

#include "app/OnlineSlot.h"

#include <memory>

class SxAdvertisementClass;
class SxNewsController;

//==============================================================================
/** The online slot's object: the news controller and the promotion's controller. */
class OnlineContent : public OnlineControllers
{
public:
    OnlineContent (SxNewsControllerCallback& newsCallback, SxAdvertisementCallback& advertisementCallback,
                   const juce::String& productName, const juce::String& bundleIdentifier,
                   const OnlineEndpoints& endpoints);
    ~OnlineContent() override;

    juce::Component* getNewsController() override;
    juce::Component* getAdvertisementController() override;
    void startNewsDownload() override;
    void checkForNotification() override;
    void newsControlChanged (juce::Component* sender) override;

    SxNewsController& getNews() noexcept { return *news; }
    SxAdvertisementClass& getAdvertisement() noexcept { return *advertisement; }

private:
    std::unique_ptr<SxNewsController> news;
    std::unique_ptr<SxAdvertisementClass> advertisement;
};

/** The factory the program puts in the online slot: the controllers with these endpoints, the product
    name and bundle identifier read from the main controller when it makes them. */
OnlineSlotFactory makeOnlineSlot (const OnlineEndpoints& endpoints);
