/*
 * Assembles the background controls in one tab and relays their reports to ownerCallback. Colour
 * and list reports go on unfiltered, sliders and the segment control are filtered by name. After a
 * control report the panel refreshes itself, so the controls on view follow the style read through
 * stylePointer.
 */
#include "panels/PhotoJoinerMainUI2.h"

#include "panels/LayerColorPicker.h"
#include "toolkit/SxLabelSegmentController.h"

PhotoJoinerMainUI2::PhotoJoinerMainUI2()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);

    tileBackgroundColorPicker = LayerPanelParts::addColorPicker (*mainTab, "tileBackgroundColorPicker", *this);
    tileBackgroundLabel = LayerPanelParts::makeLabel ("label2", "Tile Background", 12.0f,
                                                      juce::Justification::centredRight, juce::Colour (250, 250, 250));
    mainTab->addAndMakeVisible (tileBackgroundLabel);
    controls = LayerPanelParts::addBackgroundControls (*mainTab, *this, *this, *this, *this, false);

    setSize (256, 144);
}

PhotoJoinerMainUI2::~PhotoJoinerMainUI2()
{
    deleteAllChildren();
    mainTab = nullptr;
    tileBackgroundColorPicker = nullptr;
    tileBackgroundLabel = nullptr;
    // The struct holds pointers to controls that were just deleted with the tab.
    controls = {};
}

void PhotoJoinerMainUI2::resized()
{
    mainTab->setBounds (6, 4, 235, getHeight());
    LayerPanelParts::place (*mainTab, { { "tileBackgroundColorPicker", "200, 104, left + 24, top + 24" },
                                        { "label2", "41, 102, left + 150, top + 24" } });
    LayerPanelParts::placeBackgroundControls (controls);
}

void PhotoJoinerMainUI2::updateFromModel()
{
    LayerPanelParts::refreshDescendants (*this);

    // The style is read through the pointer at each refresh, so a change made by the layer shows
    // without rebinding.
    if (stylePointer != nullptr && controls.segment != nullptr)
        LayerPanelParts::showBackgroundStyle (*mainTab, *controls.segment, *stylePointer);
}

// The owner gets the picker, not the colour, and has to ask it for the value.
void PhotoJoinerMainUI2::colorChanged (juce::Component* picker, juce::uint32)
{
    if (ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

// The owner is told first, so the refresh afterwards shows whatever it changed. The refresh also
// runs for other controls and with no owner.
void PhotoJoinerMainUI2::controlChanged (juce::Component* control)
{
    // The owner may delete this panel from its report (a new createPanels); nothing follows then.
    juce::Component::SafePointer<juce::Component> self (this);

    if (control != nullptr && control->getName() == "imageStyleSegmentController" && ownerCallback != nullptr)
        ownerCallback->controlChanged (control);

    if (self != nullptr)
        updateFromModel();
}

void PhotoJoinerMainUI2::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (ownerCallback != nullptr)
        ownerCallback->imageListSelectionChanged (list, index);
}

// Of the sliders, these two names are passed on; a report from any other is dropped.
void PhotoJoinerMainUI2::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || ownerCallback == nullptr)
        return;

    const auto name = slider->getName();
    if (name == "backgroundColorStrengthSlider" || name == "imageBackgroundColorSlider")
        ownerCallback->controlChanged (slider);
}
