#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One segment of a segmented control, drawn from three 12-pixel slices: 44-pixel artwork for
    buttons under 27 pixels high, 54-pixel artwork otherwise. The kinds differ in their end images. */
class SxSegmentButton : public juce::Button
{
public:
    explicit SxSegmentButton (const juce::String& name);
    ~SxSegmentButton() override;

    /** A new segment of the right kind for position index of count, named by its index. */
    static SxSegmentButton* create (int index, int count, juce::Component* owner);

    /** Adds the caption label "SxSegmentButtonsLabel" (sized to this segment, so size it first). */
    void addCaptionLabel (const juce::String& caption, int fontHeight);

    /** Moves the selection mark from selected to target (nothing when target is already selected). */
    static void select (SxSegmentButton*& selected, SxSegmentButton* target);

    /** The artwork height used for a button of this height. */
    static int getArtworkHeight (int buttonHeight) noexcept { return buttonHeight < 27 ? 44 : 54; }

    juce::uint8 isSelected = 0;

    /** The control that made the segment: drawn at 0.4 while it (or an ancestor) is disabled. */
    juce::Component* owner = nullptr;

protected:
    /** Draws the on or off slices of the kind ("left", "center" or "right"). */
    void paintSlices (juce::Graphics& g, bool isDown, const char* kind, bool keepFullOpacityWhenSelected);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSegmentButton)
};

/** The first segment of a row. */
class SxSegmentLeftButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

/** A segment between the first and the last. */
class SxSegmentCenterButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

/** The last segment of a row of several; a selected one stays at full opacity in a disabled owner. */
class SxSegmentRightButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};
