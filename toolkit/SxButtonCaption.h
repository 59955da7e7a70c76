#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Adds the caption label of a text button: named after the button plus "label", 12-pixel plain
    font in (250, 250, 250), centred over the whole button and ignoring the mouse. Returns the label
    (owned by the button), or null for an empty caption, which gets no label. */
juce::Label* addButtonCaptionLabel (juce::Component& button, const juce::String& caption);
