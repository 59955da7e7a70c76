#pragma once

#include "canvas/SxPointerEvent.h"
#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"
#include "toolkit/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppDocument;
class SxToolCallback;

/** A canvas tool, and at once the image button that stands for it in a tool strip. Layers own their
    tools and delete them through this base.

    Pressing the button asks the controller to make the tool current (or none, when it already is).
    While a tool is the canvas's current tool and active, the canvas hands it its pointer events and
    lets it paint under and over the picture, setting the tool's document link before each call.

    The lower libraries (the layers, the toolkit's tool strip) use only what is inline here: the active
    flag, the listener slots, the options panel and the document link, so they link no canvas code. */
class SxTool : public juce::ImageButton, public juce::Button::Listener, public juce::MultiTimer
{
public:
    /** The three images are copied; any of them may be null (the framework then falls back on the
        others, and a tool without images simply draws nothing). */
    SxTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
            const juce::Image& downImage);
    /** Deletes the tool's own children, then the options panel with its controls. */
    ~SxTool() override;

    //==============================================================================
    /** The canvas's zoom or pan changed (not told for panBy). */
    virtual void documentViewChanged() {}

    /** The tool's own button: asks the controller to make this tool current, or no tool when it is
        active already. Subclasses with buttons of their own call this for the tool's button only. */
    void buttonClicked (juce::Button* button) override;

    /** Called by the controller: false on the tool that stops being current, true on the new one.
        Tells both listeners, shows the down image in every state while active, and when deactivated
        gives the canvas back its normal cursor (and clears its current tool when that is this one). */
    virtual void setActive (bool shouldBeActive);

    /** Refreshes the bound controls (SxUpdateComponent children) of the options panel. */
    virtual void updateToolUI();

    /** Repaints the linked canvas; nothing without one. */
    virtual void repaintDocument();

    /** Empty: subclasses number their own timers. */
    void timerCallback (int timerID) override;

    /** Before the picture is drawn. */
    virtual void paintUnderDocument (juce::Graphics&) {}
    /** After the picture and the selected layer's drawing; imageViewBounds is where the picture lies
        (inclusive, whole view pixels). */
    virtual void paintOverDocument (juce::Graphics&, const PixelRect& imageViewBounds) {}

    /** Keys the selected layer did not take; true when the tool took the key. */
    virtual bool toolKeyPressed (const juce::KeyPress&) { return false; }
    virtual bool toolKeyStateChanged (bool isKeyDown) { return false; }

    /** Spare operations that nothing overrides or calls. */
    virtual void spareToolOperationA() {}
    virtual void spareToolOperationB() {}
    virtual void spareToolOperationC() {}

    //==============================================================================
    /** The base versions are the two-pointer pinch zoom, which runs only for a host of group 5-7
        (never in this product). The released pointer is already gone from the canvas's list. */
    virtual void documentMouseUp (const SxPointerEvent& event);
    virtual void documentMouseMove (const SxPointerEvent&) {}
    virtual void documentMouseDown (const SxPointerEvent& event);
    virtual void documentMouseDrag (const SxPointerEvent& event);
    virtual void documentMouseEnter (const SxPointerEvent&) {}
    virtual void documentMouseExit (const SxPointerEvent&) {}

    /** The view area the tool's handles cover now, so that a view change repaints them; empty for none. */
    virtual juce::Rectangle<int> getOverlayViewBounds() { return {}; }

    //==============================================================================
    /** True while the tool is the controller's current tool (set through setActive). Inline: the layers
        read it. */
    bool isActive() const noexcept { return active; }

    static constexpr int numToolCallbacks = 2;

    /** The listener told second (slot 1) or first (slot 0, which the tool strip takes when it shows the
        tool's button); not owned, none to clear. Other slots are ignored. */
    void setToolCallback (int slot, SxToolCallback* callback) noexcept
    {
        if (slot >= 0 && slot < numToolCallbacks)
            toolCallbacks[slot] = callback;
    }
    SxToolCallback* getToolCallback (int slot) const noexcept
    {
        return slot >= 0 && slot < numToolCallbacks ? toolCallbacks[slot] : nullptr;
    }

    /** The options panel "toolUIComponent" (owned by the tool), where subclasses put their controls and
        which the tool strip shows under its buttons. */
    SxComponent* getToolUIComponent() const noexcept { return toolUIComponent.get(); }

    /** The canvas the tool works on (not owned), or none. */
    void setDocument (GenericAppDocument* canvas) noexcept { document = canvas; }
    GenericAppDocument* getDocument() const noexcept { return document; }

    /** The images as given to the constructor. */
    const juce::Image& getToolNormalImage() const noexcept { return toolNormalImage; }
    const juce::Image& getToolOverImage() const noexcept { return toolOverImage; }
    const juce::Image& getToolDownImage() const noexcept { return toolDownImage; }

    /** The pinch under way: the midpoint of the two pointers in view pixels ((0, 0) for none) and the
        distance between them at the last step (0 for none). */
    QuadPoint getPinchMidpoint() const noexcept { return pinchMidpoint; }
    float getPinchDistance() const noexcept { return pinchDistance; }

protected:
    /** Both midpoint coordinates are non-zero: a pinch is under way. */
    bool hasPinchMidpoint() const noexcept { return pinchMidpoint.x != 0.0f && pinchMidpoint.y != 0.0f; }
    void clearPinch() noexcept;

    GenericAppDocument* document = nullptr;
    QuadPoint pinchMidpoint;
    float pinchDistance = 0.0f;

private:
    void applyButtonImages();

    SxToolCallback* toolCallbacks[numToolCallbacks] {};
    std::unique_ptr<SxComponent> toolUIComponent;
    juce::Image toolNormalImage, toolOverImage, toolDownImage;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTool)
};

/** Grows a to cover b. When a is exactly the empty marker (50000, 50000, -50000, -50000) it becomes b;
    any other rectangle, all zero included, is a real one. */
void unionRect (PixelRect& a, const PixelRect& b);
