/*
 * Builds and drives the rows of the layers panel: one row per layer, with nested sub-rows for its
 * sub-layers. buildControls creates a row's child components from its layer, and updateFromModel
 * later repaints their state from that same layer. Button, slider and combo box events funnel into
 * controlChanged, which picks its action by component name, edits the layer and then asks for
 * layout, rendering or an undo step as the case needs. Selection goes through the LayerController.
 * Sub-rows and the layer's sub-layer list are kept in the same order, and the last entry is shown
 * on top.
 */
#include "canvas/LayerItem.h"

#include "canvas/CanvasHost.h"
#include "canvas/LayerController.h"
#include "canvas/LayerToolMakers.h"
#include "canvas/SxClickTool.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxPlacementTool.h"
#include "layers/Layer.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/LayerUIFactory.h"
#include "toolkit/SxComboBox.h"
#include "toolkit/SxEasing.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxSliderBase.h"
#include "toolkit/SxUiImages.h"

#include <algorithm>

namespace
{
const juce::Colour highlightColour (142, 210, 219);

juce::Image picture (const char* role) { return SxUiImages::get (role); }

/** "a, b, c, top + h" with the last part replaced by the height. */
juce::String withHeight (const juce::String& expression, int height)
{
    // The comma split must give exactly four parts. An unset expression, or one with commas inside
    // a term, yields an empty string, which the caller takes as "leave the bounds alone".
    juce::StringArray parts;
    parts.addTokens (expression, ",", {});

    if (parts.size() != 4)
        return {};

    return parts[0] + ", " + parts[1] + ", " + parts[2] + ", top + " + juce::String (height);
}

void animateTo (EaseComponentAnimator& animator, juce::Component* c, juce::Rectangle<int> target)
{
    // The component's current alpha is passed on, so a move asks for no opacity change of its own;
    // fading in is started separately by the row's timer.
    animator.animateComponent (c, target, LayerItem::animationMs, false, SxEaseType::sineInOut, c->getAlpha(), 0.5,
                               0.5);
}
} // namespace

//==============================================================================
LayerCenterItem::LayerCenterItem (const juce::String& nameText, LayerCenterItemCallback* callbackToUse)
    : callback (callbackToUse), text (nameText)
{
}

LayerCenterItem::~LayerCenterItem() = default;

void LayerCenterItem::controlChanged (juce::Component*) {}

void LayerCenterItem::buttonClicked (juce::Button* button) { controlChanged (button); }

// The pill lies behind the label and lets clicks through, so a press on it lands on the centre
// item itself. The label gets this object twice: as label listener for finished edits, and as
// mouse listener so that a click on the text also reaches mouseUp. The false there leaves out
// events from the label's children, such as its open text editor.
void LayerCenterItem::buildUI()
{
    auto* pill = new SxImageComponent ({});
    pill->setImage (picture ("layers.name.pill"), juce::RectanglePlacement::stretchToFit);
    pill->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pill, 0);
    sx::setBounds (*pill, "0, 0, left + parent.width, top + parent.height");
    pill->toBack();

    label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
    sx::setBounds (*label, "3, -1, left + 95, top + 22");
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->addListener (this);
    label->addMouseListener (this, false);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightColourId, highlightColour);
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    label->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
}

// The callback is the row that built this item, so the edited text ends up in
// LayerItem::layerNameChanged.
void LayerCenterItem::labelTextChanged (juce::Label* changed)
{
    if (changed != nullptr && callback != nullptr)
        callback->layerNameChanged (changed->getText());
}

void LayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    // A click on an already selected layer's name stops here. The label is editable by single
    // click once its layer is selected, so that click opens the editor and leaves a multiple
    // selection as it is. A release that ends a drag is ignored too.
    if (row == nullptr || row->dragging || row->layer == nullptr || row->layer->isSelected())
        return;

    if (row->controller != nullptr)
        row->controller->selectItem (row, false, false);
}

// Replaces the base build instead of extending it: there is no pill behind the name, and the text
// is dark rather than white.
void SubLayerCenterItem::buildUI()
{
    label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
    sx::setBounds (*label, "0, 0, left + 95, top + 20");
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (52, 52, 52));
    label->addListener (this);
    label->addMouseListener (this, false);
}

//==============================================================================
juce::Colour SubLayerDisclosureButton::getArrowColour (bool isMouseOver, bool isButtonDown)
{
    const juce::Colour colour (81, 196, 212);
    return isMouseOver || isButtonDown ? colour.darker (0.15f) : colour;
}

