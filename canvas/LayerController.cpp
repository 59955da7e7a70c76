/*
 * Runs the layer panel: it builds the title bar and the scrolling list, shows a row per layer
 * above the stack's bottom one, and turns clicks, menus and drags into edits of the LayerManager's
 * stack. `rows` runs bottom-up, so rows[k] normally stands for stack layer k + 1, while the screen
 * shows the list in reverse. The stack refuses structural edits during a render, so buttons, menus
 * and drops that make them go through afterRender. rebuildItems deletes the rows and makes new
 * ones from the stack, so a row pointer held across updateFromModel is dead.
 */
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

// Packs a grey level into the upper three bytes and full alpha into the lowest one: 65 (0x41)
// gives 0x414141ff.
juce::uint32 packedGrey (int grey)
{
    return ((juce::uint32) grey << 8) | ((juce::uint32) grey << 16) | ((juce::uint32) grey << 24) | 0xffu;
}

// Gives -1, meaning no limit, when there are no app services; users of maxLayerCount test for >= 0
// first. The constructor reads it once, so a later change of the service's answer does not reach
// this panel.
int readMaxLayerCount()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getMaxLayerCount() : -1;
}

// The normal picture doubles as the hover picture, so a button changes its look on a press alone.
// The name given here is what controlChanged later dispatches on, so it must match the strings
// there.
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

// Passes the row's present alpha along with the target, so a new row at alpha 0 slides into place
// unseen and is shown by the fade that follows.
void animateRow (EaseComponentAnimator& animator, juce::Component* c, juce::Rectangle<int> target)
{
    animator.animateComponent (c, target, rowAnimationMs, false, SxEaseType::sineInOut, c->getAlpha(), 0.5, 0.5);
}
} // namespace

// Holds prototypes: the picker lists them and makes new instances from them, so an entry itself
// does not enter a stack. The vector is a function-local static, created at the first call, so
// code that registers during static initialisation finds it ready whatever the order of the source
// files.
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

    // A replaceable function, so the question can be answered without the native box. The box
    // answers through a callback after this call has returned, with true for a non-zero result.
    confirmResetLayers = [this] (std::function<void (bool)> answer)
    {
        juce::NativeMessageBox::showOkCancelBox (
            juce::MessageBoxIconType::NoIcon, "Reset Layers?",
            "This will clear your layers and set them to the defaults", this,
            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    };
}

// Timers and animations are stopped first because they reach for the rows. The picker and the
// popovers are held as raw owning pointers and are deleted next; the title bar, the buttons and
// the scroller with its rows go last, as children.
LayerController::~LayerController()
{
    stopTimer (armTimer);
    stopTimer (fadeTimer);
    stopTimer (rerenderTimer);
    animator.cancelAllAnimations (false);
    closeSubLayerPicker();

    for (auto* popover : openPopovers)
        delete popover;
    openPopovers.clear();

    // The rows go with the scroller's content; nothing may point at them afterwards.
    rows.clear();
    deleteAllChildren();
}

// The gate in front of the buttons, menus and drags: without a working image controlChanged and
// the mouse handlers return early.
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
    // Walks a copy of the list, so a listener may add or remove listeners from inside the callback
    // without upsetting the loop.
    for (auto* listener : std::vector<LayerSelectionListener*> (selectionListeners))
        listener->layerSelectionChanged (layer);
}

void LayerController::refreshRows()
{
    for (auto* row : rows)
        row->updateFromModel();
}

// Counts rows, so the stack's bottom layer, which has no row, does not use up the limit: with a
// limit of 5, five rows give true although the stack then holds six layers. A negative limit gives
// false.
bool LayerController::rowsAtLimit() const { return maxLayerCount >= 0 && (int) rows.size() >= maxLayerCount; }

// Runs edit at once when no render is under way. Otherwise retryAfterRender takes it and comes
// back through this method, so the state is tested again and another render in between postpones
// the edit once more. The edit may therefore run well after the call that asked for it: callers
// capture SafePointers or copied values and check them when it runs.
void LayerController::afterRender (std::function<void()> edit)
{
    if (layerManager != nullptr && ! layerManager->layers.empty())
    {
        // The controller can be deleted during the wait; the edit is then dropped.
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
    // The controls are built on the first update and not in the constructor, so a null scroller
    // elsewhere means that the panel has no controls yet.
    if (scroller == nullptr)
        buildUI();

    // This deletes and remakes the rows; callers must look up again any LayerItem they still need.
    rebuildItems();
}

// Creates the fixed controls once. They are plain children, deleted by deleteAllChildren in the
// destructor. The title bar gets its component ID before the body and the scroller are placed,
// because their bounds strings refer to titleBar.bottom.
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

    // Bounds strings read left, top, right, bottom. In a panel 300 wide this button spans x 150 to
    // 185 and y -6 to 38, and the other three follow at steps of 35 pixels.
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
    // The height is provisional; rebuildItems and fitRowContainer set it from the rows.
    rowContainer->setSize (getWidth(), 1000);

    scroller = new SxScroller ("ImageListScroller");
    scroller->scrollsHorizontally = false;
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    // Listening with nested children included is what brings presses on rows and on their controls
    // to the mouse handlers below. The event's component is then the pressed child, so positions
    // have to be converted before they are compared.
    scroller->addMouseListener (this, true);
    sx::setBounds (*scroller, "1, titleBar.bottom, parent.width-1, parent.height-1");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    // Passing true hands the container, and the rows inside it, to the scroller, which deletes
    // them with itself.
    scroller->setViewedComponent (rowContainer, true);
}

// Creates the layer's row inside rowContainer but does not enter it in `rows`: the caller knows
// the slot. Gives null for a null layer and for a layer that makes no row, and callers then skip
// the layer or rebuild the list. The relative bounds keep the row as wide as the container until
// its positioner is cleared.
LayerItem* LayerController::makeRow (Layer* layer, int number, int y, bool expanded)
{
    auto* row = layer != nullptr ? layer->createLayerItem() : nullptr;

    if (row == nullptr)
        return nullptr;

    // The row gets its controller, its bounds and its parent before buildControls runs, so that
    // the controls can rely on them.
    row->controller = this;
    row->setName (juce::String::formatted ("Layer%d", number));
    row->setBounds ("0, " + juce::String (y) + ", left + parent.width, top + " +
                    juce::String (expanded ? row->getExpandedHeight() : row->getRowHeight()));
    rowContainer->addAndMakeVisible (row);
    row->buildControls();
    return row;
}

// A list shorter than the view fills it and follows its size; a longer one gets its own fixed
// height and scrolls. With a view 400 high, 300 of rows makes the container 400 high, and 900 of
// rows makes it 900.
void LayerController::fitRowContainer (int totalHeight)
{
    if (rowContainer == nullptr || scroller == nullptr)
        return;

    if (totalHeight < scroller->getHeight())
        rowContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
    else
    {
        // Both the stored bounds text and the positioner have to go, or the relative layout could
        // put the parent's height back over the size set next.
        rowContainer->getProperties().remove ("relativeBounds");
        rowContainer->setPositioner (nullptr);
        rowContainer->setSize (scroller->getWidth(), totalHeight);
    }
}

