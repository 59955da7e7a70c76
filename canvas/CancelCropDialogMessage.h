#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CropController;
class SxControlChangedCallback;

/** Carries Escape in the crop panel to the message thread, after the key event is handled: it cancels
    the crop by dismissing the call-out around the panel exactly as a click outside it does, so the
    owner hears the call-out's dismissal. Without a call-out around the panel, the owner is told with
    the panel itself. A panel deleted meanwhile makes it do nothing. */
class CancelCropDialogMessage : public juce::CallbackMessage
{
public:
    CancelCropDialogMessage (SxControlChangedCallback* owner, CropController* panel);

    void messageCallback() override;

private:
    SxControlChangedCallback* owner;
    juce::Component::SafePointer<CropController> panel;

    JUCE_DECLARE_NON_COPYABLE (CancelCropDialogMessage)
};
