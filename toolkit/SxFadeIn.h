#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fades a component in with the framework's animator, optionally from its current opacity: nothing
    for a null component or one visible at opacity 1; otherwise (unless keepAlpha) the opacity first
    goes to 0, then the component is shown and animated to opacity 1 at its current bounds. */
void fadeIn (juce::ComponentAnimator& animator, juce::Component* component, int durationMs, bool keepAlpha);
