/*
 * Runs at most one background pass over the preset previews at a time: a start first stops the
 * pass under way.
 */
#include "app/GenericAppComponent.h"

#include "app/PresetSlot.h"

void GenericAppComponent::startPresetPreviewThread()
{
    stopPresetPreviewThread();

    auto* operations = getPresetOperations();
    auto thread = operations != nullptr ? operations->makePreviewThread (*this) : nullptr;

    if (thread == nullptr)
        return;

    const juce::ScopedLock lock (presetPreviewThreadLock);
    presetPreviewThread = std::move (thread);
    presetPreviewThread->startThread();
}

void GenericAppComponent::stopPresetPreviewThread()
{
    std::unique_ptr<juce::Thread> thread;

    {
        const juce::ScopedLock lock (presetPreviewThreadLock);
        thread = std::move (presetPreviewThread);
    }

    // Waits without limit, outside the lock, so a slow pass cannot block others needing the
    // pointer.
    if (thread != nullptr)
        thread->stopThread (-1);
}
