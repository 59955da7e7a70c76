#pragma once

#include "toolkit/EaseComponentAnimatorAnimationTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Moves and fades components along easing curves (see `ease`), one task per component, stepped by a
    10 ms timer. A change message goes out whenever a task is created or ends.
*/
class EaseComponentAnimator : public juce::ChangeBroadcaster, public juce::Timer
{
public:
    EaseComponentAnimator();
    ~EaseComponentAnimator() override;

    //==============================================================================
    /** Starts moving the component to finalBounds and fading it to finalAlpha over durationMs along
        the easing curve. A component that is already animated is retargeted from where it is now.
        startSpeed and endSpeed are accepted for the callers' sake; the easing type alone shapes the
        motion. A null component does nothing. */
    virtual void animateComponent (juce::Component* component, juce::Rectangle<int> finalBounds, int durationMs,
                                   bool useProxy, int easingType, float finalAlpha, double startSpeed, double endSpeed);

    /** Steps every task; called by the timer. */
    void timerCallback() override;

    /** Fades a showing component out through a proxy; the component itself is hidden at once. */
    void fadeOut (juce::Component* component, int durationMs);

    /** Fades a hidden or translucent component in from alpha 0 and leaves it visible. */
    void fadeIn (juce::Component* component, int durationMs);

    /** Ends every task, optionally jumping each component to its end state first. */
    void cancelAllAnimations (bool moveComponentsToTheirFinalPositions);

    /** Ends the component's task, optionally jumping it to its end state first. */
    void cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition);

    //==============================================================================
    bool isAnimating (juce::Component* component) const noexcept { return findTaskFor (component) != nullptr; }
    bool isAnimating() const noexcept { return ! tasks.isEmpty(); }

    /** Where the component is heading: its task's destination, or its current bounds. */
    juce::Rectangle<int> getComponentDestination (juce::Component* component) const;

    /** The running task of a component, or null. */
    EaseComponentAnimatorAnimationTask* findTaskFor (juce::Component* component) const noexcept;

    int getNumTasks() const noexcept { return tasks.size(); }

protected:
    /** Finds or creates (with `createTask`) the component's task, resets it and starts the timer;
        returns null when the animation could not start. */
    EaseComponentAnimatorAnimationTask*
    startTask (juce::Component* component, juce::Rectangle<int> finalBounds, int durationMs, bool useProxy,
               int easingType, float finalAlpha,
               const std::function<EaseComponentAnimatorAnimationTask*(juce::Component*)>& createTask);

    juce::OwnedArray<EaseComponentAnimatorAnimationTask> tasks;
    juce::uint32 lastStepTime = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimator)
};