void LayerController::rebuildItems()
{
    // Running animations and the fade timer work on the present rows, so they end before those
    // rows are deleted.
    animator.cancelAllAnimations (false);
    stopTimer (armTimer);
    stopTimer (fadeTimer);
    stopTimer (rerenderTimer);
    // The shadow is a child of the row container and goes with the rows below.
    dragShadow = nullptr;
    // The drag pointers refer to rows about to be deleted.
    clearDragState();
    // Marks row pointers and row order from before as outdated. A drop that waits for a render
    // compares this number and gives up when it has changed.
    ++rowsGeneration;

    // The list is emptied before the components are deleted, so code called during the deletion
    // finds no dead row in it.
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

    // Goes from the top of the stack down to index 1, placing rows from y 0 with one pixel between
    // them. With four layers it makes rows for layers 3, 2 and 1, named Layer2, Layer1 and Layer0;
    // the reversal afterwards makes rows[0] the row of layers[1].
    for (int i = (int) layers.size() - 1; i >= 1; --i)
    {
        auto* row = makeRow (layers[(size_t) i], i - 1, y, true);
        // A layer without a row is left out. The rows then no longer cover the stack, so
        // rowsHoldTheStack fails and a drop rebuilds the list rather than writing its order back.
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
        // onlyBackground stays true when nothing is selected, hence the second flag. The button
        // goes grey for a selection made up of the background alone; an empty selection, or the
        // background together with another layer, leaves it enabled.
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

// Besides the framework, the editing methods call this to refit the container once the rows' total
// height has changed. It does not move the rows. A row counts one extra pixel for the gap under
// it: three rows of 40 need 123.
void LayerController::resized()
{
    if (scroller == nullptr)
        return;

    int total = 0;
    for (auto* row : rows)
        total += row->getExpandedHeight() + 1;

    fitRowContainer (total);
}

// Moves the rows to their slots from the top of the screen down, which is from the back of `rows`
// to the front. The slots come from the order in `rows` alone, so that order must be final before
// the call.
void LayerController::layoutItemsAnimated()
{
    int y = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        row->layoutSubLayerItems();
        // A relative positioner left in place could pull the row back to its old y while the
        // animation moves it.
        row->setPositioner (nullptr);
        animateRow (animator, row, { 0, y, row->getWidth(), row->getExpandedHeight() });
        y += row->getExpandedHeight() + 1;
    }

    // Starts the fade shortly after the 150 ms move has ended. Rows added at alpha 0 become
    // visible here; without this they would stay invisible.
    startTimer (fadeTimer, 175);
}

void LayerController::timerCallback (int timerID)
{
    // These timers are used as one-shots. Stopping comes first, so that code reached from a branch
    // may start the same timer again.
    stopTimer (timerID);

    if (timerID == fadeTimer)
    {
        for (auto* row : rows)
            animator.fadeIn (row, rowAnimationMs);
    }
    else if (timerID == armTimer)
    {
        // dragRow restarts this timer with each move beyond the threshold, so it fires once the
        // pointer has rested for armDelayMs. From then on the drag moves the row instead of
        // scrolling the list.
        dragArmed = true;
    }
    else if (timerID == rerenderTimer && layerManager != nullptr)
    {
        // The index counts rows, and row i stands for layers[i + 1]: with five layers and lowest
        // changed row 2, rendering restarts at layers[3]. A change at row 0 renders everything.
        // The stored index is reset first, so the next drop starts afresh.
        const int i = rerenderIndex;
        rerenderIndex = 1000;
        const auto layers = layerManager->getLayers();

        // The stack may have changed since the release (an undo, a preset load): an index that is gone
        // re-renders everything.
        if (i != 0 && i >= 0 && i + 1 < (int) layers.size())
            layerManager->invalidateFromLayer (layers[(size_t) i + 1], true);
        else
        {
            layerManager->invalidateAllLayers();
            layerManager->requestRender();
        }

        // The undo state is pushed here and not at the drop. Drops that follow quickly restart the
        // timer, so they end up as one render and one undo step.
        pushUndoState();
    }
}

//==============================================================================
LayerItem* LayerController::getSelectedItem()
{
    // Rows are walked bottom-up, and a row's sub-rows come before the row itself. With several
    // layers selected the result is the lowest selected row.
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

// Clears the selection and then adds the rows' layers one by one; sub-layers are not included. The
// delegate gets null because several layers share no single set of controls. Listeners hear once,
// with the bottom row's layer, or with null for an empty list.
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

// Null clears the selection; a layer that has no row is ignored and the selection stays as it was.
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

// The path by which clicks and edits change the selection, apart from selectAllLayers: it updates
// the stack, the delegate's controls, the rows, the buttons and the scroll position together. A
// null row clears the selection. keepScroll leaves the list where it is, which a press needs so
// that the row does not slip from under the pointer. The delegate and the listeners may cause a
// rebuild, so callers should not count on the row afterwards.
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

    // A sub-row inside a closed parent cannot be seen, so the parent is opened before its sub-row
    // is selected.
    if (subRow != nullptr && subRow->parentRow != nullptr && ! subRow->parentRow->layer->subLayersShown)
    {
        subRow->parentRow->layer->subLayersShown = true;
        subRow->parentRow->updateDisclosureButton();
        layoutItemsAnimated();
        resized();
    }

    auto* current = layerManager->getSelectedLayer();

    // Adding works between top-level layers. A press on a sub-row, or a press on a row while a
    // sub-layer is selected, falls through to the plain selection below and replaces what was
    // there, so layers and sub-layers do not mix in one selection.
    if (subRow == nullptr && addToSelection && (current == nullptr || current->parentLayer == nullptr))
    {
        auto* layer = row->layer;

        // The toggle: a layer that is already selected leaves the selection while the others stay,
        // and a new one joins them.
        if (layer->isSelected())
            layerManager->deselectOtherLayers (layer, false);
        else
            layerManager->selectLayer (layer, false);

        const auto selected = layerManager->getSelectedLayers();

        // Controls are shown when exactly one layer remains selected; with none or with two the
        // delegate gets null.
        if (delegate != nullptr)
            delegate->showLayerControls (selected.size() == 1 ? selected.front() : nullptr);

        refreshRows();

        // Unlike a plain click, the toggle can leave only the background selected: the button follows.
        if (removeLayerButton != nullptr)
        {
            // Starts as false for an empty selection, so toggling the last layer off leaves the
            // button enabled.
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

    // A click on the layer that is already the whole selection ends here, so listeners are not
    // told twice and the list does not jump. While a sub-layer is selected the test does not
    // apply, so that the step from a sub-row to its parent goes through.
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

// Scrolls by the least amount that brings the row into view. With the view at 100 and 200 high, a
// row from 280 to 330 moves it to 130, a row starting at 60 moves it to 60, and a row already
// inside changes nothing.
void LayerController::scrollToSelectedItem()
{
    auto* row = getSelectedItem();

    if (row == nullptr || scroller == nullptr || rowContainer == nullptr)
        return;

    // A sub-row lives in its parent row's container, so its bounds have to be converted to list
    // coordinates first.
    const auto area = rowContainer->getLocalArea (row->getParentComponent(), row->getBounds());
    const int v = scroller->getViewPositionY();
    const int h = scroller->getViewHeight();

    if (area.getY() < v)
        scroller->setViewPosition (scroller->getViewPositionX(), area.getY());
    else if (area.getBottom() > v + h)
        scroller->setViewPosition (scroller->getViewPositionX(), std::max (0, area.getBottom() - h));
}

// Without a limit the button's state is left alone.
void LayerController::updateAddLayerButton()
{
    if (maxLayerCount >= 0 && addLayerButton != nullptr && duplicateLayerButton != nullptr &&
        removeLayerButton != nullptr)
        addLayerButton->setEnabled ((int) rows.size() < maxLayerCount);
}

// Adding a listener a second time moves it to the end instead of entering it twice, so it hears a
// change once.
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
    // Adds nothing while the stack renders, at the limit or before the panel is built. Callers
    // that cannot rule out a running render go through afterRender.
    if (layer == nullptr || layerManager == nullptr || rowContainer == nullptr || rowsAtLimit() ||
        layerManager->isRendering())
        return nullptr;

    // With index -1 the layer goes directly above the lowest row that is selected or holds a
    // selected sub-layer; without such a row, and for other index values, its row goes to the top.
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

    // The y of 1 and the unexpanded height are provisional; layoutItemsAnimated gives the row its
    // slot once it is in the list.
    auto* row = makeRow (layer, (int) rows.size() - 1, 1, false);
    if (row == nullptr)
    {
        // Without a row maker the stack keeps the layer; the rows follow it at the next rebuild.
        rebuildItems();
        return nullptr;
    }
    // Invisible until the fade timer fires, so the other rows can make room first.
    row->setAlpha (0.0f);

    if (below != nullptr)
    {
        // The new row starts at the y of the row it is put above. That is already its own slot,
        // since the rows from there down are the ones that move.
        row->setBounds (
            juce::String::formatted ("0, %d, left + parent.width, top + %d", below->getY(), row->getRowHeight()));
        const auto at = std::find (rows.begin(), rows.end(), below);
        // One further in `rows` is one higher on the screen.
        rows.insert (at + 1, row);
    }
    else
        rows.push_back (row);

    // Raised from the topmost row down, so the bottom row ends up in front and a row lies over the
    // one above it while they slide. Passing false leaves the keyboard focus alone.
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
    // The index counts rows from the bottom, not stack layers; one out of range is ignored.
    if (index >= 0 && index < (int) rows.size())
        removeItem (rows[(size_t) index]);
}

void LayerController::removeLayer (Layer* layer)
{
    if (auto* row = findItemForLayer (layer))
        removeItem (row);
}

// Removes a row or a sub-row together with its place in the model, selects a neighbour and
// rebuilds the list, so the row pointers of the caller are dead afterwards. It does not push an
// undo state: removeSelectedLayers does that once for the whole removal, and other callers have to
// do it themselves.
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

        // Noted before the erase, to choose the neighbour to select afterwards.
        const int oldIndex = (int) (found - parent->subRows.begin());
        auto* subLayer = subRow->subLayer;

        // The layer lets go of its UI and the delegate drops its controls while the sub-layer
        // still exists. The sub-row is deleted before the sub-layer it points to.
        subLayer->releaseUI();
        if (delegate != nullptr)
            delegate->showLayerControls (nullptr);
        subLayer->setSelected (false);
        parent->layer->removeSubLayer (subLayer);
        parent->subRows.erase (found);
        delete subRow;
        delete subLayer;

        // Selects the sub-row that slid into the gap, or the new last one. Of three, removing
        // index 1 selects index 1 of the remaining two, and removing index 2 selects min (2, 1) =
        // 1. When none is left the parent row is selected.
        if (! parent->subRows.empty())
            selectItem (parent->subRows[(size_t) std::min (oldIndex, (int) parent->subRows.size() - 1)], false, false);
        else
            selectItem (parent, false, false);

        // The parent row is used here for the last time, because updateFromModel deletes it.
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

    // The selection moves to the row below the removed one, or to the new bottom row: removing row
    // 2 of four selects row 1, and removing row 0 selects the row that takes its place.
    if (! rows.empty())
        selectItem (rows[(size_t) (k == 0 ? 0 : std::min (k - 1, (int) rows.size() - 1))], false, false);

    layerManager->requestRender();
    updateFromModel();
    tellListeners (nullptr);
}

// A selected sub-row takes precedence and is then the only thing removed. Otherwise the selected
// top-level rows go, except the background. Whatever the number of rows, one undo state is pushed
// at the end, and none when nothing was removed.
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
            // Several rows are removed in one pass and not through removeItem, whose rebuild would
            // delete the rows still waiting in `collected`. The selection, the render request and
            // the rebuild follow once, after the loop.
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

    // The counterpart to the disabling in addLayerItem and duplicateSelection: once the rows are
    // below the limit, layers can be added again.
    if (maxLayerCount >= 0 && addLayerButton != nullptr && (int) rows.size() < maxLayerCount)
        addLayerButton->setEnabled (true);

    if (changed)
        pushUndoState();
}

//==============================================================================
bool LayerController::canDuplicate()
{
    // A sub-row can be duplicated while it is the sole selection and its parent takes sub-layers.
    // For top-level rows one selected row other than the background is enough.
    if (auto* item = getSelectedItem(); dynamic_cast<SubLayerItem*> (item) != nullptr)
        return getSubLayerTargetRow() != nullptr;

    return std::any_of (rows.begin(), rows.end(),
                        [] (LayerItem* row) { return row->layer->isSelected() && ! row->isBackground; });
}

// Handles three cases in turn: a selected sub-row, two or more selected layers, and a single
// layer. Copies go above their source or on top of each other, take the source's display name with
// " copy" added, and end up selected. The menu calls it through afterRender, since the stack must
// not be rendering.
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

        // The copy belongs to this method until addSubLayerItem accepts it, so the failure paths
        // before that delete it. The type is checked because createNewInstance returns a plain
        // Layer.
        auto* copy = subRow->subLayer->createNewInstance();
        if (dynamic_cast<SubLayer*> (copy) == nullptr)
        {
            delete copy;
            return;
        }

        copy->copyFrom (subRow->subLayer);
        copy->name = copy->getDisplayName() + " copy";
        // The source's own index is passed; the parent row decides from it where the copy goes.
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
        // The focus goes back to the canvas after the menu; a component that is not on screen
        // cannot take it.
        if (auto* canvas = GenericAppDocument::getCurrentCanvas(); canvas != nullptr && canvas->isShowing())
            canvas->grabKeyboardFocus();
    };

    // The count includes the background, so the background plus one layer lands here too and
    // `collected` then holds a single layer.
    if (layerManager->getSelectedLayers().size() >= 2)
    {
        // Layers are collected and not rows, because addLayerItem can rebuild the rows while the
        // source layers stay.
        std::vector<Layer*> collected;
        for (auto* row : rows)
            if (row->layer->isSelected() && ! row->isBackground)
                collected.push_back (row->layer);

        if (collected.empty())
            return;

        // All or nothing: with 8 rows, 3 layers to copy and a limit of 10, the sum of 11 brings
        // the alert and no copy is made.
        if (maxLayerCount >= 0 && (int) (rows.size() + collected.size()) > maxLayerCount)
        {
            if (auto* host = getCanvasHost())
                host->showTooManyLayersAlert();
            return;
        }

        // The originals leave the selection first. addLayerItem selects the copy it has just
        // added, so the next copy goes directly above it and the copies keep the order of their
        // sources.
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

    // With one selected layer this finds its row. Its position in `rows`, and not the row object,
    // decides where the copy goes.
    const auto found = std::find_if (rows.begin(), rows.end(), [] (LayerItem* r) { return r->layer->isSelected(); });
    if (found == rows.end() || (*found)->isBackground)
        return;

    const int k = (int) (found - rows.begin());
    auto* source = (*found)->layer;
    auto* copy = source->createNewInstance();
    Layer::setLayerCallbackRecursive (copy, source->layerCallback);
    copy->copyFrom (source);
    copy->name = source->getDisplayName() + " copy";

    // insertLayerAt is given row numbers, as in moveRowsTo: a source in row 2 passes 3, directly
    // above it, and the copy's row is put at the same place further down. If the stack refuses,
    // the copy is still owned here and is deleted.
    if (! layerManager->insertLayerAt (copy, k + 1))
    {
        delete copy;
        return;
    }

    auto* row = makeRow (copy, (int) rows.size() - 1, 1, false);
    if (row == nullptr)
    {
        // The stack holds the copy by now, so it is not deleted, and the list is rebuilt from the
        // stack instead.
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

// The answer may come after this controller has gone, so the callback captures nothing and looks
// the host up when it runs.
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

    // Tested before the working image, so that the picker can still be closed when the image has
    // gone.
    if (subLayerPicker != nullptr && sender == subLayerPicker)
    {
        closeSubLayerPicker();
        return;
    }

    if (! hasWorkingImage())
        return;

    const auto name = sender->getName();

    // Dispatch goes by component name, so a renamed button stops working without an error. Picker
    // buttons carry their registry index after the prefix: gSubLayerEffectRegistry3 chooses entry
    // 3.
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

// The popover is owned by openPopovers until forgetPopover deletes it. The delegate both fills the
// menu and interprets the chosen index, so the order of the items is its own affair.
void LayerController::openAddLayerMenu()
{
    auto* popover = new SxPopoverComboBox ("addLayerButtonComboBox", 125, 500, true);
    popover->callback = this;
    openPopovers.push_back (popover);

    if (delegate != nullptr)
        delegate->fillAddLayerMenu (popover);

    popover->showPopover (addLayerButton);
}

// Builds the menu of the duplicate button. The positions of the first three items are fixed,
// because popoverItemChosen switches on them. The height grows by 35 for an extra item: two extras
// make 220.
void LayerController::openDuplicateMenu()
{
    const auto extras = delegate != nullptr ? delegate->getExtraDuplicateMenuItems() : juce::StringArray();
    auto* popover = new SxPopoverComboBox ("duplicateLayerPopoverBox", 150, 150 + 35 * extras.size(), false);
    popover->callback = this;
    openPopovers.push_back (popover);

    const bool duplicable = canDuplicate();
    const bool onSubRow = dynamic_cast<SubLayerItem*> (getSelectedItem()) != nullptr;

    popover->addItem ("Duplicate Layer", menuFontHeight, menuTextColour);
    // A copied sub-row adds no row to the list, so the layer limit does not block it.
    popover->setItemEnabled ("Duplicate Layer", duplicable && (onSubRow || ! rowsAtLimit()));
    popover->addItem ("Reset Layers", menuFontHeight, menuTextColour);
    popover->addItem ("Save Layer Preset", menuFontHeight, menuTextColour);
    popover->setItemEnabled ("Save Layer Preset", duplicable);

    // When this item is absent the first extra takes index 3, which is why popoverItemChosen looks
    // the text up among the extras before it switches on the index.
    if (auto* host = getCanvasHost(); host != nullptr && host->supportsDefaultLayerSettings())
        popover->addItem ("Save Layers as Defaults", menuFontHeight, menuTextColour);

    for (int i = 0; i < extras.size(); ++i)
    {
        popover->addItem (extras[i], menuFontHeight, menuTextColour);
        // The delegate needs no null test here: without one `extras` is empty and the loop does
        // not run.
        popover->setItemEnabled (extras[i], delegate->isExtraDuplicateMenuItemActive (i));
    }

    popover->showPopover (duplicateLayerButton);
}

// A popover may be reported both as chosen and as closed. The first report deletes it and the
// second finds nothing in the list; the pointer is compared but not followed before that. It
// leaves the list before the delete, so a report sent from its destructor is ignored too.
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
        // The delegate still needs this popover when the postponed edit runs, so it is deleted
        // afterwards and not here. If it is closed during the wait, the edit finds a null pointer
        // and no layer is added.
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

    // Text and count are read before forgetPopover deletes the popover.
    const auto text = popover->getItemText (index);
    const int count = popover->getNumItems();
    forgetPopover (popover);

    // Extras are recognised by their text, not by their index, because the defaults item may or
    // may not stand before them. The first item is left out of the lookup.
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
    // Counts the selected rows and sub-rows together: exactly one must be selected. A selected
    // sub-row yields its parent row, so a new effect becomes its sibling.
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
    // The layer must support sub-layers and accept them on at least one side of itself.
    if (! layer->supportsSubLayers() || ! (layer->acceptsSubLayersBefore() || layer->acceptsSubLayersAfter()))
        return nullptr;

    return owner;
}

// With no registered effects the button disappears altogether; with some it stays visible and is
// enabled while the selection has a row that can take one.
void LayerController::updateSubLayerButton()
{
    if (addSubLayerButton == nullptr)
        return;

    addSubLayerButton->setVisible (! getSubLayerEffectRegistry().empty());
    addSubLayerButton->setEnabled (! getSubLayerEffectRegistry().empty() && getSubLayerTargetRow() != nullptr);
}

// Builds one button per registered effect and shows the panel in a callout beside the title
// button. Effects the target cannot take stay listed but disabled, so button numbers and registry
// indices agree.
void LayerController::openSubLayerPicker()
{
    auto& registry = getSubLayerEffectRegistry();
    auto* target = getSubLayerTargetRow();

    if (registry.empty() || target == nullptr)
        return;

    // An open picker is closed first, since the two pointers below would otherwise be overwritten
    // and the old panel lost.
    closeSubLayerPicker();

    auto* panel = new SxComponent();
    panel->setSize (230, std::max (35 * (int) registry.size(), 50));
    int y = 0;

    for (size_t i = 0; i < registry.size(); ++i)
    {
        auto* button = new SxImageButton ("gSubLayerEffectRegistry" + juce::String ((int) i));
        const auto rowPicture = SxUiImages::get ("layers.picker.row");
        // Opacities of 0, 0.9 and 1 leave the row picture invisible at rest and show it under the
        // pointer and during a press.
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
        // Clicks pass through the label to the button beneath it.
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (button->getLocalBounds());
        button->addAndMakeVisible (label);

        auto* separator = new SxImageComponent ({});
        separator->setImage (SxUiImages::get ("layers.picker.separator"), juce::RectanglePlacement::stretchToFit);
        separator->setBounds (3, y + 37, 230, 1);
        panel->addAndMakeVisible (separator);

        y += 37;
    }

    // The panel stays owned by this controller, inside the callout or not; closeSubLayerPicker
    // deletes both.
    subLayerPickerPanel = panel;

    auto* host = SxToolkitHost::getInstance();
    auto* window = host != nullptr ? host->getMainWindow() : nullptr;

    if (window != nullptr && addSubLayerButton != nullptr)
    {
        // The callout is placed in the main window, so the button's area is converted to the
        // window's coordinates. Without a window the bare panel is handed to the host instead.
        const auto area =
            window->getLocalArea (addSubLayerButton->getParentComponent(), addSubLayerButton->getBounds());
        subLayerPicker = new SxCallOutBox (*panel, area, window, false);
        subLayerPicker->closeCallback = this;
    }

    if (host != nullptr)
        host->beginModalPanel (subLayerPicker != nullptr ? static_cast<juce::Component*> (subLayerPicker) : panel, 0);

    resized();
}

// Ends the modal state with the same component that began it, the callout if there is one and else
// the panel. Calling it with no picker open does nothing.
void LayerController::closeSubLayerPicker()
{
    if (subLayerPickerPanel == nullptr && subLayerPicker == nullptr)
        return;

    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (subLayerPicker != nullptr ? static_cast<juce::Component*> (subLayerPicker)
                                                       : subLayerPickerPanel);

    // The members are cleared before the deletes, so a close report arriving meanwhile finds no
    // picker and does not delete twice. The callout goes before the panel it refers to.
    auto* box = subLayerPicker;
    auto* panel = subLayerPickerPanel;
    subLayerPicker = nullptr;
    subLayerPickerPanel = nullptr;
    delete box;
    delete panel;
}

void LayerController::subLayerPickerChosen (int index)
{
    // This deletes the panel together with the clicked button; the index was read from the
    // button's name before the call.
    closeSubLayerPicker();

    auto& registry = getSubLayerEffectRegistry();
    // Looked up afresh, because the selection may have changed since the picker was opened.
    auto* target = getSubLayerTargetRow();

    if (target == nullptr || index < 0 || index >= (int) registry.size())
        return;

    // Makes a new instance, so the registry's prototype stays untouched. Until addSubLayerItem
    // accepts it, it is owned here and deleted on failure.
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

//==============================================================================
namespace
{
constexpr int reorderThreshold = 8;
constexpr int subRowThreshold = 4;
constexpr int autoScrollBorder = 15;
constexpr int autoScrollMaxSpeed = 30;
constexpr int dragRepeatMs = 50;
constexpr int shadowExtra = 15;
// Means that no row has changed. It loses to a smaller row index in std::min, and commitRowDrag
// renders again for values up to 999.
constexpr int noChange = 1000;

/** The grip dots of a row picture, in the row's own coordinates (inclusive). */
bool isInGrip (juce::Point<int> p) { return p.x >= 88 && p.x <= 163 && p.y >= 2 && p.y <= 10; }

float distanceFromPress (const juce::MouseEvent& e) { return e.mouseDownPosition.getDistanceFrom (e.position); }

bool isControl (juce::Component* c)
{
    return dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr ||
           dynamic_cast<juce::ComboBox*> (c) != nullptr;
}

/** Components whose own drag must not scroll or reorder: the scroll bars and an open name editor. */
bool dragsByItself (juce::Component* c)
{
    return dynamic_cast<juce::ScrollBar*> (c) != nullptr || dynamic_cast<juce::TextEditor*> (c) != nullptr;
}

template <typename T>
bool holds (const std::vector<T*>& list, const T* item)
{
    return std::find (list.begin(), list.end(), item) != list.end();
}
} // namespace

// Forgets the drag without deleting anything: the rows belong to their container, and
// deleteDragShadow handles the shadow.
void LayerController::clearDragState()
{
    stopTimer (armTimer);
    draggedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    dragArmed = dragActive = false;
    pressInGrip = scrollerPressed = scrollOnly = false;
    scrollOnlyRow = nullptr;
}

void LayerController::deleteDragShadow()
{
    delete dragShadow;
    dragShadow = nullptr;
}

// The shadow is 15 pixels taller than the row, and its strip fills just that part: for a row of 60
// it is 75 high with the strip from 60 to 75, so it shows under the row's lower edge. It takes no
// mouse clicks.
void LayerController::makeDragShadow (LayerItem* row)
{
    auto* shadow = new SxComponent();
    shadow->setInterceptsMouseClicks (false, false);
    shadow->setSize (row->getWidth(), row->getHeight() + shadowExtra);

    auto* strip = new SxImageComponent ({});
    strip->setComponentID ("topBarShadow");
    strip->setImage (SxUiImages::get ("layers.drag.shadow"), juce::RectanglePlacement::stretchToFit);
    strip->setInterceptsMouseClicks (false, false);
    shadow->addAndMakeVisible (strip);
    sx::setBounds (*strip, "0, parent.height - 15, left + parent.width, top + 15");

    rowContainer->addAndMakeVisible (shadow);
    dragShadow = shadow;
}

int LayerController::indexOfRow (LayerItem* row) const
{
    const auto found = std::find (rows.begin(), rows.end(), row);
    return found != rows.end() ? (int) (found - rows.begin()) : -1;
}

// Walks up from the pressed component and gives the nearest row, which may be a sub-row. A
// LayerCenterItem answers with the row it points to. Gives null once the container is reached, for
// instance for empty space in the list.
LayerItem* LayerController::rowOf (juce::Component* component) const
{
    for (auto* c = component; c != nullptr && c != rowContainer; c = c->getParentComponent())
    {
        if (auto* centreItem = dynamic_cast<LayerCenterItem*> (c))
            return centreItem->row;
        if (auto* row = dynamic_cast<LayerItem*> (c))
            return row;
    }

    return nullptr;
}

// Compares the two as sets: the drag may have changed the order, but not which layers there are.
// Layer 0 has no row and is left out of the comparison.
bool LayerController::rowsHoldTheStack()
{
    if (layerManager == nullptr || layerManager->layers.empty())
        return false;

    std::vector<Layer*> stack (layerManager->layers.begin() + 1, layerManager->layers.end());
    std::vector<Layer*> shown;
    for (auto* row : rows)
        shown.push_back (row->layer);

    std::sort (stack.begin(), stack.end());
    std::sort (shown.begin(), shown.end());
    return stack == shown;
}

// Refills the stack in the order of `rows`, bottom first. When a precondition fails it leaves the
// stack alone without telling the caller, so commitRowDrag tests the match itself beforehand.
void LayerController::stackFromRows()
{
    // Only a stack that the rows cover whole may be emptied and refilled: nothing can drop out.
    if (layerManager == nullptr || layerManager->isRendering() || ! rowsHoldTheStack())
        return;

    if (! layerManager->clearLayers (false, false))
        return;

    for (auto* row : rows)
        layerManager->appendLayer (row->layer);
}

//==============================================================================
void LayerController::mouseDown (const juce::MouseEvent& e)
{
    // A press becomes one of three things: a sub-row drag, a scroll that cannot reorder, or a
    // candidate for a row drag. What an earlier press left behind is cleared first, also when this
    // press is then ignored.
    clearDragState();

    if (scroller == nullptr || ! hasWorkingImage())
        return;

    auto* pressed = e.eventComponent;

    // The scroller handles presses on itself; the title bar and buttons are not part of the list.
    if (pressed == nullptr || pressed == scroller || ! scroller->isParentOf (pressed))
        return;

    bool onControl = false;
    SubLayerItem* subRow = nullptr;

    // Climbs from the pressed component towards the scroller, and the innermost match decides: a
    // button inside a sub-row counts as a control and does not start a sub-row drag.
    for (auto* c = pressed; c != nullptr && c != scroller; c = c->getParentComponent())
    {
        if (dragsByItself (c))
            return;
        if (isControl (c))
        {
            onControl = true;
            break;
        }
        if ((subRow = dynamic_cast<SubLayerItem*> (c)) != nullptr)
            break;
    }

    if (subRow != nullptr && ! onControl)
    {
        auto* parent = subRow->parentRow;
        if (parent == nullptr || ! holds (rows, parent) || ! holds (parent->subRows, subRow))
            return;

        draggedSubRow = subRow;
        draggedSubRowParent = parent;
        draggedSubRowIndex =
            (int) (std::find (parent->subRows.begin(), parent->subRows.end(), subRow) - parent->subRows.begin());
        subRow->dragging = false;
        // The distance from the sub-row's top to the pointer, kept through the drag so that the
        // row does not jump: a press at y 58 on a row at 50 gives 8.
        draggedSubRowGrabOffset = e.getEventRelativeTo (parent->subRowContainer).getPosition().y - subRow->getY();
        // Last: the selection may reach the main controller, which may rebuild the rows.
        selectItem (subRow, false, true);
        return;
    }

    if (! onControl)
    {
        deleteDragShadow();
        lowestChangedIndex = noChange;
    }

    auto* row = rowOf (pressed);
    // A sub-row, or a component outside the list, is not treated as a draggable row.
    if (! holds (rows, row))
        row = nullptr;

    if (onControl || row == nullptr || row->isBackground)
    {
        // Never a reorder, but the list still scrolls.
        scrollOnly = true;
        scrollOnlyRow = row;
        scrollerPressed = true;
        scroller->mouseDown (e);
        return;
    }

    draggedRow = row;
    row->dragging = false;
    lastPointerY = e.getEventRelativeTo (rowContainer).getPosition().y;
    // A press on the grip arms the drag at the first movement; elsewhere on the row the pointer
    // has to rest first.
    pressInGrip = isInGrip (e.getEventRelativeTo (row).getPosition());
    startTimer (armTimer, armDelayMs);
    // The scroller gets the press as well, because the drag scrolls the list until it is armed.
    scrollerPressed = true;
    scroller->mouseDown (e);
}

void LayerController::mouseDrag (const juce::MouseEvent& e)
{
    if (scroller == nullptr || ! hasWorkingImage())
        return;

    if (draggedSubRow != nullptr)
    {
        dragSubRow (e);
        return;
    }

    if (scrollOnly)
    {
        if (distanceFromPress (e) > (float) reorderThreshold && scrollOnlyRow != nullptr)
            scrollOnlyRow->dragging = true;
        scroller->mouseDrag (e);
        return;
    }

    if (draggedRow != nullptr)
        dragRow (e);
}

// The drag has phases: small movements are ignored, then the list scrolls, and once armed the
// selected rows follow the pointer and the others make room. Order and stack are updated during
// the drag, so the release has only to settle them.
void LayerController::dragRow (const juce::MouseEvent& e)
{
    // Both read before anything moves: the event's position is local to the pressed row, which may be
    // the one that moves.
    const auto p = e.getEventRelativeTo (rowContainer).getPosition();
    const auto inScroller = e.getEventRelativeTo (scroller).getPosition();
    bool justArmed = false;

    if (! dragArmed && ! dragActive)
    {
        // A grip press skips both the waiting time and the distance threshold.
        dragArmed = pressInGrip;
        justArmed = dragArmed;
    }

    if (! (distanceFromPress (e) > (float) reorderThreshold || justArmed || dragActive))
        return;

    // Restarted with each move that gets this far, so the waiting time runs from the last movement
    // and not from the press.
    startTimer (armTimer, armDelayMs);

    if (! dragArmed)
    {
        draggedRow->dragging = true;
        scroller->mouseDrag (e);
        return;
    }

    // The rows being dragged, from the topmost down: the selected ones, or the dragged row alone when it
    // is not selected. The background layer's row never moves by drag.
    std::vector<LayerItem*> dragged;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if ((*it)->layer->isSelected() && ! (*it)->isBackground)
        {
            (*it)->dragging = true;
            dragged.push_back (*it);
        }

    if (! draggedRow->layer->isSelected())
    {
        draggedRow->dragging = true;
        dragged = { draggedRow };
    }

    if (dragged.empty())
        return;

    if (dragShadow == nullptr)
        makeDragShadow (draggedRow);

    if (! dragActive)
    {
        dragActive = true;
        // A scroll that came before the hold must not glide on after this release.
        scroller->mouseDown (e);
    }

    // A row still sliding from an earlier step would otherwise be moved by the animation and the
    // pointer at once. Passing false leaves it where it is instead of jumping to its target.
    for (auto* row : dragged)
        animator.cancelAnimation (row, false);

    // Positions are in list coordinates. When the list scrolls 12 pixels under a resting pointer,
    // the next repeated event gives a dy of 12 and the row stays under the pointer.
    const int dy = p.y - lastPointerY;

    if (dragged.size() == 1)
    {
        draggedRow->setPositioner (nullptr);
        draggedRow->setTopLeftPosition (draggedRow->getX(), draggedRow->getY() + dy);
        // Raised in this order, the row lies over its shadow.
        dragShadow->toFront (false);
        draggedRow->toFront (false);
        dragShadow->setTopLeftPosition (draggedRow->getPosition());
    }
    else
    {
        // The grabbed row is the one moved by hand; the rest of the block follows it through the
        // relative bounds set in moveRowsTo.
        for (auto* row : dragged)
            row->toFront (false);
        draggedRow->setPositioner (nullptr);
        draggedRow->setTopLeftPosition (draggedRow->getX(), draggedRow->getY() + dy);
        dragShadow->toFront (false);
        dragShadow->setTopLeftPosition (draggedRow->getPosition());
    }

    // For a block the lowest dragged row is measured, since rendering has to restart from the
    // lowest place that changed.
    auto* measured = dragged.size() == 1 ? draggedRow : dragged.back();
    const int k = indexOfRow (measured);
    const int drop = getDropIndex (measured);

    // Both ends of the move count: from row 4 to row 2 the rows from 2 up have changed, so 2 is
    // kept. The minimum is gathered over the whole drag.
    if (k >= 0 && drop != k)
        lowestChangedIndex = std::min ({ lowestChangedIndex, k, drop });

    lastPointerY = p.y;
    const auto before = rows;
    moveRowsTo (drop, dragged, draggedRow);

    // Gathering a block can reorder rows while the lowest one keeps its slot: the first row that
    // changed counts too, or the picture would not follow the stack.
    for (size_t i = 0; i < rows.size() && i < before.size(); ++i)
        if (rows[i] != before[i])
        {
            lowestChangedIndex = std::min (lowestChangedIndex, (int) i);
            break;
        }

    // While the list scrolls, drag events are repeated every 50 ms, so scrolling goes on with a
    // resting pointer.
    if (scroller->autoScroll (inScroller.x, inScroller.y, autoScrollBorder, autoScrollMaxSpeed))
        juce::Component::beginDragAutoRepeat (dragRepeatMs);
}

// Finds the slot whose centre is nearest to the row's present centre. Three rows of height 40 have
// slot centres 21, 62 and 103; a row dragged to y 50 has its centre at 70, so the middle slot,
// index 1, wins. On a tie the upper slot is kept. Gives -1 for a row that is not in the list.
int LayerController::getDropIndex (LayerItem* row)
{
    int result = indexOfRow (row);

    if (result < 0)
        return -1;

    const int centre = row->getY() + row->getHeight() / 2;
    int best = 10000;
    int t = 0;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        const int height = rows[(size_t) i]->getExpandedHeight();
        const int distance = std::abs (centre - (t + height / 2 + 1));

        if (distance < best)
        {
            best = distance;
            result = i;
        }

        t += height + 1;
    }

    return result;
}

// Applies the new order to `rows`, to the stack unless it renders, and to the screen. A single row
// goes to dropIndex; a block ignores dropIndex and finds its own slot in moveSelectedBlock.
void LayerController::moveRowsTo (int dropIndex, const std::vector<LayerItem*>& draggedRows, LayerItem* dragged)
{
    if (dragged == nullptr || draggedRows.empty() || layerManager == nullptr)
        return;

    if (draggedRows.size() == 1)
    {
        const int k = indexOfRow (dragged);

        if (k < 0 || dropIndex < 0 || dropIndex == k)
            return;

        // Both lists use dropIndex as the place after the row has been taken out. With rows A B C
        // D, moving A to 2 gives B C A D in the rows and in the stack; index 3 is past the end of
        // the remaining three, so the row is appended.
        const int last = (int) rows.size() - 1;
        auto* layer = dragged->layer;

        // While the stack renders it is not touched: the release rebuilds it from the rows.
        if (! layerManager->isRendering() && layerManager->findLayer (layer) >= 1 && layerManager->detachLayer (layer))
        {
            if (dropIndex < last)
                layerManager->insertLayerAt (layer, dropIndex);
            else
                layerManager->appendLayer (layer);
        }

        rows.erase (rows.begin() + k);
        if (dropIndex >= (int) rows.size())
            rows.push_back (dragged);
        else
            rows.insert (rows.begin() + dropIndex, dragged);

        // The dragged row is not animated, since it follows the pointer, but its height still
        // counts, which leaves a gap where it will land.
        int y = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        {
            auto* row = *it;
            if (row != dragged)
                animateRow (animator, row, { 0, y, row->getWidth(), row->getExpandedHeight() });
            y += row->getExpandedHeight() + 1;
        }
        return;
    }

    // The bounds strings below find the grabbed row by its ID, so an ID left from an earlier drag
    // must not compete with it.
    for (auto* row : rows)
        row->setComponentID ({});
    dragged->setComponentID ("draggingLayer");

    moveSelectedBlock (draggedRows, dragged);

    // The selected rows stay stacked on the dragged one through relative bounds while it follows the
    // pointer; the others go to their slots.
    int above = 0;
    for (auto* row : draggedRows)
    {
        if (row == dragged)
            break;
        ++above;
    }

    // Distances of the block's rows from the grabbed one. With three rows of 40 and the middle one
    // grabbed, the upper hangs at draggingLayer.top - 41 and the lower at draggingLayer.top + 41.
    int offsetAbove = (dragged->getExpandedHeight() + 1) * above;
    int offsetBelow = 0;
    bool pastDragged = false;
    int y = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;

        if (row == dragged)
            pastDragged = true;
        else if (! holds (draggedRows, row))
            animateRow (animator, row, { 0, y, row->getWidth(), row->getExpandedHeight() });
        else if (! pastDragged)
        {
            row->setBounds ("0, draggingLayer.top - " + juce::String (offsetAbove) + ", left + width, top + " +
                            juce::String (row->getHeight()));
            offsetAbove -= row->getExpandedHeight() + 1;
        }
        else
        {
            offsetBelow += row->getExpandedHeight() + 1;
            row->setBounds ("0, draggingLayer.top + " + juce::String (offsetBelow) + ", left + width, top + " +
                            juce::String (row->getHeight()));
        }

        y += row->getExpandedHeight() + 1;
    }
}

