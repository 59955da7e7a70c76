#include "app/CallbackFileChooserStart.h"

#include "app/GenericAppComponent.h"

CallbackFileChooserStart::CallbackFileChooserStart (GenericAppComponent* controllerToCall)
    : controller (controllerToCall)
{
}

void CallbackFileChooserStart::messageCallback()
{
    // The one controller of the process may have gone (a test, the end of the program) before delivery.
    if (controller != nullptr && controller == getGenericAppComponent())
        controller->chooseImageToOpen();
}
