/*
 * Tests the animator mainly by feeding time to its tasks by hand: animateComponent() creates or
 * retargets a task, findTaskFor() fetches it, and useTimeslice() moves it on by some milliseconds
 * and returns whether it is still running. A task that has run out this way stays in the animator
 * until the timer step or a cancel removes it. Change messages and timer steps need the message
 * loop, so tests that depend on them pump it. The last test lets the real timer do the work and
 * measures the arrival.
 */
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/EaseComponentAnimatorLinkedBottomToTopComponent.h"
#include "toolkit/SxEasing.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
// Notes, for each change message, the time and whether the animator is busy when the message
// arrives, which may differ from when it was sent. It holds a reference and unregisters in its
// destructor, so it must be declared after the animator and destroyed before it.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (EaseComponentAnimator& a) : animator (a) { animator.addChangeListener (this); }
    ~ChangeCounter() override { animator.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        stillAnimating.push_back (animator.isAnimating());
        times.push_back (juce::Time::getMillisecondCounterHiRes());
    }

    EaseComponentAnimator& animator;
    std::vector<bool> stillAnimating;
    std::vector<double> times;
};

// A parent with one child, as the animated widgets sit in the program.
struct Scene
{
    // The parent is never put on the desktop, so the child counts as visible but not as showing.
    // The child is declared after the parent and is therefore destroyed first.
    Scene()
    {
        parent.setBounds (0, 0, 400, 400);
        parent.addAndMakeVisible (child);
        child.setBounds (0, 0, 100, 50);
    }

    juce::Component parent;
    juce::Component child;
};

// Runs the message loop briefly so that pending change messages are delivered. The animator's own
// timer can fire in this time too, so a running animation may move a little.
void flushMessages() { tessaly::test::pumpFor (30); }
} // namespace

TEST (EaseComponentAnimator, LeftAndTopAreTruncatedRightAndBottomRoundedUp)
{
    struct Case
    {
        Rectangle<int> start, destination, expectedHalfway;
    };

    // Quadratic in: a quarter of the way at half the time.
    const Case cases[] = {
        { { 0, 0, 100, 50 }, { 10, 10, 101, 51 }, { 2, 2, 101, 51 } },     // 2.5 -> 2, 102.75 -> 103, 52.75 -> 53
        { { 0, 0, 100, 50 }, { -10, -10, 100, 50 }, { -2, -2, 100, 50 } }, // -2.5 truncates towards 0; 97.5 -> 98
        { { 20, 40, 60, 60 }, { 21, 41, 60, 60 }, { 20, 40, 61, 61 } },    // 20.25 -> 20, 80.25 -> 81
    };

    for (const auto& k : cases)
    {
        Scene scene;
        EaseComponentAnimator animator;
        scene.child.setBounds (k.start);
        // Edges are eased, not sizes. In the first case the right edge goes from 100 to 10 + 101 =
        // 111, so a quarter of the way is 102.75; rounded up to 103 and with the left edge at 2,
        // the width is 101.
        animator.animateComponent (&scene.child, k.destination, 100, false, SxEaseType::quadIn, 1.0f, 0.0, 0.0);

        auto* task = animator.findTaskFor (&scene.child);
        ASSERT_NE (task, nullptr);
        EXPECT_TRUE (task->useTimeslice (50));
        EXPECT_EQ (scene.child.getBounds(), k.expectedHalfway) << k.destination.toString();

        // The second slice brings the total to 100 ms: the task reports its end and the bounds are
        // exactly the destination, with no rounding left over.
        EXPECT_FALSE (task->useTimeslice (50));
        EXPECT_EQ (scene.child.getBounds(), k.destination);
    }
}

