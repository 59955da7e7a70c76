/*
 * Lets the user pick one image from a grid of thumbnails, shown in a sliding panel, in a call-out
 * box or inline. A source setter fills the names and the count, buildUI makes the surroundings and
 * layOutGrid the item buttons. Opening and closing move the panel, and one-shot timers finish each
 * slide. A pick is stored first and reported later through an async update, because the owner may
 * delete the list in its callback. takeDown deletes the built parts and clears their pointers,
 * which is what allows buildUI to build again.
 */
#include "panels/GenericImageList.h"

#include "imaging/ImageStore.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxSettingsKeys.h"
#include "panels/ImageListButton.h"
#include "panels/ImageListThumbnailCache.h"
#include "toolkit/HorizontalTileComponent.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/WhiteTurquoiseBorderComponent.h"

namespace
{
constexpr int panelWidth = 256;
constexpr int panelTop = 33;
constexpr int slideDurationMs = 300;
// Longer than the slide, so a pick that closes the panel is reported at 350 ms, after the timers
// due at 300 ms have detached the panel and ended its modal state.
constexpr int reportDelayMs = 350;
// The height of the panel when the window has no settings column.
constexpr int heightWithoutColumn = 256;

SxToolkitHost* host() { return SxToolkitHost::getInstance(); }

// An image button that owns what is put on it (an item's badge and number, the caption of "Close").
struct OwningImageButton : public juce::ImageButton
{
    using juce::ImageButton::ImageButton;
    // A JUCE component does not delete its children by itself, so the badge, number or caption
    // would leak without this.
    ~OwningImageButton() override { deleteAllChildren(); }
};

juce::Component* mainComponent()
{
    auto* h = host();
    return h != nullptr ? h->getMainComponent() : nullptr;
}

juce::Component* settingsColumn()
{
    auto* h = host();
    return h != nullptr ? h->getEffectControlComponent() : nullptr;
}

juce::String format (const char* pattern, std::initializer_list<int> values)
{
    // The expressions are assembled from fixed text and whole numbers: %d in order.
    juce::String text (pattern);
    // Each value replaces the first %d still left: "left + %d, top + %d" with 92 and 31 becomes
    // "left + 92, top + 31". The number of values must match the pattern, since a %d without a
    // value would stay in the expression.
    for (auto value : values)
        text = text.replaceFirstOccurrenceOf ("%d", juce::String (value));
    return text;
}

void setButtonImages (juce::ImageButton& button, const juce::Image& image, float normal, float over, float down,
                      bool resizeToImage, bool preserveProportions)
{
    // All three button states use the same picture and differ only in opacity; the transparent
    // overlay colours leave it untinted.
    button.setImages (resizeToImage, true, preserveProportions, image, normal, juce::Colours::transparentBlack, image,
                      over, juce::Colours::transparentBlack, image, down, juce::Colours::transparentBlack);
}

juce::ImageComponent* makeImageComponent (const juce::String& role, juce::RectanglePlacement placement)
{
    auto* component = new juce::ImageComponent();
    component->setImage (SxUiImages::get (role), placement);
    component->setInterceptsMouseClicks (false, false);
    return component;
}

SxColorComponent* makeFill (juce::uint8 grey, const juce::String& componentID)
{
    auto* fill = new SxColorComponent();
    // The grey fills the upper three bytes and the lowest byte is 0xff, so 34 (0x22) gives
    // 0x222222ff. A juce::Colour value has its alpha in the highest byte instead, so the two forms
    // cannot be exchanged.
    fill->setColorValue (((juce::uint32) grey << 24) | ((juce::uint32) grey << 16) | ((juce::uint32) grey << 8) |
                         0xffu);
    fill->setOpaque (true);
    fill->setComponentID (componentID);
    fill->setInterceptsMouseClicks (false, false);
    return fill;
}

juce::Label* makeLabel (const juce::String& name, const juce::String& text, float fontHeight, juce::Colour colour)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (fontHeight));
    label->setColour (juce::Label::textColourId, colour);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

//==============================================================================
ImageListModalContainer::ImageListModalContainer (GenericImageList& owner)
    : juce::Component ("slideComponent"), list (owner)
{
}

// The container owns all that is put into it, so deleting it also removes the scroller, labels and
// buttons inside.
ImageListModalContainer::~ImageListModalContainer() { deleteAllChildren(); }

void ImageListModalContainer::modalClickOutside() { list.closeListAnimated(); }

SxDeleteChildrenComponent::SxDeleteChildrenComponent (const juce::String& name) : juce::Component (name) {}

SxDeleteChildrenComponent::~SxDeleteChildrenComponent() { deleteAllChildren(); }

//==============================================================================
GenericImageList::GenericImageList (bool overlaysWindow, bool inCallOut, const juce::String& calloutBounds,
                                    bool framedInline)
    : SxComponent ("ImageListMainComponent"), overlaysWholeWindow (overlaysWindow), opensInCallOut (inCallOut),
      showsFramedInline (framedInline && ! inCallOut), calloutBoundsExpression (calloutBounds)
{
    // With no expression given, the call-out panel takes the full size of its parent.
    if (opensInCallOut && calloutBoundsExpression.isEmpty())
        calloutBoundsExpression = "0, 0, left + parent.width, top + parent.height";
}

GenericImageList::~GenericImageList()
{
    // The timers and the pending update stop before any part is deleted, so no callback can arrive
    // halfway through. removeOpenList then ends the modal state and deletes the parts while the
    // members it uses still exist.
    stopTimer (openingSlideEndedTimer);
    stopTimer (closingSlideEndedTimer);
    stopTimer (reportPickTimer);
    stopTimer (endModalTimer);
    cancelPendingUpdate();
    reportPending = false;
    removeOpenList();
    // SxComponent deletes the closed button, its frame and border.
}