// Points down while toggled on (expanded) and right while off. In the 14 by 18 button the centre
// is (7, 9), so the open arrow has its corners at (3, 7), (11, 7) and (7, 12).
void SubLayerDisclosureButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    juce::Path arrow;

    if (getToggleState())
        arrow.addTriangle (c.x - 4.0f, c.y - 2.0f, c.x + 4.0f, c.y - 2.0f, c.x, c.y + 3.0f);
    else
        arrow.addTriangle (c.x - 2.0f, c.y - 4.0f, c.x - 2.0f, c.y + 4.0f, c.x + 3.0f, c.y);

    g.setColour (getArrowColour (isMouseOver, isButtonDown));
    g.fillPath (arrow);
}

//==============================================================================
LayerItem::LayerItem (Layer* layerToShow)
    : layer (layerToShow), isBackground (layerToShow != nullptr && layerToShow->isBackgroundLayer())
{
    setWantsKeyboardFocus (true);
}

// The timer callback walks subRows and uses the animator, so both are stopped before those members
// are destroyed.
LayerItem::~LayerItem()
{
    stopTimer (fadeTimer);
    animator.cancelAllAnimations (false);
}

// One opener shared by all rows, returned by reference so that other code can assign it. It is
// empty until then, and openSelectSourceWizard tests for that.
std::function<juce::Component*(LayerItem&)>& LayerItem::selectSourceWizardOpener()
{
    static std::function<juce::Component*(LayerItem&)> opener;
    return opener;
}

// The panel's host comes first. A row without a controller, or whose controller has no host, falls
// back to its layer's own host, and the result may be null.
LayerCallback* LayerItem::undoHost() const
{
    if (controller != nullptr && controller->layerCallback != nullptr)
        return controller->layerCallback;
    return layer != nullptr ? layer->layerCallback : nullptr;
}

void LayerItem::pushUndoState()
{
    if (auto* host = undoHost())
        host->pushUndoState();
}

int LayerItem::getRowHeight() { return rowHeight; }

// Sub-rows count only while they are shown: three sub-layers add 3 * subRowHeight when expanded
// and nothing when collapsed.
int LayerItem::getExpandedHeight()
{
    const int shown = layer != nullptr && layer->subLayersShown ? getSubLayerCount() : 0;
    return getRowHeight() + subRowHeight * shown;
}

// Counts the layer's list, not subRows. The two differ for a moment in addSubLayerItem, after the
// layer has taken the sub-layer and before its sub-row is inserted.
int LayerItem::getSubLayerCount()
{
    return layer != nullptr && layer->supportsSubLayers() ? (int) layer->subLayers.size() : 0;
}

bool LayerItem::hasSelectedSubLayer()
{
    return std::any_of (subRows.begin(), subRows.end(),
                        [] (SubLayerItem* s) { return s->layer != nullptr && s->layer->isSelected(); });
}

juce::Image LayerItem::getRowBackgroundImage (bool selected)
{
    return picture (selected ? "layers.row.selected" : "layers.row.plain");
}

// Null until buildControls has made the centre item, so callers test it.
SxLabel* LayerItem::getNameLabel() const { return centre != nullptr ? centre->label : nullptr; }

// The callers pass the opposite state's picture as the down image, so a held press previews what
// the click will switch to. The first false keeps the button at its set bounds instead of resizing
// it to the picture.
void LayerItem::setVisibilityImages (juce::Image normalAndOver, juce::Image down)
{
    if (visibilityButton == nullptr)
        return;

    visibilityButton->setImages (false, true, true, normalAndOver, 1.0f, {}, normalAndOver, 1.0f, {}, down, 1.0f, {});
}

// Changes only the height term of the row's bounds expression and keeps its position and width
// terms. It needs a four-part expression to have been set before; otherwise the row keeps its
// size.
void LayerItem::applyExpandedHeight()
{
    const auto rebuilt = withHeight (getBoundsExpression(), getExpandedHeight());

    if (rebuilt.isNotEmpty())
        setBounds (rebuilt);
}

// The container starts one pixel above the row's bare bottom edge. subRowSlot begins at y = 1, so
// the topmost sub-row lands exactly at getRowHeight(). The height covers every sub-layer even when
// collapsed, because collapsing hides the container rather than shrinking it.
void LayerItem::placeSubRowContainer()
{
    if (subRowContainer != nullptr)
        subRowContainer->setBounds (juce::String::formatted ("0, %d, left + parent.width, top + %d", getRowHeight() - 1,
                                                             getSubLayerCount() * subRowHeight));
}