// Gathers the dragged rows into one block, keeping their relative order, and puts it between the
// remaining rows. The stack is then refilled in the same order, unless it renders or no longer
// matches the rows.
void LayerController::moveSelectedBlock (const std::vector<LayerItem*>& draggedRows, LayerItem* dragged)
{
    if (dragged == nullptr || ! holds (rows, dragged))
        return;

    // Top-down: the selected rows above the dragged one, the dragged one, those below; then the others.
    std::vector<LayerItem*> block, others;
    int above = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;

        if (row == dragged || holds (draggedRows, row))
        {
            block.push_back (row);
            if (! holds (block, dragged))
                ++above;
        }
        else
            others.push_back (row);
    }

    // Rounds the y of the block's top to a count of other rows above it, in units of the grabbed
    // row's height. With height 40, the grabbed row at y 100 and one block row above it, (100 - 40
    // + 20) / 40 = 2, so two other rows stay above the block. Positions beyond either end are
    // clamped.
    const int h = std::max (1, dragged->getExpandedHeight());
    const int slot = (dragged->getY() - above * h + h / 2) / h;
    const auto at = (size_t) juce::jlimit (0, (int) others.size(), slot);

    std::vector<LayerItem*> topDown (others.begin(), others.begin() + (std::ptrdiff_t) at);
    topDown.insert (topDown.end(), block.begin(), block.end());
    topDown.insert (topDown.end(), others.begin() + (std::ptrdiff_t) at, others.end());

    // Turned round again, as `rows` runs bottom-up.
    rows.assign (topDown.rbegin(), topDown.rend());
    stackFromRows();
}

