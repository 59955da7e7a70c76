/*
 * Downloads one notification on its own thread: the document if asked for, then the picture, and
 * finally a wake-up for the owner.
 */
#include "online/SxSetupKorvaNotifications.h"

#include "online/SxAdvertisementClass.h"
#include "online/SxKorvaNotification.h"

SxSetupKorvaNotifications::SxSetupKorvaNotifications (SxKorvaNotification& notificationToFetch,
                                                      SxAdvertisementClass& ownerToTell, bool parse)
    : juce::Thread (juce::String()), notification (notificationToFetch), owner (ownerToTell),
      endpoints (ownerToTell.getEndpoints()), parseDocument (parse)
{
}

// Waits without a time limit, because run uses references to the notification and owner.
SxSetupKorvaNotifications::~SxSetupKorvaNotifications() { stopThread (-1); }

void SxSetupKorvaNotifications::run()
{
    if (parseDocument)
        notification.downloadAndParse (endpoints);

    if (! threadShouldExit())
        notification.fetchPicture (endpoints);

    owner.triggerAsyncUpdate();
}