// The sub-row joins the container before its bounds are set, since "parent.width" in the
// expression refers to that container. Storing the result in subRows at the right place is left to
// the caller.
SubLayerItem* LayerItem::makeSubRow (Layer* subLayer, int number, const juce::String& bounds)
{
    auto* subRow = new SubLayerItem (subLayer, this);
    subRow->controller = controller;
    subRow->setName (juce::String::formatted ("SubLayer%d", number));
    subRowContainer->addAndMakeVisible (subRow);
    subRow->setBounds (bounds);
    subRow->buildControls();
    return subRow;
}

// Needs a non-null layer, although the constructor accepts null, and a bounds expression already
// set on the row if it is to grow to its expanded height. Call it once per row, as it creates new
// children each time.
void LayerItem::buildControls()
{
    background = new SxImageComponent ({});
    addAndMakeVisible (background, -1);
    sx::setBounds (*background, "0, 0, left + parent.width, top + " + juce::String (getRowHeight()));
    background->setInterceptsMouseClicks (false, false);
    background->toBack();

    // The row passes itself as callback for name edits. At 100 by 20 and centred on (130, 22), the
    // name spans x 80 to 180 and y 12 to 32, which leaves it clear of the opacity slider at x =
    // 192.
    centre = new LayerCenterItem (layer->getDisplayName(), this);
    centre->buildUI();
    centre->setSize (100, 20);
    addAndMakeVisible (centre);
    centre->setCentrePosition (130, 22);
    centre->row = this;

    background->setImage (getRowBackgroundImage (layer->isSelected()), juce::RectanglePlacement::stretchToFit);

    if (layer->hasOpacitySlider())
    {
        opacitySlider = new SxSliderBase ("layerOpacitySlider");
        // A drag reports one change on release instead of one per step, so the layer is not told
        // about every value in between.
        opacitySlider->setChangeNotificationOnlyOnRelease (true);
        opacitySlider->setBounds (192, 15, 33, 14);
        opacitySlider->setRange (0.0, 1.0, 0.01);
        // Dragging changes the value relative to where it was, so a plain click on the bar does
        // not make the opacity jump to the pointer.
        opacitySlider->setSliderSnapsToMousePosition (false);
        opacitySlider->setValue (layer->opacity, juce::dontSendNotification);
        opacitySlider->addListener (this);
        opacitySlider->setPopupDisplayEnabled (false, false, nullptr);
        opacitySlider->setSliderStyle (juce::Slider::LinearBar);
        opacitySlider->setTextValueSuffix ("%");
        opacitySlider->setColour (juce::Slider::thumbColourId, juce::Colour (65, 65, 65));
        opacitySlider->setColour (juce::Slider::backgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        opacitySlider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
        opacitySlider->setColour (juce::Slider::textBoxHighlightColourId, highlightColour);
        opacitySlider->setTooltip (
            "Change the layers opacity click then drag left or right or click in the box then type the number.");
        // The slider holds a pointer into the layer from here on, so the layer must outlive this
        // row's slider.
        opacitySlider->setValuePointer (&layer->opacity);
        addAndMakeVisible (opacitySlider);
        opacitySlider->updateFromValuePointer();
    }

    if (layer->hasSourceImageButton())
    {
        sourceImageButton = new SxImageButton ("srcImageButton");
        addAndMakeVisible (sourceImageButton);
        sx::setBounds (*sourceImageButton, "45, 11, left + 20, top + 20");
        const auto normal = picture ("layers.source.normal");
        sourceImageButton->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {},
                                      picture ("layers.source.pressed"), 1.0f, {});
        sourceImageButton->addListener (this);
    }

    if (isBackground)
    {
        auto* lock = new SxImageComponent ("backgroundLock");
        lock->setImage (picture ("layers.lock"), juce::RectanglePlacement::stretchToFit);
        lock->setBounds (190, 10, 20, 20);
        // Clicks on the lock fall through to the row and select it.
        lock->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (lock);
    }

    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityButton);
    sx::setBounds (*visibilityButton, "6, 11, left + 20, top + 20");
    if (layer->isVisible())
        setVisibilityImages (picture ("layers.visible.on"), picture ("layers.visible.off"));
    else
        setVisibilityImages (picture ("layers.visible.off"), picture ("layers.visible.on"));
    visibilityButton->addListener (this);

    if (layer->isAlwaysRendered())
        hideVisibilityCheckbox();

    // Comes after the layer's sub-layers are known but before any sub-row exists, which works
    // because the height is computed from the layer's list.
    applyExpandedHeight();

    subRowContainer = new SxComponent ("ItemLayerContainer");
    addAndMakeVisible (subRowContainer);
    placeSubRowContainer();

    disclosureButton = new SubLayerDisclosureButton ("subLayerDisclosureButton");
    disclosureButton->setBounds (44, 12, 14, 18);
    addAndMakeVisible (disclosureButton);
    disclosureButton->addListener (this);
    updateDisclosureButton();

    // These positions are only a start: index i begins at 26 * i, counted from the top. The layout
    // call below then slides the sub-rows into their final slots, where the order is reversed and
    // the last sub-layer is on top.
    for (int i = 0; i < getSubLayerCount(); ++i)
        subRows.push_back (makeSubRow (layer->subLayers[(size_t) i], i,
                                       juce::String::formatted ("0, %d, left + parent.width, top + 26", 26 * i)));

    layoutSubLayerItems();
}

