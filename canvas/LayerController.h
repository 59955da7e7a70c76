#pragma once

#include "canvas/LayerControllerDelegate.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxPopoverComboBoxCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Layer;
class LayerCallback;
class LayerItem;
class LayerManager;
class SubLayerItem;
class SxCallOutBox;
class SxComponent;
class SxPopoverComboBox;
class SxScroller;

/** Told which layer the panel's selection now refers to (none when it is empty). */
class LayerSelectionListener
{
public:
    virtual ~LayerSelectionListener() = default;
    virtual void layerSelectionChanged (Layer* layer) = 0;
};

/** The sub-layer effect registry: prototypes of the sub-layer effects the picker offers (not owned).
    Nothing registers one in this product, so the add-effect button stays hidden. */
std::vector<Layer*>& getSubLayerEffectRegistry();

/** The "LAYERS" side panel: a title bar with four buttons over a scrolling list of one row per effect
    layer, topmost first. It keeps the rows in step with the layer stack, turns clicks into selection,
    adds, removes and duplicates layers, offers "Reset Layers" and "Save Layer Preset", and reorders
    layers by dragging their rows. No row pointer survives updateFromModel, removeItem or a multiple
    removal.

    Reordering: the panel listens to the scroller and everything in it. A drag scrolls the list until it
    is armed, by holding the press still for 400 ms or at once when the press lands on a row's grip dots;
    armed, it moves the row (or the block of selected rows) and the stack with it, and the release
    rebuilds the stack from the rows, puts the background layer back at the bottom and re-renders from
    the lowest changed layer 160 ms later. Sub-rows move within their stage group. */
class LayerController : public SxColorComponent,
                        public juce::Button::Listener,
                        public SxControlChangedCallback,
                        public juce::MultiTimer,
                        public SxPopoverComboBoxCallback
{
public:
    LayerController();
    ~LayerController() override;

    static constexpr int fadeTimer = 150;
    /** Arms a reorder drag after the press or the last drag step was held still this long. */
    static constexpr int armTimer = 100;
    static constexpr int armDelayMs = 400;
    /** Never started: kept so its id stays taken. */
    static constexpr int dragFlagTimer = 500;
    /** Re-renders and records the undo state after a reorder. */
    static constexpr int rerenderTimer = 1000;
    static constexpr int rerenderDelayMs = 160;

    void updateFromModel() override;
    virtual LayerItem* getSelectedItem();
    /** The new layer's row (the stack takes the layer), or none at the layer limit (the caller keeps
        the layer). Index -1 places it above the selection. */
    virtual LayerItem* addLayerItem (Layer* layer, int index);
    virtual void selectAllLayers();
    virtual void clearSelection();
    virtual void selectLayer (Layer* layer, bool addToSelection);
    virtual void selectItem (LayerItem* row, bool addToSelection, bool keepScroll);
    virtual void removeItemAt (int index);
    virtual void removeItem (LayerItem* row);
    virtual void removeLayer (Layer* layer);
    virtual void layoutItemsAnimated();
    virtual LayerItem* findItemForLayer (Layer* layer);
    void popoverItemChosen (SxPopoverComboBox* popover, int index) override;
    void popoverClosed (SxPopoverComboBox* popover) override;
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* sender) override;
    virtual void updateAddLayerButton();
    void timerCallback (int timerID) override;
    virtual void addSelectionListener (LayerSelectionListener* listener);
    virtual void removeSelectionListener (LayerSelectionListener* listener);
    virtual void scrollToSelectedItem();
    virtual void rebuildItems();
    virtual void buildUI();
    void resized() override;

    //==============================================================================
    /** The listener of the scroller and all its children: presses, drags and releases of every row,
        centre item, picture and sub-row, after the pressed component's own handler. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    /** The row slot nearest to the row's current position (its index while none is nearer); -1 for a
        row that is not one of the rows. */
    virtual int getDropIndex (LayerItem* row);
    /** One dragged row: moves it and its layer to the drop index and sends the other rows to their
        slots. Several: moves them as one block (moveSelectedBlock) stacked on the dragged row. */
    virtual void moveRowsTo (int dropIndex, const std::vector<LayerItem*>& draggedRows, LayerItem* dragged);
    /** Gathers the dragged rows around the dragged one and places the block among the other rows by the
        dragged row's position; the stack takes the new order. */
    virtual void moveSelectedBlock (const std::vector<LayerItem*>& draggedRows, LayerItem* dragged);

    /** The add-effect button's state from the registry and the selection. */
    void updateSubLayerButton();
    /** The one row whose layer or sub-layer is the only selection, when it takes sub-layers; else none. */
    LayerItem* getSubLayerTargetRow();
    /** The remove button press: the selected sub-row alone, else every selected non-background row. */
    void removeSelectedLayers();
    /** "Duplicate Layer" of the duplicate menu. */
    void duplicateSelection();

    /** Opens the "Reset Layers?" question and calls back with true for OK. The product's is the
        asynchronous native OK/Cancel box on this panel; tests replace it. */
    std::function<void (std::function<void (bool ok)>)> confirmResetLayers;
    /** "Save Layers as Defaults", shown only when the host supports default layer settings. */
    std::function<void()> saveLayersAsDefaults;

    int getMaxLayerCount() const noexcept { return maxLayerCount; }
    LayerManager* getLayerManager() const noexcept { return layerManager; }
    void setLayerManager (LayerManager* manager) noexcept { layerManager = manager; }
    const std::vector<LayerItem*>& getRows() const noexcept { return rows; }
    SxScroller* getScroller() const noexcept { return scroller; }
    SxComponent* getRowContainer() const noexcept { return rowContainer; }

    EaseComponentAnimator animator;
    juce::Component* dragShadow = nullptr;
    LayerControllerDelegate* delegate = nullptr;
    /** The controller's undo and working-image side (not owned). */
    LayerCallback* layerCallback = nullptr;
    const int maxLayerCount;
    LayerManager* layerManager = nullptr;
    std::vector<LayerItem*> rows;
    std::vector<LayerSelectionListener*> selectionListeners;
    SxCallOutBox* subLayerPicker = nullptr;
    juce::ImageButton* addSubLayerButton = nullptr;
    juce::ImageButton* addLayerButton = nullptr;
    bool dragActive = false, dragArmed = false;
    int lastPointerY = 0;
    LayerItem* draggedRow = nullptr;
    SubLayerItem* draggedSubRow = nullptr;
    LayerItem* draggedSubRowParent = nullptr;
    int draggedSubRowIndex = 0, draggedSubRowGrabOffset = 0;
    int lowestChangedIndex = 1000;
    /** The press landed on the pressed row's grip dots. */
    bool pressInGrip = false;
    /** The press went to the scroller (every press that can scroll); its release goes there too. */
    bool scrollerPressed = false;
    /** A press that only scrolls (a control, the background row, no row): the row it was on, if any. */
    bool scrollOnly = false;
    LayerItem* scrollOnlyRow = nullptr;
    /** The row index timer 1000 re-renders from. */
    int rerenderIndex = 1000;
    juce::ImageButton* duplicateLayerButton = nullptr;
    juce::ImageButton* removeLayerButton = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* rowContainer = nullptr;

    /** The pop-overs this panel opened and has not deleted yet. */
    std::vector<SxPopoverComboBox*> openPopovers;
    SxComponent* subLayerPickerPanel = nullptr;