//==============================================================================
bool GenericImageList::isOpen() const { return isListOpen; }

void GenericImageList::clickMainButton()
{
    // Takes the same path as a real click, so it opens a closed list and closes an open sliding
    // one.
    if (closedButton != nullptr)
        buttonClicked (closedButton);
}

void GenericImageList::rebuildAndSelect()
{
    // With rebuildsOnOpen the grid is built without thumbnails and removed again straight away.
    // What stays is the closed button with the selected picture, and open builds the full grid
    // when it is needed.
    buildUI (rebuildsOnOpen);

    if (rebuildsOnOpen)
        removeOpenList();
}

void GenericImageList::reloadItems()
{
    // The thumbnails are evicted while itemNames still holds the old names; setImageSource below
    // replaces them.
    if (groupName.isNotEmpty())
        for (auto& name : itemNames)
            ImageListThumbnailCache::evict (groupName, tableName, name);

    // The built parts have to go first, because buildUI returns early while a scroller or item
    // buttons exist.
    removeOpenList();
    setImageSource (groupName, tableName);
    rebuildAndSelect();
}

void GenericImageList::refresh() { removeOpenList(); }

void GenericImageList::setImageSource (const juce::String& group, const juce::String& table)
{
    groupName = group;
    tableName = table;

    // An empty table name selects the resource pack and any other name the image store.
    // loadItemImage makes the same choice, so names and pictures come from one source.
    if (table.isEmpty())
    {
        itemNames = getResourceItemNames (group, false);
        itemCount = getResourceItemCount (group);
    }
    else
    {
        itemNames = imageStoreListKeys (table, group);
        itemCount = itemNames.size();
    }

    // The two counts of a damaged pack could differ: never index past the names.
    if (groupName.isNotEmpty())
        itemCount = juce::jmin (itemCount, itemNames.size());
}

void GenericImageList::setEmbeddedItems (const juce::Array<const void*>& data, const juce::Array<int>& sizes)
{
    // An empty group name is what makes loadItemImage read the embedded data, so the names of an
    // earlier source must not remain.
    groupName.clear();
    tableName.clear();
    itemNames.clear();
    // Only the pointers are copied, so the data they point to must outlive their use by this list.
    embeddedData = data;
    embeddedSizes = sizes;
    // The shorter array decides: five pointers with four sizes give four items, and no index runs
    // past either array.
    itemCount = juce::jmin (data.size(), sizes.size());
}

void GenericImageList::setColumnCount (int columns)
{
    columnCount = columns;
    removeOpenList();
    rebuildAndSelect();
}

//==============================================================================
bool GenericImageList::readAutoClose() const
{
    // The setting is read afresh for each question instead of being taken from the checkbox, which
    // a call-out or whole-window list does not have.
    auto* h = host();
    auto* settings = h != nullptr ? h->getAppSettingsFile() : nullptr;
    return settings != nullptr ? SxSettingsKeys::shouldCloseImageList.read (*settings)
                               : SxSettingsKeys::shouldCloseImageList.defaultValue;
}

void GenericImageList::controlChanged (juce::Component* sender)
{
    if (sender == callOutBox && callOutBox != nullptr)
    {
        // The call-out closed itself (outside click, Escape or a pick): it has ended its modal state.
        isListOpen = false;
        // The box is deleted inside its own report, so it must not use its members once this call
        // returns.
        deleteCallOutBox();
        return;
    }

    if (sender == nullptr || sender != autoCloseCheckbox)
        return;

    auto* h = host();
    auto* settings = h != nullptr ? h->getAppSettingsFile() : nullptr;

    if (settings == nullptr)
        return;

    // The value is written to the settings first and saved to disk at once, so that a failed save
    // can be shown to the user here.
    SxSettingsKeys::shouldCloseImageList.write (*settings, autoCloseCheckbox->isChecked());

    if (! settings->saveIfNeeded())
        h->showSettingsSaveFailure (settings->getFile());
}

bool GenericImageList::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape together with a modifier is left to other key handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Going through the cancel button gives Escape the effect of a click on "Close", which for a
    // framed inline list means telling cancelListener.
    if (cancelButton != nullptr)
        buttonClicked (cancelButton);
    else
        closeList();

    return true;
}

//==============================================================================
void GenericImageList::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == closedButton)
    {
        // The name of the button carries the open state of the sliding panel: open sets it,
        // closeList and takeDown reset it. The call-out path does not set it, so there a click
        // always leads to open.
        if (button->getName() == "ImageButtonOpened")
            closeList();
        else
            open();
        return;
    }

    if (button == cancelButton)
    {
        // A framed inline list has no panel to slide away, so closing is left to the listener.
        if (showsFramedInline)
        {
            if (cancelListener != nullptr)
                cancelListener->buttonClicked (button);
        }
        else
        {
            closeList();
        }
        return;
    }

    // The loop has to end with the pick. For a whole-window list with auto-close and
    // rebuildsOnOpen, pick runs takeDown before it returns, and that empties itemButtons.
    for (auto* item : itemButtons)
        if (item == button)
            return pick (*item);
}

juce::Rectangle<int> GenericImageList::closedGeometry() const
{
    // The closed place lies just past the right edge of the main component. With a main width of
    // 1200 the side panel gets x 1200, y 33 and width 256, and the whole-window panel x 1200, y 0
    // and width 1200.
    auto* main = mainComponent();
    const int mainWidth = main != nullptr ? main->getWidth() : 0;

    if (overlaysWholeWindow)
        return { mainWidth, 0, mainWidth, main != nullptr ? main->getHeight() : 0 };

    auto* column = settingsColumn();
    return { mainWidth, panelTop, panelWidth, column != nullptr ? column->getHeight() : heightWithoutColumn };
}

