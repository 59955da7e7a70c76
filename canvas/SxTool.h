#pragma once

#include "canvas/SxPointerEvent.h"
#include "imaging/PixelRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GenericAppDocument;

/** A canvas tool. Layers own their tools and delete them through this base.

    While a tool is the canvas's current tool and active, the canvas hands it its pointer events and
    lets it paint under and over the picture, setting the tool's document link before each call. */
class SxTool
{
public:
    virtual ~SxTool() = default;

    /** True while the tool is the document's current tool. */
    virtual bool isActive() const = 0;

    //==============================================================================
    virtual void documentMouseDown (const SxPointerEvent&) {}
    virtual void documentMouseDrag (const SxPointerEvent&) {}
    /** The released pointer is already gone from the canvas's list of active events. */
    virtual void documentMouseUp (const SxPointerEvent&) {}
    virtual void documentMouseMove (const SxPointerEvent&) {}
    virtual void documentMouseEnter (const SxPointerEvent&) {}
    virtual void documentMouseExit (const SxPointerEvent&) {}

    /** Before the picture is drawn. */
    virtual void paintUnderDocument (juce::Graphics&) {}
    /** After the picture and the selected layer's drawing; imageViewBounds is where the picture lies
        (inclusive, whole view pixels). */
    virtual void paintOverDocument (juce::Graphics&, const PixelRect& imageViewBounds) {}

    /** The canvas's zoom or pan changed (not told for panBy). */
    virtual void documentViewChanged() {}

    /** The view area the tool's handles cover now, so that a view change repaints them; empty for none. */
    virtual juce::Rectangle<int> getOverlayViewBounds() { return {}; }

    //==============================================================================
    /** The canvas the tool works on (not owned), or none. */
    void setDocument (GenericAppDocument* canvas) noexcept { document = canvas; }
    GenericAppDocument* getDocument() const noexcept { return document; }

protected:
    GenericAppDocument* document = nullptr;
};