private:
    bool hasWorkingImage() const;
    void pushUndoState();
    void tellListeners (Layer* layer);
    void refreshRows();
    /** A built row named "Layer<number>" at y, as high as its expanded or its bare row height. */
    LayerItem* makeRow (Layer* layer, int number, int y, bool expanded);
    bool rowsAtLimit() const;
    bool canDuplicate();
    /** Runs the edit now, or once the stack has finished rendering. */
    void afterRender (std::function<void()> edit);
    void fitRowContainer (int totalHeight);
    void openDuplicateMenu();
    void openAddLayerMenu();
    void openSubLayerPicker();
    void subLayerPickerChosen (int index);
    void closeSubLayerPicker();
    void resetLayers();
    void forgetPopover (SxPopoverComboBox* popover);

    void clearDragState();
    void deleteDragShadow();
    void makeDragShadow (LayerItem* row);
    int indexOfRow (LayerItem* row) const;
    /** The row a pressed component belongs to (a centre item's row, else the first row above it). */
    LayerItem* rowOf (juce::Component* component) const;
    /** True when the rows hold exactly the stack's effect layers (in any order). */
    bool rowsHoldTheStack();
    /** The stack takes the rows' order: clearLayers(false, false), then appendLayer from the lowest. */
    void stackFromRows();
    void dragRow (const juce::MouseEvent& e);
    void dragSubRow (const juce::MouseEvent& e);
    void releaseSubRow();
    /** The release of a reorder: stack from rows, background back at the bottom, re-render timer. */
    void commitRowDrag (int lowest, juce::Component* released);

    /** Counts row rebuilds, so a release that waited for a render knows whether its rows still exist. */
    int rowsGeneration = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayerController)
    JUCE_DECLARE_NON_COPYABLE (LayerController)
};