void GenericImageList::open()
{
    // rebuildAndSelect left no grid behind in this mode, so the full one with its thumbnails is
    // built now.
    if (rebuildsOnOpen)
        buildUI (false);

    if (opensInCallOut)
    {
        openCallOut();
        return;
    }

    auto* container = slideContainer.getComponent();
    auto* main = mainComponent();

    // A click during a slide is ignored, so an opening does not start from a halfway position and
    // two slides do not compete for the container.
    if (container == nullptr || main == nullptr || animator.isAnimating (container))
        return;

    const auto start = closedGeometry();
    const int margin = slideMargin();

    // Whatever parent the container was built under, it is shown in the main component, so the
    // slide runs in that component's coordinates.
    main->addAndMakeVisible (container);
    container->toFront (false);
    sx::setBounds (*container, format ("%d + 1, %d, left + %d + %d, top + %d",
                                       { start.getX(), start.getY(), start.getWidth(), margin, start.getHeight() }));
    container->addKeyListener (this);
    container->setWantsKeyboardFocus (true);
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (container->isShowing())
        container->grabKeyboardFocus();
    // The expression was needed only to set the starting place. Left attached, its positioner
    // could put the container back while the animator moves it.
    container->setPositioner (nullptr);

    if (scroller != nullptr)
        scroller->setViewPosition (savedViewPosition);

    if (overlaysWholeWindow)
    {
        // At once and without modal state: the panel covers the whole window.
        container->setBounds (0, 0, start.getWidth(), start.getHeight());
        // A closing timer still running would detach the panel that has just been opened.
        stopTimer (closingSlideEndedTimer);
        // Called directly, the timer's step docks the panel at once, so both ways of opening end
        // in the same code.
        timerCallback (openingSlideEndedTimer);
    }
    else
    {
        // Back-out: it overshoots to the left and settles with its margin outside the window.
        animator.animateComponent (
            container, { main->getWidth() - panelWidth, start.getY(), panelWidth + margin, start.getHeight() },
            slideDurationMs, false, 10, 1.0f, 0.5, 0.5);
        // The timer lasts as long as the slide and stands in for a completion callback: its step
        // replaces the animated bounds with a docked expression.
        startTimer (openingSlideEndedTimer, slideDurationMs);
        stopTimer (closingSlideEndedTimer);
    }

    if (closedButton != nullptr)
        closedButton->setName ("ImageButtonOpened");

    if (! overlaysWholeWindow && host() != nullptr)
    {
        // Remembers which panel the host was given, since endModalState must end the same one.
        modalPanel = container;
        host()->beginModalPanel (container, 0);
    }

    // The checkbox may have been built long before this opening, so it is brought in line with the
    // stored setting.
    if (autoCloseCheckbox != nullptr)
        autoCloseCheckbox->setChecked (readAutoClose());

    isListOpen = true;
}

void GenericImageList::openCallOut()
{
    auto* main = mainComponent();

    if (callOutPanel == nullptr || closedButton == nullptr || main == nullptr)
        return;

    // A box left from an earlier opening goes first, so that only one refers to callOutPanel.
    deleteCallOutBox();

    if (scroller != nullptr)
        scroller->setViewPosition (savedViewPosition);

    // The box is placed in the main component, so the closed button's bounds are converted to its
    // coordinates.
    const auto area = main->getLocalArea (closedButton, closedButton->getLocalBounds());
    callOutBox = new SxCallOutBox (*callOutPanel, area, main, false);
    callOutBox->setName ("ImageListCallOutBox");
    callOutBox->closeCallback = this;
    modalPanel = callOutBox;
    host()->beginModalPanel (callOutBox, 0);
    isListOpen = true;
}

void GenericImageList::deleteCallOutBox()
{
    // The member is cleared before anything else happens, so a report arriving during the removal
    // no longer matches callOutBox in controlChanged.
    std::unique_ptr<SxCallOutBox> box (std::exchange (callOutBox, nullptr));

    if (box == nullptr)
        return;

    box->closeCallback = nullptr;

    // A box taken down by the list rather than by its own close still holds the modal state.
    if (! box->isDismissing && modalPanel == box.get())
        endModalState();

    box->isDismissing = true;

    // Still set only when the box was already dismissing and had ended its modal state itself;
    // then the pointer is just forgotten.
    if (modalPanel == box.get())
        modalPanel = nullptr;
}

