#include "toolkit/SxSlider.h"

#include "toolkit/SxLabel.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
SxSliderLookAndFeel* sharedSliderLook = nullptr;

const juce::Colour captionColour (250, 250, 250);

bool isLinear (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical;
}

bool isBar (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// A gradient between two equal colours, as the track is drawn.
void setFlatGradient (juce::Graphics& g, juce::Colour colour, float x1, float y1, float x2, float y2)
{
    g.setGradientFill (juce::ColourGradient (colour, x1, y1, colour, x2, y2, false));
}

SxLabel* makeCaption (juce::Component& row, const juce::String& name, const juce::String& caption,
                      juce::Justification justification, int width)
{
    auto* label = new SxLabel (name, caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, captionColour);
    row.addAndMakeVisible (label);
    label->setSize (width, 23);
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

SxSliderLookAndFeel* getSharedSliderLookAndFeel()
{
    if (sharedSliderLook == nullptr)
        sharedSliderLook = new SxSliderLookAndFeel();

    return sharedSliderLook;
}

//==============================================================================
SxSliderLookAndFeel::SxSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

SxSliderLookAndFeel::~SxSliderLookAndFeel()
{
    if (sharedSliderLook == this)
        sharedSliderLook = nullptr;
}

void SxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (! isLinear (style))
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SxSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float, float, juce::Slider::SliderStyle,
                                                      juce::Slider& slider)
{
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const bool enabled = slider.isEnabled();
    const auto track = slider.findColour (juce::Slider::trackColourId);
    const auto filled = track.overlaidWith (enabled ? juce::Colour (79, 195, 212) : juce::Colour (28, 112, 131));
    const auto rest = track.overlaidWith (enabled ? juce::Colour (168, 173, 176) : juce::Colour (115, 120, 122));

    if (slider.isHorizontal())
    {
        const float t = (float) y + (float) height * 0.5f - 2.0f;
        setFlatGradient (g, filled, 0.0f, t, 0.0f, t + 1.0f);
        g.fillRoundedRectangle ((float) x - r / 2.0f, t, (float) width + r, 2.0f, 1.0f);

        setFlatGradient (g, rest, 0.0f, t, 0.0f, t + 1.0f);
        g.fillRoundedRectangle (sliderPos + r / 2.0f, t, (float) width + r / 2.0f - (sliderPos - (float) x), 2.0f,
                                1.0f);
    }
    else
    {
        const float l = (float) x + (float) width * 0.5f - r / 2.0f;
        setFlatGradient (g, filled, l, 0.0f, l + r, 0.0f);
        g.fillRoundedRectangle (l, (float) y - r / 2.0f, r, (float) height + r, 2.0f);
    }
}

void SxSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                 juce::Slider& slider)
{
    juce::Point<float> centre;

    if (style == juce::Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height * 0.5f };
    else if (style == juce::Slider::LinearVertical)
        centre = { (float) x + (float) width * 0.5f, sliderPos };
    else
        return;

    const auto knob = SxUiImages::get ("slider.knob");
    const float h = (float) (knob.getHeight() / 2) * 0.5f;

    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (knob, (int) (centre.x - h), (int) (centre.y - h), knob.getWidth() / 2, knob.getHeight() / 2, 0, 0,
                 knob.getWidth(), knob.getHeight());
}

