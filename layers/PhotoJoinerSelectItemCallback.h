#pragma once

#include <juce_events/juce_events.h>

class Layer;

/** Posted by a collage render to the message thread; delivered, it selects the first tile when the layer has one. It holds the layer weakly: a
    layer deleted before delivery is left alone, and while the layer's stack is still rendering the
    message is posted again a little later, so it never races the render. */
class PhotoJoinerSelectItemCallback : public juce::CallbackMessage
{
public:
    explicit PhotoJoinerSelectItemCallback (Layer* layerToUse);

    void messageCallback() override;

private:
    juce::WeakReference<Layer> layer;
};
