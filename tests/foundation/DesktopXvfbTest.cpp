// Real windows on a bare X server: the harness keeps the process alive through the server's errors,
// and a click injected through a window's peer reaches a button.

#include "harness/TestHarness.h"

using namespace juce;

namespace
{
// Injects synthetic mouse events into a window's peer and pumps the message loop until their
// effects appear. ButtonWindow provides the target, clickThroughPeer converts a component point to
// peer coordinates and sends the events, and the first test counts the clicks that result. The
// second test shows an alert, a popup menu and a window in turn, pumping after each.
struct ButtonWindow : public DocumentWindow
{
    ButtonWindow() : DocumentWindow ("Harness", Colours::darkgrey, 0, true)
    {
        button.setBounds (0, 0, 200, 100);
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        // The button is a member, so the window must not own it. Passing true sizes the window to
        // the content, which is why the button's bounds come first.
        setContentNonOwned (&button, true);
        setTopLeftPosition (100, 100);
        setVisible (true);
    }

    TextButton button { "Press" };
};

// Returns void because ASSERT_NE needs that. A missing peer ends only this helper, not the calling
// test.
void clickThroughPeer (Component& target, Point<int> localPoint)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto screen = target.localPointToGlobal (localPoint);
    Desktop::setMousePosition (screen);
    const auto inPeer = peer->globalToLocal (screen.toFloat());
    const auto time = Time::currentTimeMillis();

    // Three events make one click: a move with no button held, a press, then a release 20 ms after
    // the move.
    peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, inPeer, ModifierKeys(),
                            MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, inPeer,
                            ModifierKeys (ModifierKeys::leftButtonModifier), MouseInputSource::defaultPressure,
                            MouseInputSource::defaultOrientation, time + 10);
    peer->handleMouseEvent (MouseInputSource::InputSourceType::mouse, inPeer, ModifierKeys(),
                            MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation, time + 20);
}
} // namespace

TEST (DesktopXvfb, ClickThroughThePeerPressesAButton)
{
    TESSALY_REQUIRE_DISPLAY();

    ButtonWindow window;
    int clicks = 0;
    window.button.onClick = [&] { ++clicks; };
    ASSERT_TRUE (tessaly::test::pumpUntil (
        [&] { return window.isOnDesktop() && window.getPeer() != nullptr && window.isShowing(); }, 5000));
    tessaly::test::pumpFor (100);

    clickThroughPeer (window.button, { 100, 50 });
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return clicks == 1; }, 3000));

    tessaly::test::writeImageForReview (window.createComponentSnapshot (window.getLocalBounds()), "harness-window.png");

    // A click outside the button's area does nothing.
    window.button.setBounds (0, 0, 50, 50);
    // The point is relative to the button, so (120, 80) lies outside its new 50 x 50 bounds on
    // both axes.
    clickThroughPeer (window.button, { 120, 80 });
    // There is no event to wait for, so a fixed pump gives an unwanted click time to arrive.
    tessaly::test::pumpFor (100);
    EXPECT_EQ (clicks, 1);
}

TEST (DesktopXvfb, AlertsMenusAndWindowsSurviveABareServer)
{
    TESSALY_REQUIRE_DISPLAY();

    {
        AlertWindow alert ("Alert", "The process keeps running.", MessageBoxIconType::InfoIcon);
        alert.addButton ("OK", 1);
        alert.enterModalState (true);
        ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return alert.isShowing(); }, 5000));
        alert.exitModalState (1);
    }

    PopupMenu menu;
    menu.addItem (1, "First");
    menu.addItem (2, "Second");
    // A dismissed menu reports 0, so -1 means the callback has not run yet.
    int chosen = -1;
    menu.showMenuAsync (PopupMenu::Options().withTargetScreenArea ({ 200, 200, 10, 10 }),
                        [&] (int result) { chosen = result; });
    tessaly::test::pumpFor (200);
    PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return chosen == 0; }, 3000));

    DocumentWindow window ("Window", Colours::black, DocumentWindow::allButtons, true);
    window.centreWithSize (300, 200);
    window.setVisible (true);
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return window.isShowing(); }, 5000));
}
