/*
 * Implements three ways to choose a value. The combo box replaces the framework's menu and
 * arrow-key handling so that the label's typeface changes along with the selection. The segment
 * row copies an int from the owner's model into its buttons and writes the user's choice back. The
 * pop-over list collects row buttons first, then showPopover lays them out in a scroller inside a
 * modal call-out. A row click or a dismissal takes the call-out down before the owner hears of it,
 * because the owner may delete the list in that report.
 */
#include "toolkit/SxPopover.h"

#include <utility>

#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

using namespace juce;

namespace
{
// A name that is no installed typeface falls back to the default one.
Font itemFont (const String& itemText)
{
    auto name = SxComboBoxLookAndFeel::findInstalledTypefaceName (itemText);
    return name.isEmpty() ? Font (17.0f) : Font (name, 17.0f, Font::plain);
}
} // namespace

SxComboBox::SxComboBox (const String& name, bool preview)
    : ComboBox (name), fontPreview (preview), comboLookAndFeel (std::make_unique<SxComboBoxLookAndFeel> (preview))
{
    const Colour dark (65, 65, 65);
    setColour (ComboBox::backgroundColourId, dark);
    setColour (ComboBox::textColourId, Colours::white);
    setColour (BubbleComponent::backgroundColourId, dark);

    comboLookAndFeel->setColour (PopupMenu::backgroundColourId, dark);
    comboLookAndFeel->setColour (PopupMenu::highlightedBackgroundColourId, Colour (119, 119, 119));
    comboLookAndFeel->setColour (PopupMenu::textColourId, Colours::white);
    comboLookAndFeel->setColour (ComboBox::arrowColourId, Colour (180, 180, 180));

    // Installed only once its colours are complete, because this triggers lookAndFeelChanged,
    // which colours the text label from this look.
    setLookAndFeel (comboLookAndFeel.get());
}

SxComboBox::~SxComboBox()
{
    // The look must outlive every use by this box; the framework reads it until it is unset.
    setLookAndFeel (nullptr);
}

// The framework keeps its label private and makes a new one when the look changes, so the label is
// searched for on each use and its pointer must not be stored.
Label* SxComboBox::getTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<Label*> (child))
            return label;
    return nullptr;
}

// This hides the framework's setter, which is not virtual: a call through a juce::ComboBox pointer
// selects the item but leaves the old font.
void SxComboBox::setSelectedId (int newItemId, NotificationType notification)
{
    String itemText;
    // The search goes into submenus too. Id 0 means no selection, and separators and headings
    // carry it as well, so it never matches; itemText then stays empty and the default font is
    // used.
    for (PopupMenu::MenuItemIterator it (*getRootMenu(), true); it.next();)
        if (it.getItem().itemID == newItemId && newItemId != 0)
        {
            itemText = it.getItem().text;
            break;
        }

    auto* label = getTextLabel();
    // Read before the base call replaces it, since the last line needs the old id. Going from 0 to
    // 3 is silent, while going from 3 to 5 uses the caller's notification.
    const auto previousId = getSelectedId();

    // Comparing the id alone would not do: with id 0 and free text in the label, the call has to
    // go on so that the text is cleared.
    if (previousId == newItemId && label != nullptr && label->getText() == itemText)
        return;

    if (label != nullptr)
    {
        label->setFont (itemFont (itemText));
    }

    ComboBox::setSelectedId (newItemId, previousId != 0 ? notification : dontSendNotification);
}

// Both the menu result and nudge end here. With a selection in place the setter above does all the
// work, including ignoring a repeated pick. From nothing, the base setter is called directly,
// because the one above would suppress the notification.
void SxComboBox::selectByUser (int newItemId)
{
    if (getSelectedId() != 0)
    {
        setSelectedId (newItemId, sendNotificationAsync);
        return;
    }

    // The user's first pick from nothing is still a choice, so unlike a code call it is reported.
    if (auto* label = getTextLabel())
        label->setFont (itemFont (getItemText (indexOfItemId (newItemId))));
    ComboBox::setSelectedId (newItemId, sendNotificationAsync);
}

