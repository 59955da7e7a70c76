/*
 * Builds a fixed-size window with a text line above a progress bar. The constructor prepares it
 * off screen; open() then places it, creates the native window and reports whether that worked.
 * The label and the bar belong to the window, and its content component only refers to them, so
 * the content must be destroyed first.
 */
#include "plugin/launcher/ProgressWindow.h"

class ProgressWindow::Content final : public juce::Component
{
public:
    Content (juce::Label& lineToShow, juce::ProgressBar& barToShow) : line (lineToShow), bar (barToShow)
    {
        addAndMakeVisible (line);
        addAndMakeVisible (bar);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        // Margins of 12 above and below plus 28 + 6 + 20 need 78 pixels of content height; with
        // less, removeFromTop hands the bar whatever is left.
        auto area = getLocalBounds().reduced (20, 12);
        line.setBounds (area.removeFromTop (28));
        area.removeFromTop (6);
        bar.setBounds (area.removeFromTop (20));
    }

private:
    juce::Label& line;
    juce::ProgressBar& bar;
};

ProgressWindow::ProgressWindow (const juce::String& waitingFor)
    : juce::DocumentWindow (
          defaultTitle,
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::closeButton, false)
{
    waitingLine.setText ("Waiting for " + waitingFor, juce::dontSendNotification);
    waitingLine.setJustificationType (juce::Justification::centredLeft);
    waitingLine.setFont (juce::Font (15.0f));
    progressBar.setPercentageDisplay (false);

    // Our own title bar: the buttons are exactly the close button, whatever the window manager offers.
    setUsingNativeTitleBar (false);
    setTitleBarHeight (26);
    setResizable (false, false);
    // The window now owns the content and deletes it; false keeps the window from resizing itself
    // to fit it.
    setContentOwned (new Content (waitingLine, progressBar), false);
}

// Members are destroyed before the base class, so leaving the content to the base would let it
// outlive the label and bar it refers to.
ProgressWindow::~ProgressWindow() { clearContentComponent(); }

bool ProgressWindow::open()
{
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (primary == nullptr)
        return false;

    setBounds (juce::Rectangle<int> (width, height).withCentre (primary->userArea.getCentre()));
    // The style flags of our own title bar, so a window manager adds no buttons of its own.
    juce::TopLevelWindow::addToDesktop();

    if (getPeer() == nullptr)
        return false;

    setVisible (true);
    toFront (true);
    return true;
}

void ProgressWindow::closeButtonPressed()
{
    if (onCloseRequest != nullptr)
        onCloseRequest();
}