TEST (EaseComponentAnimator, RetargetingKeepsOneTaskAndSendsNoChangeMessage)
{
    Scene scene;
    EaseComponentAnimator animator;
    ChangeCounter counter (animator);

    // Ten seconds is far longer than the pumping below, so the timer cannot finish the animation
    // during the test.
    animator.animateComponent (&scene.child, { 200, 0, 100, 50 }, 10000, false, SxEaseType::sineOut, 1.0f, 0, 0);
    flushMessages();
    ASSERT_EQ (counter.stillAnimating.size(), 1u);

    auto* task = animator.findTaskFor (&scene.child);
    task->useTimeslice (5000);
    // The position is read back rather than worked out, because the timer may have added a few
    // milliseconds while messages were flushed.
    const auto midway = scene.child.getBounds();

    animator.animateComponent (&scene.child, { 0, 300, 100, 50 }, 10000, false, SxEaseType::sineOut, 1.0f, 0, 0);

    EXPECT_EQ (animator.getNumTasks(), 1);
    // The same task object must be reused; a second one would leave two tasks pulling the
    // component to different places.
    EXPECT_EQ (animator.findTaskFor (&scene.child), task);
    // The new path starts where the component is now.
    EXPECT_EQ (task->startLeft, midway.getX());
    EXPECT_EQ (task->elapsedMs, 0);
    EXPECT_EQ (task->destination, Rectangle<int> (0, 300, 100, 50));

    flushMessages();
    // Still the one message from the start: retargeting must not look like a new animation to
    // listeners.
    EXPECT_EQ (counter.stillAnimating.size(), 1u);
}

TEST (EaseComponentAnimator, ZeroMillisecondAnimationEndsAtTheFirstStepOfAtLeastOneMs)
{
    Scene scene;
    EaseComponentAnimator animator;
    animator.animateComponent (&scene.child, { 50, 60, 100, 50 }, 0, false, SxEaseType::quadOut, 1.0f, 0, 0);

    auto* task = animator.findTaskFor (&scene.child);
    ASSERT_NE (task, nullptr);
    // A length of 0 is raised to 1 ms. A slice of 0 ms therefore uses up nothing and the task goes
    // on, while the next slice of 1 ms ends it.
    EXPECT_EQ (task->totalMs, 1);
    EXPECT_TRUE (task->useTimeslice (0));
    EXPECT_FALSE (task->useTimeslice (1));
    EXPECT_EQ (scene.child.getBounds(), Rectangle<int> (50, 60, 100, 50));
}

TEST (EaseComponentAnimator, ProxyStandsInAndTheComponentIsShownAtTheEndOnlyWhenOpaqueEnough)
{
    for (float finalAlpha : { 1.0f, 0.0f })
    {
        Scene scene;
        EaseComponentAnimator animator;
        animator.animateComponent (&scene.child, { 100, 100, 100, 50 }, 100, true, SxEaseType::sineIn, finalAlpha, 0,
                                   0);

        auto* task = animator.findTaskFor (&scene.child);
        ASSERT_NE (task->proxy.getComponent(), nullptr);
        EXPECT_EQ (task->proxy->getParentComponent(), &scene.parent);
        // Index 0 is the back of the parent's child order.
        EXPECT_EQ (scene.parent.getIndexOfChildComponent (task->proxy), 0) << "the proxy sits behind the component";
        bool clicks = true, childClicks = true;
        task->proxy->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);

        task->useTimeslice (50);
        // While the proxy moves, the real component is hidden and keeps its old bounds. It takes
        // the destination only at the end, and with a final alpha of 0 it stays hidden even then.
        EXPECT_FALSE (scene.child.isVisible());
        EXPECT_EQ (scene.child.getBounds(), Rectangle<int> (0, 0, 100, 50)) << "only the proxy moves";
        EXPECT_NE (task->proxy->getBounds(), Rectangle<int> (0, 0, 100, 50));

        EXPECT_FALSE (task->useTimeslice (50));
        EXPECT_EQ (scene.child.isVisible(), finalAlpha > 0.0f);
        EXPECT_EQ (scene.child.getBounds(), Rectangle<int> (100, 100, 100, 50));

        // The task has run out but still exists, and its proxy with it, until it is cancelled.
        // After that only the original child is left in the parent.
        animator.cancelAnimation (&scene.child, false);
        EXPECT_EQ (scene.parent.getNumChildComponents(), 1) << "the proxy goes with its task";
    }
}

