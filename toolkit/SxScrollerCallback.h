#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxScroller;

/** Told of every change of a scroller's visible area. */
class SxScrollerCallback
{
public:
    virtual ~SxScrollerCallback() = default;

    /** newArea is in the viewed component's coordinates. */
    virtual void visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& newArea) = 0;
};
