/*
 * Builds the wizard's controls and relays their reports. One table of slider rows drives creation,
 * placement and the list of names, so the constructor, resized() and sliderNames() agree on the
 * same set. The title strip stays fixed in the tab while the remaining controls sit in a content
 * component inside the scroller. A report from a control passes through a filter or straight on to
 * ownerCallback, and is dropped while that is unset; the record itself is never touched here.
 */
#include "panels/PhotoJoinerGenerateTilesWizardPopoverUI.h"

#include "panels/GenericImageList.h"
#include "panels/ImageListSource.h"
#include "panels/LayerColorPicker.h"
#include "panels/LayerPanelParts.h"
#include "toolkit/EditableNumber.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
const juce::Colour captionColour = juce::Colours::white;

// One generator slider. The name is the key by which the wizard binds it, resized() places it and
// findSlider() finds it.
struct SliderRow
{
    const char* name;
    const char* caption; // none: a plain caption-left slider
    // The maximum is 1.0 for all rows, so "Saturate" with -1.0 runs to both sides of zero.
    double minimum;
    // Left, top, right and bottom within the scrolled content: "75, 10, left + 118, top + 40" is a
    // box at x 75, y 10, 118 wide and 40 high.
    const char* bounds;
};

// Top to bottom, as the rows stand in the scrolled content.
const SliderRow sliderRows[] = {
    { "photoSizeSlider", nullptr, 0.0, "75, 10, left + 118, top + 40" },
    { "extraTilesSlider", "Photo Volume", 0.0, "0, 44, left + 235, top + 24" },
    { "seedSliderPro", "Variation", 0.0, "0, 73, left + 235, top + 24" },
    { "photoShiftSlider", "Photo Shift", 0.0, "0, 99, left + 235, top + 24" },
    { "sizeShiftSliderPro", "Size Shift", 0.0, "0, 127, left + 235, top + 24" },
    { "rotationSliderPro", "Rotation", 0.0, "0, 155, left + 235, top + 24" },
    { "sizeChangeSliderPro", "Image Shift", 0.0, "0, 183, left + 235, top + 24" },
    { "variationSliderPro", "Exposure", 0.0, "0, 213, left + 235, top + 24" },
    { "paperFadeSlider", nullptr, 0.0, "75, 239, left + 118, top + 40" },
    { "colorSliderPro", "Colorize", 0.0, "0, 278, left + 235, top + 24" },
    { "saturateShiftSlider", "Saturate", -1.0, "0, 307, left + 235, top + 24" },
    { "curlSlider", "Curl", 0.0, "0, 337, left + 235, top + 24" },
    { "paperTextureSlider", "Texture", 0.0, "0, 365, left + 235, top + 24" },
    { "paperTextureScaleSlider", "Texture Scale", 0.0, "0, 393, left + 235, top + 24" },
    { "grainSlider", "Film Grain", 0.0, "0, 421, left + 235, top + 24" },
};

// Positions within the tab. "label2" starts at y -6 and is 40 high, so its centred text sits
// around y 14, above the buttons at 30 and 31.
const LayerPanelParts::Placement titlePlacements[] = {
    { "sxImageComponent", "8, 26, left + 254, top + 47" },
    { "resetImageButton", "95, 31, left + 24, top + 24" },
    { "gridImageButton", "151, 30, left + 24, top + 24" },
    { "label2", "86, -6, left + 106, top + 40" },
};

// Positions within the scrolled content. The aspect list and the colour picker share a line with a
// caption-less slider: the picker spans y 245 to 269 beside "paperFadeSlider" at 239 to 279.
const LayerPanelParts::Placement contentPlacements[] = {
    { "label5", "-2, 20, left + 83, top + 24" },
    { "aspectImageList", "209, 15, left + 24, top + 24" },
    { "paperFadeColorPicker", "209, 245, left + 24, top + 24" },
    { "label3", "-2, 249, left + 83, top + 24" },
    { "sxImageComponent2", "6, 454, left + 235, top + 2" },
    { "shapeImageList", "199, 464, left + 35, top + 35" },
    { "conformToShapeLabel", "88, 471, left + 106, top + 24" },
};

// Takes a half-open range and places one entry per call, finding each component by its name in the
// parent.
void placeAll (juce::Component& parent, const LayerPanelParts::Placement* begin, const LayerPanelParts::Placement* end)
{
    for (auto* p = begin; p != end; ++p)
        LayerPanelParts::place (parent, { *p });
}

