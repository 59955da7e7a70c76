// Every way a call-out closes, through the main window's peer: each ends the modal state through the
// host, hides the box and tells the owner once, also when the owner deletes the box while told.

#include "toolkit/SxCallOutBox.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/PressCounter.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using tessaly::test::pumpFor;

namespace
{
// Owns the box it is told about. With deleteWhenTold set it destroys the sender while the sender's
// closing code is still on the call stack, the hardest case for a closing box.
struct Owner : public SxControlChangedCallback
{
    void controlChanged (Component* sender) override
    {
        // Recorded before a possible deletion. Afterwards the pointer may only be counted, not
        // followed.
        senders.push_back (sender);
        if (deleteWhenTold)
            box.reset();
    }

    std::vector<Component*> senders;
    bool deleteWhenTold = false;
    std::unique_ptr<SxCallOutBox> box;
};

using Outside = tessaly::test::PressCounter<>;

// Puts an anchor for the call-out and a press-counting area well away from it into the main
// component, and opens boxes through the host the way an owner would.
class SxCallOutBoxXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        // Leaving SetUp does not stop the test body, so each test repeats this check.
        if (! startedUp())
            return;

        content.setSize (120, 80);
        main->addAndMakeVisible (anchor);
        anchor.setBounds (400, 100, 40, 24);
        main->addAndMakeVisible (outside);
        outside.setBounds (20, 400, 200, 200);
        pumpFor (50);
    }

    // The box goes first because it is attached to the main window and holds the content. Then the
    // fixture's own members are detached, before the base class takes the window down.
    void TearDown() override
    {
        owner.box.reset();
        if (main != nullptr)
            main->removeAllChildren();
        DesktopHostTest::TearDown();
    }

    SxCallOutBox& open()
    {
        auto* window = host->getMainWindow();
        // The anchor's area is converted to window coordinates, because the window and not the
        // main component becomes the box's parent.
        owner.box = std::make_unique<SxCallOutBox> (content, window->getLocalArea (&anchor, anchor.getLocalBounds()),
                                                    window, false);
        // Set before the modal state begins, so a close at any later moment already has someone to
        // tell.
        owner.box->closeCallback = &owner;
        host->beginModalPanel (owner.box.get(), 0);
        return *owner.box;
    }

    Component content, anchor;
    Outside outside;
    Owner owner;
};

struct ClosePath
{
    const char* what;
    std::function<void (SxCallOutBoxXvfb&)> close;
};
} // namespace

// Runs six ways of closing twice, with an owner that keeps the box and with one that deletes it.
// Each run must end in the same state: one report, one endModalPanel, nothing modal and the
// controls enabled.
TEST_F (SxCallOutBoxXvfb, EveryClosePathEndsTheModalStateHidesAndTellsTheOwnerOnce)
{
    if (! startedUp())
        return;

    // open() is called by each path, so the release path can open the box from the press.
    const std::vector<std::pair<const char*, std::function<void()>>> paths {
        { "press outside",
          [&]
          {
              open();
              ui.click (outside, { 20, 20 });
          } },
        { "release outside",
          [&]
          {
              // The press itself opens the box, so the first event the open box meets is the
              // release. The hook is removed afterwards, or later clicks would open boxes too.
              outside.onDown = [&] { open(); };
              ui.click (outside, { 20, 20 });
              outside.onDown = nullptr;
          } },
        { "Escape",
          [&]
          {
              open();
              // Sent to the main component rather than to the box, so the key has to find its way
              // to the modal call-out.
              ui.key (*main, KeyPress (KeyPress::escapeKey));
          } },
        { "Shift+Escape",
          [&]
          {
              open();
              ui.key (*main, KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0));
          } },
        { "parent hidden",
          [&]
          {
              open();
              host->getMainWindow()->setVisible (false);
          } },
        { "eyedropper dismissal",
          [&]
          {
              open().eyedropperActive = true;
              owner.box->modalClickOutside();
          } },
    };

    for (const bool deleteWhenTold : { false, true })
        for (const auto& [what, close] : paths)
        {
            SCOPED_TRACE (String (what) + (deleteWhenTold ? ", deleted when told" : ""));
            owner.senders.clear();
            owner.deleteWhenTold = deleteWhenTold;
            host->calls.clear();

            close();
            // Lets messages still in the queue arrive, so that a late second report would be
            // counted as well.
            pumpFor (30);

            ASSERT_EQ (owner.senders.size(), 1u);
            EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
            EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
            EXPECT_TRUE (host->areControlsEnabled());

            if (deleteWhenTold)
            {
                EXPECT_EQ (owner.box, nullptr);
            }
            else
            {
                ASSERT_NE (owner.box, nullptr);
                EXPECT_EQ (owner.senders[0], owner.box.get());
                EXPECT_FALSE (owner.box->isVisible());
                EXPECT_TRUE (owner.box->isDismissing);
                // The callback is dropped once the owner has been told, so the repeated close
                // below has nobody left to notify.
                EXPECT_EQ (owner.box->closeCallback, nullptr);

                owner.box->modalClickOutside();
                EXPECT_EQ (owner.senders.size(), 1u) << "a second close does not tell again";
                EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
                owner.box.reset();
            }

            // The "parent hidden" path leaves the window invisible. It must be showing again
            // before the next path, which needs real input.
            if (! host->getMainWindow()->isVisible())
            {
                host->getMainWindow()->setVisible (true);
                ASSERT_TRUE (host->waitUntilShowing());
            }
        }

    // Per round: the press that closes the stock box goes on to its target, and the opening press.
    EXPECT_EQ (outside.downs, 4);
}

