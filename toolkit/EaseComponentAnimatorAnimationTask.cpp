/*
 * Carries one component, or a snapshot standing in for it, along an eased path to its destination.
 * A reset records the start edges and alpha, and each time slice computes new values from the
 * total elapsed time rather than from the previous step, so rounding does not add up. The task
 * ends when the time is used up, or earlier when the bounds have arrived and no fade is left.
 * Subclasses change the path through the step and end bounds, while the final jump settles the
 * real component.
 */
#include "toolkit/EaseComponentAnimatorAnimationTask.h"

#include "toolkit/SxEasing.h"

#include <cmath>

EaseComponentAnimatorAnimationTask::EaseComponentAnimatorAnimationTask (juce::Component* componentToAnimate)
    : component (componentToAnimate)
{
}

EaseComponentAnimatorAnimationTask::~EaseComponentAnimatorAnimationTask() { proxy.deleteAndZero(); }

//==============================================================================
void EaseComponentAnimatorAnimationTask::reset (juce::Rectangle<int> finalBounds, int durationMs, bool useProxy,
                                                int newEasingType, float finalAlpha)
{
    auto* c = component.get();
    jassert (c != nullptr);

    elapsedMs = 0;
    // At least 1, so a duration of 0 or less neither divides by zero nor runs backwards; it ends
    // as soon as 1 ms has passed.
    totalMs = juce::jmax (1, durationMs);
    destination = finalBounds;
    destinationAlpha = finalAlpha;
    easingType = newEasingType;

    if (c == nullptr)
        return;

    isMoving = finalBounds != c->getBounds();
    isFading = finalAlpha != c->getAlpha();

    // The start is read from the component, not from a proxy still in flight, which is deleted
    // just below.
    startLeft = c->getX();
    startTop = c->getY();
    startRight = c->getRight();
    startBottom = c->getBottom();
    startAlpha = c->getAlpha();

    proxy.deleteAndZero();

    if (useProxy)
        proxy = new ProxyComponent (*c);

    c->setVisible (! useProxy);
}

float EaseComponentAnimatorAnimationTask::easedValue (double start, double end) const
{
    // The curve takes a start and a change, not an end: going from 100 to 40 passes 100 and -60.
    return ease (easingType, (float) elapsedMs, (float) start, (float) (end - start), (float) totalMs);
}

juce::Component* EaseComponentAnimatorAnimationTask::getStepTarget() const
{
    if (proxy != nullptr)
        return proxy.getComponent();

    return component.get();
}

bool EaseComponentAnimatorAnimationTask::finish()
{
    moveToFinalDestination();
    return false;
}

bool EaseComponentAnimatorAnimationTask::useTimeslice (int elapsed)
{
    // Null means that both proxy and component are gone; false then has the animator remove the
    // task.
    auto* target = getStepTarget();

    if (target == nullptr)
        return false;

    elapsedMs += elapsed;

    if ((double) elapsedMs / (double) totalMs >= 1.0)
        return finish();

    // A bounds or alpha change can run callbacks that cancel this very task.
    const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);

    if (followsBounds())
    {
        const auto bounds = getStepBounds();

        // Edges are whole pixels, so the box can arrive before the time is up. Without a fade the
        // task then ends early; with one it goes on changing alpha alone.
        if (bounds != getEndBounds())
        {
            target->setBounds (bounds);

            if (self == nullptr)
                return false;

            // The target is fetched again because setBounds may have deleted the one used above.
            if (isFading)
                if (auto* stillThere = getStepTarget())
                    stillThere->setAlpha (easedValue (startAlpha, destinationAlpha));

            return true;
        }

        if (! isFading)
            return finish();
    }

    if (isFading)
    {
        // Nothing of the task is read after this call, so a callback that deletes the task does no
        // harm here.
        target->setAlpha (easedValue (startAlpha, destinationAlpha));
        return true;
    }

    return finish();
}

bool EaseComponentAnimatorAnimationTask::followsBounds() const { return isMoving; }

juce::Rectangle<int> EaseComponentAnimatorAnimationTask::getEndBounds() const { return destination; }

juce::Rectangle<int> EaseComponentAnimatorAnimationTask::getStepBounds() const
{
    const auto left = easedValue (startLeft, destination.getX());
    const auto top = easedValue (startTop, destination.getY());
    const auto right = easedValue (startRight, destination.getRight());
    const auto bottom = easedValue (startBottom, destination.getBottom());

    // Left and top are truncated, right and bottom rounded up, so the moving box never loses a pixel
    // row at its trailing edge.
    const int x = (int) left;
    const int y = (int) top;
    // With eased edges of 10.7 and 50.2, x is 10 and the right edge 51, so the width is 41.
    return { x, y, (int) std::ceil (right) - x, (int) std::ceil (bottom) - y };
}

void EaseComponentAnimatorAnimationTask::moveToFinalDestination()
{
    auto* c = component.get();

    // The component may have been deleted while its proxy carried the animation on; there is
    // nothing left to place.
    if (c == nullptr)
        return;

    const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);
    const bool usedProxy = proxy != nullptr;
    const juce::Component::SafePointer<juce::Component> safe (c);

    c->setAlpha (destinationAlpha);

    if (safe != nullptr)
        c->setBounds (destination);

    // A proxied component was hidden by reset, so its visibility is settled here: a final alpha of
    // 0 leaves it hidden, 0.5 shows it. The proxy itself goes when the task is deleted.
    if (self != nullptr && safe != nullptr && usedProxy)
        c->setVisible (destinationAlpha > 0.0f);
}

//==============================================================================
EaseComponentAnimatorAnimationTask::ProxyComponent::ProxyComponent (juce::Component& original)
{
    setWantsKeyboardFocus (false);
    setBounds (original.getBounds());
    setTransform (original.getTransform());
    setAlpha (original.getAlpha());
    setInterceptsMouseClicks (false, false);

    // The snapshot is taken once, so later changes in the original do not show in the proxy.
    image = original.createComponentSnapshot (original.getLocalBounds(), false, 1.0f);

    // Added as a plain child: containers that collect what is added to them must not list the proxy.
    if (auto* parent = original.getParentComponent())
    {
        parent->addChildComponent (this);
        setVisible (true);
        toBehind (&original);
    }
}

void EaseComponentAnimatorAnimationTask::ProxyComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    // Stretches the snapshot to the current size: an image 100 wide in a proxy grown to 150 is
    // scaled by 1.5. The lower limit of 1 avoids a division by zero for an empty image.
    g.drawImageTransformed (
        image,
        juce::AffineTransform::scale ((float) getWidth() / (float) juce::jmax (1, image.getWidth()),
                                      (float) getHeight() / (float) juce::jmax (1, image.getHeight())),
        false);
}

std::unique_ptr<juce::AccessibilityHandler>
EaseComponentAnimatorAnimationTask::ProxyComponent::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}
