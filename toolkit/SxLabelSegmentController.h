#pragma once

#include "toolkit/SegmentController.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A captioned row of segment buttons bound to an int (the selected segment's index) in the owner's
    model. The caption sits above the segments, or to their left when inline. */
class SxLabelSegmentController : public SxComponent, public SegmentControllerCallback
{
public:
    SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* valuePointer,
                              bool inlineCaption, bool compact);

    void setValuePointer (int* pointer) { valuePointer = pointer; }

    /** Adds count segments with that caption; an empty caption gives each its 1-based number. */
    void addSegment (const juce::String& caption, int count);
    void buildSegments();

    /** Shows the bound index without telling anyone; unbound, the index is 0 and nothing is selected. */
    void updateFromModel() override;

    /** The user chose a segment: the bound int is written first, then the owner is told. */
    void segmentChanged (int index, juce::Component* controller) override;

    SegmentController* segmentController = nullptr; // a child, deleted with this row
    SxControlChangedCallback* changeCallback = nullptr;
    const bool inlineCaption;
    int* valuePointer = nullptr;
    int selectedIndex = 0;
    SxLabel* captionLabel = nullptr; // a child, deleted with this row

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSegmentController)
};
