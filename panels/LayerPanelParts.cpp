/*
 * Builds, places, refreshes and switches the controls that layer panels share.
 * addBackgroundControls creates a set and positions it; showBackgroundStyle then decides which of
 * them are visible, and refreshDescendants pulls model values into them. Placing and showing find
 * controls by component name, not through the returned pointers, so the names given at creation
 * must match the names used there. New controls are raw pointers handed to a parent that must
 * delete its children, as PanelTab does.
 */
#include "panels/LayerPanelParts.h"

#include "panels/GenericImageList.h"
#include "panels/ImageListSource.h"
#include "panels/LayerColorPicker.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxLabelSlider.h"

namespace LayerPanelParts
{
// The label has no parent yet; the caller must add it to one that deletes its children, or delete
// it.
juce::Label* makeLabel (const juce::String& name, const juce::String& text, float fontHeight,
                        juce::Justification justification, juce::Colour textColour)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (fontHeight));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, textColour);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    return label;
}

void place (juce::Component& parent, std::initializer_list<Placement> placements)
{
    // A name without a matching child is skipped silently, so a misspelt name shows up only as a
    // control left where it was.
    for (const auto& placement : placements)
        for (auto* child : parent.getChildren())
            if (child->getName() == placement.name)
                sx::setBounds (*child, placement.bounds);
}

void refreshDescendants (juce::Component& parent)
{
    // The whole list is gathered before any refresh runs, because a refresh may add or remove
    // children while they are being walked. A safe pointer turns null when its component is
    // deleted, which the second loop checks.
    juce::Array<juce::Component::SafePointer<juce::Component>> snapshot;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        // JUCE keeps the frontmost child last, so this counts down: children A, B, C are recorded
        // as C, B, A, each followed by its own descendants.
        for (int i = c.getNumChildComponents(); --i >= 0;)
        {
            auto* child = c.getChildComponent (i);
            snapshot.add (child);
            // A bound widget refreshes its own insides.
            if (dynamic_cast<SxUpdateComponent*> (child) == nullptr)
                collect (*child);
        }
    };
    collect (parent);

    for (auto& child : snapshot)
        if (child != nullptr)
            if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child.getComponent()))
                updatable->updateFromModel();
}

// The style number follows the segment order set up in addBackgroundControls: 0 is Image, 1 Color
// and 2 Paper.
void showBackgroundStyle (juce::Component& parent, SxLabelSegmentController& segment, int style)
{
    const auto show = [&parent] (const char* name, bool visible)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                child->setVisible (visible);
    };

    // Every control is set on each call, hidden or shown, so the earlier style does not matter.
    // The two sliders share one position, as do the two pickers; showing both styles at once would
    // stack them.
    show ("backgroundColorStrengthSlider", style == 1);
    show ("tileBackgroundColorPicker2", style == 1);
    show ("backgroundPaperImageList", style == 2);
    show ("imageBackgroundColorSlider", style == 2);
    show ("paperTintColorPicker", style == 2);

    // Any value other than 1 or 2 gets the Image caption, matching the five hidden controls above.
    const char* caption = style == 2 ? "Background Style : Paper"
                                     : (style == 1 ? "Background Style : Color" : "Background Style : Image");
    if (segment.captionLabel != nullptr)
        segment.captionLabel->setText (caption, juce::dontSendNotification);
}
// The picker gets no bounds here; the caller must place it before it can be seen.
LayerColorPicker* addColorPicker (juce::Component& parent, const juce::String& name, SxColorPickerCallback& callback)
{
    auto* picker = new LayerColorPicker (name);
    picker->callback = &callback;
    parent.addAndMakeVisible (picker);
    return picker;
}

namespace
{
    // Both sliders run from 0 to 1 in steps of 0.01 and start at the same bounds, since only one
    // is shown at a time.
    SxLabelSlider* addStrengthSlider (juce::Component& parent, const juce::String& name, const juce::String& caption,
                                      const juce::String& tooltip, juce::Slider::Listener& listener)
    {
        auto* row = new SxLabelSlider (name, nullptr, caption, 1);
        row->slider->setRange (0.0, 1.0, 0.01);
        row->slider->setTooltip (tooltip);
        row->addSliderListener (&listener);
        parent.addAndMakeVisible (row);
        row->setBounds (5, 63, 184, 40);
        return row;
    }
} // namespace

BackgroundControls addBackgroundControls (juce::Component& parent, SxControlChangedCallback& segmentCallback,
                                          GenericImageListCallback& listCallback,
                                          juce::Slider::Listener& sliderListener, SxColorPickerCallback& colourCallback,
                                          bool withTooltips)
{
    BackgroundControls c;

    c.segment = new SxLabelSegmentController ("imageStyleSegmentController", "Choose a Background Style", nullptr,
                                              false, false);
    c.segment->setSize (186, 51);
    // In this order, so the selected index is the style's number.
    for (const char* caption : { "Image", "Color", "Paper" })
        c.segment->addSegment (caption, 1);
    c.segment->buildSegments();
    // Attached after the segments are built, so nothing the build does can reach the panel through
    // this callback.
    c.segment->changeCallback = &segmentCallback;
    parent.addAndMakeVisible (c.segment);

    c.paperList = new GenericImageList (false, false, {}, false);
    // If the table has no such row, the list is still added to the parent, so it is deleted along
    // with the other controls.
    if (auto* source = ImageListSource::find ("backgroundPaperImageList"))
        source->setUpClosedButtonList (*c.paperList, parent, &listCallback);
    else
        parent.addAndMakeVisible (c.paperList);

    c.strengthSlider = addStrengthSlider (
        parent, "backgroundColorStrengthSlider", "Strength",
        withTooltips ? "How transparent is the background. More opaque is to the right and transparent to the left."
                     : "",
        sliderListener);
    c.tintSlider = addStrengthSlider (
        parent, "imageBackgroundColorSlider", "Paper Tint",
        withTooltips ? "Tint the paper by moving to the right or leave default coloring by moving to the left." : "",
        sliderListener);

    c.colourPicker = addColorPicker (parent, "tileBackgroundColorPicker2", colourCallback);
    c.tintPicker = addColorPicker (parent, "paperTintColorPicker", colourCallback);
    // Comes last because placement goes through the segment's parent and looks for children that
    // have already been added.
    placeBackgroundControls (c);
    return c;
}

void placeBackgroundControls (const BackgroundControls& c)
{
    // A default-constructed set, or one not yet added to a panel, is ignored. The segment's parent
    // stands for the parent of the whole set.
    if (c.segment == nullptr || c.segment->getParentComponent() == nullptr)
        return;

    place (*c.segment->getParentComponent(), { { "imageStyleSegmentController", "3, 14, left + 186, top + 51" },
                                               { "backgroundPaperImageList", "197, 32, left + 30, top + 30" },
                                               { "backgroundColorStrengthSlider", "5, 63, left + 184, top + 40" },
                                               { "imageBackgroundColorSlider", "5, 63, left + 184, top + 40" },
                                               { "tileBackgroundColorPicker2", "200, 68, left + 24, top + 24" },
                                               { "paperTintColorPicker", "200, 68, left + 24, top + 24" } });
}
} // namespace LayerPanelParts