juce::Label* SxSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SxSliderLabelComp();
    const auto style = slider.getSliderStyle();

    label->setFont (juce::Font (11.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      isBar (style) ? juce::Colours::transparentBlack
                                    : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (
        juce::TextEditor::backgroundColourId,
        slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar (style) ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

int SxSliderLookAndFeel::getSliderPopupPlacement (juce::Slider&) { return 15; }

//==============================================================================
SxSliderBase::SxSliderBase (const juce::String& name) : juce::Slider (name), sharedLook (getSharedSliderLookAndFeel())
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setLookAndFeel (sharedLook);
    setScrollWheelEnabled (false);
}

SxSliderBase::~SxSliderBase() { setLookAndFeel (nullptr); }

void SxSliderBase::updateFromValuePointer()
{
    if (valuePointer != nullptr)
        setValue (std::isfinite (*valuePointer) ? (double) *valuePointer : getMinimum(), juce::dontSendNotification);

    if (byteValuePointer != nullptr)
        setValue ((double) *byteValuePointer, juce::dontSendNotification);
}

void SxSliderBase::valueChanged()
{
    const double value = getValue();

    if (valuePointer != nullptr)
        *valuePointer = (float) value;

    // Converting an out-of-range float to a byte is undefined: clamp before cutting toward zero.
    if (byteValuePointer != nullptr)
        *byteValuePointer = (juce::uint8) (int) juce::jlimit (0.0, 255.0, value);

    juce::Slider::valueChanged();
}

bool SxSliderBase::isPercentDisplay() const { return getMaximum() - getMinimum() < 3.0; }

juce::String SxSliderBase::getTextFromValue (double value)
{
    // Halves go to even here, unlike the number field, which rounds them away from zero.
    const int n = juce::roundToInt (isPercentDisplay() ? value * 100.0 : value);
    return juce::String (n) + getTextValueSuffix();
}

double SxSliderBase::getValueFromText (const juce::String& text)
{
    const double value = juce::Slider::getValueFromText (text);
    return isPercentDisplay() ? value / 100.0 : value;
}

void SxSliderBase::setSliderEnabled (bool shouldBeEnabled)
{
    setLookAndFeel (sharedLook);
    setEnabled (shouldBeEnabled);
}

//==============================================================================
SxSlider::SxSlider (const juce::String& name, juce::Component* bubbleParent) : SxComponent (juce::String())
{
    setName (name);

    slider = new SxSliderBase (name);
    addAndMakeVisible (slider);
    slider->setSize (getWidth(), getHeight());
    sx::setBounds (*slider, "0, 0, left + parent.width - 5, top + 20");

    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setValue (0.5, juce::dontSendNotification);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (bubbleParent == nullptr)
        if (auto* host = SxToolkitHost::getInstance())
            bubbleParent = host->getMainComponent();

    slider->setPopupDisplayEnabled (true, false, bubbleParent);
    slider->setChangeNotificationOnlyOnRelease (true);
    slider->addListener (this);
}

SxSlider::~SxSlider() { slider->removeListener (this); }

void SxSlider::setValuePointer (float* pointer) { slider->setValuePointer (pointer); }
void SxSlider::updateFromModel() { slider->updateFromValuePointer(); }
void SxSlider::addSliderListener (juce::Slider::Listener* listener) { slider->addListener (listener); }
void SxSlider::setSliderEnabled (bool shouldBeEnabled) { slider->setSliderEnabled (shouldBeEnabled); }

//==============================================================================
SxLabelSlider::SxLabelSlider (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption,
                              int style)
    : SxSlider (name, bubbleParent), layoutStyle (style)
{
    setBounds (layoutStyle == 1 ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44");
    captionLabel = makeCaption (*this, "SxLabelSliderLabel", caption, juce::Justification::left, 190);
    setLayoutStyle (layoutStyle);
}

void SxLabelSlider::setLayoutStyle (int style)
{
    layoutStyle = style;
    captionLabel->setTopLeftPosition (0, style * 5);

    if (style == 1)
        sx::setBounds (*slider,
                       juce::String (captionLabel->getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        sx::setBounds (*slider, "5, 10, left + parent.width - 5, top + 34");
}

//==============================================================================
SxLabelSliderButton::SxLabelSliderButton (const juce::String& name, juce::Component* bubbleParent,
                                          const juce::String& caption, const juce::String& buttonText)
    : SxSlider (name, bubbleParent)
{
    setBounds ("0, 0, left + parent.width, top + 23");
    captionLabel = makeCaption (*this, "SxLabelSliderButton", caption, juce::Justification::right, 80);
    captionLabel->setTopLeftPosition (0, 0);
    sx::setBounds (*slider, "80, 2, parent.width - 60, top + 23");

    sliderButton =
        new SxRoundRectangleButton (name + "Button", buttonText, {}, 3, 0x454545ff, 0x818181ff, 0xd4c34fff, 0x3b3b3bff);
    addAndMakeVisible (sliderButton);
    sx::setBounds (*sliderButton, "parent.width - 55, 2, left + 50, top + 21");
    sliderButton->addListener (this);
}

SxLabelSliderButton::~SxLabelSliderButton() { sliderButton->removeListener (this); }

void SxLabelSliderButton::buttonClicked (juce::Button* button)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (button);
}
