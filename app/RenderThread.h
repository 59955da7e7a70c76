#pragma once

#include "imaging/PixelRect.h"
#include "imaging/SxImageRef.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GenericAppComponent;
class LayerManager;
class SxImageRgbaBytes;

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

    /** What the render composed (held here, so that nothing frees it before the completion reads it);
        none before the render has ended. Read it only after the thread has ended. */
    SxImageRgbaBytes* getResult() const noexcept { return result.get(); }

    /** Inclusive pixel rectangle of the working image. */
    const PixelRect region;
    const juce::uint32 serial;

private:
    LayerManager& stack;
    juce::MessageManager::MessageBase::Ptr completion;
    SxImageRef<SxImageRgbaBytes> result;

    JUCE_DECLARE_NON_COPYABLE (RenderThread)
};
