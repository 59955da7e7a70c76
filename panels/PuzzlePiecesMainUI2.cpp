/*
 * Builds the panel for settings that apply to the whole puzzle and relays their changes to
 * ownerCallback. The constructor creates the controls on mainTab with the row helpers from
 * PuzzlePanelRows, resized() finds them again by name, and the handlers forward the control that
 * moved. The names tie these steps together, so renaming a control means changing its entry in the
 * bounds list and, for a slider, in the name check too.
 */
#include "panels/PuzzlePiecesMainUI2.h"

#include "panels/LayerColorPicker.h"
#include "panels/LayerPanelParts.h"
#include "panels/PuzzlePiecesSelectUI.h"

PuzzlePiecesMainUI2::PuzzlePiecesMainUI2()
{
    using namespace PuzzlePanelRows;
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);
    auto& tab = *mainTab;

    tileBackgroundColorPicker = LayerPanelParts::addColorPicker (tab, "tileBackgroundColorPicker", *this);
    // Set straight from the literal because the text is plain ASCII; the slider tooltips go
    // through a UTF-8 conversion in addSliderPro().
    tileBackgroundColorPicker->setTooltip (
        "Controls the background color of each piece. You should only see this if you have an item with a "
        "transparent image or the image is not sitting over the entire piece. Use the Image Tool to adjust the "
        "image to fill the piece.");
    tileBackgroundLabel = LayerPanelParts::makeLabel ("label2", "Item Background", 12.0f,
                                                      juce::Justification::centredRight, juce::Colour (250, 250, 250));
    tab.addAndMakeVisible (tileBackgroundLabel);
    addSliderPro (tab, "textureStrengthSlider", "Texture", 0.0,
                  "Controls how much texture is applied to the pieces. This slider is not dependent on any selected "
                  "piece and will apply the same to all.",
                  *this);
    addSliderPro (tab, "textureScaleSlider", "Texture Scale", 0.0,
                  "Controls how large the texture is on the pieces. This slider is not dependent on any selected "
                  "puzzle piece and will apply the same to all.",
                  *this);
    addPicture (tab, "sxImageComponent", "tilepanel.divider");
    addSliderPro (tab, "bevelSizeSlider", "Bevel", 0.0, "Controls how thick the Bevel is around the puzzle pieces.",
                  *this);

    // Comes after all controls exist, because the size change runs resized() immediately and that
    // uses mainTab without a null check.
    setSize (256, 162);
}

PuzzlePiecesMainUI2::~PuzzlePiecesMainUI2()
{
    // The tab was allocated with new and is deleted here as a child of the panel. The three
    // pointers are cleared since nothing may use them afterwards.
    deleteAllChildren();
    mainTab = nullptr;
    tileBackgroundColorPicker = nullptr;
    tileBackgroundLabel = nullptr;
}

void PuzzlePiecesMainUI2::resized()
{
    mainTab->setBounds (6, 4, getWidth(), getHeight());
    // The order here is not the order on screen: the tops put Bevel at 16, Texture at 48 and
    // Texture Scale at 83. The right-aligned label spans 41 to 191, which leaves 9 pixels before
    // the picker at 200.
    LayerPanelParts::place (*mainTab, { { "tileBackgroundColorPicker", "200, 124, left + 24, top + 24" },
                                        { "label2", "41, 122, left + 150, top + 24" },
                                        { "textureStrengthSlider", "0, 48, left + 232, top + 24" },
                                        { "textureScaleSlider", "0, 83, left + 232, top + 24" },
                                        { "sxImageComponent", "0, 4, left + 238, top + 2" },
                                        { "bevelSizeSlider", "0, 16, left + 232, top + 24" } });
}

void PuzzlePiecesMainUI2::colorChanged (juce::Component* picker, juce::uint32)
{
    // Only the picker travels to the owner; the new colour itself is left out of the call.
    if (ownerCallback != nullptr)
        ownerCallback->controlChanged (picker);
}

void PuzzlePiecesMainUI2::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || ownerCallback == nullptr)
        return;

    // Sliders with other names are ignored, so a fourth row would need its name added here before
    // the owner hears of it.
    const auto name = slider->getName();
    if (name == "textureStrengthSlider" || name == "textureScaleSlider" || name == "bevelSizeSlider")
        ownerCallback->controlChanged (slider);
}

void PuzzlePiecesMainUI2::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