// The null checks let it run on a row whose controls are not built. An expanded layer without
// sub-layers shows neither the arrow nor the container.
void LayerItem::updateDisclosureButton()
{
    const bool hasSubLayers = getSubLayerCount() > 0;
    const bool expanded = layer != nullptr && layer->subLayersShown;

    if (disclosureButton != nullptr)
    {
        disclosureButton->setVisible (hasSubLayers);
        // Set without notification: a reported click would run controlChanged, which flips the
        // expanded state again.
        disclosureButton->setToggleState (expanded, juce::dontSendNotification);
        disclosureButton->setTooltip (expanded ? "Collapse layer effects" : "Expand layer effects");
    }

    if (subRowContainer != nullptr)
        subRowContainer->setVisible (expanded && hasSubLayers);
}

// Refreshes the sub-rows that exist but neither adds nor removes any, so a changed sub-layer list
// needs addSubLayerItem or a rebuilt row.
void LayerItem::updateFromModel()
{
    updateDisclosureButton();

    if (layer->isVisible())
        setVisibilityImages (picture ("layers.visible.on"), picture ("layers.visible.off"));
    else
        setVisibilityImages (picture ("layers.visible.off"), picture ("layers.visible.on"));

    if (background != nullptr)
        background->setImage (getRowBackgroundImage (layer->isSelected()), juce::RectanglePlacement::stretchToFit);

    for (auto* subRow : subRows)
        subRow->updateFromModel();

    // Single-click editing is on only while the layer is selected, so the first click on a name
    // selects the row and a later one edits the text.
    if (auto* label = getNameLabel())
        label->setEditable (layer->isSelected(), false, false);
}

// Releasing with the command modifier asks for this row to be added to the selection; without it
// the row is selected alone. The drag flag keeps the end of a reorder from changing the selection.
void LayerItem::mouseUp (const juce::MouseEvent& e)
{
    if (dragging || controller == nullptr)
        return;

    controller->selectItem (this, e.mods.isCommandDown(), true);
}

void LayerItem::buttonClicked (juce::Button* button) { controlChanged (button); }
void LayerItem::sliderValueChanged (juce::Slider* slider) { controlChanged (slider); }
void LayerItem::comboBoxChanged (juce::ComboBox* comboBox) { controlChanged (comboBox); }

