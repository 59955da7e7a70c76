/*
 * Builds a fixed-layout panel of sliders, icon buttons and one colour picker, and passes the
 * user's changes on to ownerCallback. The constructor puts the controls on mainTab under string
 * names, resized() positions them by those same names, and the slider and button handlers compare
 * names again before they report. A control's name must therefore agree in all these places. No
 * value is stored and no tile is edited here: the owner receives just the control that changed.
 * While ownerCallback is null, changes are dropped.
 */
#include "panels/PhotoJoinerSelectUI.h"

#include "panels/LayerColorPicker.h"
#include "panels/LayerPanelParts.h"
#include "toolkit/EditableNumber.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Decides whether a slider's changes are reported, by comparing text, case included. A row that is
// added in the constructor but left out of this list still moves, yet sliderValueChanged() drops
// its changes.
bool isTileLookSlider (const juce::String& name)
{
    for (const char* known : { "contrastSliderPro", "colorSliderPro", "curlSlider", "paperTextureSlider",
                               "saturationSlider", "paperTextureScaleSlider", "paperFadeSlider", "grainSlider" })
        if (name == known)
            return true;
    return false;
}

// Adds a row that runs from minimum to 1 in steps of 0.01, so a minimum of 0 gives 101 positions.
// The returned pointer may be ignored, as the constructor does.
SxLabelSliderPro* addSliderPro (juce::Component& parent, const char* name, const char* caption, double minimum,
                                juce::Slider::Listener& listener)
{
    auto* row = new SxLabelSliderPro (name, nullptr, caption);
    row->setRange (minimum, 1.0, 0.01);
    row->addSliderListener (&listener);
    parent.addAndMakeVisible (row);
    return row;
}

void addIconButton (juce::Component& parent, const char* name, const juce::String& role,
                    juce::Button::Listener& listener)
{
    auto* button = new SxImageButton (name);
    const auto normal = SxUiImages::get (role);
    // The first false keeps the button from resizing itself to the picture, since resized() gives
    // it 24 x 24. The normal picture also serves as the hover one, so only pressing changes the
    // look: "tilepanel.front" switches to "tilepanel.front.pressed".
    button->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, SxUiImages::get (role + ".pressed"), 1.0f,
                       {});
    button->addListener (&listener);
    parent.addAndMakeVisible (button);
}

void addPicture (juce::Component& parent, const char* name, const char* role)
{
    auto* picture = new SxImageComponent (name);
    picture->setImage (SxUiImages::get (role), juce::RectanglePlacement::stretchToFit);
    // Pictures are decoration, so clicks on them fall through to whatever lies beneath.
    picture->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (picture);
}
} // namespace

PhotoJoinerSelectUI::PhotoJoinerSelectUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);
    auto& tab = *mainTab;

    addSliderPro (tab, "contrastSliderPro", "Exposure", 0.0, *this);
    addSliderPro (tab, "colorSliderPro", "Colorize", 0.0, *this);
    addSliderPro (tab, "curlSlider", "Curl", 0.0, *this);
    addSliderPro (tab, "paperTextureSlider", "Texture", 0.0, *this);
    tab.addAndMakeVisible (LayerPanelParts::makeLabel ("label", "Photo Settings", 15.0f, juce::Justification::centred,
                                                       juce::Colour (250, 250, 250)));
    // Added before the three icon buttons because later children are drawn in front; added after
    // them, the strip would cover them.
    addPicture (tab, "sxImageComponent", "tilepanel.strip");
    addIconButton (tab, "bringToFrontButton", "tilepanel.front", *this);
    addIconButton (tab, "sendToBackButton", "tilepanel.back", *this);
    addPicture (tab, "dividerBar", "tilepanel.divider");
    addIconButton (tab, "cloneImageButton", "tilepanel.clone", *this);
    // The one row with a negative minimum: it runs from -1 to 1, so its neutral zero sits in the
    // middle.
    addSliderPro (tab, "saturationSlider", "Saturation", -1.0, *this);
    addSliderPro (tab, "paperTextureScaleSlider", "Texture Scale", 0.0, *this);

    // Built by hand because it is an SxLabelSlider, whose range is set here on the inner slider
    // instead of the row.
    auto* fade = new SxLabelSlider ("paperFadeSlider", nullptr, {}, 1);
    fade->slider->setRange (0.0, 1.0, 0.01);
    fade->addSliderListener (this);
    tab.addAndMakeVisible (fade);

    paperFadeColorPicker = LayerPanelParts::addColorPicker (tab, "paperFadeColorPicker", *this);
    tab.addAndMakeVisible (LayerPanelParts::makeLabel ("label2", "Exp. Color", 12.0f, juce::Justification::topRight,
                                                       juce::Colours::white));
    addSliderPro (tab, "grainSlider", "Film Grain", 0.0, *this);

    // Must stay last: setting the size calls resized() at once, which needs mainTab and looks up
    // the controls created above.
    setSize (235, 348);
}

PhotoJoinerSelectUI::~PhotoJoinerSelectUI()
{
    // Deletes mainTab, which was created with plain new; the members are cleared afterwards so
    // that no stale pointer remains.
    deleteAllChildren();
    mainTab = nullptr;
    paperFadeColorPicker = nullptr;
}

void PhotoJoinerSelectUI::resized()
{
    mainTab->setBounds (0, 0, 235, getHeight());
    // Each text gives left, top, right and bottom. "0, 96, left + 235, top + 24" is a row 235 wide
    // and 24 high whose bottom edge is at 120. The strip starts at -8 and is 254 wide, so it
    // overhangs the tab on both sides.
    LayerPanelParts::place (*mainTab, {
                                          { "contrastSliderPro", "0, 96, left + 235, top + 24" },
                                          { "colorSliderPro", "0, 161, left + 235, top + 24" },
                                          { "curlSlider", "0, 222, left + 235, top + 24" },
                                          { "paperTextureSlider", "0, 255, left + 235, top + 24" },
                                          { "label", "0, 13, left + 235, top + 24" },
                                          { "sxImageComponent", "-8, 48, left + 254, top + 47" },
                                          { "bringToFrontButton", "53, 54, left + 24, top + 24" },
                                          { "sendToBackButton", "106, 54, left + 24, top + 24" },
                                          { "dividerBar", "1, 1, left + 235, top + 2" },
                                          { "cloneImageButton", "164, 54, left + 24, top + 24" },
                                          { "saturationSlider", "0, 191, left + 235, top + 24" },
                                          { "paperTextureScaleSlider", "0, 288, left + 235, top + 24" },
                                          { "paperFadeSlider", "74, 123, left + 118, top + 40" },
                                          { "paperFadeColorPicker", "206, 127, left + 24, top + 24" },
                                          { "label2", "1, 132, left + 78, top + 24" },
                                          { "grainSlider", "0, 316, left + 235, top + 24" },
                                      });
}

void PhotoJoinerSelectUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr && ownerCallback != nullptr && isTileLookSlider (slider->getName()))
        ownerCallback->controlChanged (slider);
}

void PhotoJoinerSelectUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || ownerCallback == nullptr)
        return;

    // The name check mirrors the one for sliders: a new icon button stays silent until its name is
    // added here.
    const auto name = button->getName();
    if (name == "bringToFrontButton" || name == "sendToBackButton" || name == "cloneImageButton")
        ownerCallback->controlChanged (button);
}

// Needs no name check, as a single picker is registered with this panel. The colour argument is
// not passed on, so the owner has to ask the picker for it.
void PhotoJoinerSelectUI::colorChanged (juce::Component* picker, juce::uint32)
{
    if (ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

void PhotoJoinerSelectUI::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
