/*
 * Builds the panel that edits the look of selected puzzle pieces, and also holds the row helpers
 * that the other puzzle panels use. The constructor adds sliders, icon buttons and a colour picker
 * to mainTab, each under a string name. resized() places them by that name, and the slider and
 * button handlers check it before handing the control to ownerCallback. The panel keeps no piece
 * values: what a change does is up to the owner, and without an owner it has no effect.
 */
#include "panels/PuzzlePiecesSelectUI.h"

#include "panels/LayerColorPicker.h"
#include "panels/LayerPanelParts.h"
#include "toolkit/EditableNumber.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxUiImages.h"

namespace PuzzlePanelRows
{
// Shared by the puzzle panels, so a change of range, step or tooltip handling shows in all panels
// that call it. The row runs from minimum to 1 in steps of 0.01. The listener is the calling
// panel, whose sliderValueChanged() must accept the given name or the row's changes go no further.
SxLabelSliderPro* addSliderPro (juce::Component& parent, const char* name, const char* caption, double minimum,
                                const char* tooltipUtf8, juce::Slider::Listener& listener)
{
    auto* row = new SxLabelSliderPro (name, nullptr, caption);
    row->setRange (minimum, 1.0, 0.01);
    // The conversion is needed for the curly quotes in some tooltips, as a juce::String built
    // directly from a char pointer expects plain ASCII.
    row->slider->setTooltip (juce::String::fromUTF8 (tooltipUtf8));
    row->addSliderListener (&listener);
    parent.addAndMakeVisible (row);
    return row;
}

void addPicture (juce::Component& parent, const char* name, const char* role)
{
    auto* picture = new SxImageComponent (name);
    // Stretching ignores the picture's proportions, so one image can fill bounds as flat as the
    // 235 x 2 divider.
    picture->setImage (SxUiImages::get (role), juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (picture);
}
} // namespace PuzzlePanelRows

namespace
{
// The gate for sliderValueChanged(). It has to list every slider the constructor adds, the
// hand-built "paperFadeSlider" included; a missing name makes that slider silent without any
// error.
bool isPieceLookSlider (const juce::String& name)
{
    for (const char* known :
         { "contrastSliderPro", "colorSliderPro", "curlSlider", "saturationSlider", "paperFadeSlider", "grainSlider" })
        if (name == known)
            return true;
    return false;
}

// Creates an icon button whose pictures come from two roles: "tilepanel.back" for the normal state
// and "tilepanel.back.pressed" while it is held down. Its size is left to resized().
void addIconButton (juce::Component& parent, const char* name, const juce::String& role, const char* tooltip,
                    juce::Button::Listener& listener)
{
    auto* button = new SxImageButton (name);
    const auto normal = SxUiImages::get (role);
    // The three flags mean: do not resize the button to the picture, rescale the picture when the
    // button's size changes, and keep its proportions. Hovering reuses the normal picture, so it
    // gives no visible change.
    button->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, SxUiImages::get (role + ".pressed"), 1.0f,
                       {});
    button->setTooltip (juce::String::fromUTF8 (tooltip));
    button->addListener (&listener);
    parent.addAndMakeVisible (button);
}
} // namespace

