#pragma once

#include "imaging/PixelRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GenericAppComponent;
class LayerManager;

/** Tells the controller, on the message thread, that the preview render with its serial has finished.
    It names the controller through a safe pointer: a message that outlives its controller does
    nothing. */
class RenderPreviewCompleteMessage : public juce::CallbackMessage
{
public:
    /** Message thread (the safe pointer is made here). */
    RenderPreviewCompleteMessage (GenericAppComponent& controller, juce::uint32 renderSerial);

    void messageCallback() override;

private:
    juce::Component::SafePointer<GenericAppComponent> controller;
    const juce::uint32 serial;
};

/** One preview render of the stack on a background thread ("Rendering..."): renders the region and
    posts its completion message. The controller owns it and deletes it on the message thread once the
    message has arrived (or joins it when the controller goes). */
class RenderThread : public juce::Thread
{
public:
    RenderThread (LayerManager& stack, const PixelRect& region, juce::uint32 renderSerial,
                  juce::MessageManager::MessageBase::Ptr completionMessage);
    ~RenderThread() override;

    void run() override;

    /** Inclusive pixel rectangle of the working image. */
    const PixelRect region;
    const juce::uint32 serial;

private:
    LayerManager& stack;
    juce::MessageManager::MessageBase::Ptr completion;

    JUCE_DECLARE_NON_COPYABLE (RenderThread)
};
