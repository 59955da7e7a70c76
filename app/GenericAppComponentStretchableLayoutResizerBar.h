#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GenericAppComponent;

/** The splitter between the layers panel and the effect controls: a moved bar lays the effect
    panel out through the controller (which also stores the sizes), not through its parent. */
class GenericAppComponentStretchableLayoutResizerBar : public juce::StretchableLayoutResizerBar
{
public:
    using juce::StretchableLayoutResizerBar::StretchableLayoutResizerBar;

    void paint (juce::Graphics& g) override;
    void hasBeenMoved() override;

    /** Not owned; set right after construction. */
    GenericAppComponent* owner = nullptr;
};
