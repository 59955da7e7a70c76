/*
 * Shows message boxes through JUCE and turns the result code of each answer into a button position
 * before passing it on.
 */
#include "app/MessageBoxPresenter.h"

int NativeMessageBoxPresenter::buttonIndexForResult (int numButtons, int result) noexcept
{
    if (numButtons <= 1)
        return 0;

    // The last button is the one Escape presses: result 0.
    return result == 0 ? numButtons - 1 : result - 1;
}

void NativeMessageBoxPresenter::show (const juce::MessageBoxOptions& options,
                                      std::function<void (int buttonIndex)> answered)
{
    const auto numButtons = options.getNumButtons();
    // The callback holds its own copies, because show has returned by the time it runs and its
    // reference parameters may be gone.
    juce::NativeMessageBox::showAsync (options,
                                       [numButtons, answered] (int result)
                                       {
                                           if (answered)
                                               answered (buttonIndexForResult (numButtons, result));
                                       });
}
