#pragma once

#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxSegmentButton.h"

#include <vector>

/** A row of joined segments that divide the control's width, exactly one selected. Clicks report the
    chosen index to the callback. */
class SegmentController : public juce::Component, public juce::Button::Listener
{
public:
    /** style 1: the segments share the full width; otherwise the width less 10. */
    explicit SegmentController (juce::uint8 style);
    ~SegmentController() override;

    /** Appends the caption count times; an empty caption becomes the entry's 1-based position. */
    void addSegment (const juce::String& caption, int count);

    /** Builds the segment buttons from the captions at the current size and selects the first. */
    void buildSegments();

    /** Selects without reporting; past the end, or negative, selects the last. */
    void setSelectedIndex (int index);

    /** The index of the selected segment, or -1. */
    int getSelectedIndex() const;

    /** Only turns clicks on or off; the framework's enablement is left alone. */
    void setEnabled (bool shouldBeEnabled) override;

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    juce::uint8 style;
    std::vector<SxSegmentButton*> segments;
    std::vector<juce::String> captions;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedSegment = nullptr;
    int labelFontHeight = 12;
    bool clicksEnabled = true;

private:
    void select (SxSegmentButton* segment);

    juce::Component* container = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentController)
};
