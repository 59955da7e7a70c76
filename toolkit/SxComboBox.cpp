/*
 * Runs a dark combo box whose label is set in the typeface that the selected item names. A menu
 * pick or an arrow key goes through selectByUser, which reports the change; code calls
 * setSelectedId, which stays silent when nothing was selected before. Both set the label's font
 * before handing the id to the framework's box. The look is owned here, attached once its colours
 * are set and detached in the destructor.
 */
#include "toolkit/SxComboBox.h"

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

    // The popup is not a child of the box, so its colours go on the look that showPopup hands to
    // the menu.
    comboLookAndFeel->setColour (PopupMenu::backgroundColourId, dark);
    comboLookAndFeel->setColour (PopupMenu::highlightedBackgroundColourId, Colour (119, 119, 119));
    comboLookAndFeel->setColour (PopupMenu::textColourId, Colours::white);
    comboLookAndFeel->setColour (ComboBox::arrowColourId, Colour (180, 180, 180));

    setLookAndFeel (comboLookAndFeel.get());
}

SxComboBox::~SxComboBox()
{
    // The look must outlive every use by this box; the framework reads it until it is unset.
    setLookAndFeel (nullptr);
}

Label* SxComboBox::getTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<Label*> (child))
            return label;
    return nullptr;
}

void SxComboBox::setSelectedId (int newItemId, NotificationType notification)
{
    String itemText;
    // Submenus are searched too. Id 0 means no selection, so it matches no item, and an unknown id
    // leaves the text empty.
    for (PopupMenu::MenuItemIterator it (*getRootMenu(), true); it.next();)
        if (it.getItem().itemID == newItemId && newItemId != 0)
        {
            itemText = it.getItem().text;
            break;
        }

    auto* label = getTextLabel();
    const auto previousId = getSelectedId();

    if (previousId == newItemId && label != nullptr && label->getText() == itemText)
        return;

    if (label != nullptr)
    {
        label->setFont (itemFont (itemText));
    }

    // Going from 0 to 3 is silent, while 3 to 5, or 3 to 0, passes on the caller's notification.
    ComboBox::setSelectedId (newItemId, previousId != 0 ? notification : dontSendNotification);
}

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
    // Works on a copy, so the ticks and the placeholder stay out of the box's own menu.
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
        // The placeholder is disabled, so its id 1 cannot come back as a pick.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);
    menu.showMenuAsync (lf.getOptionsForComboBoxPopupMenu (*this, *getTextLabel()),
                        ModalCallbackFunction::forComponent (
                            +[] (int result, SxComboBox* box)
                            {
                                // The box may be deleted while the menu is open; the callback then
                                // receives null.
                                if (box == nullptr)
                                    return;
                                // Needed even when the menu was dismissed with result 0, because
                                // it clears the framework's menu-active state.
                                box->hidePopup();
                                if (result != 0)
                                    box->selectByUser (result);
                            },
                            this));
}

void SxComboBox::nudge (int delta)
{
    // Skips disabled items and stops at either end without wrapping. With no selection the index
    // is -1, so +1 starts at item 0 and -1 does nothing.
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
    // Must run first: the framework replaces the label here, and the new one needs its text colour
    // set again.
    ComboBox::lookAndFeelChanged();

    if (auto* lf = dynamic_cast<SxComboBoxLookAndFeel*> (&getLookAndFeel()))
        if (auto* label = getTextLabel())
            label->setColour (Label::textColourId, lf->getComboBoxTextColour (*this));
}