void GenericImageList::pick (juce::Button& itemButton)
{
    // The scroller may be deleted before the next opening, so its position is kept in the list
    // itself.
    if (scroller != nullptr)
        savedViewPosition = scroller->getViewPosition();

    // layOutGrid names each item button after its index, so the name "7" stands for item 7.
    selectedIndex = itemButton.getName().getIntValue();

    if (selectionFrame != nullptr)
    {
        // The frame is six pixels larger than a cell, so it starts three to the left and above: a
        // button at 20, 5 puts it at 17, 2.
        selectionFrame->setTopLeftPosition (itemButton.getX() - 3, itemButton.getY() - 3);
        selectionFrame->toFront (false);
    }

    // handleAsyncUpdate reports only while this flag is set, and removeOpenList clears it to drop
    // a pick.
    reportPending = true;

    if (! hasClosedButton)
    {
        triggerAsyncUpdate();
        return;
    }

    showOnClosedButton (loadItemImage (selectedIndex));

    if (opensInCallOut)
    {
        // The update is only posted here and runs after this call has returned, so the owner's
        // callback does not run while the box is closing.
        triggerAsyncUpdate();
        isListOpen = false;

        // The box ends its modal state, hides and tells controlChanged, which deletes it.
        if (callOutBox != nullptr)
            callOutBox->modalClickOutside();
        return;
    }

    if (readAutoClose())
    {
        // closeList may delete the item buttons at once for a whole-window list, so itemButton
        // must not be used from here on. The timer starts afterwards and survives, because
        // takeDown leaves it alone.
        closeList();
        startTimer (reportPickTimer, reportDelayMs);
        isListOpen = false;
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void GenericImageList::showOnClosedButton (const juce::Image& image)
{
    // The picture brightens from 0.8 to 0.9 under the mouse and to full opacity when pressed. It
    // is stretched to the button and does not change the button's size.
    if (closedButton != nullptr)
        setButtonImages (*closedButton, image, 0.8f, 0.9f, 1.0f, false, false);
}

void GenericImageList::handleAsyncUpdate()
{
    // The flag is cleared even when no callback is set, so an old pick is not reported to a
    // callback attached later.
    if (! std::exchange (reportPending, false) || callback == nullptr)
        return;

    // The owner may delete this list here: nothing follows.
    callback->imageListSelectionChanged (this, selectedIndex);
}

//==============================================================================
void GenericImageList::closeListAnimated() { closeList(); }

void GenericImageList::closeList()
{
    if (opensInCallOut)
    {
        // The box closes itself and reports to controlChanged, which clears the state and deletes
        // it.
        if (callOutBox != nullptr)
            callOutBox->modalClickOutside();
        return;
    }

    auto* container = slideContainer.getComponent();
    auto* main = mainComponent();

    // A container outside the main component is already closed or was never opened, so there is
    // nothing to slide away.
    if (container == nullptr || main == nullptr || animator.isAnimating (container) ||
        container->getParentComponent() != main)
        return;

    // The docked panel is held by an expression, which has to be dropped or it could undo the
    // moves below.
    container->setPositioner (nullptr);
    const auto bounds = container->getBounds();

    if (overlaysWholeWindow)
    {
        container->setBounds (bounds.getX() + main->getWidth() + 1, bounds.getY(), bounds.getWidth(),
                              bounds.getHeight());
        stopTimer (openingSlideEndedTimer);
        // The closing step detaches the container before the second step, which may delete it when
        // rebuildsOnOpen is set.
        timerCallback (closingSlideEndedTimer);
        timerCallback (endModalTimer);
    }
    else
    {
        // Back-in: a small pull to the left, then out past the window's edge.
        animator.animateComponent (container, bounds.translated (panelWidth + 1, 0), slideDurationMs, false, 9, 1.0f,
                                   0.5, 0.5);
        // The slide moves the panel by 257 pixels: in a window 1200 wide it goes from x 944 to
        // 1201, just out of view. If endModalTimer fires first and takes the list down, takeDown
        // also stops the closing timer.
        startTimer (closingSlideEndedTimer, slideDurationMs);
        startTimer (endModalTimer, slideDurationMs);
        stopTimer (openingSlideEndedTimer);
    }

    if (closedButton != nullptr)
        closedButton->setName ("ImageButtonClosed");

    isListOpen = false;
}

void GenericImageList::timerCallback (int timerID)
{
    // JUCE timers repeat until stopped, so this makes each of them fire once.
    stopTimer (timerID);
    auto* container = slideContainer.getComponent();

    switch (timerID)
    {
        case openingSlideEndedTimer:
            // A container that has lost its parent in the meantime cannot be docked, since the
            // expressions refer to the parent.
            if (container != nullptr && container->getParentComponent() != nullptr)
            {
                // Docked: it follows the window's size from now on.
                animator.cancelAnimation (container, true);
                // The side panel is placed 256 pixels from the right edge but is wider by the
                // slide margin, so the margin lies outside the window. This covers the gap that
                // the overshoot would open at the edge.
                if (overlaysWholeWindow)
                    sx::setBounds (*container, "0, 0, left + parent.width, top + parent.height");
                else if (settingsColumn() != nullptr)
                    sx::setBounds (*container, format ("parent.width - %d, %d, left + %d + %d, "
                                                       "top + effectControlComponent.height",
                                                       { panelWidth, panelTop, panelWidth, slideMargin() }));
                else
                    sx::setBounds (*container,
                                   format ("parent.width - %d, %d, left + %d + %d, top + %d",
                                           { panelWidth, panelTop, panelWidth, slideMargin(), heightWithoutColumn }));
            }
            break;

        case closingSlideEndedTimer:
            if (container != nullptr)
            {
                // Passing true puts the container at its final position even if the animator has
                // not quite finished.
                animator.cancelAnimation (container, true);
                // Computed again because the window may have changed its size since the panel was
                // opened.
                const auto end = closedGeometry();
                if (auto* parent = container->getParentComponent())
                {
                    sx::setBounds (*container,
                                   format ("%d+1, %d, left + %d + %d, top + %d",
                                           { end.getX(), end.getY(), end.getWidth(), slideMargin(), end.getHeight() }));
                    container->setPositioner (nullptr);
                    // A closed panel is kept out of the main component, and open adds it again.
                    parent->removeChildComponent (container);
                }
            }
            break;

        case reportPickTimer:
            // The report still goes through the async update, so an owner that deletes the list
            // does not do so inside this timer callback.
            triggerAsyncUpdate();
            break;

        case endModalTimer:
            // The modal state ends before the panel is deleted. takeDown is used below because
            // removeOpenList would also cancel reportPickTimer and clear reportPending.
            endModalState();
            // The pick that closed the list is still reported.
            if (rebuildsOnOpen)
                takeDown();
            break;

        default:
            break;
    }
}

void GenericImageList::endModalState()
{
    // The pointer is taken and cleared before the host is called, so a nested call finds nothing
    // left to end. If the panel was deleted in the meantime, getComponent gives null and the host
    // is not called.
    auto* panel = modalPanel.getComponent();
    modalPanel = nullptr;

    if (panel != nullptr && host() != nullptr)
        host()->endModalPanel (panel);
}

//==============================================================================
void GenericImageList::setSelectedIndex (int index) { selectIndex (index, false); }

void GenericImageList::setSelectedItemName (const juce::String& name)
{
    const bool fromPack = tableName.isEmpty();
    // Pack names are compared without extension, so "Oak.png" finds the item "oak"; image store
    // keys are compared as they are. Both comparisons ignore case.
    const auto wanted =
        fromPack ? juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension() : name;
    // A name that is not found selects the first item of a pack, but no item (-1) of an image
    // store table.
    int index = fromPack ? 0 : -1;

    // The search runs from the end, so among equal names the last one wins.
    for (int i = itemNames.size(); --i >= 0;)
    {
        if (itemNames[i].equalsIgnoreCase (wanted))
        {
            index = i;
            break;
        }
    }

    selectIndex (index, true);
}

void GenericImageList::selectIndex (int index, bool parkFrameWithoutButton)
{
    // The index is stored without a range check; the uses below and loadItemImage test it
    // themselves.
    selectedIndex = index;
    const bool hasButton = index >= 0 && index < (int) itemButtons.size();

    if (selectionFrame != nullptr)
    {
        if (hasButton)
        {
            auto* button = itemButtons[(size_t) index];
            selectionFrame->setTopLeftPosition (button->getX() - 3, button->getY() - 3);
            selectionFrame->toFront (false);
        }
        else if (parkFrameWithoutButton)
        {
            // Places the frame outside the visible grid when no item matches the name. A call
            // through setSelectedIndex leaves it where it was.
            selectionFrame->setTopLeftPosition (-200, -200);
        }
    }

    // This depends on the item count and not on the buttons, so the closed button is updated even
    // when the grid is not built.
    if (index >= 0 && index < itemCount && closedButton != nullptr)
        showOnClosedButton (loadItemImage (index));

    if (hasButton)
    {
        // The row of the item comes to the top, or a row and a half below it when it is further down.
        const int y = itemButtons[(size_t) index]->getY();
        // With cells of 70, m is 105. A row at y 5 gives 0, because offsets under 10 are dropped;
        // a row at 87 gives 87, and one at 169 gives 64. Only the saved position changes here: the
        // open methods and layOutGrid apply it to the scroller.
        const int m = cellSize + cellSize / 2;
        const int d = y > m ? y - m : y;
        savedViewPosition = { 0, d >= 10 ? d : 0 };
    }
}

//==============================================================================
juce::Image GenericImageList::loadItemImage (int index)
{
    if (index < 0 || index >= itemCount)
        return {};

    if (groupName.isEmpty())
    {
        // A null pointer or a size of zero or less gives an empty image instead of being passed to
        // the decoder.
        if (index >= embeddedData.size() || embeddedData[index] == nullptr || embeddedSizes[index] <= 0)
            return {};

        // The JUCE image cache identifies the data by its address, so the bytes there must not be
        // replaced by another picture.
        return juce::ImageCache::getFromMemory (embeddedData[index], embeddedSizes[index]);
    }

    const auto name = itemNames[index];
    const auto group = groupName;
    const auto table = tableName;

    // The loader refers to local variables, so the cache may call it only during this call.
    return ImageListThumbnailCache::get (
        group, table, name,
        [&] { return table.isEmpty() ? loadResourceImage (group, name) : imageStoreLoadImage (name, table, group); });
}

//==============================================================================
void GenericImageList::buildUI (bool withoutItems)
{
    // A grid that is already built is kept and only its selection is refreshed. A change of source
    // or columns therefore shows only after removeOpenList.
    if (scroller != nullptr || ! itemButtons.empty())
    {
        detachClosedSlideContainer();
        setSelectedIndex (selectedIndex);
        return;
    }

    // The list itself takes no clicks, but its children do.
    setInterceptsMouseClicks (false, true);

    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);

    if (hasClosedButton)
    {
        buildClosedButton();

        if (opensInCallOut)
            buildCallOutPanel();
        else
            buildSlideContainer();
    }
    else if (showsFramedInline)
    {
        buildFramedInline();
    }
    else
    {
        addInlinePart (scroller, "0, 0, left + parent.width, top +parent.height");
    }

    layOutGrid (withoutItems);
}

void GenericImageList::buildClosedButton()
{
    auto image = SxUiImages::get ("imagelist.placeholder");

    // Embedded items show their first picture in place of the placeholder; layOutGrid later puts
    // the selected one on the button.
    if (groupName.isEmpty() && itemCount > 0)
        image = loadItemImage (0);

    // The button, its frame and its border survive takeDown, so each is made only once and a later
    // build just sets the picture.
    if (closedButton == nullptr)
    {
        closedButton = new juce::ImageButton ("ImageButtonClosed");
        sx::setBounds (*closedButton, "2, 2, left + parent.width - 4, top + parent.height - 4");
        closedButton->addListener (this);
    }

    showOnClosedButton (image);

    if (closedFrame == nullptr)
    {
        closedFrame = makeImageComponent ("imagelist.closed.frame", juce::RectanglePlacement::stretchToFit);
        addAndMakeVisible (closedFrame);
        sx::setBounds (*closedFrame, "2, 2, left + parent.width - 2, top + parent.height - 2");
    }

    if (closedBorder == nullptr)
    {
        auto* border = new WhiteTurquoiseBorderComponent();
        border->setName ("TempImageComp");
        border->setInterceptsMouseClicks (false, false);
        closedBorder = border;
        addAndMakeVisible (border);
        sx::setBounds (*border, "0, 0, left + parent.width, top + parent.height");
    }

    // The button on top of its frame.
    addAndMakeVisible (closedButton);
    closedButton->toFront (false);
}

void GenericImageList::buildSlideContainer()
{
    const int margin = slideMargin();
    juce::Component* container = nullptr;

    // Only the side panel becomes modal, so only it needs the container that answers a click
    // outside by closing the list.
    if (overlaysWholeWindow)
        container = new SxDeleteChildrenComponent ("slideComponent");
    else
        container = new ImageListModalContainer (*this);

    slideContainer = container;
    // This parent is temporary. The expressions need one to give real sizes, which layOutGrid
    // reads from the scroller, and after that a closed container is detached.
    auto* parent = overlaysWholeWindow ? mainComponent() : settingsColumn();

    if (parent != nullptr)
    {
        parent->addAndMakeVisible (container);
        container->toFront (false);
        sx::setBounds (*container,
                       format ("parent.width + 1, 0, left + parent.width + %d, top+parent.height", { margin }));
    }
    else
    {
        const auto geometry = closedGeometry();
        // Without a parent no expression can refer to its size, so plain bounds are used and a
        // height of zero becomes 256.
        container->setBounds (geometry.getX() + 1, 0, geometry.getWidth() + margin,
                              geometry.getHeight() > 0 ? geometry.getHeight() : heightWithoutColumn);
        container->setVisible (true);
    }

    auto add = [container] (juce::Component* child, const juce::String& bounds)
    {
        // The child is added before its bounds are set, because parent.width and parent.height
        // refer to the component it sits in.
        container->addAndMakeVisible (child);
        sx::setBounds (*child, bounds);
    };

    // Later children lie over earlier ones: first the dark ground, then the lower and upper bands,
    // then the strip, scroller, title and controls. Changing this order would hide some of them.
    add (makeFill (34, "titleBar"), format ("0, 29, left+parent.width + %d, top+parent.height", { margin }));
    add (makeFill (65, "titleBar"),
         format ("0, parent.height - 70, left+parent.width + %d, top+parent.height", { margin }));
    add (makeFill (65, "titleBar"), format ("0, 0, left+parent.width + %d, top+30", { margin }));
    add (makeImageComponent ("imagelist.top.strip", juce::RectanglePlacement::stretchToFit),
         "0, 0, left + parent.width, top+8");
    container->addAndMakeVisible (scroller);
    add (makeLabel ("presetEffectTitleLabel", title, 14.0f, juce::Colour (250, 250, 250)),
         format ("0, 3, left + parent.width-%d-5, top + 23", { margin }));
    // The last value is the bottom edge, not a height. In a container 500 high the scroller runs
    // from 35 to 429 and stays clear of the lower band of 70.
    sx::setBounds (*scroller, format ("2, 35, left + parent.width - %d - 2, parent.height - 71", { margin }));

    addCancelButton (*container);

    if (! overlaysWholeWindow)
        addAutoCloseCheckbox (*container);
}

void GenericImageList::buildCallOutPanel()
{
    callOutPanel = new SxPanelComponent (false, false);
    callOutPanel->setName ("ImageListCallOutPanel");
    callOutPanel->setTitle (title);
    callOutPanel->buildPanel();

    // The expression is read against the main component, then kept as plain bounds for the box.
    if (auto* main = mainComponent())
    {
        // Added without being made visible, so the panel does not appear in the window while it is
        // measured.
        main->addChildComponent (callOutPanel);
        sx::setBounds (*callOutPanel, calloutBoundsExpression);
        callOutPanel->setPositioner (nullptr);
        main->removeChildComponent (callOutPanel);
    }
    else
    {
        sx::setBounds (*callOutPanel, calloutBoundsExpression);
        callOutPanel->setPositioner (nullptr);
    }

    callOutPanel->setVisible (true);
    callOutPanel->addAndMakeVisible (scroller);
    // The scroller starts below the title and ends 14 pixels above the panel's lower edge: a panel
    // 300 high gives 27 to 286.
    sx::setBounds (*scroller, "0, 27, left + parent.width, top + parent.height - 41");
}

void GenericImageList::addInlinePart (juce::Component* part, const juce::String& bounds)
{
    // Inline parts have no container that could be deleted as a whole, so each is recorded here
    // for takeDown.
    inlineParts.push_back (part);
    addAndMakeVisible (part);
    sx::setBounds (*part, bounds);
}

void GenericImageList::buildFramedInline()
{
    const int margin = slideMargin();
    auto strip = [] (const char* row)
    {
        // The row name completes the image roles: "top" gives imagelist.framed.top.left, .middle
        // and .right.
        const juce::String prefix = juce::String ("imagelist.framed.") + row;
        return new HorizontalTileComponent (SxUiImages::get (prefix + ".left"), SxUiImages::get (prefix + ".middle"),
                                            SxUiImages::get (prefix + ".right"));
    };
    auto inset = [] (const char* name, const char* role)
    {
        auto* component = makeImageComponent (role, juce::RectanglePlacement::stretchToFit);
        component->setName (name);
        return component;
    };

    // The three strips fill the height without a gap: at 300 pixels they take 27, 246 and 27.
    addInlinePart (strip ("top"), format ("0, 0, left+parent.width + %d, top+27", { margin }));
    addInlinePart (strip ("middle"),
                   format ("0, 27, left + parent.width + %d, top + parent.height - 27 - 27", { margin }));
    addInlinePart (strip ("bottom"), format ("0, parent.height - 27, left + parent.width + %d, top+27", { margin }));
    addInlinePart (inset ("topInsetImgComp", "imagelist.inset.top"), "3, 30, left+parent.width - 6, top+27");
    addInlinePart (inset ("centerInsetImgComp", "imagelist.inset.centre"),
                   "3, 27, left+parent.width - 6, parent.height - 27 - 71");
    addInlinePart (inset ("bottomInsetImgComp", "imagelist.inset.bottom"),
                   "3, parent.height - 27 - 71, left+parent.width - 6, top+27");
    addInlinePart (makeFill (32, {}), "4, 27, left+parent.width - 7, parent.height - 27 - 71");
    addInlinePart (makeLabel ("presetEffectTitleLabel", title, 14.0f, juce::Colour (250, 250, 250)),
                   "0, 3, left + parent.width, top + 23");
    addInlinePart (scroller, "0, 30, left + parent.width-2, parent.height - 73");

    addCancelButton (*this);
    // addCancelButton adds the button directly to its parent, so it has to be recorded separately
    // or takeDown would not delete it.
    inlineParts.push_back (cancelButton);
    addAutoCloseCheckbox (*this);
    inlineParts.push_back (autoCloseCheckbox);
}

void GenericImageList::addCancelButton (juce::Component& parent)
{
    cancelButton = new OwningImageButton ("ImageListCancel");
    const auto up = SxUiImages::get ("imagelist.close.up");
    // The normal and the hover state share one picture and only a pressed button changes. The size
    // taken from the image here is replaced by the expressions below.
    cancelButton->setImages (true, true, true, up, 1.0f, juce::Colours::transparentBlack, up, 1.0f,
                             juce::Colours::transparentBlack, SxUiImages::get ("imagelist.close.down"), 1.0f,
                             juce::Colours::transparentBlack);
    parent.addAndMakeVisible (cancelButton);

    if (overlaysWholeWindow)
        sx::setBounds (*cancelButton,
                       format ("(parent.width / 2) - (width / 2), parent.height - 31 - 17, left + %d, top + %d",
                               { up.getWidth() / 2, up.getHeight() / 2 }));
    else
        sx::setBounds (*cancelButton, "(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, "
                                      "top + 31");

    cancelButton->addListener (this);

    auto* caption = makeLabel ("cancelImageListLabel", "Close", 12.0f, juce::Colour (250, 250, 250));
    cancelButton->addAndMakeVisible (caption);
    // The caption is wider than the side panel's 92 pixel button. Centred on it, the caption
    // starts at x -49, and its centred text falls in the visible part.
    caption->setBounds (juce::Rectangle<int> (190, 23).withCentre (cancelButton->getLocalBounds().getCentre()));
}

void GenericImageList::addAutoCloseCheckbox (juce::Component& parent)
{
    // The list is the checkbox's listener, so a change arrives in controlChanged and is stored
    // from there.
    autoCloseCheckbox = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
    parent.addAndMakeVisible (autoCloseCheckbox);
    sx::setBounds (*autoCloseCheckbox,
                   "(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");

    if (auto* caption = autoCloseCheckbox->getCaptionLabel())
        caption->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));

    autoCloseCheckbox->setChecked (readAutoClose());
}

