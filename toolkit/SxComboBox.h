#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
