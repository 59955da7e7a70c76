// The puzzle's settings panels: the collage's main panel, then the puzzle's own three, made through the
// installed panel factory and bound to the layer's fields.

#include "layers/LayerPanelFactory.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxSlider.h"

namespace
{
// Passes the layer's field by address to the named slider; a slider that is not found is skipped.
void bindSlider (juce::Component* panel, const char* name, float* field)
{
    if (auto* row = findNamedDescendant<SxSlider> (panel, name))
        row->setValuePointer (field);
}

void showNamed (juce::Component* panel, const char* name, bool visible)
{
    if (auto* control = findNamedDescendant<juce::Component> (panel, name))
        control->setVisible (visible);
}
} // namespace

void PuzzlePieces::createPanels()
{
    // Counted before the base call, so that a tab it adds can be told from those already there.
    const auto tabsBefore = panelTabs.size();
    Layer::createPanels();

    // The panels of an earlier call go once (their tab's layout forgets deleted rows).
    for (auto** panel : { &mainPanel, &multiSelectPanel, &selectPanel, &backgroundPanel })
    {
        // The loop goes over the addresses of the members, so the null reaches the fields
        // themselves. Without it, an early return below would leave refreshPanels with pointers to
        // deleted panels.
        delete *panel;
        *panel = nullptr;
    }

    // With 2 tabs before the base call and 3 after, the new tab is index 2; when none was added,
    // the first tab is used.
    const auto first = panelTabs.size() > tabsBefore ? tabsBefore : 0;
    auto* factory = getLayerPanelFactory();
    if (factory == nullptr || first >= panelTabs.size() || panelTabs[first] == nullptr)
        return;

    auto& tab = *panelTabs[first];
    prepareAdjustTab (tab);

    mainPanel = factory->createPanel (LayerPanelKind::tileMain, *this);
    multiSelectPanel = factory->createPanel (LayerPanelKind::puzzleMultiSelect, *this);
    selectPanel = factory->createPanel (LayerPanelKind::puzzleSelect, *this);
    backgroundPanel = factory->createPanel (LayerPanelKind::puzzleBackground, *this);
    // No panel is added to the tab unless all four were made. Those that were made stay in their
    // fields, where the next call deletes them.
    if (mainPanel == nullptr || multiSelectPanel == nullptr || selectPanel == nullptr || backgroundPanel == nullptr)
        return;

    tab.addRow (mainPanel);
    multiSelectPanel->setAlpha (0.0f);
    tab.addRow (multiSelectPanel);
    tab.addRow (selectPanel);
    tab.addRow (backgroundPanel);
    tab.setSpaceAbove (backgroundPanel, -10);
    tab.layoutRows();
    tab.relayout();

    bindSlider (multiSelectPanel, "tileRotationSlider", &tileRotationShiftAmount);
    bindSlider (multiSelectPanel, "tileLocationSlider", &tileLocationShiftAmount);
    bindSlider (multiSelectPanel, "imageShiftSlider", &imageShiftAmount);
    bindSlider (backgroundPanel, "textureStrengthSlider", &paperTexture);
    bindSlider (backgroundPanel, "textureScaleSlider", &paperTextureScale);
    bindSlider (backgroundPanel, "bevelSizeSlider", &bevelSize);
    factory->bindColour (*backgroundPanel, "tileBackgroundColorPicker", &tileBackgroundColor);

    // The render works out tilesLeaveImage, so this shows its latest known value, and
    // refreshPanels applies it again later.
    showNamed (backgroundPanel, "tileBackgroundColorPicker", tilesLeaveImage);
    showNamed (backgroundPanel, "label2", tilesLeaveImage);

    // Comes after the binding, so the panels refresh with their sliders already tied to the
    // layer's fields.
    updateSelectionPanels (true);
    refreshPanels();
}

void PuzzlePieces::refreshPanels()
{
    // The light tool's shadow checkbox is made by no tool of this layer, so there is nothing to show on it.
    Layer::refreshPanels();

    // The cast gives null for a missing panel as well as for one that is not an SxUpdateComponent,
    // so both are passed over.
    for (auto* panel : { mainPanel, backgroundPanel, multiSelectPanel, selectPanel })
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (panel))
            updatable->updateFromModel();

    if (backgroundPanel != nullptr)
    {
        showNamed (backgroundPanel, "tileBackgroundColorPicker", tilesLeaveImage);
        showNamed (backgroundPanel, "label2", tilesLeaveImage);
    }

    // Generating is offered only while the layer is visible; setVisible keeps the button in step
    // between refreshes.
    if (auto* button = findNamedDescendant<juce::Button> (mainPanel, "autoGenerateButton"))
        button->setEnabled (isVisible());
}

void PuzzlePieces::setVisible (bool shouldBeVisible)
{
    // The base changes the state first, then the button follows the argument at once, without a
    // full refreshPanels.
    Layer::setVisible (shouldBeVisible);
    if (auto* button = findNamedDescendant<juce::Button> (mainPanel, "autoGenerateButton"))
        button->setEnabled (shouldBeVisible);
}