void GenericImageList::layOutGrid (bool withoutItems)
{
    // At least one column is assumed, since the column count is a divisor below.
    const int columns = juce::jmax (1, columnCount);
    singleRow = columns == 1 && rowCount != 0;

    const int scrollerWidth = scroller->getWidth();
    const int scrollerHeight = scroller->getHeight();
    // A scroller 254 wide with three columns gives cells of (254 - 16) / 3 - 12 = 67 and gaps of
    // (254 - 201) / 4 = 13. A single row takes its cell size from the scroller's height instead.
    cellSize = singleRow ? scrollerHeight - 12 : (scrollerWidth - 16) / columns - 12;
    const int gap = singleRow ? 15 : (scrollerWidth - columns * cellSize) / (columns + 1);
    // With insets the cell starts four pixels earlier and the button four pixels later, so the
    // button keeps its place and the larger shadow shows on all sides.
    const int firstX = insetsItems ? gap - 4 : gap;
    const int rowsForWidth = juce::jmax (1, rowCount);
    // Ten items of 60 in one row need 15 + 10 * 75 = 765 pixels.
    const int singleRowWidth = gap + (itemCount / rowsForWidth) * (gap + cellSize);

    auto* content = new SxDeleteChildrenComponent ("insideComponent");
    // The width matters already, because the loop wraps rows by it. The height is provisional and
    // is replaced after the loop.
    content->setBounds (0, 0, singleRow ? singleRowWidth : scrollerWidth,
                        singleRow ? scrollerHeight : itemCount * cellSize * 2);
    content->setVisible (true);

    int x = firstX, y = 5;

    // Without items the surroundings and the empty content are still made, but no thumbnail is
    // loaded.
    for (int i = 0; i < itemCount && ! withoutItems; ++i)
    {
        const auto thumbnail = loadItemImage (i);

        if (showsItemShadows)
        {
            auto* shadow = new juce::ImageComponent();
            shadow->setImage (SxUiImages::get ("imagelist.item.shadow"), juce::RectanglePlacement::fillDestination);
            shadow->setInterceptsMouseClicks (false, false);
            shadow->setBounds (x, y, cellSize + 8, cellSize + 8);
            content->addAndMakeVisible (shadow);
        }

        juce::ImageButton* button = nullptr;
        if (showsHoverPreview)
            button = new ImageListButton (juce::String (i));
        else
            button = new OwningImageButton (juce::String (i));
        setButtonImages (*button, thumbnail, 1.0f, 1.0f, 0.7f, true, true);
        // Keeps the scaled thumbnail as an image, so it need not be drawn anew for each scroll
        // step.
        button->setBufferedToImage (true);
        button->setBounds (insetsItems ? x + 4 : x, insetsItems ? y + 4 : y, cellSize, cellSize);
        button->addListener (this);
        content->addAndMakeVisible (button);
        // The position in this vector must equal the item index, as selectIndex relies on it. The
        // vector only refers to the buttons; the content component deletes them.
        itemButtons.push_back (button);

        if (showsItemNumbers)
        {
            // In a cell of 67 the badge is 20 pixels square and the number label 24 wide, so the
            // text has some more room than the badge.
            const int s = (int) (cellSize * 0.3);
            const auto centre = button->getLocalBounds().getCentre();

            auto* badge = makeImageComponent ("imagelist.badge", juce::RectanglePlacement::stretchToFit);
            badge->setBounds (juce::Rectangle<int> (s, s).withCentre (centre));
            button->addAndMakeVisible (badge);

            auto* number = makeLabel ("numberLabel", juce::String (i + 1), 9.0f, juce::Colour (250, 250, 250));
            number->setMinimumHorizontalScale (0.65f);
            number->setBorderSize ({});
            number->setBounds (juce::Rectangle<int> ((int) (cellSize * 0.3 + 4), s).withCentre (centre));
            button->addAndMakeVisible (number);
        }

        // One frame serves the whole grid. Buttons added after it would cover it, so selectIndex
        // and pick bring it to the front when they move it.
        if (i == 0 && showsSelectionFrame)
        {
            selectionFrame = makeImageComponent ("imagelist.selection", juce::RectanglePlacement::stretchToFit);
            selectionFrame->setBounds (x - 3, y - 3, cellSize + 6, cellSize + 6);
            content->addAndMakeVisible (selectionFrame);
        }

        x += gap + cellSize;

        // The row ends when the next cell would not fit. With cells of 67, gaps of 13 and a width
        // of 254, buttons stand at 13, 93 and 173; the next would end at 320, so it starts a new
        // row.
        if (x + cellSize > content->getWidth())
        {
            x = firstX;
            y += gap + cellSize;
        }
    }

    if (singleRow)
    {
        content->setBounds (0, 0, singleRowWidth, y);
    }
    else
    {
        // After a full last row, y already lies below it. With cells of 67 and gaps of 13, three
        // items in three columns give 85; a fourth starts a row at 85, so a further 80 is added
        // and the height is 165.
        int height = y;
        if (! itemButtons.empty() && itemButtons.back()->getY() >= y)
            height = y + gap + cellSize;
        content->setBounds (0, 0, scrollerWidth, height);
    }

    if (singleRow)
    {
        scroller->setScrollBarsShown (false, true);
        // Fixed bounds from here on: the expression would undo the height.
        scroller->setPositioner (nullptr);
        // The height allows for each row with its gap and two more gaps: one row of 60 with gaps
        // of 15 gives 105.
        scroller->setSize (scroller->getWidth(), (gap + cellSize) * rowCount + 2 * gap);
        scroller->scrollsHorizontally = true;
        scroller->setScrollBarThickness (5);
    }
    else
    {
        scroller->setScrollBarsShown (true, false);
        scroller->scrollsHorizontally = false;
        scroller->setScrollBarThickness (10);
    }

    scroller->setViewedComponent (content, true);
    // The position is set after the content has its final size, because a viewport limits it to
    // what can be scrolled.
    scroller->setViewPosition (savedViewPosition);
    // Drags over the thumbnails scroll the grid.
    content->addMouseListener (scroller, true);

    // The sizes have been read by now, so a closed panel no longer needs its temporary parent.
    detachClosedSlideContainer();
    setSelectedIndex (selectedIndex);
}

