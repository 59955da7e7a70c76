#pragma once

#include "toolkit/SxControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if ! defined(TESSALY_JUCE_PATCH_0005_CALL_OUT_BOX_VERTICAL_ONLY)
#error "unpatched JUCE: CallOutBox has no vertical-only placement"
#endif

/** The toolkit's pop-over: the framework's call-out box in the dark translucent style. It closes itself
    on a press or release outside it, on Escape, when it stops being shown, or when asked through
    modalClickOutside; closing ends its modal state through the host, hides it and tells closeCallback
    once. The owner deletes it when told (also from inside that call). */
class SxCallOutBox : public juce::CallOutBox, public SxControlChangedCallback, public juce::ComponentMovementWatcher
{
public:
    /** verticalOnly: placed only below or above the area (the framework's placement otherwise). The
        area is in the parent's coordinates. */
    SxCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo, juce::Component* parent,
                  bool verticalOnly);
    ~SxCallOutBox() override;

    void paint (juce::Graphics&) override;

    /** Escape (with any modifiers) closes the box. */
    bool keyPressed (const juce::KeyPress&) override;

    /** While the eyedropper is active, events reach the canvas although the box is modal. */
    bool canModalEventBeSentToComponent (const juce::Component*) override;

    /** Closes the box (see the class comment). While the host's quit flag is set, nothing happens. */
    void modalClickOutside() override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    /** The shape painted: the content's area widened a little, with the arrow toward the target. */
    juce::Path getOutlinePath() const;

    SxControlChangedCallback* closeCallback = nullptr;
    float backgroundOpacity = 1.0f;
    bool isDismissing = false;
    bool eyedropperActive = false;

private:
    juce::Component& contentComponent;
    const juce::Rectangle<int> targetArea;
    const bool placedVerticallyOnly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCallOutBox)
};
