#pragma once

#include "toolkit/EaseComponentAnimator.h"

/** A task whose component keeps its bottom edge on the top edge of another, moving component. */
class EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask : public EaseComponentAnimatorAnimationTask
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* componentToAnimate,
                                                                  juce::Component* linkedComponent);

    void moveToFinalDestination() override;

    /** The component whose top is followed; not owned. */
    juce::WeakReference<juce::Component> linked;

protected:
    bool followsBounds() const override;
    juce::Rectangle<int> getStepBounds() const override;
    juce::Rectangle<int> getEndBounds() const override;

private:
    /** The destination with its bottom on the linked component's current top. */
    juce::Rectangle<int> getLinkedDestination (int linkedTop) const;
};

//==============================================================================
/** An `EaseComponentAnimator` that can also animate a component whose bottom follows the top of a
    linked component (a panel that grows above a bar moving up). */
class EaseComponentAnimatorLinkedBottomToTopComponent : public EaseComponentAnimator
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponent() = default;

    /** As `animateComponent`; a task created here keeps the bottom on linked's top. */
    virtual void animateComponentWithLinked (juce::Component* component, juce::Rectangle<int> finalBounds,
                                             int durationMs, bool useProxy, int easingType, float finalAlpha,
                                             double startSpeed, double endSpeed, juce::Component* linked);
};