void GenericImageList::detachClosedSlideContainer()
{
    // A built list keeps its panel detached while it is closed.
    auto* container = slideContainer.getComponent();

    // An open or sliding container has to stay in the window, so only one at rest and closed is
    // detached.
    if (container == nullptr || isListOpen || animator.isAnimating (container))
        return;

    if (auto* parent = container->getParentComponent())
    {
        // The positioner goes before the parent does, because its expression refers to that
        // parent.
        container->setPositioner (nullptr);
        parent->removeChildComponent (container);
    }
}

//==============================================================================
void GenericImageList::removeOpenList()
{
    // A pick of the items that go is not reported any more.
    stopTimer (reportPickTimer);
    cancelPendingUpdate();
    reportPending = false;
    // takeDown alone would leave a pending pick to be reported, as the end of a closing slide
    // requires.
    takeDown();
}

void GenericImageList::takeDown()
{
    // These timers act on the container, so they stop before it is deleted. reportPickTimer keeps
    // running, and the selection and scroll position also survive for the next build.
    stopTimer (openingSlideEndedTimer);
    stopTimer (closingSlideEndedTimer);
    stopTimer (endModalTimer);

    // The animator must let go of the container before it is deleted; passing false leaves it
    // where it is.
    if (auto* container = slideContainer.getComponent())
        animator.cancelAnimation (container, false);

    // The box refers to callOutPanel, so it goes before the panel is deleted below.
    deleteCallOutBox();

    // Controls behind an open panel stay disabled unless its modal state ends first.
    endModalState();

    // This test decides who owns the parts. With a closed button they sit in the slide container
    // or the call-out panel and are deleted with it; otherwise each inline part is deleted by
    // itself.
    if (hasClosedButton)
    {
        if (auto* container = slideContainer.getComponent())
        {
            if (auto* parent = container->getParentComponent())
                parent->removeChildComponent (container);
            delete container;
        }

        delete std::exchange (callOutPanel, nullptr);
    }
    else
    {
        for (auto* part : inlineParts)
            delete part;
    }

    // The pointers below refer to parts that were deleted with their owners. They must all be
    // cleared: buildUI tests the scroller and the item buttons, and selectIndex would move a
    // deleted frame.
    inlineParts.clear();
    slideContainer = nullptr;
    scroller = nullptr;
    itemButtons.clear();
    selectionFrame = nullptr;
    cancelButton = nullptr;
    autoCloseCheckbox = nullptr;
    isListOpen = false;

    // The name must go back as well, or the next click would try to close a panel that no longer
    // exists.
    if (closedButton != nullptr)
        closedButton->setName ("ImageButtonClosed");
}
