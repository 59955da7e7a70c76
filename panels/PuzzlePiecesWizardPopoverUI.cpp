/*
 * Builds the wizard's controls inside a scrolled content component and passes their events to
 * ownerCallback; it stores no puzzle settings of its own. The child names tie the parts together:
 * the constructor gives them, resized() uses them to place each child, and the button and slider
 * handlers compare them to decide what to forward. An event that arrives while no owner is set is
 * dropped.
 */
#include "panels/PuzzlePiecesWizardPopoverUI.h"

#include "panels/GenericImageList.h"
#include "panels/ImageListSource.h"
#include "panels/LayerPanelParts.h"
#include "panels/PuzzlePiecesSelectUI.h"
#include "toolkit/EditableNumber.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxScaleToFillImageButton.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
// One entry per named child of the content: left, top, right and bottom, the last two written as
// offsets. "15, 158, left + 83, top + 24" is 83 wide and 24 high at (15, 158). The lowest entry,
// applyButton, ends at 333 + 24 = 357, inside the content's height of 368. A child renamed in the
// constructor must be renamed here too.
const LayerPanelParts::Placement contentPlacements[] = {
    { "label6", "15, 158, left + 83, top + 24" },
    { "addShapeImageList", "102, 153, left + 24, top + 24" },
    { "addCustomShapeButton", "189, 153, left + 24, top + 24" },
    { "label4", "136, 158, left + 53, top + 24" },
    { "puzzleSizeSlider", "0, 96, left + 235, top + 24" },
    { "puzzleShapeImageList", "180, 34, left + 50, top + 50" },
    { "sxImageComponent", "0, 132, left + 243, top + 2" },
    { "label3", "89, 54, left + 83, top + 24" },
    { "sxImageComponent2", "0, 197, left + 243, top + 2" },
    { "conformToShapeLabel", "15, 219, left + 91, top + 24" },
    { "conformShapeImageList", "102, 218, left + 24, top + 24" },
    { "addCustomShapeButton2", "189, 218, left + 24, top + 24" },
    { "label7", "140, 223, left + 49, top + 24" },
    { "sxImageComponent3", "0, 261, left + 243, top + 2" },
    { "inverseButton", "151, 278, left + 24, top + 24" },
    { "inverseLabel", "64, 284, left + 85, top + 24" },
    { "applyButton", "50, 333, left + 150, top + 24" },
};

void addLabel (juce::Component& parent, const char* name, const char* text, juce::Justification justification)
{
    parent.addAndMakeVisible (LayerPanelParts::makeLabel (name, text, 12.0f, justification, juce::Colours::white));
}

/** No drop callback: a file dropped on it changes nothing. */
void addShapeButton (juce::Component& parent, const char* name, const juce::String& role,
                     juce::Button::Listener& listener)
{
    auto* button = new SxScaleToFillImageButton (name);
    // The same picture serves the normal and the hover state; the pressed state has its own,
    // looked up under the role with ".pressed" added.
    const auto normal = SxUiImages::get (role);
    button->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, SxUiImages::get (role + ".pressed"), 1.0f,
                       {});
    button->addListener (&listener);
    parent.addAndMakeVisible (button);
}

void addList (juce::Component& parent, const char* name, GenericImageListCallback& callback)
{
    auto* list = new GenericImageList (false, false, {}, false);
    // A source found under the list's name sets the list up and receives the callback. Without one
    // the bare list is still added, so that its placement finds a child, but it is given no
    // callback here.
    if (auto* source = ImageListSource::find (name))
        source->setUpClosedButtonList (*list, parent, &callback);
    else
        parent.addAndMakeVisible (list);
}
} // namespace

