/*
 * Collects rows as image buttons, stacks them in a scroller inside a modal call-out and reports
 * either the chosen row or the dismissal to callback. The add methods fill items first;
 * showPopover then lays the rows out and hands the call-out to the host. The rows stay owned by
 * items even while they are children of listContent, so they must be detached before the scroller
 * is destroyed. buttonClicked and controlChanged both remove the call-out before they report, and
 * touch no member after reporting, because the list may be gone by then.
 */
#include "toolkit/SxPopoverComboBox.h"

#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <utility>

using namespace juce;

SxPopoverComboBox::SxPopoverComboBox (const String& name, int width, int maxHeight, bool onlyBelowOrAbove)
    : SxComponent (name), listWidth (width), maxListHeight (maxHeight), verticalOnly (onlyBelowOrAbove)
{
}

SxPopoverComboBox::~SxPopoverComboBox()
{
    // The call-out was built around the scroller, so it has to go first. Its closeCallback is
    // cleared on the way, so no report comes out of the destructor.
    deleteCallOut (true);

    // The rows are ours; the list content would otherwise delete them as its children.
    if (listContent != nullptr)
        for (auto& item : items)
            listContent->removeChildComponent (item.button.get());

    for (auto& item : items)
        item.button->removeListener (this);

    // Takes listContent with it, as showPopover handed that component over to the scroller.
    scroller.reset();
}

SxImageButton* SxPopoverComboBox::getRowButton (int index) const
{
    return index >= 0 && index < (int) items.size() ? items[(size_t) index].button.get() : nullptr;
}

void SxPopoverComboBox::setRowHeight (int height) { rowHeight = height; }

// The button's name is the row's index in decimal, read from items before the push: the first row
// is "0", the third "2". buttonClicked turns the name back into the index, so removing or
// reordering rows would break the reports.
SxImageButton& SxPopoverComboBox::appendRow (const String& text, float fontHeight, Colour textColour)
{
    const auto n = String ((int) items.size());
    auto button = std::make_unique<SxImageButton> (n);
    const auto highlight = SxUiImages::get ("popover.row.highlight");
    // The highlight has opacity 0 in the normal state and 1 when hovered or pressed, so an idle
    // row shows just its label.
    button->setImages (false, true, false, highlight, 0.0f, Colours::transparentBlack, highlight, 1.0f,
                       Colours::transparentBlack, highlight, 1.0f, Colours::transparentBlack);
    button->addListener (this);

    auto* label = new Label ("popovercomboBoxLabel" + n, text);
    label->setFont (Font (fontHeight, Font::plain));
    label->setColour (Label::textColourId, textColour);
    label->setJustificationType (Justification::centred);
    // The label covers the whole button and would otherwise swallow its clicks.
    label->setInterceptsMouseClicks (false, false);
    button->addAndMakeVisible (label);
    sx::setBounds (*label, "0, 0, left + parent.width, top + parent.height");

    // The reference is to the heap object, so it stays valid after the pointer is moved and when
    // items reallocates.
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

    // Disabling the button disables its label too, and JUCE's stock look draws a disabled label's
    // text faded. The label alone gets another look-and-feel, which has to outlive it.
    for (auto* child : button.getChildren())
        if (auto* label = dynamic_cast<Label*> (child))
            label->setLookAndFeel (&SxNoDisableButton::getShared());
}

void SxPopoverComboBox::addImageItem (const String& text, const Image& image)
{
    // appendRow still adds the text as a label over the picture, and the same text serves
    // getItemText and setItemEnabled. The images set next replace the row highlight.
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

// Posting the report lets showPopover return before the owner reacts. The safe pointer drops the
// report if the list is deleted in the meantime, and callback is read at delivery, not when
// posting.
void SxPopoverComboBox::reportClosedLater()
{
    MessageManager::callAsync (
        [self = SafePointer<SxPopoverComboBox> (this)]
        {
            if (self != nullptr && self->callback != nullptr)
                self->callback->popoverClosed (self.getComponent());
        });
}

void SxPopoverComboBox::showPopover (Component* pointAt)
{
    // A second call while the list is open would overwrite callOut and lose the first call-out; it
    // is ignored without a report.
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
    // Each row takes its height plus 3 pixels for the separator. Ten rows of 32 need 350 pixels;
    // with a maxListHeight of 200 the scroller is 200 high and the rest is reached by scrolling.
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
        // With 32-pixel rows the second row starts at y = 35 and ends at 67, its separator lies at
        // 68 and the third row starts at 70.
        separator->setBounds (3, y + item.button->getHeight() + 1, listContent->getWidth() - 6,
                              separatorImage.getHeight() / 2);

        y += rowHeight + 3;
    }

    const auto area = window->getLocalArea (pointAt, pointAt->getLocalBounds());
    callOut = new SxCallOutBox (*scroller, area, window, verticalOnly);
    callOut->isDismissing = false;
    callOut->backgroundOpacity = 1.0f;
    callOut->eyedropperActive = false;
    // Set before the panel becomes modal, so that a dismissal finds its way to controlChanged from
    // the start.
    callOut->closeCallback = this;
    host->beginModalPanel (callOut, 0);
}

void SxPopoverComboBox::deleteCallOut (bool endModal)
{
    if (callOut == nullptr)
        return;

    // callOut is null before anything else happens, so a nested call returns at once. The box
    // itself is deleted on return, after the host has ended its modal state.
    std::unique_ptr<SxCallOutBox> closing (std::exchange (callOut, nullptr));
    closing->closeCallback = nullptr;

    if (auto* host = SxToolkitHost::getInstance(); host != nullptr && endModal)
        host->endModalPanel (closing.get());
}

void SxPopoverComboBox::buttonClicked (Button* button)
{
    if (button == nullptr)
        return;

    // The row belongs to items and not to the call-out, but the index is taken now because nothing
    // may be read from the list once the report is made.
    const int index = button->getName().getIntValue();

    // The owner may delete this list when told, so the call-out goes first.
    deleteCallOut (true);

    if (callback != nullptr)
        callback->popoverItemChosen (this, index);
}

void SxPopoverComboBox::controlChanged (Component* sender)
{
    // Only the call-out currently open counts. After deleteCallOut the sender pointer dangles and
    // must not be used.
    if (sender == nullptr || sender != callOut)
        return;

    // The call-out has ended its modal state and hidden itself.
    deleteCallOut (false);

    if (callback != nullptr)
        callback->popoverClosed (this);
}