// The names compared here are the ones given to the components in buildControls, so renaming a
// control there without changing it here sends its events to the last branch, which passes them to
// the layer.
void LayerItem::controlChanged (juce::Component* sender)
{
    if (sender == nullptr || layer == nullptr)
        return;

    const auto name = sender->getName();

    if (name == "subLayerDisclosureButton")
    {
        // Before sub-rows are hidden, a selected one hands the selection to its parent row, so
        // that the selection does not stay on a row nobody can see. The test must run before the
        // flag is flipped, as it applies only to collapsing.
        if (layer->subLayersShown && hasSelectedSubLayer() && controller != nullptr)
            controller->selectItem (this, false, true);

        layer->subLayersShown = ! layer->subLayersShown;
        updateDisclosureButton();

        if (controller != nullptr)
        {
            controller->layoutItemsAnimated();
            controller->resized();
        }

        pushUndoState();
    }
    else if (name == "layerVisibleCheckbox")
    {
        // The layer is switched first, so that layerChanged and the checks after it see the new
        // visibility.
        layer->setVisible (! layer->isVisible());
        auto* manager = layer->layerManager;
        const bool aboveNeedsRender = manager != nullptr && manager->layerChanged (layer, false);

        // The overlay is suppressed when layerChanged returned false and the layer is now hidden
        // or has nothing dirty. Hiding a layer in that case skips it, while showing a dirty layer
        // keeps it. The call must come before requestRender because it applies to the next render.
        if (! aboveNeedsRender && (! layer->isVisible() || ! layer->isDirty()))
            if (auto* host = getCanvasHost())
                host->suppressNextBusyOverlay();

        // The panel's manager is preferred, and the layer's own one serves rows that have no
        // controller or whose controller has no manager.
        auto* panelManager =
            controller != nullptr && controller->getLayerManager() != nullptr ? controller->getLayerManager() : manager;
        if (panelManager != nullptr)
            panelManager->requestRender();

        // Refreshes the sub-rows as well, whose eye pictures depend on whether this parent is
        // visible.
        updateFromModel();
        pushUndoState();
    }
    else if (name == "layerOpacitySlider")
    {
        // The value is stored before the layer's handler runs, so the handler sees the new
        // opacity. Unlike the two branches above, this one records no undo step itself.
        if (auto* slider = dynamic_cast<juce::Slider*> (sender))
            layer->opacity = (float) slider->getValue();
        layer->controlChanged (sender);
    }
    else if (name == "srcImageButton")
    {
        openSelectSourceWizard();
        updateFromModel();
    }
    else
    {
        layer->controlChanged (sender);
    }
}

// The current tool is cleared even when no opener is installed; in that case nothing else happens
// and sourceWizard keeps its value.
void LayerItem::openSelectSourceWizard()
{
    if (auto* services = getLayerAppServices())
        services->setCurrentTool (nullptr);

    if (auto& opener = selectSourceWizardOpener())
        sourceWizard = opener (*this);
}

// Only stores the name: no undo step is recorded and no render is requested here.
void LayerItem::layerNameChanged (const juce::String& newName)
{
    if (layer != nullptr)
        layer->name = newName;
}

void LayerItem::hideVisibilityCheckbox()
{
    if (visibilityButton != nullptr)
        visibilityButton->setVisible (false);
}

// Slots run from the bottom up. With three sub-rows, index 2 gets y = 1 and index 0 gets y = 1 + 2
// * subRowHeight. The size is the row's own, so a move never resizes it.
juce::Rectangle<int> LayerItem::subRowSlot (int index, SubLayerItem* row) const
{
    const int count = (int) subRows.size();
    return { 0, 1 + subRowHeight * (count - 1 - index), row->getWidth(), row->getHeight() };
}

void LayerItem::layoutSubLayerItems()
{
    updateDisclosureButton();

    for (int i = (int) subRows.size() - 1; i >= 0; --i)
        animateTo (animator, subRows[(size_t) i], subRowSlot (i, subRows[(size_t) i]));

    // Starting the timer again resets its wait, so several layouts in quick succession end in one
    // fade-in, 175 ms after the last.
    if (! subRows.empty())
        startTimer (fadeTimer, 175);
}

void LayerItem::timerCallback (int timerID)
{
    // Stopping first makes each timer fire once per start.
    stopTimer (timerID);

    if (timerID == fadeTimer)
        for (auto* subRow : subRows)
            animator.fadeIn (subRow, animationMs);
}