PuzzlePiecesSelectUI::PuzzlePiecesSelectUI()
{
    using namespace PuzzlePanelRows;
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);
    auto& tab = *mainTab;

    addSliderPro (tab, "contrastSliderPro", "Exposure", 0.0,
                  u8"Adjusts the exposure per piece. This is the maximum each selected piece can achieve. Each piece "
                  u8"will be random up to the maximum. \u2018Select All\u2019 pieces to change them at the same time.",
                  *this);
    addSliderPro (tab, "colorSliderPro", "Colorize", 0.0,
                  u8"Add a bit of color to each piece. Controls the maximum color allowed. Each piece will be a random "
                  u8"amount up to this maximum. \u2018Select All\u2019 pieces to change them at the same time.",
                  *this);
    addSliderPro (tab, "curlSlider", "End Curl", 0.0,
                  u8"How much curl is added to the piece. This is the maximum that each selected piece can achieve. "
                  u8"Each piece will be random up to the maximum. \u2018Select All\u2019 pieces to change them at the "
                  u8"same time.",
                  *this);
    tab.addAndMakeVisible (LayerPanelParts::makeLabel ("label", "Photo Settings", 15.0f, juce::Justification::centred,
                                                       juce::Colour (250, 250, 250)));
    // The strip is the backdrop of the icon buttons and has to be added before them, because
    // children added later lie in front.
    addPicture (tab, "sxImageComponent", "tilepanel.strip");
    addIconButton (tab, "bringToFrontButton", "tilepanel.front",
                   "Bring the currently selected item to the front. Only works if the item has been moved with "
                   "something above or below it.",
                   *this);
    addPicture (tab, "dividerBar", "tilepanel.divider");
    // The range starts at -1 since the value works in two directions: negative desaturates,
    // positive saturates, and 0 is the midpoint.
    addSliderPro (tab, "saturationSlider", "Saturation", -1.0,
                  u8"Saturate or desaturate each piece. Controls the maximum saturation/desaturation allowed. Each "
                  u8"piece will be a random amount up to this value. Values to the left desaturate the puzzle piece "
                  u8"and values to the right saturate the color. \u2018Select All\u2019 pieces to change them at the "
                  u8"same time.",
                  *this);

    // This row is an SxLabelSlider instead of an SxLabelSliderPro, so addSliderPro() cannot build
    // it. Range, tooltip and listener are repeated here and should be kept in step with that
    // helper.
    auto* fade = new SxLabelSlider ("paperFadeSlider", nullptr, {}, 1);
    fade->slider->setRange (0.0, 1.0, 0.01);
    fade->slider->setTooltip (juce::String::fromUTF8 (
        u8"Controls exposure color at the edge of each piece. This is the maximum each selected piece can achieve. "
        u8"\u2018Select All\u2019 pieces to change them at the same time."));
    fade->addSliderListener (this);
    tab.addAndMakeVisible (fade);

    paperFadeColorPicker = LayerPanelParts::addColorPicker (tab, "paperFadeColorPicker", *this);
    // Also contains curly quotes, hence the same UTF-8 conversion as for the sliders.
    paperFadeColorPicker->setTooltip (
        juce::String::fromUTF8 (u8"What color will the exposure color be. Stronger at the edges of the pieces. "
                                u8"\u2018Select All\u2019 pieces to change them at the same time. "));
    tab.addAndMakeVisible (LayerPanelParts::makeLabel ("label2", "Exp. Color", 12.0f, juce::Justification::topRight,
                                                       juce::Colours::white));
    addSliderPro (tab, "grainSlider", "Grain", 0.0,
                  "How much film grain is added to the piece. This is the maximum that each selected piece can "
                  "achieve. Each piece will be random up to the maximum. Select All pieces to change all at the same "
                  "time.",
                  *this);
    // Created late, but still after the strip, so it is drawn on top of it. Its place beside the
    // front button comes from resized(), not from the order of creation.
    addIconButton (tab, "sendToBackButton", "tilepanel.back",
                   "Send the currently selected item to the back. Only works if the item has been moved with "
                   "something above or below it.",
                   *this);
    // Its picture comes from a "tilewizard" role, unlike the other icons here, so changing that
    // picture may affect more than this panel.
    addIconButton (tab, "gridButton", "tilewizard.grid",
                   "Organize the selected pieces and put them into place. This will be the same place the puzzle was "
                   "originally located when you go in to generate it for the first time.",
                   *this);

    // Setting the size calls resized() straight away; done any earlier, mainTab or some of the
    // controls would not exist yet.
    setSize (235, 288);
}

PuzzlePiecesSelectUI::~PuzzlePiecesSelectUI()
{
    // Frees the tab made in the constructor. The picker sits on that tab, so its pointer is
    // cleared along with mainTab.
    deleteAllChildren();
    mainTab = nullptr;
    paperFadeColorPicker = nullptr;
}

void PuzzlePiecesSelectUI::resized()
{
    mainTab->setBounds (0, 0, getWidth(), getHeight());
    // The entries use left, top, right, bottom, where right and bottom may refer to the first two.
    // The strip "-8, 42, left + 254, top + 47" covers 42 to 89, just above the Exposure row at 90,
    // and the three icons, 45 to 69, lie inside it. The fade slider ends at 192, which leaves 14
    // pixels before the picker at 206.
    LayerPanelParts::place (*mainTab, {
                                          { "contrastSliderPro", "0, 90, left + 235, top + 24" },
                                          { "colorSliderPro", "0, 155, left + 235, top + 24" },
                                          { "curlSlider", "0, 216, left + 235, top + 24" },
                                          { "label", "0, 7, left + 235, top + 24" },
                                          { "sxImageComponent", "-8, 42, left + 254, top + 47" },
                                          { "bringToFrontButton", "53, 45, left + 24, top + 24" },
                                          { "dividerBar", "1, 1, left + 235, top + 2" },
                                          { "saturationSlider", "0, 185, left + 235, top + 24" },
                                          { "paperFadeSlider", "74, 117, left + 118, top + 40" },
                                          { "paperFadeColorPicker", "206, 121, left + 24, top + 24" },
                                          { "label2", "1, 126, left + 78, top + 24" },
                                          { "grainSlider", "0, 249, left + 235, top + 24" },
                                          { "sendToBackButton", "106, 45, left + 24, top + 24" },
                                          { "gridButton", "161, 45, left + 24, top + 24" },
                                      });
}

void PuzzlePiecesSelectUI::sliderValueChanged (juce::Slider* slider)
{
    // The null checks come first because the name is read from the slider. Owner and name are both
    // required, so changes made before an owner is set are lost, not queued.
    if (slider != nullptr && ownerCallback != nullptr && isPieceLookSlider (slider->getName()))
        ownerCallback->controlChanged (slider);
}

void PuzzlePiecesSelectUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || ownerCallback == nullptr)
        return;

    const auto name = button->getName();
    // One handler serves all three icons; the owner has to tell them apart by the button it is
    // given.
    if (name == "bringToFrontButton" || name == "sendToBackButton" || name == "gridButton")
        ownerCallback->controlChanged (button);
}

void PuzzlePiecesSelectUI::colorChanged (juce::Component* picker, juce::uint32)
{
    // The picker is passed whatever its name, since just one reports to this panel. The colour
    // parameter is unnamed because it is not used.
    if (ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

void PuzzlePiecesSelectUI::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