TEST_F (SxCallOutBoxXvfb, WhileQuittingOnlyAPressOutsideClosesAndTheOwnerIsToldOnceTheFlagIsClear)
{
    if (! startedUp())
        return;

    // Set before the box opens, so both the release and the Escape key meet the flag while the
    // call-out is modal.
    host->quitRequested = true;

    // The press opens the box, so its release lands outside a modal call-out: the hook.
    outside.onDown = [&] { open(); };
    ui.click (outside, { 20, 20 });
    outside.onDown = nullptr;
    ASSERT_NE (owner.box, nullptr);

    ui.key (*main, KeyPress (KeyPress::escapeKey));
    pumpFor (30);

    EXPECT_TRUE (owner.box->isVisible());
    EXPECT_TRUE (owner.box->isCurrentlyModal());
    EXPECT_FALSE (owner.box->isDismissing) << "a skipped close changes nothing";
    EXPECT_TRUE (owner.senders.empty());
    EXPECT_EQ (host->countCalls ("endModalPanel"), 0);

    // Clearing the flag restores normal closing: the next press ends the modal state and reports
    // once. This shows that the skipped attempts left the box able to close.
    host->quitRequested = false;
    owner.deleteWhenTold = true;
    ui.click (outside, { 30, 30 });
    pumpFor (30);

    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.box, nullptr);
    EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (SxCallOutBoxXvfb, TheEyedropperLetsCanvasInputThroughAndNothingElse)
{
    if (! startedUp())
        return;

    struct Clicks : public MouseListener
    {
        void mouseDown (const MouseEvent&) override { ++downs; }
        void mouseUp (const MouseEvent&) override { ++ups; }
        int downs = 0, ups = 0;
    } canvasClicks;

    auto* canvas = host->getCanvasComponent();
    // The false leaves out events of the canvas's child components, so one click counts as one
    // press and one release.
    canvas->addMouseListener (&canvasClicks, false);
    open().eyedropperActive = true;

    ui.click (*canvas, { 600, 600 });
    EXPECT_EQ (canvasClicks.downs, 1);
    EXPECT_EQ (canvasClicks.ups, 1);
    EXPECT_TRUE (owner.senders.empty()) << "a canvas click leaves the box open";
    EXPECT_TRUE (owner.box->isVisible());

    // Without the eyedropper the canvas is outside like anything else: the press closes the box.
    owner.box->eyedropperActive = false;
    ui.click (*canvas, { 600, 600 });
    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_FALSE (owner.box->isVisible());
    // The listener is a local object and must be unregistered before it goes out of scope.
    canvas->removeMouseListener (&canvasClicks);
}
