#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

class SxLabel;
class SxRoundRectangleButton;
class SxSliderLookAndFeel;

/** The one slider look-and-feel of the process, made on first use and deleted at the framework's
    shutdown (every slider is gone by then). */
SxSliderLookAndFeel* getSharedSliderLookAndFeel();

//==============================================================================
/** The slider text box's label: the wheel over it does nothing. */
class SxSliderLabelComp : public juce::Label
{
public:
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
};

//==============================================================================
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

//==============================================================================
/** A framework slider that writes a float (and, when set, a byte) of its owner's model on every
    notified change and reads it back only on request. Ranges narrower than 3 show as percent. */
class SxSliderBase : public juce::Slider
{
public:
    explicit SxSliderBase (const juce::String& name);
    ~SxSliderBase() override;

    void setValuePointer (float* pointer) noexcept { valuePointer = pointer; }

    /** Shows the bound values (clamped to the range; a non-finite float as the minimum) without
        writing them back or telling anyone. */
    void updateFromValuePointer();

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    virtual void setSliderEnabled (bool shouldBeEnabled);

    /** True when the range is narrower than 3, so values show multiplied by 100. */
    bool isPercentDisplay() const;

    SxSliderLookAndFeel* sharedLook;
    float* valuePointer = nullptr;
    juce::uint8* byteValuePointer = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSliderBase)
};

//==============================================================================
/** The slider panels place and bind: 0..1 in steps of 0.01, no text box, a value bubble while
    dragging, and one change report after the release. */
class SxSlider : public SxComponent, public juce::Slider::Listener
{
public:
    /** bubbleParent: where the value bubble shows (the host's main component when null). */
    SxSlider (const juce::String& name, juce::Component* bubbleParent);
    ~SxSlider() override;

    void setValuePointer (float* pointer);
    void updateFromModel() override;
    virtual void addSliderListener (juce::Slider::Listener* listener);
    virtual void setSliderEnabled (bool shouldBeEnabled);
    void sliderValueChanged (juce::Slider*) override {}

    SxSliderBase* slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlider)
};

//==============================================================================
/** A slider with a caption above it (style 0) or to its left (style 1). */
class SxLabelSlider : public SxSlider
{
public:
    SxLabelSlider (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                   int layoutStyle);

    void setLayoutStyle (int style);

    SxLabel* captionLabel;
    int layoutStyle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSlider)
};

//==============================================================================
/** A captioned slider with a small button on its right ("<name>Button"). */
class SxLabelSliderButton : public SxSlider, public juce::Button::Listener
{
public:
    SxLabelSliderButton (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                         const juce::String& buttonText);
    ~SxLabelSliderButton() override;

    /** Tells changeCallback (when set) with the button. */
    void buttonClicked (juce::Button* button) override;

    SxLabel* captionLabel;
    SxRoundRectangleButton* sliderButton;
    SxControlChangedCallback* changeCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderButton)
};