// Returns the new sub-row, or null when the sub-layer is refused. The first group of checks runs
// before anything is changed, and subRowContainer must exist, so buildControls has to come first.
SubLayerItem* LayerItem::addSubLayerItem (Layer* subLayer, int index)
{
    if (subLayer == nullptr || layer == nullptr || ! layer->supportsSubLayers() ||
        ! Layer::canAcceptSubLayer (layer, subLayer) || subRowContainer == nullptr)
        return nullptr;

    layer->subLayersShown = true;

    // A negative index or an empty list appends. Otherwise the index is capped at the last sub-row
    // and lowered by one: with three sub-rows, index 5 passes 1 to the layer and index 0 passes
    // -1.
    if (index <= -1 || subRows.empty())
        layer->appendSubLayer (subLayer);
    else
        layer->insertSubLayer (subLayer, std::min (index, (int) subRows.size() - 1) - 1);

    // The layer decides whether it takes the sub-layer, and the parent link shows the outcome.
    // Without this check a sub-row could appear for a sub-layer the parent does not hold.
    if (subLayer->parentLayer != layer)
        return nullptr;

    updateDisclosureButton();
    applyExpandedHeight();

    auto* subRow = makeSubRow (subLayer, getSubLayerCount() - 1, "0, 0, left + parent.width, top + 26");
    // The place is read back from the layer's list rather than taken from the index argument, so
    // subRows follows the order the layer really chose. The cap keeps the insert position within
    // subRows, which is still one entry short here.
    const auto position =
        std::find (layer->subLayers.begin(), layer->subLayers.end(), subLayer) - layer->subLayers.begin();
    subRows.insert (subRows.begin() + std::min ((std::ptrdiff_t) subRows.size(), position), subRow);

    placeSubRowContainer();
    layoutSubLayerItems();

    if (controller != nullptr)
        controller->layoutItemsAnimated();

    return subRow;
}

// Finds the slot whose centre is nearest to the dragged sub-row's centre, or -1 for a row that is
// not in subRows. Taking 26 for subRowHeight and three sub-rows, the slot centres are 66, 40 and
// 14 for indexes 0, 1 and 2. A 26-high row at y = 30 has its centre at 43 and gets index 1.
int LayerItem::getSubLayerDropIndex (SubLayerItem* item)
{
    const auto found = std::find (subRows.begin(), subRows.end(), item);

    if (item == nullptr || found == subRows.end())
        return -1;

    int result = (int) (found - subRows.begin());
    const int count = (int) subRows.size();
    const int centre = item->getY() + item->getHeight() / 2;
    int best = 10000;

    for (int k = 0; k < count; ++k)
    {
        const int slotCentre = 1 + subRowHeight * (count - 1 - k) + subRowHeight / 2;
        const int distance = std::abs (centre - slotCentre);

        // The strict comparison lets the lower index win a tie: in the example above, a centre at
        // 53 is 13 away from both 66 and 40 and gives index 0.
        if (distance < best)
        {
            best = distance;
            result = k;
        }
    }

    return result;
}

// Moves the sub-row and its sub-layer together, so that both lists keep the same order. A row that
// is not in subRows is ignored.
void LayerItem::moveSubLayerItem (int newIndex, SubLayerItem* item)
{
    const auto found = std::find (subRows.begin(), subRows.end(), item);

    if (item == nullptr || found == subRows.end())
        return;

    const int current = (int) (found - subRows.begin());
    const int order = item->layer->getSubLayerOrder();
    int lowest = -1, highest = -1;

    for (int k = 0; k < (int) subRows.size(); ++k)
        if (subRows[(size_t) k]->layer->getSubLayerOrder() == order)
        {
            if (lowest < 0)
                lowest = k;
            highest = k;
        }

    // The target is held within the rows of the same stage order. With orders 0, 0, 1, 1, 1,
    // dragging index 4 to 0 stops at 2, and dragging index 1 to 4 stays at 1 and returns below.
    // The item itself matches, so both limits are set by now.
    newIndex = juce::jlimit (lowest, highest, newIndex);

    if (newIndex == current)
        return;

    auto& list = layer->subLayers;
    const auto inList = std::find (list.begin(), list.end(), item->layer);

    if (inList != list.end())
    {
        // The insert index counts after the removal, so the item ends exactly at newIndex: moving
        // A to 2 in A, B, C gives B, C, A. The layer is marked dirty here, but no render is
        // requested.
        list.erase (inList);
        list.insert (list.begin() + std::min ((int) list.size(), newIndex), item->layer);
        layer->setDirty (true);
    }

    subRows.erase (found);
    subRows.insert (subRows.begin() + newIndex, item);

    // The moved row is left out so that the animation does not pull it away from where the drag
    // has put it.
    for (int k = 0; k < (int) subRows.size(); ++k)
        if (subRows[(size_t) k] != item)
            animateTo (animator, subRows[(size_t) k], subRowSlot (k, subRows[(size_t) k]));
}

//==============================================================================
SubLayerItem::SubLayerItem (Layer* subLayerToShow, LayerItem* parent)
    : LayerItem (subLayerToShow), subLayer (subLayerToShow), parentRow (parent)
{
}