SxImageComponent* addPicture (juce::Component& parent, const char* name, const char* role)
{
    auto* picture = new SxImageComponent (name);
    picture->setImage (SxUiImages::get (role), juce::RectanglePlacement::stretchToFit);
    // A picture is decoration, so clicks pass through it to whatever lies beneath.
    picture->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (picture);
    return picture;
}

// The normal picture also serves for mouse-over; the held-down one is looked up by adding
// ".pressed" to the role, as in "tilewizard.reset.pressed". The button is scaled to its bounds'
// size with its proportions kept, and belongs to the parent.
SxImageButton* addIconButton (juce::Component& parent, const char* name, const juce::String& role,
                              juce::Button::Listener& listener)
{
    auto* button = new SxImageButton (name);
    const auto normal = SxUiImages::get (role);
    button->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, SxUiImages::get (role + ".pressed"), 1.0f,
                       {});
    button->addListener (&listener);
    parent.addAndMakeVisible (button);
    return button;
}

// Makes the row's slider but does not parent it; the caller adds it. Both kinds step by 0.01 and
// are returned as their common base, which is what the wizard binds.
SxSlider* makeSlider (const SliderRow& row, juce::Slider::Listener& listener)
{
    // The rows without a caption, photo size and paper fade, get separate labels: "label5" and
    // "label3".
    if (row.caption == nullptr)
    {
        auto* plain = new SxLabelSlider (row.name, nullptr, {}, 1);
        plain->slider->setRange (row.minimum, 1.0, 0.01);
        plain->slider->setTooltip ({});
        plain->addSliderListener (&listener);
        return plain;
    }

    auto* pro = new SxLabelSliderPro (row.name, nullptr, row.caption);
    pro->setRange (row.minimum, 1.0, 0.01);
    pro->slider->setTooltip ({});
    pro->addSliderListener (&listener);
    return pro;
}

// With a known source, that source sets the list up in the parent and connects the callback.
// Otherwise the bare list is still parented, so the returned pointer is usable and the parent's
// deletion covers it.
GenericImageList* addImageList (juce::Component& parent, const char* name, GenericImageListCallback& callback)
{
    auto* list = new GenericImageList (false, false, {}, false);
    if (auto* source = ImageListSource::find (name))
        source->setUpClosedButtonList (*list, parent, &callback);
    else
        parent.addAndMakeVisible (list);
    return list;
}
} // namespace

PhotoJoinerGenerateTilesWizardPopoverUI::PhotoJoinerGenerateTilesWizardPopoverUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);
    sx::setBounds (*mainTab, "0, 0, left + 253, top + 600");

    // Added before the buttons, so the strip is drawn behind them.
    addPicture (*mainTab, "sxImageComponent", "tilewizard.strip");
    resetImageButton = addIconButton (*mainTab, "resetImageButton", "tilewizard.reset", *this);
    gridImageButton = addIconButton (*mainTab, "gridImageButton", "tilewizard.grid", *this);
    mainTab->addAndMakeVisible (
        LayerPanelParts::makeLabel ("label2", "Photo Variation", 12.0f, juce::Justification::centred, captionColour));

    scroller = new SxScroller ("sxScroller");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (8);
    scroller->scrollsHorizontally = false;
    mainTab->addAndMakeVisible (scroller);
    sx::setBounds (*scroller, "0, 72, left + 253, top + parent.height - 72");

    scrollerInsideComponent = new SxComponent ("scrollerInsideComponent");
    // 243 wide leaves room for the 8 pixel scroll bar within 253. The lowest control, the shape
    // list, ends at 464 + 35 = 499, so a new row at the bottom needs a greater height than 510.
    scrollerInsideComponent->setSize (243, 510);
    scroller->setViewedComponent (scrollerInsideComponent, true);
    // With true, mouse events on nested controls reach the scroller too, so it hears a drag that
    // begins on a slider or list.
    scrollerInsideComponent->addMouseListener (scroller, true);

    auto& content = *scrollerInsideComponent;
    content.addAndMakeVisible (
        LayerPanelParts::makeLabel ("label5", "Photo Size", 12.0f, juce::Justification::topRight, captionColour));

    // The aspect list, the colour picker and its label are slipped in before the row that follows
    // them on screen, which keeps child order close to top-to-bottom order.
    for (const auto& row : sliderRows)
    {
        if (juce::String (row.name) == "extraTilesSlider")
            aspectImageList = addImageList (content, "aspectImageList", *this);

        if (juce::String (row.name) == "colorSliderPro")
        {
            paperFadeColorPicker = LayerPanelParts::addColorPicker (content, "paperFadeColorPicker", *this);
            content.addAndMakeVisible (LayerPanelParts::makeLabel ("label3", "Exp. Color", 12.0f,
                                                                   juce::Justification::topRight, captionColour));
        }

        content.addAndMakeVisible (makeSlider (row, *this));
    }

    addPicture (content, "sxImageComponent2", "tilewizard.divider");
    shapeImageList = addImageList (content, "shapeImageList", *this);
    content.addAndMakeVisible (LayerPanelParts::makeLabel ("conformToShapeLabel", "Conform to Shape", 12.0f,
                                                           juce::Justification::centredLeft, captionColour));

    // Comes last because it triggers resized(), which uses the tab, the scroller and the content
    // without null checks.
    setSize (253, 600);
}