void LayerController::dragSubRow (const juce::MouseEvent& e)
{
    auto* subRow = draggedSubRow;
    auto* parent = draggedSubRowParent;

    if (parent == nullptr || ! holds (parent->subRows, subRow))
        return;

    const int n = (int) parent->subRows.size();

    // A lone sub-row has nothing to change places with. The threshold matters at the start alone;
    // once dragging, a return to the pressed point still moves the row.
    if (n < 2 || (! subRow->dragging && distanceFromPress (e) < (float) subRowThreshold))
        return;

    subRow->dragging = true;
    parent->animator.cancelAnimation (subRow, false);

    const auto p = e.getEventRelativeTo (parent->subRowContainer).getPosition();
    // A sub-row may change places with those of the same sub-layer order. The range of their
    // indices limits how far it can be dragged.
    const int order = subRow->layer->getSubLayerOrder();
    int lowest = -1, highest = -1;

    for (int k = 0; k < n; ++k)
        if (parent->subRows[(size_t) k]->layer->getSubLayerOrder() == order)
        {
            if (lowest < 0)
                lowest = k;
            highest = k;
        }

    // Index 0 lies at the bottom, so a higher index has a smaller y: of four sub-rows, index 3 is
    // at y 1 and index 1 two row heights lower. The upper limit of the drag is therefore the slot
    // of the highest index.
    const auto slotY = [n] (int k) { return 1 + LayerItem::subRowHeight * (n - 1 - k); };
    const int y = juce::jlimit (slotY (highest), slotY (lowest), p.y - draggedSubRowGrabOffset);

    subRow->setPositioner (nullptr);
    subRow->setTopLeftPosition (0, y);
    subRow->toFront (false);

    // Slots count from the top and sub-rows from the bottom, hence n - 1 - slot below: of four,
    // slot 0 is index 3.
    const int slot = std::min (n - 1, (y + 12) / LayerItem::subRowHeight);

    // The sub-layer list is the parent layer's: it is not reordered while the stack renders.
    if (layerManager == nullptr || ! layerManager->isRendering())
        parent->moveSubLayerItem (n - 1 - slot, subRow);
}

