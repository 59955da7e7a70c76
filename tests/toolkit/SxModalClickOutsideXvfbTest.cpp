// The release hook and the lookup through real dispatch: input goes through the window's peer.

#include "toolkit/SxComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/PressCounter.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using juce::Component;
using juce::MouseEvent;
using juce::Point;

namespace
{
struct Clicks : public juce::MouseListener
{
    void mouseDown (const MouseEvent&) override { ++downs; }
    void mouseUp (const MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

struct Outside : public tessaly::test::PressCounter<SxComponent>
{
    Outside() : PressCounter ("outside") {}
};

// Modal component whose answers a test can set: it counts hook calls and its own releases, may let
// one component through, and can announce its destruction. Set the fields before the click that
// should use them.
struct Modal : public SxComponent
{
    Modal() : SxComponent ("modal")
    {
        inner.setName ("inner");
        addAndMakeVisible (inner);
        inner.setBounds (50, 50, 100, 100);
        inner.addMouseListener (&innerClicks, false);
    }
    ~Modal() override
    {
        // An SxComponent is expected to take its children with it when deleted (the holder test
        // below checks that). The member inner therefore has to leave the child list before the
        // base destructor runs.
        removeChildComponent (&inner);
        if (destroyed != nullptr)
            *destroyed = true;
    }
    void modalClickOutside() override
    {
        // Counting comes first because onHook may delete this object, and no member may be touched
        // after it returns.
        ++hooks;
        if (onHook)
            onHook();
    }
    bool canModalEventBeSentToComponent (const Component* target) override
    {
        // Only the exact component passes, not its children. While letThrough is null nothing
        // passes, not even a null target.
        return letThrough != nullptr && target == letThrough;
    }
    void mouseUp (const MouseEvent&) override { ++ups; }

    Component inner;
    Clicks innerClicks;
    Component* letThrough = nullptr;
    std::function<void()> onHook;
    // Points at a variable of the test, which can still be read once this object is gone.
    bool* destroyed = nullptr;
    int hooks = 0, ups = 0;
};

class SxModalClickOutsideXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        main->addAndMakeVisible (outside);
        outside.setBounds (10, 10, 200, 200);
        modal = new Modal();
        main->addAndMakeVisible (modal);
        modal->setBounds (300, 10, 200, 200);
        tessaly::test::pumpFor (50);
    }

    // A test may have deleted the modal already. The safe pointer is then null, so no panel is
    // ended and the delete does nothing. Otherwise the panel ends before its component is
    // destroyed.
    void TearDown() override
    {
        if (modal != nullptr)
            host->endModalPanel (modal.getComponent());
        delete modal.getComponent();
        DesktopHostTest::TearDown();
    }

