#pragma once

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxDialogPanelComponent.h"

class SxNamingDialog;
class SxRoundRectangleButton;

/** Told of a confirmed name, on a later turn of the message loop, with the dialog still alive. */
class SxNamingDialogCallback
{
public:
    virtual void namingDialogFinished (const juce::String& name, SxNamingDialog* dialog) = 0;

protected:
    ~SxNamingDialogCallback() = default;
};

//==============================================================================
/** A 400 x 150 sheet that slides down from the top of the main component and asks for a name of up
    to 30 letters, digits, underscores, hyphens and spaces. "Ok" (or Return) hands the name to the
    callback once the sheet has slid away; "Cancel" (or Escape) reports nothing. It deletes itself
    either way: the creator keeps at most a SafePointer to it. */
class SxNamingDialog : public SxDialogPanelComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    /** The characters a name may hold. */
    static constexpr const char* allowedCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ";
    static constexpr int maximumLength = 30;

    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& prompt);
    ~SxNamingDialog() override;

    /** Return confirms, Escape cancels, both only without modifier keys. */
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::TextEditor* getNameBox() const noexcept { return nameBox; }
    juce::Button* getDoneButton() const noexcept { return doneButton; }
    juce::Button* getCancelButton() const noexcept { return cancelButton; }

    SxNamingDialogCallback* callback;
    EaseComponentAnimator animator;

private:
    juce::TextEditor* nameBox = nullptr;
    juce::Button* doneButton = nullptr;
    juce::Button* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNamingDialog)
};

//==============================================================================
/** Carries a confirmed name to the dialog's callback. A dialog that is gone by then is left alone. */
class SxNameDialogPassMessage : public juce::CallbackMessage
{
public:
    SxNameDialogPassMessage (SxNamingDialog* dialog, const juce::String& name);

    void messageCallback() override;

    juce::Component::SafePointer<SxNamingDialog> dialog;
    juce::String name;
};
