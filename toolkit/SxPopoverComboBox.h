#pragma once

#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxPopoverComboBoxCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxImageButton;
class SxScroller;

/** A list of text (or picture) rows shown in a modal call-out pointing at a component; it scrolls by
    dragging and reports the chosen row's index. Shown once: owners make, fill and show a new one for
    every opening and may delete it inside either report. */
class SxPopoverComboBox : public SxComponent, public juce::Button::Listener, public SxControlChangedCallback
{
public:
    /** verticalOnly: the call-out opens only below or above the component it points at. */
    SxPopoverComboBox (const juce::String& name, int listWidth, int maxListHeight, bool verticalOnly);
    ~SxPopoverComboBox() override;

    /** A row button: the call-out is closed and deleted, then the choice is reported. */
    void buttonClicked (juce::Button*) override;
    virtual void setRowHeight (int height);

    /** The call-out was dismissed: it is deleted, then popoverClosed is reported. */
    void controlChanged (juce::Component* sender) override;

    virtual void addItem (const juce::String& text, float fontHeight, juce::Colour textColour);

    /** A heading: drawn like an enabled row, but it cannot be chosen. */
    virtual void addDisabledItem (const juce::String& text, float fontHeight, juce::Colour textColour);
    virtual void addImageItem (const juce::String& text, const juce::Image& image);

    /** Builds the list and opens the call-out. An empty list opens nothing and reports popoverClosed
        on a later message. */
    virtual void showPopover (juce::Component* pointAt);

    /** Enables or disables every row with that text. */
    virtual void setItemEnabled (const juce::String& text, bool enabled);
    virtual juce::String getItemText (int index) const;

    int getNumItems() const noexcept { return (int) items.size(); }
    SxImageButton* getRowButton (int index) const;

    const int listWidth;
    const int maxListHeight;
    const bool verticalOnly;

    struct Item
    {
        juce::String text;
        std::unique_ptr<SxImageButton> button;
    };

    std::vector<Item> items;
    SxCallOutBox* callOut = nullptr;
    std::unique_ptr<SxScroller> scroller;
    SxComponent* listContent = nullptr; // viewed by the scroller, deleted with it
    SxPopoverComboBoxCallback* callback = nullptr;
    int rowHeight = 32;

private:
    SxImageButton& appendRow (const juce::String& text, float fontHeight, juce::Colour textColour);
    void deleteCallOut (bool endModal);
    void reportClosedLater();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPopoverComboBox)
};