TEST (EaseComponentAnimator, DeletedComponentEndsItsTaskButAProxyRunsToTheEnd)
{
    EaseComponentAnimator animator;
    juce::Component parent;

    auto* plain = new juce::Component();
    parent.addAndMakeVisible (plain);
    plain->setBounds (0, 0, 10, 10);
    animator.animateComponent (plain, { 50, 50, 10, 10 }, 100, false, SxEaseType::sineIn, 1.0f, 0, 0);

    auto* proxied = new juce::Component();
    parent.addAndMakeVisible (proxied);
    proxied->setBounds (0, 0, 10, 10);
    animator.animateComponent (proxied, { 90, 90, 10, 10 }, 100, true, SxEaseType::sineIn, 1.0f, 0, 0);

    // Both tasks are fetched before the components are deleted, since the lookup goes by
    // component. The pointers stay usable because neither the timer nor a cancel runs before the
    // end of the test.
    auto* plainTask = animator.findTaskFor (plain);
    auto* proxyTask = animator.findTaskFor (proxied);
    plainTask->useTimeslice (20);
    proxyTask->useTimeslice (20);

    delete plain;
    delete proxied;

    // Without a proxy there is nothing left to move, so the task ends at its next slice, long
    // before its 100 ms are over.
    EXPECT_FALSE (plainTask->useTimeslice (20));
    const auto proxyBefore = proxyTask->proxy->getX();
    EXPECT_TRUE (proxyTask->useTimeslice (20)) << "the proxy keeps moving";
    EXPECT_GT (proxyTask->proxy->getX(), proxyBefore);
    EXPECT_TRUE (proxyTask->useTimeslice (20));
    // The slices so far add up to 20 + 20 + 20 = 60 ms, so the last 40 reach the full 100.
    EXPECT_FALSE (proxyTask->useTimeslice (40)) << "and ends with its time";

    animator.cancelAllAnimations (false);
    // Both components were deleted above, so any child still counted here would be a proxy left
    // behind.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (EaseComponentAnimator, TimerStepRemovesTheTaskOfADeletedComponent)
{
    EaseComponentAnimator animator;
    juce::Component parent;
    auto* c = new juce::Component();
    parent.addAndMakeVisible (c);
    animator.animateComponent (c, { 50, 50, 10, 10 }, 1000, false, SxEaseType::sineIn, 1.0f, 0, 0);
    delete c;

    // The whole timer step is called here, not a single task's slice: it also has to drop the
    // ended task and, with none left, stop the timer.
    animator.timerCallback();
    EXPECT_FALSE (animator.isAnimating());
    EXPECT_FALSE (animator.isTimerRunning());
}

TEST (EaseComponentAnimator, LinkedComponentKeepsItsBottomOnTheMovingTop)
{
    juce::Component parent;
    juce::Component panel, bar;
    parent.setBounds (0, 0, 400, 800);
    parent.addAndMakeVisible (panel);
    parent.addAndMakeVisible (bar);
    // The panel's bottom, 100 + 100 = 200, starts exactly on the bar's top.
    panel.setBounds (0, 100, 200, 100);
    bar.setBounds (0, 200, 200, 30);

    EaseComponentAnimatorLinkedBottomToTopComponent animator;
    animator.animateComponentWithLinked (&panel, { 0, 20, 200, 100 }, 300, false, SxEaseType::sineOut, 1.0f, 0, 0,
                                         &bar);
    auto* task = animator.findTaskFor (&panel);
    ASSERT_NE (task, nullptr);

    bool running = true;

    for (int step = 1; running; ++step)
    {
        // The bar moves before the slice, so the panel has to read its position afresh each time
        // rather than keep the one from the start.
        bar.setTopLeftPosition (0, 200 + step * 7); // the bar slides down meanwhile
        running = task->useTimeslice (30);
        EXPECT_EQ (panel.getBottom(), bar.getY()) << "step " << step;
        // Ten slices of 30 ms use up the 300 ms.
        EXPECT_LE (step, 10);
    }

    EXPECT_EQ (panel.getY(), 20);
    // After ten steps the bar is at 200 + 70 = 270, so the panel ends 250 px high. The link
    // overrides the height of 100 in the requested destination.
    EXPECT_EQ (panel.getHeight(), bar.getY() - 20);
}

TEST (EaseComponentAnimator, FadesOnlyWhereTheyChangeSomething)
{
    EaseComponentAnimator animator;

    // Not showing (no window): fadeOut only hides.
    Scene hidden;
    animator.fadeOut (&hidden.child, 200);
    EXPECT_FALSE (hidden.child.isVisible());
    EXPECT_FALSE (animator.isAnimating (&hidden.child));

    Scene visible;
    animator.fadeIn (&visible.child, 200);
    // The child is already visible and fully opaque, so there is nothing to fade and no task is
    // made.
    EXPECT_FALSE (animator.isAnimating (&visible.child));
    EXPECT_EQ (visible.child.getAlpha(), 1.0f);

    Scene comingBack;
    comingBack.child.setVisible (false);
    animator.fadeIn (&comingBack.child, 200);
    EXPECT_TRUE (comingBack.child.isVisible());
    // A fade-in makes the component visible at once but fully transparent, so it does not flash up
    // before the first step.
    EXPECT_EQ (comingBack.child.getAlpha(), 0.0f);

    auto* task = animator.findTaskFor (&comingBack.child);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->proxy.getComponent(), nullptr);
    EXPECT_TRUE (task->useTimeslice (100));
    EXPECT_GT (comingBack.child.getAlpha(), 0.0f);
    EXPECT_LT (comingBack.child.getAlpha(), 1.0f);
    EXPECT_FALSE (task->useTimeslice (100));
    EXPECT_EQ (comingBack.child.getAlpha(), 1.0f);
    EXPECT_TRUE (comingBack.child.isVisible());

    // Null components are accepted and add no task. The one task counted below is the finished
    // fade-in, which remains because only its slices were called and no timer step has cleared it
    // away.
    animator.fadeIn (nullptr, 100);
    animator.fadeOut (nullptr, 100);
    animator.animateComponent (nullptr, { 0, 0, 1, 1 }, 100, false, 0, 1.0f, 0, 0);
    EXPECT_EQ (animator.getNumTasks(), 1);
}

