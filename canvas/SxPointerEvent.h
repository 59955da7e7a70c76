#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One pointer's event on the canvas, as the canvas keeps it in its list of pressed pointers and hands
    it to the current tool. A plain record rather than a juce::MouseEvent, so that a second input source
    (a second finger of a pinch) can be fed in where the platform gives none. */
struct SxPointerEvent
{
    /** The framework's input source index: pointers of one source replace each other in the list. */
    int sourceIndex = 0;
    /** Where the pointer is, in canvas (view) coordinates. */
    juce::Point<float> position;
    /** Where this source's button went down, in view coordinates. */
    juce::Point<float> pressPosition;
    juce::ModifierKeys mods;
    /** Clicks counted by the framework for the press this event belongs to (2 for a double click). */
    int clickCount = 1;
    /** The distance from the press position, truncated to whole pixels. */
    int dragDistance = 0;

    /** The position rounded to whole pixels, as juce::MouseEvent::getPosition gives it. */
    juce::Point<int> getPosition() const noexcept { return position.roundToInt(); }
    bool isShiftDown() const noexcept { return mods.isShiftDown(); }

    static SxPointerEvent fromMouseEvent (const juce::MouseEvent& e)
    {
        SxPointerEvent p;
        p.sourceIndex = e.source.getIndex();
        p.position = e.position;
        p.pressPosition = e.mouseDownPosition;
        p.mods = e.mods;
        p.clickCount = e.getNumberOfClicks();
        p.dragDistance = (int) e.position.getDistanceFrom (e.mouseDownPosition);
        return p;
    }
};
