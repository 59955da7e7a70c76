#include "app/GenericAppComponent.h"

//==============================================================================
// The maker's promotion: the online slot's controller shows a reminder or the downloaded notification.
void GenericAppComponent::showAdvertisement()
{
    if (onlineControllers != nullptr)
        onlineControllers->checkForNotification();
}
