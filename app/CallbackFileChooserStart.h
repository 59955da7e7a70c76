#pragma once

#include <juce_events/juce_events.h>

class GenericAppComponent;

/** Opens the photo chooser after the click that asked for it has been handled: posted once, it calls
    the controller's chooseImageToOpen when the message loop delivers it. */
class CallbackFileChooserStart : public juce::CallbackMessage
{
public:
    explicit CallbackFileChooserStart (GenericAppComponent* controllerToCall);

    void messageCallback() override;

private:
    /** Not owned; a controller deleted meanwhile makes the message do nothing. */
    GenericAppComponent* controller;

    JUCE_DECLARE_NON_COPYABLE (CallbackFileChooserStart)
};
