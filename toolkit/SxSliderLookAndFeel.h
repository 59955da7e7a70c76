#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark slider look: a 2-pixel turquoise and grey track, a round knob image, white colour
    selector labels. */
class SxSliderLookAndFeel : public juce::LookAndFeel_V2, private juce::DeletedAtShutdown
{
public:
    SxSliderLookAndFeel();
    ~SxSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSliderLookAndFeel)
};

/** The one slider look-and-feel of the process, made on first use and deleted at the framework's
    shutdown (every slider is gone by then). */
SxSliderLookAndFeel* getSharedSliderLookAndFeel();
