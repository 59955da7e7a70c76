// The collage's settings panels: made through the installed panel factory, bound to the layer's
// fields, refreshed from them and shown or hidden with the tile selection.

#include "layers/LayerPanelFactory.h"
#include "layers/PhotoJoiner.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxSlider.h"

namespace
{
// Builds the collage's four settings panels, ties their controls to the layer's fields and keeps
// them in step with the layer and its selection. createPanels has the factory make the panels,
// adds them as rows to the tab the base class has just made, and binds the controls by name. From
// then on refreshPanels carries model values to the controls, and updateSelectionPanels shows or
// hides the rows that depend on selected tiles. The four panel pointers are null if no factory or
// tab was available, which the other two methods allow for.
void bindSlider (juce::Component* panel, const char* name, float* field)
{
    if (auto* row = findNamedDescendant<SxSlider> (panel, name))
        row->setValuePointer (field);
}

void showNamed (juce::Component* panel, const char* name, bool visible)
{
    // A name the panel lacks is passed over silently, so panels from different factories may leave
    // controls out.
    if (auto* control = findNamedDescendant<juce::Component> (panel, name))
        control->setVisible (visible);
}

/** The tab whose layout holds the panel. */
SxMainTabComponent* tabHolding (juce::Component* panel)
{
    // Null for a missing panel as well as for one not yet placed in a tab.
    return panel != nullptr ? panel->findParentComponentOfClass<SxMainTabComponent>() : nullptr;
}
} // namespace

void PhotoJoiner::createPanels()
{
    // Counted before the base call, so the tab that call adds can be told from older ones.
    const auto tabsBefore = panelTabs.size();
    Layer::createPanels();

    // The panels of an earlier call go once (their tab's layout forgets deleted rows).
    for (auto** panel : { &mainPanel, &multiSelectPanel, &selectPanel, &backgroundPanel })
    {
        // Cleared as well as deleted, since the return below can leave them without a replacement.
        delete *panel;
        *panel = nullptr;
    }

    // The first tab this call made: tabs of an earlier call are kept until releaseUI.
    const auto first = panelTabs.size() > tabsBefore ? tabsBefore : 0;
    auto* factory = getLayerPanelFactory();
    if (factory == nullptr || first >= panelTabs.size() || panelTabs[first] == nullptr)
        return;

    auto& tab = *panelTabs[first];
    prepareAdjustTab (tab);

    mainPanel = factory->createPanel (LayerPanelKind::tileMain, *this);
    multiSelectPanel = factory->createPanel (LayerPanelKind::tileMultiSelect, *this);
    selectPanel = factory->createPanel (LayerPanelKind::tileSelect, *this);
    backgroundPanel = factory->createPanel (LayerPanelKind::tileBackground, *this);

    tab.addRow (mainPanel);
    // Starts out transparent, because it is only wanted once more than one tile is selected.
    multiSelectPanel->setAlpha (0.0f);
    tab.addRow (multiSelectPanel);
    tab.addRow (selectPanel);
    tab.addRow (backgroundPanel);
    tab.setSpaceAbove (backgroundPanel, -10);
    tab.layoutRows();
    tab.relayout();

    // The controls hold pointers to this layer's fields, so the layer must outlive their use.
    // controlChanged reads these four amounts when the matching button is pressed.
    bindSlider (multiSelectPanel, "tileSizeSlider", &tileSizeShiftAmount);
    bindSlider (multiSelectPanel, "tileRotationSlider", &tileRotationShiftAmount);
    bindSlider (multiSelectPanel, "imageShiftSlider", &imageShiftAmount);
    bindSlider (multiSelectPanel, "tileLocationSlider", &tileLocationShiftAmount);
    if (auto* segment = findNamedDescendant<SxLabelSegmentController> (backgroundPanel, "imageStyleSegmentController"))
        segment->setValuePointer (&backgroundStyleMode);
    if (auto* panel = dynamic_cast<SxUIComponent*> (backgroundPanel))
        factory->setStylePointer (*panel, &backgroundStyleMode);
    factory->bindColour (*backgroundPanel, "tileBackgroundColorPicker2", &backgroundColor);
    bindSlider (backgroundPanel, "backgroundColorStrengthSlider", &backgroundStrength);
    factory->bindColour (*backgroundPanel, "paperTintColorPicker", &backgroundPaperColor);
    bindSlider (backgroundPanel, "imageBackgroundColorSlider", &backgroundPaperTintStrength);
    factory->bindColour (*backgroundPanel, "tileBackgroundColorPicker", &tileBackgroundColor);

    // Without a background of its own the layer has no use for the strength, style and paper tint
    // controls, so they are hidden.
    if (! usesOwnBackground())
        for (const char* name : { "backgroundColorStrengthSlider", "imageStyleSegmentController",
                                  "paperTintColorPicker", "imageBackgroundColorSlider" })
            showNamed (backgroundPanel, name, false);

    showNamed (backgroundPanel, "tileBackgroundColorPicker", tilesLeaveImage);
    showNamed (backgroundPanel, "label2", tilesLeaveImage);

    // Last, so the newly bound controls take up the current values.
    refreshPanels();
}

void PhotoJoiner::refreshPanels()
{
    Layer::refreshPanels();

    // A panel that was never made is null; dynamic_cast turns that into null again and the panel
    // is skipped.
    for (auto* panel : { mainPanel, backgroundPanel, multiSelectPanel, selectPanel })
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (panel))
            updatable->updateFromModel();

    if (backgroundPanel != nullptr)
    {
        // Repeated on each refresh because tilesLeaveImage can change after the panels were made.
        showNamed (backgroundPanel, "tileBackgroundColorPicker", tilesLeaveImage);
        showNamed (backgroundPanel, "label2", tilesLeaveImage);
    }
}

void PhotoJoiner::updateSelectionPanels (bool immediate)
{
    if (panelTabs.empty() || mainPanel == nullptr || backgroundPanel == nullptr || multiSelectPanel == nullptr ||
        selectPanel == nullptr)
        return;

    // The panel's tab is looked up each time, not stored. All four panels were added to the same
    // one, so selectPanel stands for the rest.
    auto* tab = tabHolding (selectPanel);
    auto* layout = tab != nullptr ? tab->getController() : nullptr;
    if (layout == nullptr)
        return;

    layout->clearPendingVisibility();
    const auto selected = getSelectedTiles().size();
    // No selected tile hides both rows, one shows only selectPanel, two or more show both.
    layout->setRowVisible (multiSelectPanel, selected > 1);
    layout->setRowVisible (selectPanel, selected > 0);
    // The rows are laid out after both visibilities are set, so they move together; immediate
    // skips the animation.
    tab->relayoutAnimated (immediate ? 0 : 400, false);
}
