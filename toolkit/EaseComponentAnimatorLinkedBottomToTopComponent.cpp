#include "toolkit/EaseComponentAnimatorLinkedBottomToTopComponent.h"

EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* componentToAnimate,
                                                                  juce::Component* linkedComponent)
    : EaseComponentAnimatorAnimationTask (componentToAnimate), linked (linkedComponent)
{
}

juce::Rectangle<int>
EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::getLinkedDestination (int linkedTop) const
{
    return destination.withHeight (juce::jmax (0, linkedTop - destination.getY()));
}

bool EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::useTimeslice (int elapsed)
{
    auto* link = linked.get();

    if (link == nullptr)
        return EaseComponentAnimatorAnimationTask::useTimeslice (elapsed);

    auto* target = getStepTarget();

    if (target == nullptr)
        return false;

    elapsedMs += elapsed;

    if ((double) elapsedMs / (double) totalMs >= 1.0)
        return finish();

    const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);
    const int linkedTop = link->getY();

    // The bottom follows the linked component even when this one's own destination is where it is.
    const int x = (int) easedValue (startLeft, destination.getX());
    const int y = (int) easedValue (startTop, destination.getY());
    const int right = (int) easedValue (startRight, destination.getRight());
    const juce::Rectangle<int> bounds (x, y, juce::jmax (0, right - x), juce::jmax (0, linkedTop - y));

    if (bounds != getLinkedDestination (linkedTop) || isFading)
    {
        target->setBounds (bounds);

        if (self == nullptr)
            return false;

        if (isFading)
            if (auto* stillThere = getStepTarget())
                stillThere->setAlpha (easedValue (startAlpha, destinationAlpha));

        return true;
    }

    return finish();
}

void EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::moveToFinalDestination()
{
    if (auto* link = linked.get())
        destination = getLinkedDestination (link->getY());

    EaseComponentAnimatorAnimationTask::moveToFinalDestination();
}

//==============================================================================
void EaseComponentAnimatorLinkedBottomToTopComponent::animateComponentWithLinked (
    juce::Component* component, juce::Rectangle<int> finalBounds, int durationMs, bool useProxy, int easingType,
    float finalAlpha, double, double, juce::Component* linked)
{
    startTask (component, finalBounds, durationMs, useProxy, easingType, finalAlpha,
               [linked] (juce::Component* c)
               { return new EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (c, linked); });
}
