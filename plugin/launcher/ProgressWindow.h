#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    The small window that keeps the host waiting while the program runs: a line saying what it waits
    for and an indeterminate progress bar, a close button only, centred on the primary display. Its
    close button asks the controller and never closes the window by itself.
*/
class ProgressWindow final : public juce::DocumentWindow
{
public:
    /** The window's default title. */
    static constexpr const char* defaultTitle = "Tessaly Pro Plugin";
    static constexpr int width = 360, height = 120;

    /** waitingFor is the program's name ("Waiting for " + it). */
    explicit ProgressWindow (const juce::String& waitingFor);
    ~ProgressWindow() override;

    /** Called by the close button in place of closing. */
    std::function<void()> onCloseRequest;

    /** Shows the window on the desktop; false when no window could be made there. */
    bool open();

    void closeButtonPressed() override;

    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::Label& getWaitingLine() noexcept { return waitingLine; }

private:
    class Content;

    double progress = -1.0; // indeterminate
    juce::Label waitingLine;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWindow)
};
