#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A framework label that can measure its own text. */
class SxLabel : public juce::Label
{
public:
    SxLabel (const juce::String& name, const juce::String& text);

    /** Width of the current text as one line in the label's font (whitespace included), truncated,
        plus the label's horizontal border. */
    virtual int getTextWidth();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabel)
};