juce::String SubLayerItem::getStageTooltip (int order)
{
    return order == 1 ? "Applied after painting, before the parent opacity and mask. The top FX is applied last. "
                        "Drag to reorder within AFTER."
                      : "Applied to the source before painting. The top BEFORE FX is applied last. Drag to reorder "
                        "within BEFORE.";
}

juce::Image SubLayerItem::getRowBackgroundImage (bool selected)
{
    return picture (selected ? "layers.subrow.selected" : "layers.subrow.plain");
}

// Does not call the base build, so a sub-row has no opacity slider, arrow or nested container, and
// those members stay unset. The base methods that touch them test for null.
void SubLayerItem::buildControls()
{
    background = new SxImageComponent ({});
    addAndMakeVisible (background, -1);
    sx::setBounds (*background, "0, 0, left + parent.width, top + 26");
    background->setInterceptsMouseClicks (false, false);
    background->setImage (getRowBackgroundImage (subLayer->isSelected()), juce::RectanglePlacement::stretchToFit);
    background->toBack();

    centre = new SubLayerCenterItem (subLayer->getDisplayName(), this);
    centre->buildUI();
    centre->setSize (100, 20);
    addAndMakeVisible (centre);
    centre->setCentrePosition (130, 14);
    centre->row = this;

    const int order = subLayer->getSubLayerOrder();
    stageLabel = new juce::Label ({}, {});
    stageLabel->setText (order == 1 ? "AFTER" : "BEFORE", juce::dontSendNotification);
    stageLabel->setFont (juce::Font (9.0f));
    stageLabel->setColour (juce::Label::textColourId, juce::Colour (70, 70, 70));
    stageLabel->setJustificationType (juce::Justification::centredLeft);
    // The width is measured from "AFTER" for both texts, so both labels start at the same x. A
    // text width of 25 and a left border of 5 give 25 + 10 + 21 = 56, which places the label 56
    // pixels from the right edge.
    const int w = stageLabel->getFont().getStringWidth ("AFTER") + 2 * stageLabel->getBorderSize().getLeft() + 21;
    addAndMakeVisible (stageLabel);
    sx::setBounds (*stageLabel, "parent.width - " + juce::String (w) + ", 3, left + 47, 23");
    stageLabel->setInterceptsMouseClicks (false, false);
    stageLabel->setTooltip (getStageTooltip (order));
    stageLabel->setVisible (subLayer->showsStageLabel());

    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityButton);
    sx::setBounds (*visibilityButton, "43, 3, left + 20, top + 20");
    visibilityButton->setTooltip ("Click to hide or show the chosen layer");
    visibilityButton->addListener (this);
    // Sets the eye pictures and the name's editability, which the code above leaves open.
    updateFromModel();
}

// Replaces the base refresh because the picture depends on two layers. A visible sub-layer under a
// hidden parent gets the third picture, while a hidden one shows the off picture either way.
// Without a parent row or parent layer, the parent counts as visible.
void SubLayerItem::updateFromModel()
{
    const bool parentVisible = parentRow == nullptr || parentRow->layer == nullptr || parentRow->layer->isVisible();
    const bool visible = subLayer->isVisible();
    const auto on = picture ("layers.visible.on");
    const auto off = picture ("layers.visible.off");
    const auto mid = picture ("layers.visible.parenthidden");

    if (parentVisible)
        setVisibilityImages (visible ? on : off, visible ? off : on);
    else
        setVisibilityImages (visible ? mid : off, visible ? off : mid);

    if (background != nullptr)
        background->setImage (getRowBackgroundImage (subLayer->isSelected()), juce::RectanglePlacement::stretchToFit);

    if (auto* label = getNameLabel())
        label->setEditable (subLayer->isSelected(), false, false);
}

// Selects on the press already, where a plain row waits for the release, so a sub-row is selected
// before a drag of it begins.
void SubLayerItem::mouseDown (const juce::MouseEvent&)
{
    if (! dragging && controller != nullptr)
        controller->selectItem (this, false, false);
}

// The command modifier is not looked at, so a click on a sub-row asks for it alone and does not
// add to the selection.
void SubLayerItem::mouseUp (const juce::MouseEvent&)
{
    if (! dragging && controller != nullptr)
        controller->selectItem (this, false, false);
}

