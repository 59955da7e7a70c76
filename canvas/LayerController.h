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
    adds, removes and duplicates layers and offers "Reset Layers" and "Save Layer Preset". No row pointer
    survives updateFromModel, removeItem or a multiple removal. */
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

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayerController)
    JUCE_DECLARE_NON_COPYABLE (LayerController)
};