TEST (EaseComponentAnimator, CancellingMovesToTheEndAndDestroyingLeavesComponentsWhereTheyAre)
{
    Scene a, b;
    {
        EaseComponentAnimator animator;
        ChangeCounter counter (animator);
        animator.animateComponent (&a.child, { 100, 0, 100, 50 }, 1000, false, SxEaseType::sineIn, 0.5f, 0, 0);
        animator.animateComponent (&b.child, { 0, 100, 100, 50 }, 1000, true, SxEaseType::sineIn, 1.0f, 0, 0);
        // Only the first animation is under way; the second has a proxy but has not moved yet.
        // Cancelling has to bring both to their ends.
        animator.findTaskFor (&a.child)->useTimeslice (300);

        animator.cancelAllAnimations (true);
        EXPECT_EQ (a.child.getBounds(), Rectangle<int> (100, 0, 100, 50));
        // A component stores its alpha in 8 bits, so 0.5 can come back off by up to one step of 1
        // / 255.
        EXPECT_NEAR (a.child.getAlpha(), 0.5f, 1.0f / 255.0f);
        EXPECT_EQ (b.child.getBounds(), Rectangle<int> (0, 100, 100, 50));
        EXPECT_TRUE (b.child.isVisible());
        EXPECT_EQ (b.parent.getNumChildComponents(), 1);
        EXPECT_FALSE (animator.isTimerRunning());
        flushMessages();
        // The number of messages is left open: the loop did not run between start and cancel, so
        // JUCE may merge both notices into one. What counts is that the last one finds nothing
        // running.
        ASSERT_FALSE (counter.stillAnimating.empty());
        EXPECT_FALSE (counter.stillAnimating.back());
    }

    Scene c;
    Rectangle<int> midway;
    {
        // The inner scope destroys the animator in mid-animation, which must not finish the move
        // the way a cancel with true does.
        EaseComponentAnimator animator;
        animator.animateComponent (&c.child, { 300, 300, 100, 50 }, 1000, false, SxEaseType::sineIn, 1.0f, 0, 0);
        animator.findTaskFor (&c.child)->useTimeslice (400);
        midway = c.child.getBounds();
    }
    EXPECT_EQ (c.child.getBounds(), midway);
    EXPECT_NE (midway, Rectangle<int> (300, 300, 100, 50));
}