// Handles its own visibility button and returns, since the base handler would toggle the same
// layer a second time. Everything else goes on to the base.
void SubLayerItem::controlChanged (juce::Component* sender)
{
    if (sender != nullptr && sender->getName() == "layerVisibleCheckbox")
    {
        subLayer->setVisible (! subLayer->isVisible());
        subLayer->requestRender (nullptr);
        updateFromModel();
        pushUndoState();
        return;
    }

    LayerItem::controlChanged (sender);
}

//==============================================================================
CompositeModeLayerItem::CompositeModeLayerItem (Layer* layerToShow, int32_t* compositeModeValue)
    : LayerItem (layerToShow), compositeMode (compositeModeValue)
{
}

juce::Image CompositeModeLayerItem::getRowBackgroundImage (bool selected)
{
    return picture (selected ? "layers.row.composite.selected" : "layers.row.composite.plain");
}

void CompositeModeLayerItem::buildControls()
{
    // The base build comes first, as the mode box is added on top of the finished row. The box
    // sits at y = 38, below the name, which ends at y = 32.
    LayerItem::buildControls();

    modeBox = new SxComboBox ("paintComboBox");
    modeBox->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    modeBox->setColour (juce::ComboBox::textColourId, juce::Colours::black);
    modeBox->setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    modeBox->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    modeBox->setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    modeBox->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (139, 139, 139));
    modeBox->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    modeBox->setTooltip ("Controls Layer Opacity");
    addAndMakeVisible (modeBox);
    sx::setBounds (*modeBox, "80, 38, left + 100, top + 17");
    modeBox->addListener (this);

    const char* names[] = { "Normal",      "Darken",  "Multiply",   "Color Burn", "Lighten",     "Screen",
                            "Color Dodge", "Overlay", "Soft Light", "Hard Light", "Vivid Light", "Linear Light" };
    // Item ids are the mode plus one because a combo box uses id 0 for "nothing selected": mode 2
    // is id 3, "Multiply". The stored value depends on the order of the names, so inserting one in
    // the middle changes the meaning of saved modes, and the loop's 12 must match the list.
    for (int i = 0; i < 12; ++i)
        modeBox->addItem (names[i], i + 1);

    // The row is already listening to the box, so the initial selection is made without
    // notification to keep it from counting as a user change.
    if (compositeMode != nullptr)
        modeBox->setSelectedId (*compositeMode + 1, juce::dontSendNotification);
}

void CompositeModeLayerItem::controlChanged (juce::Component* sender)
{
    // The mode is written before the base handler passes the event to the layer, which then sees
    // the new value. The id test keeps an empty selection from storing -1. The value is written
    // through a pointer the row does not own, so it must outlive the row.
    if (sender != nullptr && sender == modeBox && compositeMode != nullptr && modeBox->getSelectedId() > 0)
        *compositeMode = modeBox->getSelectedId() - 1;

    LayerItem::controlChanged (sender);
}

//==============================================================================
namespace
{
// Lets code that knows only the LayerUIFactory interface create these rows and the canvas tools.
// Rows come back as plain pointers with their controls not yet built, so the receiver must call
// buildControls; tools come back as unique_ptr and belong to the caller.
class CanvasLayerUIFactory : public LayerUIFactory
{
public:
    LayerItem* createLayerItem (Layer& layer) override { return new LayerItem (&layer); }
    LayerItem* createCompositeModeLayerItem (Layer& layer, int32_t* mode) override
    {
        return new CompositeModeLayerItem (&layer, mode);
    }
    void hideVisibilityCheckbox (LayerItem& row) override { row.hideVisibilityCheckbox(); }

    std::unique_ptr<SxPlacementTool> createPlacementTool (LayerPlacementToolKind kind, const juce::String& name,
                                                          SxPlacementToolCallback& callback) override
    {
        return LayerToolMakers::makePlacementTool (kind, name, callback);
    }
    std::unique_ptr<SxClickTool> createClickTool (const juce::String& name, SxClickToolCallback& callback) override
    {
        return LayerToolMakers::makeClickTool (name, callback);
    }
    std::unique_ptr<SxLightTool> createLightTool (const juce::String& name, SxLightToolCallback& callback,
                                                  SxShading* shading) override
    {
        return LayerToolMakers::makeLightTool (name, callback, shading);
    }
};
} // namespace

void installLayerItemFactory()
{
    // The factory is created on the first call and lives until the program ends, so the pointer
    // handed over stays valid. Further calls install the same object again.
    static CanvasLayerUIFactory factory;
    setLayerUIFactory (&factory);
}