//==============================================================================
void LayerController::mouseUp (const juce::MouseEvent& e)
{
    deleteDragShadow();

    if (scroller == nullptr || ! hasWorkingImage())
    {
        for (auto* row : rows)
        {
            row->dragging = false;
            for (auto* subRow : row->subRows)
                subRow->dragging = false;
        }
        clearDragState();
        return;
    }

    // The release may rebuild the rows, and the released component with them.
    juce::Component::SafePointer<juce::Component> released (e.eventComponent);

    if (draggedSubRow != nullptr)
        releaseSubRow();
    else
    {
        for (auto* row : rows)
            row->dragging = false;

        if (scrollerPressed)
            scroller->mouseUp (e);
        scrollerPressed = false;
        scrollOnly = false;
        scrollOnlyRow = nullptr;

        // True when the press became a reorder; a click or a scroll changes no order and commits
        // nothing.
        if (dragActive && draggedRow != nullptr)
        {
            // Copied, because the commit may wait for a render while a new press resets the
            // member. The generation tells it whether the rows are still those of this drag.
            const int lowest = lowestChangedIndex;
            const int generation = rowsGeneration;

            // The rows settle now; the stack takes their order once no render runs.
            if (layerManager != nullptr && layerManager->isRendering())
                layoutItemsAnimated();

            afterRender (
                [safe = juce::Component::SafePointer<LayerController> (this), lowest, generation, released]
                {
                    if (safe != nullptr && safe->rowsGeneration == generation)
                        safe->commitRowDrag (lowest, released.getComponent());
                });
        }
    }

    // A click on a sub-row's picture selects the sub-row.
    if (dynamic_cast<juce::ImageComponent*> (released.getComponent()) != nullptr)
        if (auto* subRow = dynamic_cast<SubLayerItem*> (released->getParentComponent()))
            subRow->mouseUp (e);
}

