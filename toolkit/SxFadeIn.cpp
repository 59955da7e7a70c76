/*
 * Fades a component in, leaving one that is already fully shown untouched.
 */
#include "toolkit/SxFadeIn.h"

void fadeIn (juce::ComponentAnimator& animator, juce::Component* component, int durationMs, bool keepAlpha)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;

    if (! keepAlpha)
        component->setAlpha (0.0f);

    // Shown after the opacity is set, so it does not flash opaque before the fade.
    component->setVisible (true);
    animator.animateComponent (component, component->getBounds(), 1.0f, durationMs, false, 1.0, 1.0);
}