TEST (EaseComponentAnimator, UnknownEasingTypeGoesStraightToTheDestination)
{
    Scene scene;
    EaseComponentAnimator animator;
    // No easing has the type 42, so no task is made; the bounds and the final alpha are both
    // applied at once.
    animator.animateComponent (&scene.child, { 40, 40, 80, 80 }, 500, false, 42, 0.25f, 0, 0);

    EXPECT_FALSE (animator.isAnimating (&scene.child));
    EXPECT_EQ (scene.child.getBounds(), Rectangle<int> (40, 40, 80, 80));
    EXPECT_NEAR (scene.child.getAlpha(), 0.25f, 1.0f / 255.0f);
}

TEST (EaseComponentAnimator, RealTimeSlideEndsOnTimeWithItsChangeMessagesInOrder)
{
    Scene scene;
    EaseComponentAnimator animator;
    ChangeCounter counter (animator);

    const Rectangle<int> destination (250, 0, 100, 50);

    // Notes the moment the component first has its target bounds, with 0 meaning not yet. This is
    // more exact than the time at which the pumping loop notices the end.
    struct ArrivalWatch : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool) override
        {
            if (arrived == 0 && c.getBounds() == target)
                arrived = juce::Time::getMillisecondCounterHiRes();
        }
        Rectangle<int> target;
        double arrived = 0;
    } watch;
    watch.target = destination;
    scene.child.addComponentListener (&watch);

    const double start = juce::Time::getMillisecondCounterHiRes();
    animator.animateComponent (&scene.child, destination, 300, false, SxEaseType::quadInOut, 1.0f, 0, 0);

    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return ! animator.isAnimating(); }, 3000));
    // The watch is destroyed before the scene, so it is unregistered while both still exist.
    scene.child.removeComponentListener (&watch);
    const double arrived = watch.arrived;

    // The animator reads the millisecond counter, this test the high-resolution one: allow their
    // rounding below, and a loaded machine's late timer above.
    const double took = arrived - start;
    // The accepted range is therefore 298 to 550 ms.
    EXPECT_GE (took, 300.0 - 2.0);
    EXPECT_LE (took, 300.0 + 250.0);
    EXPECT_EQ (scene.child.getBounds(), destination);

    flushMessages();
    // The loop runs between start and end here, so the two notices cannot be merged and at least
    // two messages arrive.
    ASSERT_GE (counter.stillAnimating.size(), 2u);
    EXPECT_TRUE (counter.stillAnimating.front()) << "the first message announces the new task";
    EXPECT_FALSE (counter.stillAnimating.back()) << "the last one its end";
    EXPECT_TRUE (std::is_sorted (counter.times.begin(), counter.times.end()));
}
