#pragma once

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Layer;
class LayerCallback;
class LayerController;
class LayerItem;
class SubLayerItem;
class SxComboBox;
class SxImageButton;
class SxImageComponent;
class SxLabel;
class SxSliderBase;

/** Told when the user renamed a layer in its row. */
class LayerCenterItemCallback
{
public:
    virtual ~LayerCenterItemCallback() = default;
    virtual void layerNameChanged (const juce::String& newName) = 0;
};

/** What the source-image wizard reports to the row that opened it. */
class SelectSourceDelegate
{
public:
    virtual ~SelectSourceDelegate() = default;
    virtual void sourceWizardClosed() {}
    virtual void sourceImageChosen() {}
};

//==============================================================================
/** The centre of a row: the name pill and its editable label. */
class LayerCenterItem : public SxComponent, public juce::Button::Listener, public juce::Label::Listener
{
public:
    LayerCenterItem (const juce::String& nameText, LayerCenterItemCallback* callbackToUse);
    ~LayerCenterItem() override;

    virtual void controlChanged (juce::Component* sender);
    void buttonClicked (juce::Button* button) override;
    virtual void buildUI();
    /** Passes the label's text (not that of an editor still open) to the callback. */
    void labelTextChanged (juce::Label* changed) override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    /** Selects the row, unless it is dragged or its layer is already selected. */
    void mouseUp (const juce::MouseEvent& e) override;

    SxLabel* label = nullptr;
    LayerCenterItemCallback* callback;
    juce::String text;
    LayerItem* row = nullptr;
};

/** The sub-row's centre: the label alone, in dark text. */
class SubLayerCenterItem : public LayerCenterItem
{
public:
    using LayerCenterItem::LayerCenterItem;

    void buildUI() override;
    void controlChanged (juce::Component*) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override { LayerCenterItem::mouseUp (e); }
};

/** The triangle that expands or collapses a row's sub-rows; its toggle state is the expanded state. */
class SubLayerDisclosureButton : public juce::Button
{
public:
    explicit SubLayerDisclosureButton (const juce::String& name) : juce::Button (name) {}

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    static juce::Colour getArrowColour (bool isMouseOver, bool isButtonDown);
};

//==============================================================================
/** One row of the layers panel: the name, the visibility toggle, the background layer's lock and, for
    a layer with sub-layers, the disclosure arrow over one sub-row per sub-layer. Made by the layer
    (Layer::createLayerItem), then named, placed and built by the panel; it never owns its layer. */
class LayerItem : public SxComponent,
                  public juce::Button::Listener,
                  public SxControlChangedCallback,
                  public juce::MultiTimer,
                  public LayerCenterItemCallback,
                  public juce::Slider::Listener,
                  public juce::ComboBox::Listener,
                  public SelectSourceDelegate
{
public:
    explicit LayerItem (Layer* layerToShow);
    ~LayerItem() override;

    static constexpr int rowHeight = 41;
    static constexpr int subRowHeight = 26;
    static constexpr int fadeTimer = 150;
    static constexpr int animationMs = 150;

    void updateFromModel() override;
    void controlChanged (juce::Component* sender) override;
    virtual int getRowHeight();
    virtual int getExpandedHeight();
    virtual bool hasSelectedSubLayer();
    void timerCallback (int timerID) override;
    virtual void buildControls();
    virtual juce::Image getRowBackgroundImage (bool selected);
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    virtual int getSubLayerCount();
    /** A new sub-row for the sub-layer (which the parent layer takes), or none when refused. */
    virtual SubLayerItem* addSubLayerItem (Layer* subLayer, int index);
    virtual void moveSubLayerItem (int newIndex, SubLayerItem* item);
    virtual void layoutSubLayerItems();
    virtual int getSubLayerDropIndex (SubLayerItem* item);
    virtual void hideVisibilityCheckbox();
    virtual void openSelectSourceWizard();
    void layerNameChanged (const juce::String& newName) override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    /** Selects the row (Ctrl toggles it in the selection), unless it is being dragged. */
    void mouseUp (const juce::MouseEvent& e) override;

    void updateDisclosureButton();
    /** The label of the name, or none before buildControls. */
    SxLabel* getNameLabel() const;

    /** Opens the source-image wizard for a row and returns it (shown in the main window's side
        container), or none. Installed by the wizard's side; without it the button only clears the tool. */
    static std::function<juce::Component*(LayerItem& row)>& selectSourceWizardOpener();

    /** The open source-image wizard; cleared by itself when the wizard goes. */
    juce::Component::SafePointer<juce::Component> sourceWizard;
    Layer* layer;
    LayerController* controller = nullptr;
    EaseComponentAnimator animator;
    bool dragging = false;
    const bool isBackground;
    LayerCenterItem* centre = nullptr;
    SxSliderBase* opacitySlider = nullptr;
    std::vector<SubLayerItem*> subRows;
    SxImageComponent* background = nullptr;
    SxImageButton* visibilityButton = nullptr;
    SubLayerDisclosureButton* disclosureButton = nullptr;
    SxImageButton* sourceImageButton = nullptr;
    SxComponent* subRowContainer = nullptr;

protected:
    /** Whoever records undo states: the panel's host, else the layer's. */
    LayerCallback* undoHost() const;
    void pushUndoState();
    void setVisibilityImages (juce::Image normalAndOver, juce::Image down);
    /** Rebuilds the height part of the row's expression from getExpandedHeight. */
    void applyExpandedHeight();
    void placeSubRowContainer();
    SubLayerItem* makeSubRow (Layer* subLayer, int number, const juce::String& bounds);
    juce::Rectangle<int> subRowSlot (int index, SubLayerItem* row) const;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (LayerItem)
    JUCE_DECLARE_NON_COPYABLE (LayerItem)
};

/** The row of one sub-layer, inside its parent row. */
class SubLayerItem : public LayerItem
{
public:
    SubLayerItem (Layer* subLayerToShow, LayerItem* parent);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void updateFromModel() override;
    void controlChanged (juce::Component* sender) override;
    int getRowHeight() override { return subRowHeight; }
    int getExpandedHeight() override { return subRowHeight; }
    void buildControls() override;
    juce::Image getRowBackgroundImage (bool selected) override;

    static juce::String getStageTooltip (int order);

    Layer* subLayer;
    LayerItem* parentRow;
    juce::Label* stageLabel = nullptr;
};

/** A taller row with the layer's blend-mode list. */
class CompositeModeLayerItem : public LayerItem
{
public:
    CompositeModeLayerItem (Layer* layerToShow, int32_t* compositeModeValue);

    void controlChanged (juce::Component* sender) override;
    int getRowHeight() override { return 61; }
    void buildControls() override;
    juce::Image getRowBackgroundImage (bool selected) override;

    int32_t* compositeMode;
    SxComboBox* modeBox = nullptr;
};

/** Installs the canvas's row maker as the layers' UI factory (once, at start-up). */
void installLayerItemFactory();