    Outside outside;
    Component::SafePointer<Modal> modal;
};

TEST_F (SxModalClickOutsideXvfb, AReleaseOutsideCallsTheHookOnceAndIsNotDelivered)
{
    host->beginModalPanel (modal, 0);
    // The outside component covers x 10 to 210 and the modal starts at x 300, so this click cannot
    // touch the modal.
    ui.click (outside, { 20, 20 });

    EXPECT_EQ (modal->hooks, 1);
    EXPECT_EQ (outside.downs, 0) << "the press is blocked as before";
    EXPECT_EQ (outside.ups, 0);
}

TEST_F (SxModalClickOutsideXvfb, AReleaseInsideOrOnTheModalComponentIsDelivered)
{
    host->beginModalPanel (modal, 0);
    ui.click (modal->inner, { 10, 10 });
    // The child covers 50 to 150 in both directions, so (5, 5) hits the modal itself. The counters
    // stay apart because a child's mouse events are not passed up to its parent: one release each,
    // not two for the modal.
    ui.click (*modal, { 5, 5 });

    EXPECT_EQ (modal->innerClicks.ups, 1);
    EXPECT_EQ (modal->ups, 1);
    EXPECT_EQ (modal->hooks, 0);
}

TEST_F (SxModalClickOutsideXvfb, AComponentTheModalLetsThroughGetsTheRelease)
{
    auto* canvas = host->getCanvasComponent();
    Clicks canvasClicks;
    canvas->addMouseListener (&canvasClicks, false);
    // With the canvas let through, both press and release arrive there, and the release must not
    // count as a click outside.
    modal->letThrough = canvas;
    host->beginModalPanel (modal, 0);

    ui.click (*canvas, { 600, 400 });

    EXPECT_EQ (canvasClicks.downs, 1);
    EXPECT_EQ (canvasClicks.ups, 1);
    EXPECT_EQ (modal->hooks, 0);
    // The listener is a local variable and the canvas outlives it, so it has to be removed before
    // the test returns.
    canvas->removeMouseListener (&canvasClicks);
}

TEST_F (SxModalClickOutsideXvfb, AComponentMadeModalByThePressGetsTheHookOnThatRelease)
{
    // The panel becomes modal while the button is down. The press has been delivered by then, but
    // the release is judged against the new modal state, which gives one down, no up and one hook
    // call.
    outside.onDown = [this] { host->beginModalPanel (modal, 0); };
    ui.click (outside, { 20, 20 });

    EXPECT_EQ (outside.downs, 1);
    EXPECT_EQ (outside.ups, 0) << "stock dispatch would deliver this release";
    EXPECT_EQ (modal->hooks, 1);
}

TEST_F (SxModalClickOutsideXvfb, AHookThatDeletesTheModalComponentTouchesNothingAfterwards)
{
    bool destroyed = false;
    modal->destroyed = &destroyed;
    modal->onHook = [this]
    {
        // The pointer is copied because the panel must be ended before it is deleted. Deleting the
        // modal also destroys onHook, the function now running, so the delete has to be the last
        // statement.
        auto* m = modal.getComponent();
        host->endModalPanel (m);
        delete m;
    };
    host->beginModalPanel (modal, 0);

    ui.click (outside, { 20, 20 });

    EXPECT_TRUE (destroyed);
    EXPECT_EQ (modal.getComponent(), nullptr);
    EXPECT_EQ (outside.ups, 0);
    EXPECT_TRUE (host->areControlsEnabled());
}

TEST_F (SxModalClickOutsideXvfb, AHookThatDeletesTheReleasedComponentsParentIsClean)
{
    // Nothing in the test deletes the holder except the hook. The component under the mouse
    // disappears with it in the middle of the release, so dispatch must not use its target after
    // the hook.
    auto* holder = new SxComponent ("holder");
    auto* victim = new Outside();
    main->addAndMakeVisible (holder);
    holder->setBounds (10, 300, 200, 200);
    holder->addAndMakeVisible (victim);
    victim->setBounds (0, 0, 200, 200);
    Component::SafePointer<Component> watch (victim);

    modal->onHook = [holder] { delete holder; };
    host->beginModalPanel (modal, 0);
    ui.click (*victim, { 20, 20 });

    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (modal->hooks, 1);
}

// A modal component that does not override the hook is not closed by a click outside. Press and
// release are both withheld from the component below.
TEST_F (SxModalClickOutsideXvfb, APlainModalSxComponentStaysOpenAndBlocksTheClick)
{
    auto* plain = new SxComponent ("plain");
    main->addAndMakeVisible (plain);
    plain->setBounds (600, 10, 100, 100);
    host->beginModalPanel (plain, 1);

    ui.click (outside, { 20, 20 });

    EXPECT_TRUE (plain->isCurrentlyModal());
    EXPECT_TRUE (plain->isVisible());
    EXPECT_EQ (outside.downs, 0);
    EXPECT_EQ (outside.ups, 0);
    host->endModalPanel (plain);
    delete plain;
}

//==============================================================================
struct Page : public Component
{
    explicit Page (const juce::String& name) : Component (name) {}
    void mouseUp (const MouseEvent&) override { ++ups; }
    int ups = 0;
};

class SxComponentLookupXvfb : public tessaly::test::DesktopHostTest
{
};

// Both pages have the same bounds, so the point aimed at the hidden one is also (50, 50) in the
// shown one. The lookup has to skip the page at opacity 0 although it lies on top.
TEST_F (SxComponentLookupXvfb, AClickOnATransparentPageReachesThePageBelow)
{
    Page shown ("shown"), hidden ("hiddenPage");
    main->addAndMakeVisible (shown);
    main->addAndMakeVisible (hidden); // on top, but at opacity 0
    shown.setBounds (10, 10, 200, 200);
    hidden.setBounds (10, 10, 200, 200);
    hidden.setAlpha (0.0f);
    tessaly::test::pumpFor (50);

    ui.click (hidden, { 50, 50 });

    EXPECT_EQ (shown.ups, 1);
    EXPECT_EQ (hidden.ups, 0);
    // The pages are local variables and main outlives them, so they leave its child list first.
    main->removeChildComponent (&shown);
    main->removeChildComponent (&hidden);
}
} // namespace