void SxComboBox::showPopup()
{
    // Works on a copy, so the ticks and the placeholder row never get into the box's own menu.
    auto menu = *getRootMenu();

    if (menu.getNumItems() > 0)
    {
        const auto selectedId = getSelectedId();
        for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                it.getItem().isTicked = it.getItem().itemID == selectedId;
    }
    else
    {
        // The placeholder is added disabled, so its id 1 cannot come back as a result and be taken
        // for a real item.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);
    menu.showMenuAsync (lf.getOptionsForComboBoxPopupMenu (*this, *getTextLabel()),
                        ModalCallbackFunction::forComponent (
                            +[] (int result, SxComboBox* box)
                            {
                                // The menu is asynchronous, so the box may be deleted while it is
                                // open; forComponent then passes null.
                                if (box == nullptr)
                                    return;
                                // Clears the framework's record of an open menu even when nothing
                                // was picked (result 0); otherwise the box would still count as
                                // open.
                                box->hidePopup();
                                if (result != 0)
                                    box->selectByUser (result);
                            },
                            this));
}

// Steps by delta until it meets an enabled item and stops at either end without wrapping. With
// item 1 disabled, moving down from 0 selects 2. With nothing selected the index is -1, so down
// starts at 0 and up, starting at -2, does nothing. Delta must not be 0, or a disabled item would
// be tried forever.
void SxComboBox::nudge (int delta)
{
    for (int i = getSelectedItemIndex() + delta; i >= 0 && i < getNumItems(); i += delta)
    {
        const auto id = getItemId (i);
        if (isItemEnabled (id))
        {
            selectByUser (id);
            return;
        }
    }
}

bool SxComboBox::keyPressed (const KeyPress& key)
{
    if (key == KeyPress::upKey || key == KeyPress::leftKey)
    {
        nudge (-1);
        // Handled even when no item could be selected, so that the base class does not act on the
        // arrow itself and bypass the font change.
        return true;
    }

    if (key == KeyPress::downKey || key == KeyPress::rightKey)
    {
        nudge (1);
        return true;
    }

    return ComboBox::keyPressed (key);
}

void SxComboBox::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    // The framework's wheel nudging would select past the rule above, so the wheel scrolls the parent.
    Component::mouseWheelMove (e, wheel);
}

void SxComboBox::lookAndFeelChanged()
{
    // The base call comes first because it replaces the label; a colour set earlier would be lost
    // with the old one.
    ComboBox::lookAndFeelChanged();

    if (auto* lf = dynamic_cast<SxComboBoxLookAndFeel*> (&getLookAndFeel()))
        if (auto* label = getTextLabel())
            label->setColour (Label::textColourId, lf->getComboBoxTextColour (*this));
}

//==============================================================================
SxLabelSegmentController::SxLabelSegmentController (const String& name, const String& caption, int* pointer,
                                                    bool isInline, bool compact)
    : SxComponent (name), inlineCaption (isInline), valuePointer (pointer)
{
    captionLabel = new SxLabel ("SxLabelSegmentControllerLabel", caption);
    captionLabel->setFont (Font (12.0f, Font::plain));
    captionLabel->setColour (Label::textColourId, Colour (250, 250, 250));
    captionLabel->setBounds (0, 0, 190, 20);
    captionLabel->setJustificationType (Justification::left);
    captionLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (captionLabel);

    segmentController = new SegmentController (1);
    segmentController->setName ("presetSegmentController");
    segmentController->callback = this;
    addAndMakeVisible (segmentController);

    const auto bottom = compact ? 22 : 27;

    if (inlineCaption)
    {
        captionLabel->setTopLeftPosition (0, 3);
        const auto w = captionLabel->getTextWidth();
        // The measured caption width is written into the expression as a number, so it is fixed
        // from here on. A caption 60 wide starts the segments at 65, and their right edge, 65 +
        // parent.width - 60 - 5, is the parent's.
        sx::setBounds (*segmentController,
                       String::formatted ("%d + 5, 0, left + parent.width - %d - 5, top + %d", w, w, bottom));
    }
    else
    {
        sx::setBounds (*segmentController, String::formatted ("8, 20, left + parent.width - 8, top + %d", bottom));
    }
}

void SxLabelSegmentController::addSegment (const String& caption, int count)
{
    segmentController->addSegment (caption, count);
}

void SxLabelSegmentController::buildSegments() { segmentController->buildSegments(); }

void SxLabelSegmentController::updateFromModel()
{
    if (valuePointer == nullptr)
    {
        selectedIndex = 0;
        return;
    }

    // An index past the segments would show one value and store another; both take the clamped one.
    const auto count = (int) segmentController->segments.size();
    // With 4 segments a stored 7 becomes 3 for the display and selectedIndex; the bound int is not
    // written here. Without segments the upper limit would be -1, below the lower one, so that
    // case is handled apart.
    const auto index = count == 0 ? 0 : jlimit (0, count - 1, *valuePointer);
    jassert (count == 0 || index == *valuePointer);

    selectedIndex = index;
    segmentController->setSelectedIndex (index);
}

