#include "canvas/LayerController.h"

#include "canvas/CanvasHost.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerItem.h"
#include "layers/Layer.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/LayerMessageRetry.h"
#include "layers/SubLayer.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxEasing.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <algorithm>

namespace
{
constexpr int rowAnimationMs = 150;
const juce::Colour menuTextColour (250, 250, 250);
constexpr float menuFontHeight = 14.0f;

juce::uint32 packedGrey (int grey)
{
    return ((juce::uint32) grey << 8) | ((juce::uint32) grey << 16) | ((juce::uint32) grey << 24) | 0xffu;
}

int readMaxLayerCount()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getMaxLayerCount() : -1;
}

SxImageButton* makeTitleButton (const juce::String& name, const char* normalRole, const char* pressedRole,
                                bool keepProportions, const juce::String& bounds, const juce::String& tooltip)
{
    auto* button = new SxImageButton (name);
    const auto normal = SxUiImages::get (normalRole);
    button->setImages (false, true, keepProportions, normal, 1.0f, {}, normal, 1.0f, {}, SxUiImages::get (pressedRole),
                       1.0f, {});
    sx::setBounds (*button, bounds);
    button->setTooltip (tooltip);
    return button;
}

void animateRow (EaseComponentAnimator& animator, juce::Component* c, juce::Rectangle<int> target)
{
    animator.animateComponent (c, target, rowAnimationMs, false, SxEaseType::sineInOut, c->getAlpha(), 0.5, 0.5);
}
} // namespace

std::vector<Layer*>& getSubLayerEffectRegistry()
{
    static std::vector<Layer*> registry;
    return registry;
}

