#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's main look-and-feel: the framework plays its alert sound when a press lands on a
    component that a modal panel blocks; here that beeps only while the host's alert-sound flag is set. */
class SxMainLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SxMainLookAndFeel();
    ~SxMainLookAndFeel() override;

    /** Beeps through SxBeep when the host wants blocked clicks to sound (and always without a host). */
    void playAlertSound() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainLookAndFeel)
};