void SxLabelSegmentController::segmentChanged (int index, Component*)
{
    selectedIndex = index;

    if (valuePointer != nullptr)
        *valuePointer = index;

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}

//==============================================================================
SxPopoverComboBox::SxPopoverComboBox (const String& name, int width, int maxHeight, bool onlyBelowOrAbove)
    : SxComponent (name), listWidth (width), maxListHeight (maxHeight), verticalOnly (onlyBelowOrAbove)
{
}

SxPopoverComboBox::~SxPopoverComboBox()
{
    // The call-out shows the scroller, so it has to go before the scroller does.
    deleteCallOut (true);

    // The rows are ours; the list content would otherwise delete them as its children.
    if (listContent != nullptr)
        for (auto& item : items)
            listContent->removeChildComponent (item.button.get());

    for (auto& item : items)
        item.button->removeListener (this);

    scroller.reset();
}

SxImageButton* SxPopoverComboBox::getRowButton (int index) const
{
    return index >= 0 && index < (int) items.size() ? items[(size_t) index].button.get() : nullptr;
}

// Read only when showPopover lays out the rows, so set it before then.
void SxPopoverComboBox::setRowHeight (int height) { rowHeight = height; }

// The button's name is its index in items, and buttonClicked reads it back from there. Rows may
// therefore only be appended; removing or reordering them would report the wrong index.
SxImageButton& SxPopoverComboBox::appendRow (const String& text, float fontHeight, Colour textColour)
{
    const auto n = String ((int) items.size());
    auto button = std::make_unique<SxImageButton> (n);
    const auto highlight = SxUiImages::get ("popover.row.highlight");
    button->setImages (false, true, false, highlight, 0.0f, Colours::transparentBlack, highlight, 1.0f,
                       Colours::transparentBlack, highlight, 1.0f, Colours::transparentBlack);
    button->addListener (this);

    auto* label = new Label ("popovercomboBoxLabel" + n, text);
    label->setFont (Font (fontHeight, Font::plain));
    label->setColour (Label::textColourId, textColour);
    label->setJustificationType (Justification::centred);
    // Without this the label, which covers the whole row, would take the clicks meant for the
    // button.
    label->setInterceptsMouseClicks (false, false);
    button->addAndMakeVisible (label);
    sx::setBounds (*label, "0, 0, left + parent.width, top + parent.height");

    // The reference stays valid after the move and when the vector grows, since the button itself
    // lives on the heap.
    auto& result = *button;
    items.push_back ({ text, std::move (button) });
    return result;
}

void SxPopoverComboBox::addItem (const String& text, float fontHeight, Colour textColour)
{
    appendRow (text, fontHeight, textColour);
}

void SxPopoverComboBox::addDisabledItem (const String& text, float fontHeight, Colour textColour)
{
    auto& button = appendRow (text, fontHeight, textColour);
    button.setEnabled (false);

    // A child of a disabled component counts as disabled too and would be drawn faded, so the
    // label gets a look of its own.
    for (auto* child : button.getChildren())
        if (auto* label = dynamic_cast<Label*> (child))
            label->setLookAndFeel (&SxNoDisableButton::getShared());
}

void SxPopoverComboBox::addImageItem (const String& text, const Image& image)
{
    auto& button = appendRow (text, 14.0f, Colour (250, 250, 250));
    button.setImages (false, true, true, image, 0.9f, Colours::transparentBlack, image, 1.0f, Colours::transparentBlack,
                      image, 1.0f, Colours::transparentBlack);
}

void SxPopoverComboBox::setItemEnabled (const String& text, bool enabled)
{
    for (auto& item : items)
        if (item.text == text)
            item.button->setEnabled (enabled);
}

String SxPopoverComboBox::getItemText (int index) const
{
    return index >= 0 && index < (int) items.size() ? items[(size_t) index].text : String();
}

void SxPopoverComboBox::reportClosedLater()
{
    // Deferred so that the owner is not called, and perhaps deletes this list, while showPopover
    // is still running. The SafePointer covers a list deleted before the message arrives.
    MessageManager::callAsync (
        [self = SafePointer<SxPopoverComboBox> (this)]
        {
            if (self != nullptr && self->callback != nullptr)
                self->callback->popoverClosed (self.getComponent());
        });
}

