#pragma once

#include <functional>

class Layer;

/** For messages that must not run while the layer's stack is rendering on another thread. When it is,
    this asks for postAgain to run on the message thread a few milliseconds later and returns true (the
    caller delivers nothing now); otherwise it returns false. Retrying on a short timer rather than
    posting again at once keeps the message loop free while the render lasts. */
bool retryAfterRender (const Layer& layer, std::function<void()> postAgain);

/** The retries still waiting for their timer (message thread only): what a caller waits out before it takes
    the stack as settled. */
int pendingRenderRetries();
