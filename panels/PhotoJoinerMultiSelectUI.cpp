/*
 * Offers four variation sliders, each with an "Apply" button, for a selection of several photos.
 * The panel listens to the inner slider and the inner button of each row separately and sends
 * either one to ownerCallback, which can tell them apart by name. No amount is applied here.
 */
#include "panels/PhotoJoinerMultiSelectUI.h"

#include "panels/LayerPanelParts.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabelSliderButton.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxUiImages.h"

namespace
{
/** The four rows in creation order, each with its caption. */
struct Row
{
    const char* name;
    const char* caption;
};

// The name identifies a row's slider, and with "Button" added its button. resized() repeats the
// names, so a new row needs a placement there as well.
const Row rows[] = {
    { "tileSizeSlider", "Size Shift" },
    { "tileRotationSlider", "Rotation Shift" },
    { "imageShiftSlider", "Image Shift" },
    { "tileLocationSlider", "Location Shift" },
};

// An empty suffix matches sliders; "Button" matches names such as "tileSizeSliderButton".
bool isRowName (const juce::String& name, const juce::String& suffix)
{
    for (const auto& row : rows)
        if (name == juce::String (row.name) + suffix)
            return true;
    return false;
}
} // namespace

PhotoJoinerMultiSelectUI::PhotoJoinerMultiSelectUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);

    for (const auto& row : rows)
    {
        auto* slider = new SxLabelSliderButton (row.name, nullptr, row.caption, "Apply");
        slider->slider->setRange (0.0, 1.0, 0.01);
        slider->addSliderListener (this);
        // The panel hears the button itself; the row's own relay stays unset.
        slider->sliderButton->addListener (this);
        mainTab->addAndMakeVisible (slider);
    }

    mainTab->addAndMakeVisible (LayerPanelParts::makeLabel ("label", "Multiple Photo Selection Variation", 15.0f,
                                                            juce::Justification::centred,
                                                            juce::Colour (250, 250, 250)));

    auto* divider = new SxImageComponent ("sxImageComponent");
    divider->setImage (SxUiImages::get ("tilepanel.divider"), juce::RectanglePlacement::stretchToFit);
    divider->setInterceptsMouseClicks (false, false);
    mainTab->addAndMakeVisible (divider);

    // Triggers resized(), so the children it places by name must exist by now.
    setSize (235, 180);
}

PhotoJoinerMultiSelectUI::~PhotoJoinerMultiSelectUI()
{
    // The label and the divider are children too; the cast gives null for them and they are
    // skipped. The child list does not change during the walk.
    for (auto* child : mainTab->getChildren())
        if (auto* row = dynamic_cast<SxLabelSliderButton*> (child))
            row->sliderButton->removeListener (this);
    deleteAllChildren();
    mainTab = nullptr;
}

void PhotoJoinerMultiSelectUI::resized()
{
    mainTab->setBounds (0, 0, 235, getHeight());
    // Screen order differs from creation order: location at y 109 stands above image shift at 143.
    LayerPanelParts::place (*mainTab, { { "tileSizeSlider", "0, 41, left + 235, top + 24" },
                                        { "tileRotationSlider", "0, 75, left + 235, top + 24" },
                                        { "imageShiftSlider", "0, 143, left + 235, top + 24" },
                                        { "tileLocationSlider", "0, 109, left + 235, top + 24" },
                                        { "label", "0, 9, left + 235, top + 24" },
                                        { "sxImageComponent", "1, 1, left + 235, top + 2" } });
}

// The owner receives the inner slider itself, not the row around it.
void PhotoJoinerMultiSelectUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr && ownerCallback != nullptr && isRowName (slider->getName(), {}))
        ownerCallback->controlChanged (slider);
}

// The button's name alone tells the owner which row to apply.
void PhotoJoinerMultiSelectUI::buttonClicked (juce::Button* button)
{
    if (button != nullptr && ownerCallback != nullptr && isRowName (button->getName(), "Button"))
        ownerCallback->controlChanged (button);
}

void PhotoJoinerMultiSelectUI::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