void SxPopoverComboBox::showPopover (Component* pointAt)
{
    if (callOut != nullptr)
        return;

    auto* host = SxToolkitHost::getInstance();
    auto* window = host != nullptr ? host->getMainWindow() : nullptr;

    // A list without rows (or nowhere to show it) would be a call-out of no height.
    if (items.empty() || window == nullptr || pointAt == nullptr)
    {
        reportClosedLater();
        return;
    }

    const int count = (int) items.size();
    // Each row takes its height plus 3 pixels for the separator. At the default 32, four rows need
    // 140; ten need 350, and with a maximum of 200 the list is 200 high and scrolls.
    const int h = jmin ((rowHeight + 3) * count, maxListHeight);

    if (scroller == nullptr)
    {
        scroller = std::make_unique<SxScroller> ("SxPopoverComponentScroller");
        scroller->addMouseListener (this, true);
        scroller->setInterceptsMouseClicks (true, true);
        addAndMakeVisible (scroller.get());
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        scroller->scrollsHorizontally = false;

        listContent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (listContent, true);
        // Passes on mouse events from the rows as well, so a drag that begins on a row reaches the
        // scroller.
        listContent->addMouseListener (scroller.get(), true);
    }

    scroller->setBounds (0, 0, listWidth, h);
    listContent->setSize (listWidth, (rowHeight + 3) * count);

    // A list shown again is laid out afresh.
    for (int i = listContent->getNumChildComponents(); --i >= 0;)
        if (auto* old = dynamic_cast<SxImageComponent*> (listContent->getChildComponent (i)))
            delete old;

    const auto separatorImage = SxUiImages::get ("popover.separator");
    int y = 0;

    for (auto& item : items)
    {
        listContent->addAndMakeVisible (item.button.get());
        item.button->setBounds (0, y, listContent->getWidth(), rowHeight);

        auto* separator = new SxImageComponent ("popoverSeparator");
        separator->setImage (separatorImage, RectanglePlacement::stretchToFit);
        separator->setInterceptsMouseClicks (false, false);
        listContent->addAndMakeVisible (separator);
        // At the default height the rows start at 0, 35 and 70, and their separators at 33, 68 and
        // 103.
        separator->setBounds (3, y + item.button->getHeight() + 1, listContent->getWidth() - 6,
                              separatorImage.getHeight() / 2);

        y += rowHeight + 3;
    }

    // The call-out is given the window as its parent, so the target's bounds are converted to
    // window coordinates.
    const auto area = window->getLocalArea (pointAt, pointAt->getLocalBounds());
    callOut = new SxCallOutBox (*scroller, area, window, verticalOnly);
    callOut->isDismissing = false;
    callOut->backgroundOpacity = 1.0f;
    callOut->eyedropperActive = false;
    // Set before the panel becomes modal, so that a dismissal already finds its listener.
    callOut->closeCallback = this;
    host->beginModalPanel (callOut, 0);
}

// endModal is false when the call-out has already ended its modal state itself. The member is
// emptied first, so a nested call returns at once, and the close callback is cleared so that
// ending the modal state cannot report popoverClosed after a choice. The call-out is deleted on
// return; the scroller stays with this list.
void SxPopoverComboBox::deleteCallOut (bool endModal)
{
    if (callOut == nullptr)
        return;

    std::unique_ptr<SxCallOutBox> closing (std::exchange (callOut, nullptr));
    closing->closeCallback = nullptr;

    if (auto* host = SxToolkitHost::getInstance(); host != nullptr && endModal)
        host->endModalPanel (closing.get());
}

void SxPopoverComboBox::buttonClicked (Button* button)
{
    if (button == nullptr)
        return;

    const int index = button->getName().getIntValue();

    // The owner may delete this list when told, so the call-out goes first.
    deleteCallOut (true);

    // This has to remain the last step: the list may no longer exist when the call returns, so no
    // member may be used after it.
    if (callback != nullptr)
        callback->popoverItemChosen (this, index);
}

void SxPopoverComboBox::controlChanged (Component* sender)
{
    // Reports from anything but the current call-out are ignored, including one that arrives after
    // callOut was emptied.
    if (sender == nullptr || sender != callOut)
        return;

    // The call-out has ended its modal state and hidden itself.
    deleteCallOut (false);

    if (callback != nullptr)
        callback->popoverClosed (this);
}