PuzzlePiecesWizardPopoverUI::PuzzlePiecesWizardPopoverUI()
{
    mainTab = new SxComponent ("mainTab");
    addAndMakeVisible (mainTab);
    mainTab->setBounds ("0, 0, left + 253, top + 600");

    scrollerInsideComponent = new SxComponent ("scrollerInsideComponent");
    // 243 wide, so that it fits beside the 8 pixel scroll bar in the 253 wide scroller: 253 - 8
    // leaves 245.
    scrollerInsideComponent->setBounds ("317, 0, left + 243, top + 368");
    scroller = new SxScroller ("sxScroller");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (8);
    scroller->scrollsHorizontally = false;
    mainTab->addAndMakeVisible (scroller);
    sx::setBounds (*scroller, "0, 8, left + 253, top + parent.height - 10");
    scroller->setViewedComponent (scrollerInsideComponent, true);
    // The scroller also hears mouse events that land on nested controls; otherwise they would stay
    // with the control under the pointer.
    scrollerInsideComponent->addMouseListener (scroller, true);

    auto& content = *scrollerInsideComponent;
    addLabel (content, "label6", "Cutout Shape", juce::Justification::topRight);
    addList (content, "addShapeImageList", *this);
    addShapeButton (content, "addCustomShapeButton", "puzzlewizard.custom", *this);
    addLabel (content, "label4", "Custom", juce::Justification::topRight);

    auto* size = new SxLabelSliderPro ("puzzleSizeSlider", nullptr, "Puzzle Size");
    size->setRange (0.0, 1.0, 0.01);
    size->slider->setTooltip ({});
    size->addSliderListener (this);
    content.addAndMakeVisible (size);

    addList (content, "puzzleShapeImageList", *this);
    PuzzlePanelRows::addPicture (content, "sxImageComponent", "puzzlewizard.separator");
    addLabel (content, "label3", "Puzzle Style", juce::Justification::topRight);
    PuzzlePanelRows::addPicture (content, "sxImageComponent2", "puzzlewizard.separator");
    addLabel (content, "conformToShapeLabel", "Conform Shape", juce::Justification::centredLeft);
    addList (content, "conformShapeImageList", *this);
    addShapeButton (content, "addCustomShapeButton2", "puzzlewizard.custom", *this);
    addLabel (content, "label7", "Custom", juce::Justification::topRight);
    PuzzlePanelRows::addPicture (content, "sxImageComponent3", "puzzlewizard.separator");
    addShapeButton (content, "inverseButton", "puzzlewizard.invert", *this);
    addLabel (content, "inverseLabel", "Invert Shape", juce::Justification::topRight);

    auto* apply =
        new SxRoundRectangleButton ("applyButton", "Apply", {}, 3, 0xd4c34fffu, 0x818181ffu, 0xd6c54effu, 0x313131ffu);
    apply->addListener (this);
    content.addAndMakeVisible (apply);

    // Must stay last: the change of size calls resized(), which uses mainTab, scroller and
    // scrollerInsideComponent without testing them for null.
    setSize (253, 368);
}

PuzzlePiecesWizardPopoverUI::~PuzzlePiecesWizardPopoverUI()
{
    // Runs before any deletion, so that no button can call this object while it is being taken
    // apart. The cast picks the buttons out of the labels, lists and pictures beside them.
    for (auto* child : scrollerInsideComponent->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->removeListener (this);
    // The scroller deletes the content with itself.
    mainTab->deleteAllChildren();
    // Deletes mainTab itself, whose own children went in the step before.
    deleteAllChildren();
}

void PuzzlePiecesWizardPopoverUI::resized()
{
    mainTab->setBounds (0, 0, getWidth(), getHeight());
    // Starts 8 pixels down and ends 2 above the bottom edge. At the height of 368 it is 358 high,
    // so the 368 high content scrolls by 10 pixels. Below a height of 10 the result is held at 0
    // instead of going negative.
    scroller->setBounds (0, 8, 253, juce::jmax (0, getHeight() - 10));
    // The entries are relative to the content, whose own size stays fixed here: a lower panel
    // scrolls further and does not squeeze the controls.
    for (const auto& placement : contentPlacements)
        LayerPanelParts::place (*scrollerInsideComponent, { placement });
}

void PuzzlePiecesWizardPopoverUI::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (ownerCallback != nullptr)
        ownerCallback->imageListSelectionChanged (list, index);
}

void PuzzlePiecesWizardPopoverUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || ownerCallback == nullptr)
        return;

    // Only these four names go on, so a click from another button that reports here is ignored.
    // The owner gets the button itself and can tell them apart. A new button needs its name added
    // here as well as a listener.
    const auto name = button->getName();
    if (name == "addCustomShapeButton" || name == "addCustomShapeButton2" || name == "inverseButton" ||
        name == "applyButton")
        ownerCallback->controlChanged (button);
}

void PuzzlePiecesWizardPopoverUI::sliderValueChanged (juce::Slider* slider)
{
    // The name tested is that of the slider that reports, so changes reach the owner only while
    // that slider is called puzzleSizeSlider.
    if (slider != nullptr && ownerCallback != nullptr && slider->getName() == "puzzleSizeSlider")
        ownerCallback->controlChanged (slider);
}

// Starts at the content, because mainTab and the scroller hold no values to refresh.
void PuzzlePiecesWizardPopoverUI::updateFromModel() { LayerPanelParts::refreshDescendants (*scrollerInsideComponent); }
