#include "app/GenericAppComponent.h"

//==============================================================================
// The news: the online slot's controller downloads and shows them.
void GenericAppComponent::startNewsCheck()
{
    if (onlineControllers != nullptr)
        onlineControllers->startNewsDownload();
}
