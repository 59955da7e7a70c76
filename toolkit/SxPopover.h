#pragma once

#include "toolkit/SegmentController.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxImageButton;
class SxPopoverComboBox;
class SxScroller;

/** Told which row of a pop-over list was chosen, or that the list was dismissed. */
class SxPopoverComboBoxCallback
{
public:
    virtual void popoverItemChosen (SxPopoverComboBox* popover, int index) = 0;
    virtual void popoverClosed (SxPopoverComboBox* popover) {}

protected:
    // Implementers are never deleted through this interface.
    ~SxPopoverComboBoxCallback() = default;
};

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

/** A framework combo box in the toolkit's dark colours with its own combo look, whose shown text is
    set in the typeface the item names (a font chooser shows each font in itself).

    The framework's own selection paths (its menu and the arrow keys) are taken over here so that
    every selection passes through setSelectedId below; the wheel never selects. */
class SxComboBox : public juce::ComboBox, public SxUpdateComponent
{
public:
    explicit SxComboBox (const juce::String& name = {}, bool fontPreview = false);
    ~SxComboBox() override;

    /** Selects by id from code: nothing happens when the id and its text already show; a change
        message goes out only when something was selected before (a first selection from nothing is
        silent). The label's font becomes the item text at 17 pt. */
    void setSelectedId (int newItemId, juce::NotificationType notification = juce::sendNotificationAsync);

    void updateFromModel() override {}

    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;

    SxComboBoxLookAndFeel& getComboLookAndFeel() { return *comboLookAndFeel; }

    /** The inner label that shows the selected text. */
    juce::Label* getTextLabel() const;

    const bool fontPreview;

private:
    void selectByUser (int newItemId);
    void nudge (int delta);

    std::unique_ptr<SxComboBoxLookAndFeel> comboLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComboBox)
};

/** A captioned row of segment buttons bound to an int (the selected segment's index) in the owner's
    model. The caption sits above the segments, or to their left when inline. */
class SxLabelSegmentController : public SxComponent, public SegmentControllerCallback
{
public:
    SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* valuePointer,
                              bool inlineCaption, bool compact);

    void setValuePointer (int* pointer) { valuePointer = pointer; }

    /** Adds count segments with that caption; an empty caption gives each its 1-based number. */
    void addSegment (const juce::String& caption, int count);
    void buildSegments();

    /** Shows the bound index without telling anyone; unbound, the index is 0 and nothing is selected. */
    void updateFromModel() override;

    /** The user chose a segment: the bound int is written first, then the owner is told. */
    void segmentChanged (int index, juce::Component* controller) override;

    SegmentController* segmentController = nullptr; // a child, deleted with this row
    SxControlChangedCallback* changeCallback = nullptr;
    const bool inlineCaption;
    int* valuePointer = nullptr;
    int selectedIndex = 0;
    SxLabel* captionLabel = nullptr; // a child, deleted with this row

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSegmentController)
};
