#pragma once

#include "online/OnlineEndpoints.h"

#include <juce_core/juce_core.h>

class SxAdvertisementClass;
class SxKorvaNotification;

//==============================================================================
/**
    The notification's download: fetches and parses its document (unless it came from a reminder),
    fetches and decodes its picture, then triggers the owner's update. It touches nothing but the
    notification it was given, which the owner leaves alone until the thread has ended.
*/
class SxSetupKorvaNotifications : public juce::Thread
{
public:
    SxSetupKorvaNotifications (SxKorvaNotification& notification, SxAdvertisementClass& owner, bool parseDocument);
    ~SxSetupKorvaNotifications() override;

    void run() override;

private:
    SxKorvaNotification& notification;
    SxAdvertisementClass& owner;
    const OnlineEndpoints endpoints;
    const bool parseDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSetupKorvaNotifications)
};
