/*
 * Lays out the background layer's controls and passes their reports to an owner. The panel
 * registers itself as the listener of its controls, filters some reports by component name and
 * forwards the rest of the way through ownerCallback. A controlChanged report also refreshes the
 * panel, so the controls shown follow the style behind stylePointer.
 */
#include "panels/BackgroundLayerMainUI.h"

#include "panels/LayerColorPicker.h"
#include "toolkit/SxLabelSegmentController.h"

BackgroundLayerMainUI::BackgroundLayerMainUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);

    controls = LayerPanelParts::addBackgroundControls (*mainTab, *this, *this, *this, *this, true);

    // setSize comes last because it calls resized, which needs the tab and the controls.
    setSize (256, 110);
}

BackgroundLayerMainUI::~BackgroundLayerMainUI()
{
    deleteAllChildren();
    mainTab = nullptr;
    controls = {};
}

void BackgroundLayerMainUI::resized()
{
    mainTab->setBounds (6, 4, 235, getHeight());
    LayerPanelParts::placeBackgroundControls (controls);
}

void BackgroundLayerMainUI::updateFromModel()
{
    LayerPanelParts::refreshDescendants (*this);

    if (stylePointer != nullptr && controls.segment != nullptr)
        LayerPanelParts::showBackgroundStyle (*mainTab, *controls.segment, *stylePointer);
}

void BackgroundLayerMainUI::colorChanged (juce::Component* picker, juce::uint32)
{
    if (ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

void BackgroundLayerMainUI::controlChanged (juce::Component* control)
{
    // The owner may delete this panel from its report (a new createPanels); nothing follows then.
    juce::Component::SafePointer<juce::Component> self (this);

    if (control != nullptr && control->getName() == "imageStyleSegmentController" && ownerCallback != nullptr)
        ownerCallback->controlChanged (control);

    // The refresh follows the owner's report, so it shows values the owner changed in response.
    if (self != nullptr)
        updateFromModel();
}

void BackgroundLayerMainUI::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (ownerCallback != nullptr)
        ownerCallback->imageListSelectionChanged (list, index);
}

void BackgroundLayerMainUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || ownerCallback == nullptr)
        return;

    const auto name = slider->getName();
    // Reports of other sliders stop here.
    if (name == "backgroundColorStrengthSlider" || name == "imageBackgroundColorSlider")
        ownerCallback->controlChanged (slider);
}
