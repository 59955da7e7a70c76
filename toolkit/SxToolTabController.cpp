/*
 * Lays out the tool buttons in a row, followed by a separator and the current tool's option panel.
 * buildToolStrip asks the owner for the tools, picks the current one, places the buttons with this
 * strip as their callback and hands the choice back through setCurrentTool. Later changes arrive
 * in toolActivated, which swaps the panel without a rebuild. Buttons and panels are borrowed, so
 * they are taken off before the strip or its options area is deleted.
 */
#include "toolkit/SxToolTabController.h"

#include "canvas/SxTool.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxToolStripModel.h"
#include "toolkit/SxUiImages.h"

#include <algorithm>

namespace
{
bool isOneOf (const std::vector<SxTool*>& tools, const SxTool* tool)
{
    return tool != nullptr && std::find (tools.begin(), tools.end(), tool) != tools.end();
}
} // namespace

SxToolTabController::SxToolTabController (SxToolStripModel* ownerToUse)
    : SxComponent (juce::String()), owner (ownerToUse)
{
}

// Callback slot 0 is cleared only where it still points here, so a callback set since by someone
// else survives.
SxToolTabController::~SxToolTabController()
{
    // The tools outlive the strip: they must not call back into it.
    for (auto& tool : placedTools)
        if (auto* t = dynamic_cast<SxTool*> (tool.getComponent()); t != nullptr && t->getToolCallback (0) == this)
            t->setToolCallback (0, nullptr);

    removeForeignChildren();
    // What is left are the strip's own children, which the base deletes.
}

SxTool* SxToolTabController::getCurrentTool() const noexcept
{
    return dynamic_cast<SxTool*> (currentTool.getComponent());
}

void SxToolTabController::controlChanged (juce::Component*) {}

void SxToolTabController::setToolsAvailable (bool) {}

void SxToolTabController::removeForeignChildren()
{
    if (optionsArea != nullptr)
        optionsArea->removeAllChildren();

    // Runs backwards because each removal shifts the later indexes down.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);
        if (child != blockingComponent && child != optionsArea && child != separator)
            removeChildComponent (i);
    }
}

void SxToolTabController::deleteSeparatorAndOptionsArea()
{
    if (optionsArea != nullptr)
        optionsArea->removeAllChildren();

    delete optionsArea;
    optionsArea = nullptr;
    delete separator;
    separator = nullptr;
}

void SxToolTabController::showOptionsOf (SxTool* tool)
{
    if (optionsArea == nullptr || tool == nullptr)
        return;

    if (auto* panel = tool->getToolUIComponent())
        optionsArea->addAndMakeVisible (panel);
}

void SxToolTabController::toolActivated (SxTool* tool, bool active)
{
    if (optionsArea != nullptr)
        optionsArea->removeAllChildren();

    if (! active || tool == nullptr || owner == nullptr)
        return;

    if (isOneOf (owner->getApplicationTools(), tool))
    {
        currentTool = tool;
        showOptionsOf (tool);
    }
    else if (owner->hasSelectedLayer() && isOneOf (owner->getSelectedLayerTools(), tool))
    {
        // A layer's tool shows its panel but leaves currentTool alone; only the application-wide
        // branch records it.
        showOptionsOf (tool);
    }
}

void SxToolTabController::setEnabled (bool shouldBeEnabled)
{
    // Deleting first keeps at most one cover, however often this is called with the same value.
    delete blockingComponent;
    blockingComponent = nullptr;

    if (! shouldBeEnabled)
    {
        blockingComponent = new SxComponent ("blockingComponent");
        addAndMakeVisible (blockingComponent);
        blockingComponent->setBounds ("0, 0, left + parent.width, top + parent.height");
    }

    SxComponent::setEnabled (shouldBeEnabled);
}

void SxToolTabController::buildToolStrip (bool showLayerTools, bool showOptions)
{
    removeForeignChildren();
    placedTools.clear();

    if (owner == nullptr)
    {
        deleteSeparatorAndOptionsArea();
        return;
    }

    const auto applicationTools = owner->getApplicationTools();
    const bool hasLayer = owner->hasSelectedLayer();
    // Read even when showLayerTools is false: a layer's tool without a button can still be the
    // current one.
    const auto layerTools = hasLayer ? owner->getSelectedLayerTools() : std::vector<SxTool*>();

    if (applicationTools.empty() && layerTools.empty())
    {
        deleteSeparatorAndOptionsArea();
        return;
    }

    // Every one of the layer's tools counts here, its last one included.
    auto* current = getCurrentTool();
    // Drops a tool that is no longer offered, such as one of a layer that has been deselected.
    if (! isOneOf (applicationTools, current) && ! isOneOf (layerTools, current))
        current = nullptr;

    // The kept tool wins over the layer's active tool only while it is active itself. If the layer
    // has no active tool, a kept tool stays even when inactive; only when none was kept does the
    // pan tool step in, then the layer's first tool.
    if (auto* layerActive = hasLayer ? owner->getSelectedLayerActiveTool() : nullptr)
    {
        if (current == nullptr || ! current->isActive())
            current = layerActive;
    }
    else if (current == nullptr)
    {
        current = owner->getPanTool();
        if (current == nullptr && ! layerTools.empty())
            current = layerTools.front();
    }

    currentTool = current;

    int x = 0;
    auto place = [this, &x] (SxTool* tool)
    {
        if (tool == nullptr)
            return;

        addAndMakeVisible (tool);
        tool->setToolCallback (0, this);
        sx::setBounds (*tool, juce::String::formatted ("%d, 3, left + 24, top + 24", x));
        placedTools.emplace_back (tool);
        // 24 pixels of button and 15 of gap: three tools sit at 0, 39 and 78, leaving x at 117,
        // the separator at 120 and the options area at 140.
        x += 39;
    };

    for (auto* tool : applicationTools)
        place (tool);

    if (showLayerTools && hasLayer)
        for (auto* tool : layerTools)
            place (tool);

    deleteSeparatorAndOptionsArea();

    separator = new SxImageComponent (juce::String());
    separator->setImage (SxUiImages::get ("toolstrip.separator"), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (separator);
    sx::setBounds (*separator, juce::String::formatted ("%d, 3, left + 2, top + 23", x + 3));

    optionsArea = new SxComponent ("toolInsideUIComponent");
    // Added hidden, and given its panel below even when showOptions is false.
    addChildComponent (optionsArea);
    optionsArea->setBounds (juce::String::formatted ("%d, 0, left + parent.width, top + 24 + 3", x + 23));
    optionsArea->setVisible (showOptions);

    if (auto* tool = getCurrentTool())
    {
        // Has to come after the options area is made, because the panel is put into it, by
        // toolActivated or by the call below.
        owner->setCurrentTool (tool);
        // setCurrentTool may activate the tool, which shows its panel already.
        if (optionsArea->getNumChildComponents() == 0)
            showOptionsOf (tool);
    }

    // A disabled strip stays covered across a rebuild.
    if (blockingComponent != nullptr)
    {
        if (blockingComponent->getParentComponent() != this)
            addAndMakeVisible (blockingComponent);
        // The buttons just added lie above the cover until it is raised.
        blockingComponent->toFront (false);
    }
}
