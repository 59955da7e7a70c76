#pragma once

#include <juce_events/juce_events.h>

/** A posted message that repaints the canvas current at its delivery (none: nothing), on the message
    thread. It names no canvas, so it cannot outlive one; the framework deletes it after delivery. */
class RepaintDocumentCallback : public juce::CallbackMessage
{
public:
    void messageCallback() override;
};
