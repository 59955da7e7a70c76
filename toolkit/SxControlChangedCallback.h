#pragma once

namespace juce
{
class Component;
}

/** How a widget tells its owner that the user changed it (or, for alerts, call-outs and pop-over
    lists, that it closed). Handlers tell senders apart by pointer or by component name. */
class SxControlChangedCallback
{
public:
    virtual void controlChanged (juce::Component* sender) {}

protected:
    // Implementers are never deleted through this interface.
    ~SxControlChangedCallback() = default;
};
