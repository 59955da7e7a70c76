#pragma once

namespace juce
{
class Component;
}

/** Told which segment of a segmented control the user chose. */
class SegmentControllerCallback
{
public:
    virtual void segmentChanged (int index, juce::Component* controller) {}

protected:
    // Implementers are never deleted through this interface.
    ~SegmentControllerCallback() = default;
};
