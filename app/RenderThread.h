#pragma once

#include "canvas/GenericAppDocument.h"
#include "imaging/PixelRect.h"
#include "imaging/SxImageRef.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class GenericAppComponent;
class LayerManager;
class SxImageAlphaByte;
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

    /** Blocks until run() is done with the stack and its results, which is just before it posts the
        completion: the thread itself ends a moment later, and joining it would wait in steps of
        milliseconds. */
    void waitForRender() const { renderDone.wait (-1); }
    /** Whether run() is done with the stack and its results. */
    bool hasRendered() const { return renderDone.wait (0); }

    /** What the render composed (held here, so that nothing frees it before the completion reads it);
        none before the render has ended. Read it only once hasRendered. */
    SxImageRgbaBytes* getResult() const noexcept { return result.get(); }

    //==============================================================================
    /** A whole-image preview can also make, on this thread, the picture the controller then only swaps
        in: its own copy of the result (the host's mask blended in) and the canvas's display of it. */
    struct PictureJob
    {
        /** The previous copy and display image, written into when nothing else holds them. */
        SxImageRef<SxImageRgbaBytes> spareImage;
        juce::Image spareDisplay;
        /** Photoshop-type hosts: the working image, drawn back over the copy through the host's mask. */
        SxImageRef<SxImageRgbaBytes> workingImage;
        SxImageRef<SxImageAlphaByte> hostMask;
    };

    /** Before startThread: the thread makes the picture after its render. */
    void setPictureJob (PictureJob job);

    /** Once hasRendered: true, with the copy and its display moved out, when the picture was
        made from this render's result; else false with nothing changed. */
    bool takePicture (SxImageRef<SxImageRgbaBytes>& image, GenericAppDocument::PreparedImage& shown);

    /** Inclusive pixel rectangle of the working image. */
    const PixelRect region;
    const juce::uint32 serial;

private:
    /** Makes the picture of a composed preview: the copy, its blend and its display, rows in bands. */
    static void makePicture (const SxImageRgbaBytes& composed, PictureJob& job, SxImageRef<SxImageRgbaBytes>& image,
                             GenericAppDocument::PreparedImage& shown);

    LayerManager& stack;
    juce::MessageManager::MessageBase::Ptr completion;
    SxImageRef<SxImageRgbaBytes> result;
    juce::WaitableEvent renderDone { true };

    std::optional<PictureJob> pictureJob;
    SxImageRef<SxImageRgbaBytes> pictureImage;
    GenericAppDocument::PreparedImage pictureShown;

    JUCE_DECLARE_NON_COPYABLE (RenderThread)
};
