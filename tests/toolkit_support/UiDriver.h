#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaly::test
{
/** Sends real input through a window's peer, so it takes the framework's whole dispatch path (lookup,
    modal blocking, release handling). The pointer is warped first with Desktop::setMousePosition, so
    code that asks where the mouse is gets the same answer. Needs the target to be on the desktop. */
class UiDriver
{
public:
    /** Points are local to the given component; the events go through its top-level peer. */
    void move (juce::Component& target, juce::Point<int> local);
    void press (juce::Component& target, juce::Point<int> local, juce::ModifierKeys extra = {});
    void drag (juce::Component& target, juce::Point<int> local);
    void release (juce::Component& target, juce::Point<int> local);
    void click (juce::Component& target, juce::Point<int> local);

    /** Presses at from, drags in steps to to, releases there. */
    void pressDragRelease (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8);

    /** One wheel event at the point. */
    void wheel (juce::Component& target, juce::Point<int> local, float deltaX, float deltaY);

    /** Types the text into whatever has the keyboard focus in the target's window. */
    void type (juce::Component& target, const juce::String& text);
    void key (juce::Component& target, const juce::KeyPress& key);

    //==============================================================================
    /** Through the X server with XTest, for widgets that poll the real pointer (pop-up menus): the
        events come back through the framework's own event loop, which runs for a moment after each. */
    void realMove (juce::Component& target, juce::Point<int> local);
    void realPress (juce::Component& target, juce::Point<int> local);
    void realRelease (juce::Component& target, juce::Point<int> local);
    void realClick (juce::Component& target, juce::Point<int> local);

    /** The same at a screen position. */
    void realMoveTo (juce::Point<int> screen);
    void realButton (bool down);
    /** A key of the X keysym (XK_Right ...) down or up, to whatever window has the X focus. */
    void realKey (unsigned long keysym, bool down);

    /** The next event time; each event is 10 ms after the one before. */
    juce::int64 nextTime();

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods);

    juce::int64 time = juce::Time::currentTimeMillis();
    juce::ModifierKeys buttons;
};
} // namespace tessaly::test