PhotoJoinerGenerateTilesWizardPopoverUI::~PhotoJoinerGenerateTilesWizardPopoverUI()
{
    // The listeners are taken off while the buttons still exist.
    resetImageButton->removeListener (this);
    gridImageButton->removeListener (this);
    // The scroller deletes the content with itself; the tab deletes the scroller.
    deleteAllChildren();
}

// Only the visible window follows the panel's height; the content stays 510 high. At height 600
// the scroller gets 528 and everything fits, at 400 it gets 328 and 182 pixels have to be
// scrolled.
void PhotoJoinerGenerateTilesWizardPopoverUI::resized()
{
    mainTab->setBounds (0, 0, getWidth(), getHeight());
    scroller->setBounds (0, 72, 253, getHeight() - 72);
    placeAll (*mainTab, std::begin (titlePlacements), std::end (titlePlacements));
    placeAll (*scrollerInsideComponent, std::begin (contentPlacements), std::end (contentPlacements));

    for (const auto& row : sliderRows)
        LayerPanelParts::place (*scrollerInsideComponent, { { row.name, row.bounds } });
}

void PhotoJoinerGenerateTilesWizardPopoverUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || ownerCallback == nullptr)
        return;

    if (button == resetImageButton || button == gridImageButton)
        ownerCallback->controlChanged (button);
}

// Passed on unfiltered: the wizard tells the two lists apart by name and checks the index.
void PhotoJoinerGenerateTilesWizardPopoverUI::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (ownerCallback != nullptr)
        ownerCallback->imageListSelectionChanged (list, index);
}

// The lookup relies on the inner slider bearing its row's name. The pointer comparison then
// rejects a slider that merely has the same name.
void PhotoJoinerGenerateTilesWizardPopoverUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || ownerCallback == nullptr)
        return;

    // The rows report their inner slider; the wizard tells the controls apart by the row's name.
    if (auto* row = findSlider (slider->getName()))
        if (row->slider == slider)
            ownerCallback->controlChanged (row);
}

// The colour argument is ignored because the wizard reads the value from the picker itself.
void PhotoJoinerGenerateTilesWizardPopoverUI::colorChanged (juce::Component* picker, juce::uint32)
{
    if (picker != nullptr && picker == paperFadeColorPicker && ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

void PhotoJoinerGenerateTilesWizardPopoverUI::updateFromModel()
{
    LayerPanelParts::refreshDescendants (*this);
    // The scrolled content is a bound component of its own, so the walk above stops at it.
    LayerPanelParts::refreshDescendants (*scrollerInsideComponent);
}

// Checking the name first keeps labels, lists and the picker from being returned, though they are
// children of the same content. Only direct children are searched, so the rows must not be nested
// deeper.
SxSlider* PhotoJoinerGenerateTilesWizardPopoverUI::findSlider (const juce::String& name) const
{
    if (! sliderNames().contains (name))
        return nullptr;

    for (auto* child : scrollerInsideComponent->getChildren())
        if (child->getName() == name)
            return dynamic_cast<SxSlider*> (child);

    return nullptr;
}

// Built from the row table on the first call and shared from then on. A new row appears here by
// itself, but it also needs an entry in the wizard's fieldOf, or it is bound to nullptr.
const juce::StringArray& PhotoJoinerGenerateTilesWizardPopoverUI::sliderNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray n;
        for (const auto& row : sliderRows)
            n.add (row.name);
        return n;
    }();
    return names;
}
