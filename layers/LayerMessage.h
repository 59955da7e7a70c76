#pragma once

#include "layers/Layer.h"
#include "layers/LayerMessageRetry.h"

#include <juce_events/juce_events.h>

#include <utility>

/** A message posted to the message thread for one layer. It holds the layer weakly: a layer deleted
    before delivery, or one that is not a Target, is left alone, and while the layer's stack is still
    rendering the message is posted again a little later, so it never races the render. Delivered, it
    calls Message::deliver (Target&). */
template <typename Message, typename Target>
class LayerMessage : public juce::CallbackMessage
{
public:
    explicit LayerMessage (juce::WeakReference<Layer> layerToUse) : layer (std::move (layerToUse)) {}

    void messageCallback() override
    {
        auto* target = dynamic_cast<Target*> (layer.get());
        if (target == nullptr)
            return;

        if (retryAfterRender (*target, [again = layer] { (new Message (again))->post(); }))
            return;

        static_cast<Message&> (*this).deliver (*target);
    }

    juce::WeakReference<Layer> layer;
};
