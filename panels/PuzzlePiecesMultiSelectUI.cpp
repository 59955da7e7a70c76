/*
 * Builds a panel of slider rows, each with its own "Apply" button, from one table of names,
 * captions and tooltips. Moving a slider and pressing its button are reported separately to
 * ownerCallback, and the owner tells them apart by the control it receives. The same table creates
 * the rows and decides which names are passed on. Nothing is shifted or rotated here.
 */
#include "panels/PuzzlePiecesMultiSelectUI.h"

#include "panels/LayerPanelParts.h"
#include "panels/PuzzlePiecesSelectUI.h"
#include "toolkit/SxLabelSliderButton.h"
#include "toolkit/SxRoundRectangleButton.h"

namespace
{
// One slider row. The pointers refer to string literals, so they stay valid for the whole run.
struct Row
{
    // Used as the component name, as the key in resized() and, with "Button" added, to recognise
    // the row's button. All three must match.
    const char* name;
    const char* caption;
    const char* tooltip;
};

// A new entry gets its slider, button and reporting from the loops below, but it also needs bounds
// in resized() and room in the panel's height.
const Row rows[] = {
    { "tileRotationSlider", "Rotation Shift",
      "Rotate all the selected items by a random amount. The higher the slider the more shift will happen. Change "
      "the slider and then hit 'Apply'. You can hit 'Apply' multiple times without having to change the slider." },
    { "imageShiftSlider", "Image Shift",
      "Shift the image on all the selected items by a random amount. The higher the slider the more shift will "
      "happen. Change the slider and then hit 'Apply'. You can hit 'Apply' multiple times without having to change "
      "the slider." },
    { "tileLocationSlider", "Location Shift",
      "Move all the selected items by a random amount. The higher the slider the more shift will happen. Change the "
      "slider and then hit 'Apply'. You can hit 'Apply' multiple times without having to change the slider." },
};

// Compares the name with each row's name plus the suffix. With "Button", the first row matches
// "tileRotationSliderButton".
bool isRowName (const juce::String& name, const juce::String& suffix)
{
    for (const auto& row : rows)
        if (name == juce::String (row.name) + suffix)
            return true;
    return false;
}
} // namespace

PuzzlePiecesMultiSelectUI::PuzzlePiecesMultiSelectUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);

    for (const auto& row : rows)
    {
        auto* slider = new SxLabelSliderButton (row.name, nullptr, row.caption, "Apply");
        slider->slider->setRange (0.0, 1.0, 0.01);
        slider->slider->setTooltip (juce::String::fromUTF8 (row.tooltip));
        slider->addSliderListener (this);
        // The panel hears the button itself; the row's own relay stays unset.
        slider->sliderButton->addListener (this);
        mainTab->addAndMakeVisible (slider);
    }

    mainTab->addAndMakeVisible (LayerPanelParts::makeLabel ("label", "Multiple Photo Selection Variation", 15.0f,
                                                            juce::Justification::centred,
                                                            juce::Colour (250, 250, 250)));
    PuzzlePanelRows::addPicture (*mainTab, "sxImageComponent", "tilepanel.divider");

    // Triggers resized(), so it has to follow the creation of the tab and its rows.
    setSize (235, 144);
}

PuzzlePiecesMultiSelectUI::~PuzzlePiecesMultiSelectUI()
{
    // Undoes the direct registration on each button while the tab and its rows still exist. The
    // cast skips the label and the divider picture, which are children of the same tab.
    for (auto* child : mainTab->getChildren())
        if (auto* row = dynamic_cast<SxLabelSliderButton*> (child))
            row->sliderButton->removeListener (this);
    deleteAllChildren();
    mainTab = nullptr;
}

void PuzzlePiecesMultiSelectUI::resized()
{
    mainTab->setBounds (0, 0, 235, getHeight());
    // On screen Location Shift (71) stands between Rotation Shift (37) and Image Shift (105),
    // unlike the table order. The rows are 34 pixels apart, and the last one ends at 129 of the
    // panel's 144.
    LayerPanelParts::place (*mainTab, { { "tileRotationSlider", "0, 37, left + 235, top + 24" },
                                        { "imageShiftSlider", "0, 105, left + 235, top + 24" },
                                        { "tileLocationSlider", "0, 71, left + 235, top + 24" },
                                        { "label", "0, 9, left + 235, top + 24" },
                                        { "sxImageComponent", "1, 1, left + 235, top + 2" } });
}

void PuzzlePiecesMultiSelectUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr && ownerCallback != nullptr && isRowName (slider->getName(), {}))
        ownerCallback->controlChanged (slider);
}

void PuzzlePiecesMultiSelectUI::buttonClicked (juce::Button* button)
{
    // The suffix separates a press of "Apply" from a slider move, so each handler accepts only its
    // own kind of name.
    if (button != nullptr && ownerCallback != nullptr && isRowName (button->getName(), "Button"))
        ownerCallback->controlChanged (button);
}

void PuzzlePiecesMultiSelectUI::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
