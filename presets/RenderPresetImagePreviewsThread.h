#pragma once

#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class GenericAppComponent;
class PresetManager;

//==============================================================================
/**
    One pass of preset previews: every listed effect preset not yet previewed is loaded into an
    off-screen layer stack over a 300 x 300 cover of the open photo, rendered at the preview scale and
    handed to the preset bar, one message per preview.

    Everything the pass needs of the controller and the bar (the listed files, the keys already
    previewed, the photo, the first effect layer's class) is taken on the message thread when the
    thread is made; the worker touches nothing of the controller afterwards. A pass ends after the
    preset it is rendering once asked to exit, and delivers nothing more once it is deleted.
*/
class RenderPresetImagePreviewsThread : public juce::Thread
{
public:
    /** The side of the square every preview is rendered at. */
    static constexpr int previewSide = 300;

    /** Message thread: takes the pass's input from the controller and the bar (which may be null:
        then the pass has nothing to render). */
    RenderPresetImagePreviewsThread (GenericAppComponent& controller, PresetManager* bar);
    /** Waits for the pass to end; its undelivered previews are dropped. */
    ~RenderPresetImagePreviewsThread() override;

    void run() override;

    //==============================================================================
    /** The presets this pass rendered, in order; written by the worker, read once it ended. */
    const juce::StringArray& getRenderedPaths() const noexcept { return renderedPaths; }

    /** The cover of the photo that the pass renders over (none without a photo); valid once it ended. */
    const SxImageRgbaBytes* getPreviewSource() const noexcept { return previewSource.get(); }

    /** The scale the layers render at: the cover's longer side / 1024. */
    static float previewScaleOf (const SxImageRgbaBytes& source) noexcept;

private:
    /** Renders one preset in an off-screen stack of its own and posts it; false when the pass must end. */
    bool renderPreset (const juce::String& path);

    // Taken on the message thread when the pass is made.
    juce::Component::SafePointer<PresetManager> presetBar;
    juce::StringArray presetFiles;
    juce::StringArray previewedKeys;
    SxImageRef<SxImageRgbaBytes> photo;
    juce::String effectLayerClass;
    bool layerBased = true;

    // Cleared when the thread goes: a preview posted before then and delivered after is dropped.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>> (true);

    SxImageRef<SxImageRgbaBytes> previewSource;
    juce::StringArray renderedPaths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderPresetImagePreviewsThread)
};

//==============================================================================
/** Carries one rendered preview to the preset bar on the message thread. */
class RenderPresetImagePreviewsCallbackMessage : public juce::CallbackMessage
{
public:
    RenderPresetImagePreviewsCallbackMessage (juce::Component::SafePointer<PresetManager> bar,
                                              std::shared_ptr<std::atomic<bool>> passLive, juce::String path,
                                              SxImageRef<SxImageRgbaBytes> image);

    /** Hands the preview to the bar, unless the bar or the pass that made it is gone. */
    void messageCallback() override;

private:
    juce::Component::SafePointer<PresetManager> presetBar;
    std::shared_ptr<std::atomic<bool>> live;
    juce::String presetPath;
    SxImageRef<SxImageRgbaBytes> preview;
};
