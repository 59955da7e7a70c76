#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    Shows the controller's asynchronous questions and notices. The product's presenter is the
    framework's native message box; tests install one that records the box and answers it.
*/
class MessageBoxPresenter
{
public:
    virtual ~MessageBoxPresenter() = default;

    /** Shows the box and returns at once. answered is called later, on the message thread, with the
        position of the button pressed among the options' buttons (0 for the first); it is not called
        when the box goes without an answer. */
    virtual void show (const juce::MessageBoxOptions& options, std::function<void (int buttonIndex)> answered) = 0;
};

//==============================================================================
/** The framework's asynchronous message box, with its result codes turned into button positions. */
class NativeMessageBoxPresenter : public MessageBoxPresenter
{
public:
    void show (const juce::MessageBoxOptions& options, std::function<void (int buttonIndex)> answered) override;

    /** The position of the button behind a result code of a box with that many buttons: the
        framework answers 1 for the first of two and 0 for the second, 1, 2 and 0 for three. */
    static int buttonIndexForResult (int numButtons, int result) noexcept;
};
