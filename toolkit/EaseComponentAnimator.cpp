/*
 * Runs eased moves and fades for many components from one timer. A request finds or creates the
 * component's task, resets it to the new target and makes sure the timer runs; each tick then
 * hands the elapsed milliseconds to the tasks and deletes those that report their end. The timer
 * stops itself once the list is empty, so a later request restarts both it and the clock value.
 * Setting bounds, alpha or visibility can run callbacks that cancel tasks, so tasks are looked at
 * again after such calls.
 */
#include "toolkit/EaseComponentAnimator.h"

#include "toolkit/SxEasing.h"

#include <vector>

namespace
{
constexpr int stepPeriodMs = 10;
}

EaseComponentAnimator::EaseComponentAnimator() = default;

// The tasks go with the animator; components stay wherever they are.
EaseComponentAnimator::~EaseComponentAnimator() { stopTimer(); }

//==============================================================================
EaseComponentAnimatorAnimationTask* EaseComponentAnimator::findTaskFor (juce::Component* component) const noexcept
{
    if (component == nullptr)
        return nullptr;

    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->component.get() == component)
            return tasks.getUnchecked (i);

    return nullptr;
}

// Both fades pass this as their target, so a component that is faded in mid-move still travels on
// to where it was heading.
juce::Rectangle<int> EaseComponentAnimator::getComponentDestination (juce::Component* component) const
{
    if (auto* task = findTaskFor (component))
        return task->destination;

    return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
}

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::startTask (
    juce::Component* component, juce::Rectangle<int> finalBounds, int durationMs, bool useProxy, int easingType,
    float finalAlpha, const std::function<EaseComponentAnimatorAnimationTask*(juce::Component*)>& createTask)
{
    if (component == nullptr)
        return nullptr;

    if (! SxEaseType::isValid (easingType))
    {
        // No curve to follow: go straight to the destination rather than through ease's 0.
        jassertfalse;
        // A running task is dropped first, or its next step would pull the component off the
        // bounds set below.
        cancelAnimation (component, false);
        component->setPositioner (nullptr);
        component->setAlpha (finalAlpha);
        component->setBounds (finalBounds);
        return nullptr;
    }

    // An expression would pull the component back to where its relatives say it belongs.
    component->setPositioner (nullptr);

    auto* task = findTaskFor (component);

    // An existing task is reused without calling createTask, so it keeps the class it was created
    // with.
    if (task == nullptr)
    {
        task = tasks.add (createTask (component));
        sendChangeMessage();
    }

    task->reset (finalBounds, durationMs, useProxy, easingType, finalAlpha);

    if (! isTimerRunning())
    {
        // The first tick measures from this moment; without it the new task would be charged for
        // the time since some earlier animation.
        lastStepTime = juce::Time::getMillisecondCounter();
        startTimer (stepPeriodMs);
    }

    return task;
}

void EaseComponentAnimator::animateComponent (juce::Component* component, juce::Rectangle<int> finalBounds,
                                              int durationMs, bool useProxy, int easingType, float finalAlpha, double,
                                              double)
{
    startTask (component, finalBounds, durationMs, useProxy, easingType, finalAlpha,
               [] (juce::Component* c) { return new EaseComponentAnimatorAnimationTask (c); });
}

void EaseComponentAnimator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (lastStepTime == 0 || lastStepTime == now)
        lastStepTime = now;

    // The unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFFB to 5
    // gives 10.
    const int elapsed = (int) (now - lastStepTime);

    // Tasks leave the list only by being deleted, so a weak reference tells whether a callback run by
    // an earlier step has cancelled one, without searching the list for every task.
    const std::vector<juce::WeakReference<EaseComponentAnimatorAnimationTask>> snapshot (tasks.begin(), tasks.end());

    // The newest task is stepped first, so a task sees positions that tasks created after it have
    // already set in this tick.
    for (auto i = snapshot.size(); i-- > 0;)
    {
        auto* task = snapshot[i].get();

        // useTimeslice also returns false when the task was deleted during its own step; the last
        // test then keeps the dangling pointer away from removeObject.
        if (task == nullptr || task->useTimeslice (elapsed) || snapshot[i] == nullptr)
            continue;

        tasks.removeObject (task);
        sendChangeMessage();
    }

    lastStepTime = now;

    if (tasks.isEmpty())
    {
        stopTimer();
        lastStepTime = 0;
    }
}

//==============================================================================
void EaseComponentAnimator::fadeOut (juce::Component* component, int durationMs)
{
    if (component == nullptr)
        return;

    // The proxy does the fading, so the component can be hidden at once. A component that is not
    // showing, or a duration below 1 ms, skips the animation.
    if (component->isShowing() && durationMs >= 1)
        animateComponent (component, getComponentDestination (component), durationMs, true, SxEaseType::sineOut, 0.0f,
                          1.0, 1.0);

    component->setVisible (false);
}

void EaseComponentAnimator::fadeIn (juce::Component* component, int durationMs)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;

    // Alpha goes to 0 before the component is shown, so it never appears opaque for a moment. The
    // reset that follows reads this 0 as the start of the fade.
    component->setAlpha (0.0f);
    component->setVisible (true);
    animateComponent (component, getComponentDestination (component), durationMs, false, SxEaseType::sineIn, 1.0f, 1.0,
                      1.0);
}

void EaseComponentAnimator::cancelAllAnimations (bool moveComponentsToTheirFinalPositions)
{
    if (tasks.isEmpty())
        return;

    if (moveComponentsToTheirFinalPositions)
    {
        // Walks a copy because a jump may run callbacks that cancel other tasks; contains() then
        // skips those that are already gone.
        const juce::Array<EaseComponentAnimatorAnimationTask*> snapshot (tasks.begin(), tasks.size());

        for (int i = snapshot.size(); --i >= 0;)
            if (tasks.contains (snapshot.getUnchecked (i)))
                snapshot.getUnchecked (i)->moveToFinalDestination();
    }

    tasks.clear();
    stopTimer();
    lastStepTime = 0;
    sendChangeMessage();
}

void EaseComponentAnimator::cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition)
{
    auto* task = findTaskFor (component);

    if (task == nullptr)
        return;

    if (moveComponentToItsFinalPosition)
    {
        const juce::WeakReference<EaseComponentAnimatorAnimationTask> alive (task);
        task->moveToFinalDestination();

        if (alive == nullptr)
            return;
    }

    // The timer is left alone here; if this was the last task, the next tick finds the list empty
    // and stops it.
    tasks.removeObject (task);
    sendChangeMessage();
}
