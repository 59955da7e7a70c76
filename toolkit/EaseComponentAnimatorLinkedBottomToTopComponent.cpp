/*
 * Adds a task whose height is not eased but derived in each step from the top edge of a second
 * component. Left, top and right still follow the curve. Both positions are plain parent
 * coordinates, so the two components need the same parent. If the linked component is deleted, the
 * task falls back to the ordinary eased path.
 */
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
    // With the destination's top at 50, a linked top of 200 gives a height of 150; a linked top of
    // 30 gives 0 instead of a negative height.
    return destination.withHeight (juce::jmax (0, linkedTop - destination.getY()));
}

// The bottom follows the linked component even when this one's own destination is where it is.
bool EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::followsBounds() const
{
    return linked != nullptr || EaseComponentAnimatorAnimationTask::followsBounds();
}

juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::getEndBounds() const
{
    // Uses the same linked top as getStepBounds, so arrival depends on the left, top and right
    // edges.
    if (auto* link = linked.get())
        return getLinkedDestination (link->getY());

    return EaseComponentAnimatorAnimationTask::getEndBounds();
}

juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::getStepBounds() const
{
    auto* link = linked.get();

    if (link == nullptr)
        return EaseComponentAnimatorAnimationTask::getStepBounds();

    const int x = (int) easedValue (startLeft, destination.getX());
    const int y = (int) easedValue (startTop, destination.getY());
    // The right edge is truncated here, not rounded up as in the base class: 50.9 becomes 50.
    const int right = (int) easedValue (startRight, destination.getRight());
    return { x, y, juce::jmax (0, right - x), juce::jmax (0, link->getY() - y) };
}

void EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::moveToFinalDestination()
{
    // Fixes the bottom at the linked top of this moment, since the base class places the component
    // at the stored destination.
    if (auto* link = linked.get())
        destination = getLinkedDestination (link->getY());

    EaseComponentAnimatorAnimationTask::moveToFinalDestination();
}

//==============================================================================
void EaseComponentAnimatorLinkedBottomToTopComponent::animateComponentWithLinked (
    juce::Component* component, juce::Rectangle<int> finalBounds, int durationMs, bool useProxy, int easingType,
    float finalAlpha, double, double, juce::Component* linked)
{
    // A component that already has a task keeps it, and linked is then not used; cancel that task
    // first to change what is followed.
    startTask (component, finalBounds, durationMs, useProxy, easingType, finalAlpha,
               [linked] (juce::Component* c)
               { return new EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (c, linked); });
}