void LayerController::releaseSubRow()
{
    auto* subRow = draggedSubRow;
    auto* parent = draggedSubRowParent;
    const int startIndex = draggedSubRowIndex;
    // The members are cleared before the validity test, so the early return leaves no drag behind
    // either.
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    stopTimer (armTimer);

    if (parent == nullptr || ! holds (parent->subRows, subRow))
        return;

    const bool wasDragging = subRow->dragging;
    subRow->dragging = false;
    parent->layoutSubLayerItems();

    const int index =
        (int) (std::find (parent->subRows.begin(), parent->subRows.end(), subRow) - parent->subRows.begin());

    // A sub-row that was dragged away and back to its start causes neither a render nor an undo
    // step.
    if (wasDragging && index != startIndex)
    {
        subRow->subLayer->requestRender (nullptr);
        pushUndoState();
    }
}

// Makes the stack follow the dropped order, puts the background back at the bottom if needed, and
// schedules the render. It runs once no render is under way, because stackFromRows would otherwise
// do nothing.
void LayerController::commitRowDrag (int lowest, juce::Component* released)
{
    if (layerManager == nullptr)
        return;

    if (! rowsHoldTheStack())
    {
        // The stack changed under the drag: the rows follow it instead, and nothing is lost.
        rebuildItems();
        return;
    }

    stackFromRows();

    auto* background = layerManager->findBackgroundLayer();

    // The background has to stay the first effect layer. If the drop put another layer below it,
    // the stack moves it back and `rows` gets the same change, so that both keep the same order.
    if (background != nullptr && layerManager->getFirstEffectLayer() != background)
    {
        layerManager->moveBackgroundLayerToBottom();
        lowest = 1;

        const auto found = std::find_if (rows.begin(), rows.end(), [] (LayerItem* r) { return r->isBackground; });
        if (found != rows.end() && found != rows.begin())
        {
            auto* row = *found;
            rows.erase (found);
            rows.insert (rows.begin(), row);
        }
    }

    lowestChangedIndex = lowest;

    if (lowest <= 999)
    {
        // A drop during the waiting time must not hide an earlier, lower change: with 1 pending
        // and 4 new, rendering still restarts from 1. Starting the timer again makes both share
        // one render.
        rerenderIndex = isTimerRunning (rerenderTimer) ? std::min (rerenderIndex, lowest) : lowest;
        startTimer (rerenderTimer, rerenderDelayMs);
    }

    // The released component may have been deleted by a rebuild; it is then null and the whole
    // list is laid out.
    auto* parent = released != nullptr ? released->getParentComponent() : nullptr;

    if (auto* subRow = dynamic_cast<SubLayerItem*> (parent); subRow != nullptr && subRow->parentRow != nullptr)
        subRow->parentRow->layoutSubLayerItems();
    else
        layoutItemsAnimated();
}
