#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A wheel of sixteen spokes that turns by one spoke every 50 ms while started. It turns by changing
    its own transform, so the image is never redrawn per step. */
class ActivityIndicator : public juce::Component, public juce::Timer
{
public:
    ActivityIndicator();
    ~ActivityIndicator() override;

    /** Starts turning from step 0. */
    void start();

    /** Stops turning; the last rotation stays. */
    void stop();

    /** Shows the finished wheel in place of the spinner (from the next repaint) and stops the turning
        from the next tick. */
    void setShowFinishedImage (bool shouldShow);
    bool isShowingFinishedImage() const noexcept { return showFinishedImage; }

    int getStep() const noexcept { return step; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    juce::Image spinnerImage;
    juce::Image finishedImage;

private:
    int step = 0;
    bool showFinishedImage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityIndicator)
};
