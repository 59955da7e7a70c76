#pragma once

#include "toolkit/ColorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PresetSegmentController;

/** What a segment strip tells its owner. */
class PresetSegmentControllerCallback
{
public:
    virtual ~PresetSegmentControllerCallback() = default;

    /** Segment index of controller was clicked; button is that segment's button. */
    virtual void presetSegmentChosen (int index, PresetSegmentController* controller, juce::Component* button)
    {
        juce::ignoreUnused (index, controller, button);
    }
};

//==============================================================================
/**
    A horizontal strip of image-button segments with captions, exactly one shown as selected. The owner
    adds every segment, then calls build() once; a click selects the segment and tells the callback.
    Message thread only.
*/
class PresetSegmentController : public juce::Component, public juce::Button::Listener
{
public:
    explicit PresetSegmentController (bool centred);
    ~PresetSegmentController() override;

    void addSegment (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                     const juce::String& name);
    void build();
    /** Shows segment index as selected; an index without a segment selects nothing. */
    void setSelectedSegment (int index);

    void buttonClicked (juce::Button* button) override;
    void setEnabled (bool shouldBeEnabled);
    bool isStripEnabled() const noexcept { return enabled; }
    void paint (juce::Graphics&) override {}

    int getSegmentWidth (int index) const;
    int getWidthOfFirstSegments (int count) const;
    int getTotalWidth() const;
    int getMaxSegmentWidth() const;

    int getDefaultSegmentWidth() const noexcept { return defaultSegmentWidth; }
    int getSegmentCount() const noexcept { return (int) buttons.size(); }
    juce::ImageButton* getSegmentButton (int index) const;
    juce::ImageButton* getSelectedButton() const noexcept { return selectedButton; }
    const juce::StringArray& getSegmentNames() const noexcept { return names; }
    juce::Component* getBackground() const noexcept { return background.getComponent(); }

    PresetSegmentControllerCallback* callback = nullptr;
    bool fitToText = false;
    /** Selected alpha, red, green, blue, then unselected alpha, red, green, blue. */
    juce::uint8 captionColours[8] { 255, 255, 255, 255, 255, 0, 0, 0 };

    static constexpr const char* captionName = "SxTiledButtonsLabel";

private:
    juce::Colour selectedColour() const;
    juce::Colour unselectedColour() const;
    static juce::Label* captionOf (juce::Component& button);

    bool centred;
    int defaultSegmentWidth = 0, segmentHeight = 0;
    std::vector<int> segmentWidths;
    std::vector<juce::ImageButton*> buttons;
    juce::StringArray names;
    juce::ImageButton* selectedButton = nullptr;
    juce::Image savedNormal, savedOver, savedDown;
    // Ours, but a scroller that shows this strip deletes its viewed component's children itself.
    juce::Component::SafePointer<ColorComponent> background;
    // Buttons wait here until build() hands them to the background; the captions stay here.
    std::vector<std::unique_ptr<juce::ImageButton>> pendingButtons;
    std::vector<std::unique_ptr<juce::Label>> captions;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSegmentController)
};
