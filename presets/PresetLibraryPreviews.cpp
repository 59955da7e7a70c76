/*
 * Creates the preview thread for the controller and the bar, and passes clearing on; without a bar
 * there is neither.
 */
#include "presets/PresetLibrary.h"

#include "presets/RenderPresetImagePreviewsThread.h"

std::unique_ptr<juce::Thread> PresetLibrary::makePreviewThread (GenericAppComponent& controller)
{
    if (bar == nullptr)
        return nullptr;

    return std::make_unique<RenderPresetImagePreviewsThread> (controller, bar.get());
}

void PresetLibrary::clearRenderedPreviews()
{
    if (bar != nullptr)
        bar->clearRenderedPreviews();
}