//==============================================================================
LayerController::LayerController() : maxLayerCount (readMaxLayerCount())
{
    setColorValue (packedGrey (65));
    setOpaque (true);
    setWantsKeyboardFocus (true);

    confirmResetLayers = [this] (std::function<void (bool)> answer)
    {
        juce::NativeMessageBox::showOkCancelBox (
            juce::MessageBoxIconType::NoIcon, "Reset Layers?",
            "This will clear your layers and set them to the defaults", this,
            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    };
}

LayerController::~LayerController()
{
    stopTimer (100);
    stopTimer (150);
    stopTimer (1000);
    animator.cancelAllAnimations (false);
    closeSubLayerPicker();

    for (auto* popover : openPopovers)
        delete popover;
    openPopovers.clear();

    // The rows go with the scroller's content; nothing may point at them afterwards.
    rows.clear();
    deleteAllChildren();
}

bool LayerController::hasWorkingImage() const
{
    return layerCallback != nullptr && layerCallback->getWorkingImage() != nullptr;
}

void LayerController::pushUndoState()
{
    if (layerCallback != nullptr)
        layerCallback->pushUndoState();
}

void LayerController::tellListeners (Layer* layer)
{
    for (auto* listener : std::vector<LayerSelectionListener*> (selectionListeners))
        listener->layerSelectionChanged (layer);
}

void LayerController::refreshRows()
{
    for (auto* row : rows)
        row->updateFromModel();
}

bool LayerController::rowsAtLimit() const { return maxLayerCount >= 0 && (int) rows.size() >= maxLayerCount; }

void LayerController::afterRender (std::function<void()> edit)
{
    if (layerManager != nullptr && ! layerManager->layers.empty())
    {
        juce::Component::SafePointer<LayerController> safe (this);
        // The stack refuses structural edits while it renders: run the edit once the render is over.
        if (retryAfterRender (*layerManager->layers.front(),
                              [safe, edit]
                              {
                                  if (safe != nullptr)
                                      safe->afterRender (edit);
                              }))
            return;
    }

    edit();
}

//==============================================================================
void LayerController::updateFromModel()
{
    if (scroller == nullptr)
        buildUI();

    rebuildItems();
}

void LayerController::buildUI()
{
    auto* titleBar = new SxColorComponent();
    titleBar->setComponentID ("titleBar");
    titleBar->setColorValue (packedGrey (65));
    addAndMakeVisible (titleBar);
    titleBar->setBounds ("0,0,parent.width,30");

    auto* title = new SxLabel ({}, {});
    title->setFont (juce::Font (15.0f));
    title->setJustificationType (juce::Justification::left);
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    title->setText ("LAYERS", juce::dontSendNotification);
    addAndMakeVisible (title);
    sx::setBounds (*title, "4, 1, 95, top + 30");

    addSubLayerButton =
        makeTitleButton ("addSubLayerButton", "layers.button.effect.normal", "layers.button.effect.pressed", false,
                         "parent.width - 150, -6, left + 35, top + 44", "Add an effect to the selected layer source");
    addLayerButton = makeTitleButton ("addLayerButton", "layers.button.add.normal", "layers.button.add.pressed", false,
                                      "parent.width - 115, -6, left + 35, top + 44",
                                      "Add a layer using one of the included layer styles");
    removeLayerButton =
        makeTitleButton ("removeLayerButton", "layers.button.remove.normal", "layers.button.remove.pressed", true,
                         "parent.width - 80, -6, left + 35, top + 44", "Delete the selected layer");
    duplicateLayerButton = makeTitleButton (
        "duplicateLayerButton", "layers.button.duplicate.normal", "layers.button.duplicate.pressed", true,
        "parent.width - 45, -6, left + 35, top + 44", "Duplicate the chosen layer or reset layers to default");

    for (auto* button : { addSubLayerButton, addLayerButton, removeLayerButton, duplicateLayerButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    auto* body = new SxColorComponent();
    body->setComponentID ("layerColorComponent");
    body->setColorValue (packedGrey (77));
    addAndMakeVisible (body);
    body->setBounds ("1, titleBar.bottom, parent.width-1, parent.height-1");

    rowContainer = new SxComponent ("layerContainer");
    rowContainer->setComponentID ("layerContainer");
    rowContainer->setSize (getWidth(), 1000);

    scroller = new SxScroller ("ImageListScroller");
    scroller->scrollsHorizontally = false;
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    sx::setBounds (*scroller, "1, titleBar.bottom, parent.width-1, parent.height-1");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (rowContainer, true);
}

LayerItem* LayerController::makeRow (Layer* layer, int number, int y, bool expanded)
{
    auto* row = layer != nullptr ? layer->createLayerItem() : nullptr;

    if (row == nullptr)
        return nullptr;

    row->controller = this;
    row->setName (juce::String::formatted ("Layer%d", number));
    row->setBounds ("0, " + juce::String (y) + ", left + parent.width, top + " +
                    juce::String (expanded ? row->getExpandedHeight() : row->getRowHeight()));
    rowContainer->addAndMakeVisible (row);
    row->buildControls();
    return row;
}

void LayerController::fitRowContainer (int totalHeight)
{
    if (rowContainer == nullptr || scroller == nullptr)
        return;

    if (totalHeight < scroller->getHeight())
        rowContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
    else
    {
        rowContainer->getProperties().remove ("relativeBounds");
        rowContainer->setPositioner (nullptr);
        rowContainer->setSize (scroller->getWidth(), totalHeight);
    }
}

void LayerController::rebuildItems()
{
    animator.cancelAllAnimations (false);
    stopTimer (100);
    stopTimer (150);
    stopTimer (1000);
    dragShadow = nullptr;
    draggedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    dragActive = dragArmed = false;

    rows.clear();
    if (rowContainer != nullptr)
        rowContainer->deleteAllChildren();

    if (layerManager == nullptr || scroller == nullptr)
    {
        updateSubLayerButton();
        return;
    }

    const auto layers = layerManager->getLayers();
    int y = 0;

    for (int i = (int) layers.size() - 1; i >= 1; --i)
    {
        auto* row = makeRow (layers[(size_t) i], i - 1, y, true);
        if (row == nullptr)
            continue;

        row->updateFromModel();
        rows.push_back (row);
        y += row->getExpandedHeight() + 1;
    }

    std::reverse (rows.begin(), rows.end());

    if (y < scroller->getHeight())
        rowContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
    else
    {
        rowContainer->setPositioner (nullptr);
        rowContainer->setSize (getWidth(), y);
    }

    if (removeLayerButton != nullptr)
    {
        bool anySelected = false, onlyBackground = true;
        for (auto* row : rows)
            if (row->layer->isSelected())
            {
                anySelected = true;
                onlyBackground = onlyBackground && row->isBackground;
            }
        removeLayerButton->setEnabled (! (anySelected && onlyBackground));
    }

    if (! rows.empty())
        scrollToSelectedItem();
    else
        scroller->setViewPosition (0, 0);

    updateSubLayerButton();
}

void LayerController::resized()
{
    if (scroller == nullptr)
        return;

    int total = 0;
    for (auto* row : rows)
        total += row->getExpandedHeight() + 1;

    fitRowContainer (total);
}

void LayerController::layoutItemsAnimated()
{
    int y = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        row->layoutSubLayerItems();
        row->setPositioner (nullptr);
        animateRow (animator, row, { 0, y, row->getWidth(), row->getExpandedHeight() });
        y += row->getExpandedHeight() + 1;
    }

    startTimer (fadeTimer, 175);
}

void LayerController::timerCallback (int timerID)
{
    stopTimer (timerID);

    if (timerID == fadeTimer)
        for (auto* row : rows)
            animator.fadeIn (row, rowAnimationMs);
}

//==============================================================================
LayerItem* LayerController::getSelectedItem()
{
    for (auto* row : rows)
    {
        for (auto* subRow : row->subRows)
            if (subRow->layer->isSelected())
                return subRow;

        if (row->layer->isSelected())
            return row;
    }

    return nullptr;
}

LayerItem* LayerController::findItemForLayer (Layer* layer)
{
    if (layer == nullptr)
        return nullptr;

    for (auto* row : rows)
    {
        if (row->layer == layer)
            return row;

        for (auto* subRow : row->subRows)
            if (subRow->layer == layer)
                return subRow;
    }

    return nullptr;
}

void LayerController::selectAllLayers()
{
    if (layerManager == nullptr)
        return;

    layerManager->selectLayer (nullptr, true);

    for (auto* row : rows)
    {
        layerManager->selectLayer (row->layer, false);
        if (delegate != nullptr)
            delegate->showLayerControls (nullptr);
        row->updateFromModel();
    }

    tellListeners (rows.empty() ? nullptr : rows.front()->layer);
    updateSubLayerButton();
}

void LayerController::clearSelection() { selectLayer (nullptr, false); }

void LayerController::selectLayer (Layer* layer, bool addToSelection)
{
    if (layer == nullptr)
    {
        selectItem (nullptr, addToSelection, false);
        return;
    }

    if (auto* row = findItemForLayer (layer))
        selectItem (row, addToSelection, false);
}

void LayerController::selectItem (LayerItem* row, bool addToSelection, bool keepScroll)
{
    if (layerManager == nullptr)
        return;

    if (row == nullptr)
    {
        layerManager->selectLayer (nullptr, true);
        if (delegate != nullptr)
            delegate->showLayerControls (nullptr);
        refreshRows();
        updateSubLayerButton();
        return;
    }

    auto* subRow = dynamic_cast<SubLayerItem*> (row);

    if (subRow != nullptr && subRow->parentRow != nullptr && ! subRow->parentRow->layer->subLayersShown)
    {
        subRow->parentRow->layer->subLayersShown = true;
        subRow->parentRow->updateDisclosureButton();
        layoutItemsAnimated();
        resized();
    }

    auto* current = layerManager->getSelectedLayer();

    if (subRow == nullptr && addToSelection && (current == nullptr || current->parentLayer == nullptr))
    {
        auto* layer = row->layer;

        if (layer->isSelected())
            layerManager->deselectOtherLayers (layer, false);
        else
            layerManager->selectLayer (layer, false);

        const auto selected = layerManager->getSelectedLayers();

        if (delegate != nullptr)
            delegate->showLayerControls (selected.size() == 1 ? selected.front() : nullptr);

        refreshRows();

        // Unlike a plain click, the toggle can leave only the background selected: the button follows.
        if (removeLayerButton != nullptr)
        {
            bool onlyBackground = ! selected.empty();
            for (auto* l : selected)
                onlyBackground = onlyBackground && l->isBackgroundLayer();
            removeLayerButton->setEnabled (! onlyBackground);
        }

        tellListeners (layer);
        updateSubLayerButton();

        if (! keepScroll)
            scrollToSelectedItem();
        return;
    }

    const auto selected = layerManager->getSelectedLayers();
    const bool onlySubLayerSelected = current != nullptr && current->parentLayer != nullptr;

    if (! onlySubLayerSelected && selected.size() == 1 && selected.front() == row->layer)
        return;

    layerManager->selectLayer (row->layer, true);

    if (delegate != nullptr)
        delegate->showLayerControls (row->layer);

    refreshRows();

    if (removeLayerButton != nullptr)
        removeLayerButton->setEnabled (! row->isBackground);

    tellListeners (row->layer);
    updateSubLayerButton();

    if (! keepScroll)
        scrollToSelectedItem();
}

void LayerController::scrollToSelectedItem()
{
    auto* row = getSelectedItem();

    if (row == nullptr || scroller == nullptr || rowContainer == nullptr)
        return;

    const auto area = rowContainer->getLocalArea (row->getParentComponent(), row->getBounds());
    const int v = scroller->getViewPositionY();
    const int h = scroller->getViewHeight();

    if (area.getY() < v)
        scroller->setViewPosition (scroller->getViewPositionX(), area.getY());
    else if (area.getBottom() > v + h)
        scroller->setViewPosition (scroller->getViewPositionX(), std::max (0, area.getBottom() - h));
}

void LayerController::updateAddLayerButton()
{
    if (maxLayerCount >= 0 && addLayerButton != nullptr && duplicateLayerButton != nullptr &&
        removeLayerButton != nullptr)
        addLayerButton->setEnabled ((int) rows.size() < maxLayerCount);
}

void LayerController::addSelectionListener (LayerSelectionListener* listener)
{
    removeSelectionListener (listener);
    selectionListeners.erase (std::remove (selectionListeners.begin(), selectionListeners.end(), listener),
                              selectionListeners.end());
    selectionListeners.push_back (listener);
}

void LayerController::removeSelectionListener (LayerSelectionListener* listener)
{
    auto found = std::find (selectionListeners.begin(), selectionListeners.end(), listener);
    if (found != selectionListeners.end())
        selectionListeners.erase (found);
}

//==============================================================================
LayerItem* LayerController::addLayerItem (Layer* layer, int index)
{
    if (layer == nullptr || layerManager == nullptr || rowContainer == nullptr || rowsAtLimit() ||
        layerManager->isRendering())
        return nullptr;

    LayerItem* below = nullptr;
    if (index == -1)
        for (auto* row : rows)
            if (row->layer->isSelected() || row->hasSelectedSubLayer())
            {
                below = row;
                break;
            }

    const bool added = index == -1 ? layerManager->addLayerAfterSelection (layer) : layerManager->appendLayer (layer);
    if (! added)
        return nullptr;

    auto* row = makeRow (layer, (int) rows.size() - 1, 1, false);
    if (row == nullptr)
    {
        // Without a row maker the stack keeps the layer; the rows follow it at the next rebuild.
        rebuildItems();
        return nullptr;
    }
    row->setAlpha (0.0f);

    if (below != nullptr)
    {
        row->setBounds (
            juce::String::formatted ("0, %d, left + parent.width, top + %d", below->getY(), row->getRowHeight()));
        const auto at = std::find (rows.begin(), rows.end(), below);
        rows.insert (at + 1, row);
    }
    else
        rows.push_back (row);

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        (*it)->toFront (false);

    layoutItemsAnimated();
    selectItem (row, false, false);
    resized();
    tellListeners (layer);

    if (maxLayerCount >= 0 && addLayerButton != nullptr && rowsAtLimit())
        addLayerButton->setEnabled (false);

    pushUndoState();
    return row;
}

//==============================================================================
void LayerController::removeItemAt (int index)
{
    if (index >= 0 && index < (int) rows.size())
        removeItem (rows[(size_t) index]);
}

void LayerController::removeLayer (Layer* layer)
{
    if (auto* row = findItemForLayer (layer))
        removeItem (row);
}

void LayerController::removeItem (LayerItem* row)
{
    // The stack refuses removals while it renders: nothing is released for a removal that cannot happen.
    if (row == nullptr || layerManager == nullptr || layerManager->isRendering())
        return;

    if (auto* subRow = dynamic_cast<SubLayerItem*> (row))
    {
        auto* parent = subRow->parentRow;
        if (parent == nullptr)
            return;

        const auto found = std::find (parent->subRows.begin(), parent->subRows.end(), subRow);
        if (found == parent->subRows.end())
            return;

        const int oldIndex = (int) (found - parent->subRows.begin());
        auto* subLayer = subRow->subLayer;

        subLayer->releaseUI();
        if (delegate != nullptr)
            delegate->showLayerControls (nullptr);
        subLayer->setSelected (false);
        parent->layer->removeSubLayer (subLayer);
        parent->subRows.erase (found);
        delete subRow;
        delete subLayer;

        if (! parent->subRows.empty())
            selectItem (parent->subRows[(size_t) std::min (oldIndex, (int) parent->subRows.size() - 1)], false, false);
        else
            selectItem (parent, false, false);

        layerManager->invalidateFromLayer (parent->layer, true);
        updateFromModel();
        tellListeners (nullptr);
        return;
    }

    const auto found = std::find (rows.begin(), rows.end(), row);
    if (found == rows.end())
        return;

    const int k = (int) (found - rows.begin());
    auto* layer = row->layer;

    layer->releaseUI();
    if (! layerManager->removeLayer (layer))
        return;

    rows.erase (found);
    delete row;

    if (! rows.empty())
        selectItem (rows[(size_t) (k == 0 ? 0 : std::min (k - 1, (int) rows.size() - 1))], false, false);

    layerManager->requestRender();
    updateFromModel();
    tellListeners (nullptr);
}

void LayerController::removeSelectedLayers()
{
    bool changed = false;

    if (! rows.empty() && layerManager != nullptr)
    {
        SubLayerItem* selectedSubRow = nullptr;
        std::vector<LayerItem*> collected;

        for (auto* row : rows)
        {
            for (auto* subRow : row->subRows)
                if (selectedSubRow == nullptr && subRow->layer->isSelected())
                    selectedSubRow = subRow;

            if (selectedSubRow != nullptr)
                break;

            if (row->layer->isSelected() && ! row->isBackground)
                collected.push_back (row);
        }

        if (selectedSubRow != nullptr)
        {
            removeItem (selectedSubRow);
            changed = true;
        }
        else if (collected.size() == 1)
        {
            removeItem (collected.front());
            changed = true;
        }
        else if (collected.size() > 1)
        {
            for (auto* row : collected)
            {
                row->layer->releaseUI();
                if (! layerManager->removeLayer (row->layer))
                    continue;
                rows.erase (std::find (rows.begin(), rows.end(), row));
                delete row;
            }

            if (! rows.empty())
                selectItem (rows.back(), false, false);

            layerManager->requestRender();
            updateFromModel();
            tellListeners (nullptr);
            changed = true;
        }
    }

    resized();

    if (maxLayerCount >= 0 && addLayerButton != nullptr && (int) rows.size() < maxLayerCount)
        addLayerButton->setEnabled (true);

    if (changed)
        pushUndoState();
}

//==============================================================================
bool LayerController::canDuplicate()
{
    if (auto* item = getSelectedItem(); dynamic_cast<SubLayerItem*> (item) != nullptr)
        return getSubLayerTargetRow() != nullptr;

    return std::any_of (rows.begin(), rows.end(),
                        [] (LayerItem* row) { return row->layer->isSelected() && ! row->isBackground; });
}

void LayerController::duplicateSelection()
{
    if (layerManager == nullptr)
        return;

    auto* item = getSelectedItem();

    if (auto* subRow = dynamic_cast<SubLayerItem*> (item))
    {
        auto* parent = subRow->parentRow;
        if (parent == nullptr || ! Layer::canAcceptSubLayer (parent->layer, subRow->subLayer))
            return;

        auto* copy = subRow->subLayer->createNewInstance();
        if (dynamic_cast<SubLayer*> (copy) == nullptr)
        {
            delete copy;
            return;
        }

        copy->copyFrom (subRow->subLayer);
        copy->name = copy->getDisplayName() + " copy";
        const int index =
            (int) (std::find (parent->subRows.begin(), parent->subRows.end(), subRow) - parent->subRows.begin());
        auto* newSubRow = parent->addSubLayerItem (copy, index);
        if (newSubRow == nullptr)
        {
            delete copy;
            return;
        }

        selectItem (newSubRow, false, false);
        copy->requestRender (nullptr);
        resized();
        pushUndoState();
        return;
    }

    const auto focusCanvas = []
    {
        if (auto* canvas = GenericAppDocument::getCurrentCanvas(); canvas != nullptr && canvas->isShowing())
            canvas->grabKeyboardFocus();
    };

    if (layerManager->getSelectedLayers().size() >= 2)
    {
        std::vector<Layer*> collected;
        for (auto* row : rows)
            if (row->layer->isSelected() && ! row->isBackground)
                collected.push_back (row->layer);

        if (collected.empty())
            return;

        if (maxLayerCount >= 0 && (int) (rows.size() + collected.size()) > maxLayerCount)
        {
            if (auto* host = getCanvasHost())
                host->showTooManyLayersAlert();
            return;
        }

        for (auto* layer : collected)
            layerManager->deselectOtherLayers (layer, false);

        for (auto* layer : collected)
        {
            auto* copy = layer->createNewInstance();
            Layer::setLayerCallbackRecursive (copy, layer->layerCallback);
            copy->copyFrom (layer);
            copy->name = layer->getDisplayName() + " copy";
            if (addLayerItem (copy, -1) == nullptr)
                delete copy;
        }

        layerManager->layerChanged (collected.front(), true);
        layoutItemsAnimated();
        resized();
        if (maxLayerCount >= 0 && addLayerButton != nullptr && rowsAtLimit())
            addLayerButton->setEnabled (false);
        pushUndoState();
        focusCanvas();
        return;
    }

    if (item == nullptr || item->isBackground || rowsAtLimit())
        return;

    const auto found = std::find_if (rows.begin(), rows.end(), [] (LayerItem* r) { return r->layer->isSelected(); });
    if (found == rows.end() || (*found)->isBackground)
        return;

    const int k = (int) (found - rows.begin());
    auto* source = (*found)->layer;
    auto* copy = source->createNewInstance();
    Layer::setLayerCallbackRecursive (copy, source->layerCallback);
    copy->copyFrom (source);
    copy->name = source->getDisplayName() + " copy";

    if (! layerManager->insertLayerAt (copy, k + 1))
    {
        delete copy;
        return;
    }

    auto* row = makeRow (copy, (int) rows.size() - 1, 1, false);
    if (row == nullptr)
    {
        rebuildItems();
        return;
    }
    row->setAlpha (0.0f);
    rows.insert (rows.begin() + k + 1, row);

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        (*it)->toFront (false);

    layoutItemsAnimated();
    selectItem (row, false, false);
    resized();
    copy->requestRender (nullptr);

    if (maxLayerCount >= 0 && addLayerButton != nullptr && rowsAtLimit())
        addLayerButton->setEnabled (false);
    pushUndoState();
    focusCanvas();
}

void LayerController::resetLayers()
{
    if (! confirmResetLayers)
        return;

    confirmResetLayers (
        [] (bool ok)
        {
            if (auto* host = getCanvasHost(); ok && host != nullptr)
                host->setupWorkingImage (true);
        });
}

//==============================================================================
void LayerController::buttonClicked (juce::Button* button) { controlChanged (button); }

void LayerController::controlChanged (juce::Component* sender)
{
    if (sender == nullptr)
        return;

    if (subLayerPicker != nullptr && sender == subLayerPicker)
    {
        closeSubLayerPicker();
        return;
    }

    if (! hasWorkingImage())
        return;

    const auto name = sender->getName();

    if (name == "addLayerButton")
        openAddLayerMenu();
    else if (name == "duplicateLayerButton")
        openDuplicateMenu();
    else if (name == "removeLayerButton")
        afterRender (
            [safe = juce::Component::SafePointer<LayerController> (this)]
            {
                if (safe != nullptr)
                    safe->removeSelectedLayers();
            });
    else if (name == "addSubLayerButton")
        openSubLayerPicker();
    else if (name.startsWith ("gSubLayerEffectRegistry"))
        subLayerPickerChosen (name.substring (juce::String ("gSubLayerEffectRegistry").length()).getIntValue());
}

void LayerController::openAddLayerMenu()
{
    auto* popover = new SxPopoverComboBox ("addLayerButtonComboBox", 125, 500, true);
    popover->callback = this;
    openPopovers.push_back (popover);

    if (delegate != nullptr)
        delegate->fillAddLayerMenu (popover);

    popover->showPopover (addLayerButton);
}

void LayerController::openDuplicateMenu()
{
    const auto extras = delegate != nullptr ? delegate->getExtraDuplicateMenuItems() : juce::StringArray();
    auto* popover = new SxPopoverComboBox ("duplicateLayerPopoverBox", 150, 150 + 35 * extras.size(), false);
    popover->callback = this;
    openPopovers.push_back (popover);

    const bool duplicable = canDuplicate();
    const bool onSubRow = dynamic_cast<SubLayerItem*> (getSelectedItem()) != nullptr;

    popover->addItem ("Duplicate Layer", menuFontHeight, menuTextColour);
    popover->setItemEnabled ("Duplicate Layer", duplicable && (onSubRow || ! rowsAtLimit()));
    popover->addItem ("Reset Layers", menuFontHeight, menuTextColour);
    popover->addItem ("Save Layer Preset", menuFontHeight, menuTextColour);
    popover->setItemEnabled ("Save Layer Preset", duplicable);

    if (auto* host = getCanvasHost(); host != nullptr && host->supportsDefaultLayerSettings())
        popover->addItem ("Save Layers as Defaults", menuFontHeight, menuTextColour);

    for (int i = 0; i < extras.size(); ++i)
    {
        popover->addItem (extras[i], menuFontHeight, menuTextColour);
        popover->setItemEnabled (extras[i], delegate->isExtraDuplicateMenuItemActive (i));
    }

    popover->showPopover (duplicateLayerButton);
}

void LayerController::forgetPopover (SxPopoverComboBox* popover)
{
    const auto found = std::find (openPopovers.begin(), openPopovers.end(), popover);

    if (found == openPopovers.end())
        return;

    openPopovers.erase (found);
    delete popover;
}

void LayerController::popoverClosed (SxPopoverComboBox* popover) { forgetPopover (popover); }

void LayerController::popoverItemChosen (SxPopoverComboBox* popover, int index)
{
    if (popover == nullptr)
        return;

    if (popover->getName() == "addLayerButtonComboBox")
    {
        juce::Component::SafePointer<SxPopoverComboBox> safePopover (popover);
        juce::Component::SafePointer<LayerController> safe (this);
        afterRender (
            [safe, safePopover, index]
            {
                if (safe == nullptr || safePopover == nullptr)
                    return;
                if (safe->delegate != nullptr)
                    safe->delegate->addLayerMenuItemChosen (safePopover.getComponent(), index);
                safe->forgetPopover (safePopover.getComponent());
            });
        return;
    }

    if (popover->getName() != "duplicateLayerPopoverBox")
    {
        forgetPopover (popover);
        return;
    }

    const auto text = popover->getItemText (index);
    const int count = popover->getNumItems();
    forgetPopover (popover);

    if (index > 0 && index < count && delegate != nullptr)
    {
        const int extra = delegate->getExtraDuplicateMenuItems().indexOf (text);
        if (extra >= 0)
        {
            delegate->extraDuplicateMenuItemChosen (extra);
            return;
        }
    }

    juce::Component::SafePointer<LayerController> safe (this);

    switch (index)
    {
        case 0:
            afterRender (
                [safe]
                {
                    if (safe != nullptr)
                        safe->duplicateSelection();
                });
            break;
        case 1:
            resetLayers();
            break;
        case 2:
            if (delegate != nullptr)
                delegate->showSaveLayerPresetDialog();
            break;
        case 3:
            if (saveLayersAsDefaults)
                saveLayersAsDefaults();
            break;
        default:
            break;
    }
}

//==============================================================================
LayerItem* LayerController::getSubLayerTargetRow()
{
    int selectedCount = 0;
    LayerItem* owner = nullptr;

    for (auto* row : rows)
    {
        if (row->layer->isSelected())
        {
            ++selectedCount;
            owner = row;
        }

        for (auto* subRow : row->subRows)
            if (subRow->layer->isSelected())
            {
                ++selectedCount;
                owner = row;
            }
    }

    if (selectedCount != 1 || owner == nullptr)
        return nullptr;

    auto* layer = owner->layer;
    if (! layer->supportsSubLayers() || ! (layer->acceptsSubLayersBefore() || layer->acceptsSubLayersAfter()))
        return nullptr;

    return owner;
}

void LayerController::updateSubLayerButton()
{
    if (addSubLayerButton == nullptr)
        return;

    addSubLayerButton->setVisible (! getSubLayerEffectRegistry().empty());
    addSubLayerButton->setEnabled (! getSubLayerEffectRegistry().empty() && getSubLayerTargetRow() != nullptr);
}

void LayerController::openSubLayerPicker()
{
    auto& registry = getSubLayerEffectRegistry();
    auto* target = getSubLayerTargetRow();

    if (registry.empty() || target == nullptr)
        return;

    closeSubLayerPicker();

    auto* panel = new SxComponent();
    panel->setSize (230, std::max (35 * (int) registry.size(), 50));
    int y = 0;

    for (size_t i = 0; i < registry.size(); ++i)
    {
        auto* button = new SxImageButton ("gSubLayerEffectRegistry" + juce::String ((int) i));
        const auto rowPicture = SxUiImages::get ("layers.picker.row");
        button->setImages (false, true, false, rowPicture, 0.0f, {}, rowPicture, 0.9f, {}, rowPicture, 1.0f, {});
        button->setBounds (0, y, 230, 32);
        button->addListener (this);
        button->setEnabled (Layer::canAcceptSubLayer (target->layer, registry[i]));
        panel->addAndMakeVisible (button);

        auto* label =
            new juce::Label ("gSubLayerEffectRegistryLabel" + juce::String ((int) i), registry[i]->getDefaultName());
        label->setFont (juce::Font (14.0f));
        label->setColour (juce::Label::textColourId, menuTextColour);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (button->getLocalBounds());
        button->addAndMakeVisible (label);

        auto* separator = new SxImageComponent ({});
        separator->setImage (SxUiImages::get ("layers.picker.separator"), juce::RectanglePlacement::stretchToFit);
        separator->setBounds (3, y + 37, 230, 1);
        panel->addAndMakeVisible (separator);

        y += 37;
    }

    subLayerPickerPanel = panel;

    auto* host = SxToolkitHost::getInstance();
    auto* window = host != nullptr ? host->getMainWindow() : nullptr;

    if (window != nullptr && addSubLayerButton != nullptr)
    {
        const auto area =
            window->getLocalArea (addSubLayerButton->getParentComponent(), addSubLayerButton->getBounds());
        subLayerPicker = new SxCallOutBox (*panel, area, window, false);
        subLayerPicker->closeCallback = this;
    }

    if (host != nullptr)
        host->beginModalPanel (subLayerPicker != nullptr ? static_cast<juce::Component*> (subLayerPicker) : panel, 0);

    resized();
}

void LayerController::closeSubLayerPicker()
{
    if (subLayerPickerPanel == nullptr && subLayerPicker == nullptr)
        return;

    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (subLayerPicker != nullptr ? static_cast<juce::Component*> (subLayerPicker)
                                                       : subLayerPickerPanel);

    auto* box = subLayerPicker;
    auto* panel = subLayerPickerPanel;
    subLayerPicker = nullptr;
    subLayerPickerPanel = nullptr;
    delete box;
    delete panel;
}

void LayerController::subLayerPickerChosen (int index)
{
    closeSubLayerPicker();

    auto& registry = getSubLayerEffectRegistry();
    auto* target = getSubLayerTargetRow();

    if (target == nullptr || index < 0 || index >= (int) registry.size())
        return;

    auto* created = registry[(size_t) index]->createNewInstance();
    if (dynamic_cast<SubLayer*> (created) == nullptr)
    {
        delete created;
        return;
    }

    auto* subRow = target->addSubLayerItem (created, -1);
    if (subRow == nullptr)
    {
        delete created;
        return;
    }

    selectItem (subRow, false, false);
    created->requestRender (nullptr);
    resized();
    pushUndoState();
}
