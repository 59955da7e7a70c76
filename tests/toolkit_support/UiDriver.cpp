/*
 * Drives components in two ways: by handing events to the target's window peer, and by injecting
 * them into the X server with XTest. The peer events share the held buttons and a running clock,
 * so a press, its drags and its release must come in that order on one driver. The injected
 * pointer events instead change the server's own state, and the event loop is pumped after each so
 * that they can arrive. A missing peer for the first way, or no XTest for the second, adds a test
 * failure and sends nothing.
 */
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
// The clock starts at the driver's creation and moves only with its events, whatever time a test
// spends waiting. A click sends three events, so a second click on the same spot comes 30 ms after
// the first and JUCE can take the two as a double click.
juce::int64 UiDriver::nextTime() { return time += 10; }

void UiDriver::send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "UiDriver: " << target.getName() << " is not on the desktop";
        return;
    }

    // The peer wants positions relative to its window, not to the target, so the point goes
    // through screen coordinates.
    const auto screen = target.localPointToGlobal (local);
    juce::Desktop::setMousePosition (screen);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()),
                            mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            nextTime());
}

void UiDriver::move (juce::Component& target, juce::Point<int> local) { send (target, local, buttons); }

void UiDriver::press (juce::Component& target, juce::Point<int> local, juce::ModifierKeys extra)
{
    // The framework sees a press as a change of button state at a position it already knows.
    send (target, local, buttons);
    // Kept until release, so the drags in between carry the left button and the extra modifiers
    // too.
    buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    send (target, local, buttons);
}

// The same event as a move; the buttons held since press make it a drag.
void UiDriver::drag (juce::Component& target, juce::Point<int> local) { send (target, local, buttons); }

void UiDriver::release (juce::Component& target, juce::Point<int> local)
{
    // Cleared before sending, because an event without buttons after one with them is what JUCE
    // takes as the release.
    buttons = juce::ModifierKeys();
    send (target, local, buttons);
}

void UiDriver::click (juce::Component& target, juce::Point<int> local)
{
    press (target, local);
    release (target, local);
}

void UiDriver::pressDragRelease (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
{
    press (target, from);

    // Multiplying before the whole-number division keeps the steps even and ends exactly on the
    // target point: over 10 pixels in 8 steps the offsets run 1, 2, 3, 5, 6, 7, 8, 10.
    for (int i = 1; i <= steps; ++i)
        drag (target, from + (to - from) * i / steps);

    release (target, to);
}

void UiDriver::wheel (juce::Component& target, juce::Point<int> local, float deltaX, float deltaY)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "UiDriver: " << target.getName() << " is not on the desktop";
        return;
    }

    const auto screen = target.localPointToGlobal (local);
    juce::Desktop::setMousePosition (screen);
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()),
                            nextTime(), details);
}

void UiDriver::key (juce::Component& target, const juce::KeyPress& keyPress)
{
    // The target only selects the window; the keyboard focus within it decides which component
    // gets the key.
    if (auto* peer = target.getPeer())
        peer->handleKeyPress (keyPress);
    else
        ADD_FAILURE() << "UiDriver: " << target.getName() << " is not on the desktop";
}

void UiDriver::type (juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        key (target, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
}
} // namespace tessaly::test

//==============================================================================
// Last in the file: Xlib's macros (KeyPress, None, ...) clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tessaly::test
{
namespace
{
    Display* xtestDisplay()
    {
        // Opened at the first use and shared by all drivers for the rest of the process. A failed
        // attempt is kept as null too and is not tried again.
        static Display* display = []
        {
            auto* d = XOpenDisplay (nullptr);
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;

            if (d != nullptr && ! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
            {
                XCloseDisplay (d);
                d = nullptr;
            }

            return d;
        }();

        return display;
    }

    // Gives the injected events time to come back through the framework's event loop. realKey does
    // not call this, so its caller has to pump.
    void settle() { pumpFor (60); }
} // namespace

void UiDriver::realMoveTo (juce::Point<int> screen)
{
    auto* d = xtestDisplay();

    if (d == nullptr)
    {
        ADD_FAILURE() << "UiDriver: no X display with XTest";
        return;
    }

    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    // Sends the buffered request and waits until the server has handled it; otherwise it could
    // still sit in Xlib's buffer while the loop is pumped. False keeps the queued events.
    XSync (d, False);
    settle();
}

void UiDriver::realButton (bool down)
{
    auto* d = xtestDisplay();

    if (d == nullptr)
    {
        ADD_FAILURE() << "UiDriver: no X display with XTest";
        return;
    }

    XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime);
    XSync (d, False);
    settle();
}

void UiDriver::realKey (unsigned long keysym, bool down)
{
    auto* d = xtestDisplay();

    if (d == nullptr)
    {
        ADD_FAILURE() << "UiDriver: no X display with XTest";
        return;
    }

    // XTest takes key codes, so the keysym is looked up in the current keyboard mapping. Each down
    // needs a matching up, or the server goes on holding the key.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) keysym), down ? True : False, CurrentTime);
    XSync (d, False);
}

void UiDriver::realMove (juce::Component& target, juce::Point<int> local)
{
    realMoveTo (target.localPointToGlobal (local));
}

void UiDriver::realPress (juce::Component& target, juce::Point<int> local)
{
    realMove (target, local);
    realButton (true);
}

void UiDriver::realRelease (juce::Component& target, juce::Point<int> local)
{
    // Moves first, so releasing at another point than the press makes a real drag.
    realMove (target, local);
    realButton (false);
}

void UiDriver::realClick (juce::Component& target, juce::Point<int> local)
{
    realPress (target, local);
    // The pointer is already in place, so the button goes up without another move.
    realButton (false);
}
} // namespace tessaly::test
