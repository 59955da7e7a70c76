#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One running animation of an `EaseComponentAnimator`: the eased path of one component's edges and
    alpha from where they were when the task was reset to its destination.

    The task holds only a weak reference to its component, so a component deleted mid-animation ends
    its task at the next step; a task that animates a proxy keeps running on the proxy to its end.
*/
class EaseComponentAnimatorAnimationTask
{
public:
    explicit EaseComponentAnimatorAnimationTask (juce::Component* componentToAnimate);
    virtual ~EaseComponentAnimatorAnimationTask();

    //==============================================================================
    /** Restarts the task from the component's current bounds and alpha. Without a proxy the component
        is made visible; with one it is hidden while the proxy moves in its place. */
    virtual void reset (juce::Rectangle<int> finalBounds, int durationMs, bool useProxy, int easingType,
                        float finalAlpha);

    /** Advances by elapsedMs; false when the task has ended (and so should be removed). */
    virtual bool useTimeslice (int elapsedMs);

    /** Puts the component at its destination bounds and alpha. */
    virtual void moveToFinalDestination();

    //==============================================================================
    /** A snapshot of the animated component, drawn stretched in its place just behind it while the
        real component stays hidden. It takes no mouse clicks. */
    class ProxyComponent : public juce::Component
    {
    public:
        explicit ProxyComponent (juce::Component& original);

        void paint (juce::Graphics& g) override;

    private:
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        juce::Image image;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProxyComponent)
    };

    //==============================================================================
    juce::WeakReference<juce::Component> component;
    juce::Component::SafePointer<ProxyComponent> proxy;

    juce::Rectangle<int> destination;
    float destinationAlpha = 1.0f;
    int elapsedMs = 0;
    int totalMs = 1;
    double startLeft = 0, startTop = 0, startRight = 0, startBottom = 0;
    float startAlpha = 1.0f;
    int easingType = 0;
    bool isMoving = false;
    bool isFading = false;

protected:
    /** What the steps move: the proxy when there is one, else the component (null when neither is left). */
    juce::Component* getStepTarget() const;

    /** The eased value of one edge or of the alpha at the current elapsed time. */
    float easedValue (double start, double end) const;

    /** Whether the steps move the bounds (else they only fade). */
    virtual bool followsBounds() const;

    /** The eased bounds at the current elapsed time. */
    virtual juce::Rectangle<int> getStepBounds() const;

    /** The bounds at which a moving step has arrived. */
    virtual juce::Rectangle<int> getEndBounds() const;

    /** The end of the task: jump to the end state and report that the task is over. */
    bool finish();

    JUCE_DECLARE_WEAK_REFERENCEABLE (EaseComponentAnimatorAnimationTask)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimatorAnimationTask)
};
