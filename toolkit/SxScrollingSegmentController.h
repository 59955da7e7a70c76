#pragma once

#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxScrollerCallback.h"
#include "toolkit/SxSegmentButton.h"

/** Segments of a fixed width on a strip in a kinetic scroller, with arrows that appear when the strip
    is wider than the control. Every accepted click reports, also on the selected segment. */
class SxScrollingSegmentController : public juce::Component, public juce::Button::Listener, public SxScrollerCallback
{
public:
    /** style non-zero: centre the scroller on the strip after a build. */
    explicit SxScrollingSegmentController (juce::uint8 style);
    ~SxScrollingSegmentController() override;

    void addSegment (const juce::String& caption);

    /** Builds (or rebuilds) the strip, scroller, decorations, arrows and segments; selects the first. */
    void buildSegments();

    /** Selects without reporting; an index past the end is ignored. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const;

    /** Only turns clicks on or off. */
    void setEnabled (bool shouldBeEnabled) override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The visible part moved: arrows with nothing left to scroll towards hide. */
    void visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& newArea) override;

    SxScroller* getScroller() const noexcept { return scroller; }
    juce::Component* getStrip() const noexcept { return strip; }
    juce::ImageButton* getLeftArrow() const noexcept { return leftArrow; }
    juce::ImageButton* getRightArrow() const noexcept { return rightArrow; }

    juce::uint8 style;
    int segmentWidth = 50;
    juce::Array<SxSegmentButton*> segments;
    juce::StringArray captions;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedSegment = nullptr;
    bool clicksEnabled = true;

private:
    void select (SxSegmentButton* segment);
    void updateArrows();

    juce::Component* container = nullptr;
    SxScroller* scroller = nullptr;
    juce::Component* strip = nullptr;
    juce::ImageButton* leftArrow = nullptr;
    juce::ImageButton* rightArrow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScrollingSegmentController)
};
